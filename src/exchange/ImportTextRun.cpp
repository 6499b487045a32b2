#include "exchange/ImportTextRun.h"

#include "exchange/ImportGroupTables.h"
#include "exchange/ExchangeText.h"
#include "exchange/ImportLineReader.h"
#include "exchange/ImportRecordWriter.h"

#include <QFile>

namespace exchange {

namespace {

void runEvents(const std::function<void()> &processEvents)
{
    if (processEvents)
        processEvents();
}

QString tooLongText(qint64 number, qsizetype limit)
{
    return QStringLiteral("Line %1 is longer than %2 characters and was not imported.").arg(number).arg(limit);
}

} // namespace

int ImportTextRun::countLines(const QString &path, const std::function<void()> &processEvents,
                              qsizetype maxLineBytes)
{
    if (path.trimmed().isEmpty() || !ImportLineReader::isRegularFile(path))
        return -1;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    ImportLineReader reader(f, maxLineBytes > 0 ? maxLineBytes : ImportLineReader::DefaultMaxLineBytes);
    ImportLineReader::Line line;
    int count = 0;
    try {
        while (reader.next(line)) {
            ++count;
            if (count % 64 == 0)
                runEvents(processEvents);
        }
    } catch (const std::runtime_error &) {
        return -1;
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

ImportTextRun::Result ImportTextRun::run(const QString &path, int lineCount, const Hooks &hooks)
{
    QFile f(path);
    if (!ImportLineReader::isRegularFile(path) || !f.open(QIODevice::ReadOnly))
        throw std::runtime_error("Unable to open import file.");
    ImportLineReader reader(f, mMaxLineBytes > 0 ? mMaxLineBytes : ImportLineReader::DefaultMaxLineBytes);
    const ImportLineParser parser(mLayout);
    Result result;
    const auto refuse = [&result](const QString &text) {
        ++result.refused;
        result.refusals << text;
    };
    ImportLineReader::Line physical;
    // Blank lines are refused only when a record follows them: empty lines closing the file are
    // no records.
    QList<qint64> blankLines;
    const auto refuseBlankLines = [&] {
        for (const qint64 n : std::as_const(blankLines))
            refuse(QStringLiteral("Line %1 is blank and was not imported.").arg(n));
        blankLines.clear();
    };
    for (;;) {
        if (hooks.cancelled && hooks.cancelled()) {
            result.cancelled = true;
            break;
        }
        if (!reader.next(physical))
            break;
        const qint64 number = physical.number;
        result.lines = int(number);
        if (hooks.progress)
            hooks.progress(int(number), lineCount);
        bool tooLong = physical.tooLong;
        bool unclosed = false;
        QString text = tooLong ? QString() : ExchangeText::decodeLine(physical.bytes, reader.startsWithUtf8Mark());
        // An enclosed value that holds line breaks goes on over the next lines. When it never
        // closes, runs over more than a few lines, grows past the limit, or meets a line that is
        // a whole record of its own, the line where it began is refused and reading goes on from
        // the line after it, so that one stray delimiter cannot swallow the lines that follow.
        if (!tooLong && parser.endsInsideValue(text)) {
            const qint64 resume = reader.position();
            const qint64 resumeNumber = reader.nextNumber();
            qsizetype size = physical.bytes.size();
            int joined = 0;
            while (parser.endsInsideValue(text)) {
                const QByteArray ending = physical.ending;
                if (ending.isEmpty() || ++joined > MaxLinesInValue || !reader.next(physical)) {
                    unclosed = true;
                    break;
                }
                size += ending.size() + physical.bytes.size();
                if (physical.tooLong || size > reader.maxLineBytes()) {
                    tooLong = true;
                    break;
                }
                const QString next = ExchangeText::decodeLine(physical.bytes, reader.startsWithUtf8Mark());
                if (parser.isWholeRecord(next)) {
                    unclosed = true;
                    break;
                }
                text += QString::fromLatin1(ending) + next;
            }
            if (tooLong || unclosed)
                reader.rewind(resume, resumeNumber);
            else
                result.lines = int(physical.number);
        }
        runEvents(hooks.processEvents);
        if (!tooLong && !unclosed && text.trimmed().isEmpty()) {
            blankLines << number;
            continue;
        }
        refuseBlankLines();
        if (tooLong) {
            refuse(tooLongText(number, reader.maxLineBytes()));
            continue;
        }
        if (unclosed) {
            refuse(QStringLiteral("Line %1 has a value that opens with the delimiter %2 and is never closed; it "
                                  "was not imported, and the line after it was read as a record of its own.")
                       .arg(number)
                       .arg(mLayout.delimiter));
            continue;
        }
        try {
            QString refusal;
            switch (importLine(text, hooks, refusal)) {
            case LineOutcome::Imported: ++result.imported; break;
            case LineOutcome::Skipped: ++result.skipped; break;
            case LineOutcome::Refused:
                mTables.cancelPending();
                refuse(QStringLiteral("Line %1 %2").arg(number).arg(refusal));
                break;
            }
        } catch (const std::exception &e) {
            mTables.cancelPending();
            result.stopped = QStringLiteral("Line %1: %2").arg(number).arg(QString::fromUtf8(e.what()));
            break;
        }
    }
    return result;
}

ImportTextRun::LineOutcome ImportTextRun::importLine(const QString &line, const Hooks &hooks, QString &refusal)
{
    ImportRecordWriter writer(mLayout);
    writer.holders().clear();
    ImportRows rows;
    rows.currentUserNo = mUserNo;
    rows.carriers = &mTables.TblCarriers;
    rows.carrierNames = &mCarrierNames;
    writer.ReadRecordFields(line, 1, rows);
    runEvents(hooks.processEvents);

    // Every account, and every note's account, is found by its number: a line without one would
    // make (or overwrite) a record nobody can tell from another.
    if (writer.accountNumber().trimmed().isEmpty()) {
        refusal = line.trimmed().isEmpty() ? QStringLiteral("is blank and was not imported.")
                                           : QStringLiteral("gives no account number and was not imported.");
        return LineOutcome::Refused;
    }

    const Action action = ExistingRecordAction(writer.accountNumber(), hooks);
    if (action == Action::Skip)
        return LineOutcome::Skipped;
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
    if (!writer.problems().isEmpty()) {
        refusal = QStringLiteral("was not imported: ") + writer.problems().join(QLatin1Char(' '));
        return LineOutcome::Refused;
    }

    if (notes) {
        mTables.postAndFlush(mTables.TblNotes);
        return LineOutcome::Imported;
    }
    if (newFieldsRow)
        mTables.TblFields.setText(QStringLiteral("ACTNUMBER"),
                                  mTables.TblAccount.text(QStringLiteral("ACTNUMBER")));
    mTables.postAndFlush(mTables.TblFields);
    mTables.postAndFlush(mTables.TblAccount);
    return LineOutcome::Imported;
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

} // namespace exchange
