#include "exchange/ImportTextRun.h"

#include "exchange/ImportGroupTables.h"
#include "exchange/ImportRecordWriter.h"

#include <QFile>
#include <QStringDecoder>

namespace qmk {

namespace {

// A line without its end-of-line characters, as UTF-8 when it is valid UTF-8, else as the
// Windows 8-bit text that older exports write.
QString decodeLine(QByteArray bytes)
{
    while (!bytes.isEmpty() && (bytes.back() == '\n' || bytes.back() == '\r'))
        bytes.chop(1);
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return QString::fromLatin1(bytes);
}

void runEvents(const std::function<void()> &processEvents)
{
    if (processEvents)
        processEvents();
}

} // namespace

int ImportTextRun::countLines(const QString &path, const std::function<void()> &processEvents)
{
    QFile f(path);
    if (path.trimmed().isEmpty() || !f.open(QIODevice::ReadOnly))
        return -1;
    int count = 0;
    while (!f.atEnd()) {
        f.readLine();
        if (f.error() != QFileDevice::NoError)
            return -1;
        ++count;
        if (count % 64 == 0)
            runEvents(processEvents);
    }
    return count;
}

ImportTextRun::ImportTextRun(ImportGroupTables &tables, ImportLayout layout, Overwrite overwrite,
                             QString currentUserNo)
    : mTables(tables)
    , mLayout(std::move(layout))
    , mOverwrite(overwrite)
    , mUserNo(std::move(currentUserNo))
{
}

int ImportTextRun::run(const QString &path, int lineCount, const Hooks &hooks)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("Unable to open import file.");
    int n = 0;
    while (!f.atEnd()) {
        if (hooks.cancelled && hooks.cancelled())
            break;
        ++n;
        if (hooks.progress)
            hooks.progress(n, lineCount);
        const QString line = decodeLine(f.readLine());
        runEvents(hooks.processEvents);
        try {
            importLine(line, hooks);
        } catch (...) {
            mTables.cancelPending();
            throw;
        }
    }
    return n;
}

void ImportTextRun::importLine(const QString &line, const Hooks &hooks)
{
    ImportRecordWriter writer(mLayout);
    writer.holders().clear();
    ImportRows rows;
    rows.currentUserNo = mUserNo;
    rows.carriers = &mTables.TblCarriers;
    writer.ReadRecordFields(line, 1, rows);
    runEvents(hooks.processEvents);

    const Action action = ExistingRecordAction(writer.accountNumber(), hooks);
    if (action == Action::Skip)
        return;
    const bool notes = mLayout.database == ImportLabels::Database::Notes;
    bool newFieldsRow = false;
    if (notes) {
        mTables.TblNotes.append();
        rows.note = &mTables.TblNotes;
    } else {
        if (action == Action::Append) {
            mTables.TblAccount.append();
            mTables.TblFields.append();
            newFieldsRow = true;
        } else {
            mTables.TblAccount.edit();
            const QString number = mTables.TblAccount.text(QStringLiteral("ACTNUMBER"));
            if (ImportRecordWriter::findExact(mTables.TblFields, QStringLiteral("ACTNUMBER"), number)) {
                mTables.TblFields.edit();
            } else {
                mTables.TblFields.append();
                newFieldsRow = true;
            }
        }
        rows.account = &mTables.TblAccount;
        rows.fields = &mTables.TblFields;
    }
    writer.ReadRecordFields(line, 2, rows);
    runEvents(hooks.processEvents);

    if (notes) {
        mTables.postAndFlush(mTables.TblNotes);
        return;
    }
    if (newFieldsRow)
        mTables.TblFields.setText(QStringLiteral("ACTNUMBER"), mTables.TblAccount.text(QStringLiteral("ACTNUMBER")));
    mTables.postAndFlush(mTables.TblFields);
    mTables.postAndFlush(mTables.TblAccount);
}

ImportTextRun::Action ImportTextRun::ExistingRecordAction(const QString &accountNumber, const Hooks &hooks)
{
    if (mLayout.database == ImportLabels::Database::Notes)
        return Action::Append;
    dbf::Table &accounts = mTables.TblAccount;
    const QString previousTag = accounts.currentTag();
    accounts.setCurrentTag(QStringLiteral("ACTNUMBER"));
    const bool found = ImportRecordWriter::findExact(accounts, QStringLiteral("ACTNUMBER"), accountNumber);
    const dbf::Bookmark row = found ? accounts.bookmark() : 0;
    accounts.setCurrentTag(previousTag);
    if (!found)
        return Action::Append;
    accounts.gotoBookmark(row);
    switch (mOverwrite) {
    case Overwrite::Never: return Action::Skip;
    case Overwrite::Always: return Action::Replace;
    case Overwrite::Prompt: break;
    }
    return hooks.replaceExisting && hooks.replaceExisting(accountNumber) ? Action::Replace : Action::Skip;
}

} // namespace qmk
