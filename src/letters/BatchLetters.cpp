#include "letters/BatchLetters.h"

#include "core/AppState.h"
#include "core/GroupFiles.h"
#include "core/LetterComposer.h"
#include "core/MergeEngine.h"
#include "core/SharedTables.h"
#include "core/TableRoutines.h"
#include "platform/dbf/DbfError.h"
#include "platform/dbf/FileResolver.h"
#include "platform/dbf/LockLayout.h"
#include "platform/dbf/PosixFile.h"
#include "platform/richtext/Memo.h"
#include "platform/richtext/PageSetup.h"
#include "platform/richtext/Paginator.h"
#include "platform/ui/Dialogs.h"

#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>
#include <QSet>
#include <QTextDocument>

namespace letters {

namespace {

const QString ACTNUMBER = QStringLiteral("ACTNUMBER");
const QString ACTNAME = QStringLiteral("ACTNAME");
const QString MISCBOOL = QStringLiteral("MISCBOOL");
const QString STATNOTE = QStringLiteral("STATNOTE");
// How far the finalize got with a "BatchTemp" row, kept in a field no letter or account takes
// from the work table, so that a finalize run again after a failure files nothing twice.
const QString FILED = QStringLiteral("MISCNUM2");
constexpr int kAccountAdded = 1;
constexpr int kLetterFiled = 2;

// The indexes every work table gets, each keyed on the field of its name.
const char *const kWorkTags[] = {"ACTNUMBER", "ACTNAME",  "FUDATE", "DISCGDATE",  "POLICY1CAR",
                                 "TOTALCHGS", "STATTYPE", "USER",   "DENIALTYPE", "PRIORITY"};

// The account fields a batch letter carries from a patient to its letter and back to a new account.
const char *const kPatientFields[] = {
    "ACTNUMBER",  "ACTNAME",    "PATNAME",    "RESPPARTY",  "TOTALCHGS",  "ADMITDATE",  "DISCGDATE",
    "POLICY1",    "POLICY1CAR", "PATADDRESS", "PATPHONE",   "RESPPHONE",  "PROCCODE",   "DISCGDIAG",
    "ATTENDPHY",  "POLICY2",    "POLICY2CAR", "POLICY3",    "POLICY3CAR", "POLICY1EFF", "POLICY2EFF",
    "POLICY3EFF", "POLICY1EMP", "POLICY2EMP", "POLICY3EMP"};

void openFailed(const QString &fileName)
{
    ui::dialogs().information(QStringLiteral("Unable to open the file: ") + qmk::appState().DataFolder + fileName);
}

void removeTableFiles(const QString &stem)
{
    for (const char *ext : {".dbf", ".dbt", ".mdx"}) {
        const QString path = dbf::FileResolver::resolve(stem + QLatin1String(ext));
        if (QFile::exists(path))
            QFile::remove(path);
    }
}

bool keepGoing(const BatchLetters::Progress &progress, int position, int maximum)
{
    return !progress || progress(position, maximum);
}

QPageLayout paperOf(const richtext::PageSetup &setup)
{
    const QSizeF twips = setup.pageSizeTwips();
    return QPageLayout(QPageSize(QSizeF(twips.width() / 1440.0, twips.height() / 1440.0), QPageSize::Inch),
                       QPageLayout::Portrait, QMarginsF());
}

// Held while new patients become accounts of a group: the numbers are checked and the rows
// added without a second finalize on the group coming in between. A byte of its own in the
// lock ranges of the group's accounts table, so that no record or write lock is disturbed.
class NewAccountsLock
{
public:
    explicit NewAccountsLock(const QString &accountsPath)
    {
        mFile.open(accountsPath, true);
        mFile.lock(kByte, 1, dbf::PosixFile::Lock::Exclusive);
    }
    ~NewAccountsLock() { mFile.unlock(kByte, 1); }
    NewAccountsLock(const NewAccountsLock &) = delete;
    NewAccountsLock &operator=(const NewAccountsLock &) = delete;

private:
    static constexpr qint64 kByte = dbf::locks::WriteLock + 1;
    dbf::PosixFile mFile;
};

} // namespace

BatchLetters::BatchLetters() : BatchGroup(qmk::appState().CurrentGroupName) {}

BatchLetters::~BatchLetters()
{
    for (dbf::Table *t : {&TblBatch, &TblLetter, &TblBatchTemp, &TblPatients, &TblConfig, &TblFields,
                          &TblPatientLetters}) {
        try {
            t->close();
        } catch (const std::exception &) {
            // Nothing more can be done for a table that will not close cleanly.
        }
    }
}

const QStringList &BatchLetters::workTableBaseNames()
{
    static const QStringList names{QStringLiteral("batch"), QStringLiteral("letter"), QStringLiteral("BatchTemp")};
    return names;
}

bool BatchLetters::isValidUserNo(const QString &userNo)
{
    static const QRegularExpression valid(QStringLiteral("^[A-Za-z0-9]{1,3}$"));
    return valid.match(userNo).hasMatch();
}

QString BatchLetters::duplicateMessage(const QString &group)
{
    return QStringLiteral("One or more of the new patients you have added ") + QStringLiteral("already exists in the ") +
           group + QStringLiteral(" account group.  ") +
           QStringLiteral("Please return to the Select Patients screen and delete these patients.");
}

QString BatchLetters::newPatientNumberMessage()
{
    return QStringLiteral("Every new patient needs an account number of its own.  ") +
           QStringLiteral("Please return to the Select Patients screen and correct the new patients.");
}

QString BatchLetters::noPatientsMessage()
{
    return QStringLiteral("There are no patients selected for this batch.  At least one") +
           QStringLiteral(" patient must be selected.");
}

bool BatchLetters::openGroupTable(dbf::Table &table, const QString &suffix)
{
    // A group name from a table becomes part of a path only when it is a plain name.
    if (!qmk::GroupFiles::isValidName(BatchGroup)) {
        table.close();
        openFailed(BatchGroup + suffix);
        return false;
    }
    if (!qmk::OpenDataTable(table, BatchGroup + suffix))
        return false;
    try {
        table.setCurrentTag(ACTNUMBER);
    } catch (const std::exception &) {
        table.close();
        openFailed(BatchGroup + suffix);
        return false;
    }
    return true;
}

bool BatchLetters::open()
{
    qmk::AppState &state = qmk::appState();
    bool ok = qmk::OpenDataTable(TblConfig, QStringLiteral("config.dbf"));
    state.TableOpenFailed = !ok;
    if (!ok)
        return false;
    ok = openGroupTable(TblFields, QStringLiteral("_Fields.dbf"));
    state.TableOpenFailed = !ok;
    if (!ok)
        return false;
    return CreateWorkTable(TblBatch, QStringLiteral("batch")) && CreateWorkTable(TblLetter, QStringLiteral("letter"));
}

bool BatchLetters::CreateWorkTable(dbf::Table &table, const QString &baseName)
{
    qmk::AppState &state = qmk::appState();
    table.close();
    const QString userNo = state.CurrentUserNo;
    const QString fileName = userNo + baseName + QStringLiteral(".dbf");
    const auto fail = [&] {
        try {
            table.close();
        } catch (const dbf::DbfError &) {
            // The table is closed all the same; only making a half-made work table durable
            // failed, and the message below already tells the user the table is unusable.
        }
        openFailed(fileName);
        state.TableOpenFailed = true;
        return false;
    };
    if (!isValidUserNo(userNo))
        return fail();

    const QString stem = state.DataFolder + userNo + baseName;
    removeTableFiles(stem);
    const QString templ = state.DataFolder + QStringLiteral("AccountGroups_Accounts");
    if (!qmk::CopyFileTo(dbf::FileResolver::resolve(templ + QStringLiteral(".dbf")), stem + QStringLiteral(".dbf")) ||
        !qmk::CopyFileTo(dbf::FileResolver::resolve(templ + QStringLiteral(".dbt")), stem + QStringLiteral(".dbt")))
        return fail();
    try {
        qmk::ClearMdxFlag(stem + QStringLiteral(".dbf"));
        table.open(stem + QStringLiteral(".dbf"));
        for (const char *tag : kWorkTags)
            table.addTag(QLatin1String(tag), QLatin1String(tag));
        table.close();
    } catch (const std::exception &) {
        return fail();
    }

    const bool ok = qmk::OpenDataTable(table, fileName);
    state.TableOpenFailed = !ok;
    if (!ok)
        return false;
    table.setCurrentTag(ACTNUMBER);
    // The template's placeholder row is no patient of the batch.
    table.first();
    while (!table.isEmpty()) {
        table.first();
        table.deleteRecord();
    }
    return true;
}

bool BatchLetters::workTablesReady() const { return TblBatch.isOpen() && TblLetter.isOpen(); }

void BatchLetters::removeWorkTables()
{
    for (dbf::Table *t : {&TblBatch, &TblBatchTemp, &TblLetter}) {
        try {
            t->close();
        } catch (const dbf::DbfError &) {
            // The table is closed all the same; only making its last changes durable failed,
            // and its files are deleted next, so nothing is lost.
        }
    }
    const qmk::AppState &state = qmk::appState();
    if (!isValidUserNo(state.CurrentUserNo))
        return;
    for (const QString &base : workTableBaseNames())
        removeTableFiles(state.DataFolder + state.CurrentUserNo + base);
}

void BatchLetters::setTemplate(const QByteArray &letter)
{
    const QString account = QLatin1String(TemplateAccount);
    TblLetter.setCurrentTag(ACTNUMBER);
    if (TblLetter.findKey({account}))
        TblLetter.edit();
    else
        TblLetter.append();
    TblLetter.setText(ACTNUMBER, account);
    TblLetter.setText(ACTNAME, account);
    TblLetter.setMemoBytes(STATNOTE, letter);
    TblLetter.post();
    TblLetter.flush();
}

QByteArray BatchLetters::templateText()
{
    if (!TblLetter.isOpen())
        return {};
    TblLetter.setCurrentTag(ACTNUMBER);
    if (!TblLetter.findKey({QString::fromLatin1(TemplateAccount)}))
        return {};
    return TblLetter.memoBytes(STATNOTE);
}

bool BatchLetters::OpenGroupAccounts() { return openGroupTable(TblPatients, QStringLiteral("_Accounts.dbf")); }

bool BatchLetters::changeGroup(const QString &group)
{
    BatchGroup = group;
    const bool accounts = OpenGroupAccounts();
    const bool fields = openGroupTable(TblFields, QStringLiteral("_Fields.dbf"));
    return accounts && fields;
}

int BatchLetters::tickedCount()
{
    if (!TblPatients.isOpen())
        return 0;
    int count = 0;
    for (TblPatients.first(); !TblPatients.eof(); TblPatients.next())
        if (TblPatients.boolean(MISCBOOL))
            ++count;
    return count;
}

int BatchLetters::newPatientCount() { return TblBatch.isOpen() ? TblBatch.recordCount() : 0; }

void BatchLetters::CopyPatRecord(dbf::Table &destination, const dbf::Table &source)
{
    destination.append();
    for (const char *name : kPatientFields) {
        const QString field = QLatin1String(name);
        destination.setValue(field, source.value(field));
    }
}

void BatchLetters::LoadLetterSettings()
{
    if (TblConfig.isOpen())
        TblConfig.first();
    mLayout = qmk::LetterComposer::groupLayout(TblConfig, qmk::SharedTables::instance().TblAccountGroups, BatchGroup);
    BatchMargins = mLayout.margins;
}

bool BatchLetters::isGroupAccount(const QString &number, const QString &name)
{
    // A blank value names no account, so it cannot clash with one.
    TblPatients.setCurrentTag(ACTNUMBER);
    bool found = !number.isEmpty() && TblPatients.findKey({number});
    TblPatients.setCurrentTag(ACTNAME);
    if (!found)
        found = !name.isEmpty() && TblPatients.findKey({name});
    return found;
}

bool BatchLetters::hasDuplicateNewPatient()
{
    for (TblBatch.first(); !TblBatch.eof(); TblBatch.next())
        if (isGroupAccount(TblBatch.text(ACTNUMBER), TblBatch.text(ACTNAME)))
            return true;
    return false;
}

bool BatchLetters::newPatientNumbersUnique()
{
    QSet<QString> numbers;
    for (TblBatch.first(); !TblBatch.eof(); TblBatch.next()) {
        const QString number = TblBatch.text(ACTNUMBER).trimmed();
        if (number.isEmpty() || numbers.contains(number))
            return false;
        numbers.insert(number);
    }
    return true;
}

int BatchLetters::copyPatients()
{
    const QByteArray templ = templateText();
    int count = 0;
    mSourceRows.clear();
    for (TblBatch.first(); !TblBatch.eof(); TblBatch.next()) {
        CopyPatRecord(TblBatchTemp, TblBatch);
        TblBatchTemp.setBoolean(MISCBOOL, false);
        TblBatchTemp.setMemoBytes(STATNOTE, templ);
        TblBatchTemp.post();
        mSourceRows.insert(TblBatchTemp.bookmark(), TblBatch.bookmark());
        ++count;
    }
    if (TblPatients.isOpen()) {
        for (TblPatients.first(); !TblPatients.eof(); TblPatients.next()) {
            if (!TblPatients.boolean(MISCBOOL))
                continue;
            CopyPatRecord(TblBatchTemp, TblPatients);
            TblBatchTemp.setBoolean(MISCBOOL, true);
            TblBatchTemp.setMemoBytes(STATNOTE, templ);
            TblBatchTemp.post();
            mSourceRows.insert(TblBatchTemp.bookmark(), TblPatients.bookmark());
            ++count;
        }
    }
    TblBatchTemp.flush();
    return count;
}

void BatchLetters::mergeCurrentRow(const QByteArray &composed, dbf::Table &accountRows, dbf::Table &newPatientRows)
{
    qmk::SharedTables &shared = qmk::SharedTables::instance();
    // The values come from the patient's whole row, as a letter for one account takes them;
    // the work table carries only the fields a new account gets.
    dbf::Table &own = TblBatchTemp.boolean(MISCBOOL) ? accountRows : newPatientRows;
    const auto source = mSourceRows.constFind(TblBatchTemp.bookmark());
    dbf::Table &values = source != mSourceRows.cend() && own.isOpen() && own.gotoBookmark(*source) ? own : TblBatchTemp;
    // The group's user fields of this patient only; a patient without a row has none.
    TblFields.setRange({TblBatchTemp.text(ACTNUMBER)});
    TblFields.first();
    // An engine of its own for each letter: no value of the patient before can reach this one.
    qmk::MergeEngine engine;
    engine.SetLetterPolicy(LetterPolicy);
    engine.LoadKeywordValues(values, shared.TblCarriers, TblConfig, shared.TblAccountGroups, TblFields, BatchGroup);

    QTextDocument document;
    richtext::Memo::load(composed, &document);
    engine.MergeDocument(&document);

    TblBatchTemp.edit();
    try {
        TblBatchTemp.setMemoBytes(STATNOTE, richtext::Memo::save(&document));
        TblBatchTemp.post();
    } catch (...) {
        TblBatchTemp.cancel();
        throw;
    }
}

BatchLetters::GenerateResult BatchLetters::generate(const Progress &progress)
{
    if (!keepGoing(progress, 0, 5))
        return GenerateResult::Stopped;
    if (TblPatients.isOpen() && !TblBatch.isEmpty() && hasDuplicateNewPatient())
        return GenerateResult::DuplicatePatient;
    if (!newPatientNumbersUnique())
        return GenerateResult::NewPatientNumber;
    if (!keepGoing(progress, 1, 5))
        return GenerateResult::Stopped;
    if (!CreateWorkTable(TblBatchTemp, QStringLiteral("BatchTemp")))
        return GenerateResult::Stopped;
    if (!keepGoing(progress, 2, 5))
        return GenerateResult::Stopped;
    const int count = copyPatients();
    if (!keepGoing(progress, 4, 5))
        return GenerateResult::Stopped;
    if (count == 0)
        return GenerateResult::NoPatients;

    // Every letter of the batch is for the same group, so its settings are read once, before
    // the first letter needs its provider.
    LoadLetterSettings();
    // Every letter of the batch starts as the same composed text, read back as a stored letter
    // is read when it is opened for one account.
    const QByteArray composed = qmk::LetterComposer::composeRtf(mLayout, templateText());
    dbf::Table accountRows;
    if (TblPatients.isOpen())
        accountRows.open(TblPatients.path());
    dbf::Table newPatientRows;
    newPatientRows.open(TblBatch.path());
    const int maximum = 5 + count;
    int done = 0;
    for (TblBatchTemp.first(); !TblBatchTemp.eof(); TblBatchTemp.next()) {
        mergeCurrentRow(composed, accountRows, newPatientRows);
        if (!keepGoing(progress, 4 + ++done, maximum))
            return GenerateResult::Stopped;
    }
    TblBatchTemp.flush();
    TblFields.cancelRange();
    keepGoing(progress, maximum, maximum);
    return GenerateResult::Done;
}

void BatchLetters::loadLetter(QTextDocument *document)
{
    richtext::Memo::load(TblBatchTemp.memoBytes(STATNOTE), document);
}

bool BatchLetters::printLetters(QPrinter &printer, const Progress &progress)
{
    if (!TblBatchTemp.isOpen() || TblBatchTemp.isEmpty())
        return false;
    const int maximum = TblBatchTemp.recordCount();
    int done = 0;
    QPainter painter;
    bool started = false;
    printer.setFullPage(true);
    for (TblBatchTemp.first(); !TblBatchTemp.eof(); TblBatchTemp.next()) {
        QTextDocument document;
        loadLetter(&document);
        const richtext::Paginator pages(&document);
        // Each letter starts on a page of its own paper.
        printer.setPageLayout(paperOf(pages.pageSetup()));
        for (int p = 0; p < pages.pageCount(); ++p) {
            if (!started) {
                if (!painter.begin(&printer))
                    return false;
                started = true;
            } else if (!printer.newPage()) {
                painter.end();
                return false;
            }
            pages.paintPage(p, &painter);
        }
        if (!keepGoing(progress, ++done, maximum))
            break;
    }
    return !started || painter.end();
}

void BatchLetters::flushFiled()
{
    TblPatientLetters.flush();
    TblPatients.flush();
    TblBatchTemp.flush();
}

void BatchLetters::markFiled(int stage)
{
    TblBatchTemp.edit();
    TblBatchTemp.setNumber(FILED, stage);
    TblBatchTemp.post();
}

bool BatchLetters::finalize(const QDate &today, QStringList *lockedAccounts, const Progress &progress)
{
    if (!TblBatchTemp.isOpen())
        return false;
    if (!openGroupTable(TblPatientLetters, QStringLiteral("_Letters.dbf")))
        return false;
    if (!TblPatients.isOpen() && !OpenGroupAccounts()) {
        TblPatientLetters.close();
        return false;
    }

    const int maximum = TblBatchTemp.recordCount();
    int done = 0;
    QSet<QString> lettered;
    {
        NewAccountsLock lock(TblPatients.path());
        // Another workstation may have added one of the new patients since the letters were
        // made; nothing is filed then, as generating would have refused it.
        for (TblBatchTemp.first(); !TblBatchTemp.eof(); TblBatchTemp.next()) {
            if (TblBatchTemp.boolean(MISCBOOL) || TblBatchTemp.integer(FILED) >= kAccountAdded)
                continue;
            if (isGroupAccount(TblBatchTemp.text(ACTNUMBER), TblBatchTemp.text(ACTNAME))) {
                TblPatients.setCurrentTag(ACTNUMBER);
                TblPatientLetters.close();
                ui::dialogs().information(duplicateMessage(BatchGroup));
                return false;
            }
        }
        TblPatients.setCurrentTag(ACTNUMBER);

        for (TblBatchTemp.first(); !TblBatchTemp.eof(); TblBatchTemp.next()) {
            const QString account = TblBatchTemp.text(ACTNUMBER);
            if (TblBatchTemp.boolean(MISCBOOL))
                lettered.insert(account);
            int filed = TblBatchTemp.integer(FILED);
            if (!TblBatchTemp.boolean(MISCBOOL) && filed < kAccountAdded) {
                // A new patient becomes an account of the group with the patient fields only.
                CopyPatRecord(TblPatients, TblBatchTemp);
                TblPatients.setMemo(STATNOTE, QString());
                TblPatients.post();
                markFiled(filed = kAccountAdded);
            }
            if (filed < kLetterFiled) {
                TblPatientLetters.append();
                TblPatientLetters.setText(ACTNUMBER, account);
                TblPatientLetters.setText(QStringLiteral("DESC"), BatchLetterDesc);
                TblPatientLetters.setText(QStringLiteral("LETTERNAME"), LetterName);
                TblPatientLetters.setDate(QStringLiteral("DATECREATE"), today);
                TblPatientLetters.setDate(QStringLiteral("DATELPRINT"), today);
                TblPatientLetters.setDate(QStringLiteral("DATEFPRINT"), today);
                TblPatientLetters.setMemoBytes(QStringLiteral("LETTER"), TblBatchTemp.memoBytes(STATNOTE));
                TblPatientLetters.post();
                markFiled(kLetterFiled);
            }
            // A post is seen by every workstation at once; making the rows durable on disk is
            // done once for the batch rather than once a letter.
            if (!keepGoing(progress, ++done, maximum)) {
                flushFiled();
                return false;
            }
        }
        flushFiled();
    }

    // The ticks of the accounts that got their letter are done with; a tick set since the
    // letters were generated stays for the next batch.
    for (TblPatients.first(); !TblPatients.eof(); TblPatients.next()) {
        if (!TblPatients.boolean(MISCBOOL) || !lettered.contains(TblPatients.text(ACTNUMBER)))
            continue;
        try {
            TblPatients.edit();
            TblPatients.setBoolean(MISCBOOL, false);
            TblPatients.post();
        } catch (const dbf::DbfError &) {
            if (TblPatients.state() != dbf::Table::State::Browse)
                TblPatients.cancel();
            if (lockedAccounts)
                lockedAccounts->append(TblPatients.text(ACTNUMBER));
        }
    }
    BatchFinalized = true;
    return true;
}

} // namespace letters
