#include "letters/BatchLetters.h"

#include "core/AppState.h"
#include "core/ErrorText.h"
#include "core/GroupFiles.h"
#include "core/LetterComposer.h"
#include "core/MergeEngine.h"
#include "core/SharedTables.h"
#include "core/TableRoutines.h"
#include "platform/dbf/DbfError.h"
#include "platform/dbf/FileResolver.h"
#include "platform/dbf/LockLayout.h"
#include "platform/dbf/PosixFile.h"
#include "platform/dbf/StepHook.h"
#include "platform/richtext/Memo.h"
#include "platform/richtext/PageSetup.h"
#include "platform/richtext/Paginator.h"
#include "platform/ui/Dialogs.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>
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
// A row is marked before its first write to a shared table and again when all of them are made;
// a row left marked "in progress" is checked against the shared tables when the finalize is
// finished, so that a write made just before the end of the program is not made twice.
constexpr int kFilingNewPatient = 1;
constexpr int kFilingLetter = 3;
constexpr int kFiled = 5;

// What finishing a stopped finalize needs is kept on the template row of the "letter" work table,
// in fields the template row does not otherwise use.
const QString FINALIZING = QStringLiteral("MISCBOOL");
const QString FINAL_GROUP = QStringLiteral("POLICY1");
const QString FINAL_DESC = QStringLiteral("POLICY2");
const QString FINAL_NAME = QStringLiteral("POLICY3");
const QString FINAL_DATE = QStringLiteral("MISCDATE");

// The indexes every work table gets, each keyed on the field of its name.
const char *const kWorkTags[] = {"ACTNUMBER", "ACTNAME",  "FUDATE", "DISCGDATE",  "POLICY1CAR",
                                 "TOTALCHGS", "STATTYPE", "USER",   "DENIALTYPE", "PRIORITY"};

// The account fields a batch letter carries from a patient to its letter and back to a new account.
const char *const kPatientFields[] = {"ACTNUMBER",  "ACTNAME",    "PATNAME",    "RESPPARTY",  "TOTALCHGS",
                                      "ADMITDATE",  "DISCGDATE",  "POLICY1",    "POLICY1CAR", "PATADDRESS",
                                      "PATPHONE",   "RESPPHONE",  "PROCCODE",   "DISCGDIAG",  "ATTENDPHY",
                                      "POLICY2",    "POLICY2CAR", "POLICY3",    "POLICY3CAR", "POLICY1EFF",
                                      "POLICY2EFF", "POLICY3EFF", "POLICY1EMP", "POLICY2EMP", "POLICY3EMP"};

// The cause, when known, goes under the program's line as it does for every table that will not
// open, so that a damaged index or a full disk is not mistaken for a missing file.
void openFailed(const QString &fileName, const QString &cause = QString())
{
    QString text = QStringLiteral("Unable to open the file: ") + qmk::appState().DataFolder + fileName;
    if (!cause.isEmpty())
        text += QLatin1Char('\n') + cause;
    ui::dialogs().information(text);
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
    explicit NewAccountsLock(const QString &accountsPath) { mFile.open(accountsPath, true); }
    ~NewAccountsLock()
    {
        if (mHeld)
            mFile.unlock(kByte, 1);
    }
    // Never waits: the caller waits between tries and keeps its window painting.
    bool tryTake() { return mHeld = mFile.tryLock(kByte, 1, dbf::PosixFile::Lock::Exclusive); }
    NewAccountsLock(const NewAccountsLock &) = delete;
    NewAccountsLock &operator=(const NewAccountsLock &) = delete;

private:
    static constexpr qint64 kByte = dbf::locks::WriteLock + 1;
    dbf::PosixFile mFile;
    bool mHeld = false;
};

} // namespace

int BatchLetters::finalizeLockWaitMs = 60000;

BatchLetters::BatchLetters()
    : BatchGroup(qmk::appState().CurrentGroupName)
{
}

BatchLetters::~BatchLetters()
{
    for (dbf::Table *t :
         {&TblBatch, &TblLetter, &TblBatchTemp, &TblPatients, &TblConfig, &TblFields, &TblPatientLetters}) {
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
    return QStringLiteral("One or more of the new patients you have added ")
        + QStringLiteral("already exists in the ") + group + QStringLiteral(" account group.  ")
        + QStringLiteral("Please return to the Select Patients screen and delete these patients.");
}

QString BatchLetters::newPatientNumberMessage()
{
    return QStringLiteral("Every new patient needs an account number of its own.  ")
        + QStringLiteral("Please return to the Select Patients screen and correct the new patients.");
}

QString BatchLetters::noPatientsMessage()
{
    return QStringLiteral("There are no patients selected for this batch.  At least one")
        + QStringLiteral(" patient must be selected.");
}

QString BatchLetters::otherWorkstationMessage(const QString &group)
{
    return QStringLiteral("Another workstation is finalizing a batch of letters for the ") + group
        + QStringLiteral(" account group.  Please try again when it has finished.");
}

QString BatchLetters::stoppedFinalizeQuestion(const StoppedFinalize &stopped)
{
    return QStringLiteral("A batch of letters for the ") + stopped.group
        + QStringLiteral(" account group was stopped while it was being finalized: %1 of %2 letters are filed.  ")
              .arg(stopped.filed)
              .arg(stopped.total)
        + QStringLiteral("Do you want to finish this batch now?  If you do not, the letters that were not filed "
                         "are discarded and their patients stay selected for the next batch.");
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
        const QString cause = qmk::ErrorText::current();
        table.close();
        openFailed(BatchGroup + suffix, cause);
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
    return CreateWorkTable(TblBatch, QStringLiteral("batch"))
        && CreateWorkTable(TblLetter, QStringLiteral("letter"));
}

bool BatchLetters::CreateWorkTable(dbf::Table &table, const QString &baseName)
{
    qmk::AppState &state = qmk::appState();
    table.close();
    const QString userNo = state.CurrentUserNo;
    const QString fileName = userNo + baseName + QStringLiteral(".dbf");
    const auto fail = [&](const QString &cause) {
        try {
            table.close();
        } catch (const dbf::DbfError &) {
            // The table is closed all the same; only making a half-made work table durable
            // failed, and the message below already tells the user the table is unusable.
        }
        openFailed(fileName, cause);
        state.TableOpenFailed = true;
        return false;
    };
    if (!isValidUserNo(userNo))
        return fail(QString());

    const QString stem = state.DataFolder + userNo + baseName;
    removeTableFiles(stem);
    const QString templ = state.DataFolder + QStringLiteral("AccountGroups_Accounts");
    if (!qmk::CopyFileTo(dbf::FileResolver::resolve(templ + QStringLiteral(".dbf")), stem + QStringLiteral(".dbf"))
        || !qmk::CopyFileTo(dbf::FileResolver::resolve(templ + QStringLiteral(".dbt")),
                            stem + QStringLiteral(".dbt")))
        return fail(QStringLiteral("The account template could not be copied to it."));
    try {
        qmk::ClearMdxFlag(stem + QStringLiteral(".dbf"));
        table.open(stem + QStringLiteral(".dbf"));
        for (const char *tag : kWorkTags)
            table.addTag(QLatin1String(tag), QLatin1String(tag));
        table.close();
    } catch (const std::exception &) {
        return fail(qmk::ErrorText::current());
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

bool BatchLetters::workTablesReady() const
{
    return TblBatch.isOpen() && TblLetter.isOpen();
}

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
    // Half a batch filed: the rest can only be filed from these tables.
    if (finalizeStopped())
        return;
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

bool BatchLetters::OpenGroupAccounts()
{
    return openGroupTable(TblPatients, QStringLiteral("_Accounts.dbf"));
}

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

int BatchLetters::newPatientCount()
{
    return TblBatch.isOpen() ? TblBatch.recordCount() : 0;
}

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
    mLayout =
        qmk::LetterComposer::groupLayout(TblConfig, qmk::SharedTables::instance().TblAccountGroups, BatchGroup);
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

int BatchLetters::patientCount()
{
    int count = TblBatch.recordCount();
    if (TblPatients.isOpen())
        for (TblPatients.first(); !TblPatients.eof(); TblPatients.next())
            if (TblPatients.boolean(MISCBOOL))
                ++count;
    return count;
}

void BatchLetters::addMergedLetter(dbf::Table &patient, bool existing, const richtext::Memo::Prepared &composed)
{
    qmk::SharedTables &shared = qmk::SharedTables::instance();
    CopyPatRecord(TblBatchTemp, patient);
    try {
        TblBatchTemp.setBoolean(MISCBOOL, existing);
        // The group's user fields of this patient only; a patient without a row has none.
        TblFields.setRange({TblBatchTemp.text(ACTNUMBER)});
        TblFields.first();
        // The values come from the patient's whole row, as a letter for one account takes them;
        // the work table carries only the fields a new account gets. An engine of its own for
        // each letter: no value of the patient before can reach this one.
        qmk::MergeEngine engine;
        engine.SetLetterPolicy(LetterPolicy);
        engine.LoadKeywordValues(patient, shared.TblCarriers, TblConfig, shared.TblAccountGroups, TblFields,
                                 BatchGroup);

        QTextDocument document;
        composed.load(&document);
        engine.MergeDocument(&document);
        TblBatchTemp.setMemoBytes(STATNOTE, richtext::Memo::save(&document));
        TblBatchTemp.post();
    } catch (...) {
        TblBatchTemp.cancel();
        throw;
    }
}

BatchLetters::GenerateResult BatchLetters::generate(const Progress &progress)
{
    // A finalize that filed part of the batch is finished from these very letters; new ones
    // would be filed a second time.
    if (finalizeStopped())
        return GenerateResult::Stopped;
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
    const int count = patientCount();
    if (!keepGoing(progress, 4, 5))
        return GenerateResult::Stopped;
    if (count == 0)
        return GenerateResult::NoPatients;

    // Every letter of the batch is for the same group, so its settings are read once, before
    // the first letter needs its provider.
    LoadLetterSettings();
    // Every letter of the batch starts as the same composed text, read back as a stored letter
    // is read when it is opened for one account. It is read once: each letter's document is
    // filled from that one reading.
    const richtext::Memo::Prepared composed(qmk::LetterComposer::composeRtf(mLayout, templateText()));
    // Each patient's row goes into "BatchTemp" once, with its letter merged: the new patients
    // first, then the ticked accounts of the group.
    const int maximum = 5 + count;
    int done = 0;
    const auto step = [&] { return keepGoing(progress, std::min(4 + ++done, maximum - 1), maximum); };
    for (TblBatch.first(); !TblBatch.eof(); TblBatch.next()) {
        addMergedLetter(TblBatch, false, composed);
        if (!step())
            return GenerateResult::Stopped;
    }
    if (TblPatients.isOpen()) {
        for (TblPatients.first(); !TblPatients.eof(); TblPatients.next()) {
            if (!TblPatients.boolean(MISCBOOL))
                continue;
            addMergedLetter(TblPatients, true, composed);
            if (!step())
                return GenerateResult::Stopped;
        }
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
    dbf::reachStep("batch-row-marked");
}

namespace {

// The letter filed for a patient just before the finalize was cut off: same account, same merged
// text, in the group's letters table standing on its ACTNUMBER index.
bool letterIsFiled(dbf::Table &letters, const QString &account, const QByteArray &letter)
{
    if (!letters.findKey({account}))
        return false;
    for (; !letters.eof() && letters.text(ACTNUMBER) == account; letters.next())
        if (letters.memoBytes(QStringLiteral("LETTER")) == letter)
            return true;
    return false;
}

// Letters of "BatchTemp" in the group's letters table: the patients done, and those cut off
// after their letter was filed.
int countFiled(dbf::Table &temp, dbf::Table *letters)
{
    int filed = 0;
    for (temp.first(); !temp.eof(); temp.next()) {
        const int stage = temp.integer(FILED);
        if (stage >= kFiled
            || (stage > 0 && letters && letterIsFiled(*letters, temp.text(ACTNUMBER), temp.memoBytes(STATNOTE))))
            ++filed;
    }
    return filed;
}

} // namespace

bool BatchLetters::hasFiledLetter(const QString &account)
{
    return letterIsFiled(TblPatientLetters, account, TblBatchTemp.memoBytes(STATNOTE));
}

void BatchLetters::clearTicks(const QString &account, QStringList *lockedAccounts)
{
    TblPatients.setCurrentTag(ACTNUMBER);
    if (!TblPatients.findKey({account}))
        return;
    for (; !TblPatients.eof() && TblPatients.text(ACTNUMBER) == account; TblPatients.next()) {
        if (!TblPatients.boolean(MISCBOOL))
            continue;
        try {
            TblPatients.edit();
            TblPatients.setBoolean(MISCBOOL, false);
            TblPatients.post();
            dbf::reachStep("batch-tick-cleared");
        } catch (const dbf::DbfError &) {
            if (TblPatients.state() != dbf::Table::State::Browse)
                TblPatients.cancel();
            if (lockedAccounts)
                lockedAccounts->append(account);
        }
    }
}

bool BatchLetters::readFinalizeRecord()
{
    if (!TblLetter.isOpen())
        return false;
    TblLetter.setCurrentTag(ACTNUMBER);
    if (!TblLetter.findKey({QString::fromLatin1(TemplateAccount)}) || !TblLetter.boolean(FINALIZING))
        return false;
    BatchGroup = TblLetter.text(FINAL_GROUP);
    BatchLetterDesc = TblLetter.text(FINAL_DESC);
    LetterName = TblLetter.text(FINAL_NAME);
    mFinalizeDate = TblLetter.date(FINAL_DATE);
    mFinalizeStarted = true;
    mFinalizeComplete = false;
    return true;
}

void BatchLetters::recordFinalizeStart(const QDate &today)
{
    if (mFinalizeStarted)
        return;
    mFinalizeDate = today;
    TblLetter.setCurrentTag(ACTNUMBER);
    if (TblLetter.findKey({QString::fromLatin1(TemplateAccount)}))
        TblLetter.edit();
    else {
        TblLetter.append();
        TblLetter.setText(ACTNUMBER, QString::fromLatin1(TemplateAccount));
        TblLetter.setText(ACTNAME, QString::fromLatin1(TemplateAccount));
    }
    TblLetter.setBoolean(FINALIZING, true);
    TblLetter.setText(FINAL_GROUP, BatchGroup);
    TblLetter.setText(FINAL_DESC, BatchLetterDesc);
    TblLetter.setText(FINAL_NAME, LetterName);
    TblLetter.setDate(FINAL_DATE, today);
    TblLetter.post();
    TblLetter.flush();
    mFinalizeStarted = true;
    mFinalizeComplete = false;
}

void BatchLetters::recordFinalizeEnd()
{
    mFinalizeComplete = true;
    TblLetter.setCurrentTag(ACTNUMBER);
    if (!TblLetter.findKey({QString::fromLatin1(TemplateAccount)}))
        return;
    TblLetter.edit();
    TblLetter.setBoolean(FINALIZING, false);
    TblLetter.post();
    TblLetter.flush();
}

int BatchLetters::filedCount()
{
    if (!TblBatchTemp.isOpen())
        return 0;
    return countFiled(TblBatchTemp, TblPatientLetters.isOpen() ? &TblPatientLetters : nullptr);
}

BatchLetters::StoppedFinalize BatchLetters::stoppedFinalize() const
{
    StoppedFinalize stopped;
    const qmk::AppState &state = qmk::appState();
    if (!isValidUserNo(state.CurrentUserNo))
        return stopped;
    const QString stem = state.DataFolder + state.CurrentUserNo;
    const QString letterPath = dbf::FileResolver::resolve(stem + QStringLiteral("letter.dbf"));
    const QString tempPath = dbf::FileResolver::resolve(stem + QStringLiteral("BatchTemp.dbf"));
    if (!QFile::exists(letterPath) || !QFile::exists(tempPath))
        return stopped;
    try {
        dbf::Table letter;
        letter.open(letterPath);
        for (letter.first(); !letter.eof(); letter.next()) {
            if (letter.text(ACTNUMBER) != QLatin1String(TemplateAccount))
                continue;
            stopped.found = letter.boolean(FINALIZING);
            stopped.group = letter.text(FINAL_GROUP);
            break;
        }
        if (!stopped.found)
            return stopped;
        dbf::Table temp;
        temp.open(tempPath);
        stopped.total = temp.recordCount();
        dbf::Table letters;
        if (qmk::GroupFiles::isValidName(stopped.group)) {
            const QString lettersPath =
                dbf::FileResolver::resolve(state.DataFolder + stopped.group + QStringLiteral("_Letters.dbf"));
            if (QFile::exists(lettersPath)) {
                letters.open(lettersPath);
                letters.setCurrentTag(ACTNUMBER);
            }
        }
        stopped.filed = countFiled(temp, letters.isOpen() ? &letters : nullptr);
    } catch (const std::exception &) {
        // Work tables that cannot be read hold no batch that could be finished.
        return {};
    }
    return stopped;
}

bool BatchLetters::resumeStoppedFinalize()
{
    qmk::AppState &state = qmk::appState();
    if (!isValidUserNo(state.CurrentUserNo))
        return false;
    const auto openWork = [&](dbf::Table &table, const QString &baseName) {
        if (!qmk::OpenDataTable(table, state.CurrentUserNo + baseName + QStringLiteral(".dbf")))
            return false;
        table.setCurrentTag(ACTNUMBER);
        return true;
    };
    bool ok = openWork(TblLetter, QStringLiteral("letter")) && openWork(TblBatchTemp, QStringLiteral("BatchTemp"))
        && readFinalizeRecord();
    ok = ok && qmk::OpenDataTable(TblConfig, QStringLiteral("config.dbf"));
    // The new patients are in "BatchTemp" already; "batch" only has to exist.
    ok = ok && CreateWorkTable(TblBatch, QStringLiteral("batch"));
    ok = ok && openGroupTable(TblFields, QStringLiteral("_Fields.dbf")) && OpenGroupAccounts();
    state.TableOpenFailed = !ok;
    BatchPrinted = true;
    return ok;
}

bool BatchLetters::finalize(const QDate &today, QStringList *lockedAccounts, const Progress &progress)
{
    switch (fileBatch(today, lockedAccounts, progress)) {
    case FinalizeResult::Done: return true;
    case FinalizeResult::DuplicatePatient: ui::dialogs().information(duplicateMessage(BatchGroup)); return false;
    case FinalizeResult::OtherWorkstation:
        ui::dialogs().information(otherWorkstationMessage(BatchGroup));
        return false;
    case FinalizeResult::OpenFailed:
    case FinalizeResult::Stopped: break;
    }
    return false;
}

BatchLetters::FinalizeResult BatchLetters::fileBatch(const QDate &today, QStringList *lockedAccounts,
                                                     const Progress &progress, const LockWait &wait)
{
    if (!TblBatchTemp.isOpen())
        return FinalizeResult::OpenFailed;
    if (!openGroupTable(TblPatientLetters, QStringLiteral("_Letters.dbf")))
        return FinalizeResult::OpenFailed;
    if (!TblPatients.isOpen() && !OpenGroupAccounts()) {
        TblPatientLetters.close();
        return FinalizeResult::OpenFailed;
    }

    const int maximum = TblBatchTemp.recordCount();
    int done = 0;
    // Every message is shown by the caller after the lock is gone: another workstation's
    // finalize must never wait on a box this one has open.
    NewAccountsLock lock(TblPatients.path());
    QElapsedTimer waited;
    waited.start();
    while (!lock.tryTake()) {
        const qint64 ms = waited.elapsed();
        if (ms >= finalizeLockWaitMs || (wait && !wait(int(ms)))) {
            TblPatientLetters.close();
            return FinalizeResult::OtherWorkstation;
        }
        QThread::msleep(20);
    }
    // Another workstation may have added one of the new patients since the letters were made;
    // nothing is filed then, as generating would have refused it. A patient whose account this
    // batch began to add is not checked: that account may be its own.
    for (TblBatchTemp.first(); !TblBatchTemp.eof(); TblBatchTemp.next()) {
        if (TblBatchTemp.boolean(MISCBOOL) || TblBatchTemp.integer(FILED) > 0)
            continue;
        if (isGroupAccount(TblBatchTemp.text(ACTNUMBER), TblBatchTemp.text(ACTNAME))) {
            TblPatients.setCurrentTag(ACTNUMBER);
            TblPatientLetters.close();
            return FinalizeResult::DuplicatePatient;
        }
    }
    TblPatients.setCurrentTag(ACTNUMBER);
    recordFinalizeStart(today);
    const QDate filingDate = mFinalizeDate.isValid() ? mFinalizeDate : today;

    for (TblBatchTemp.first(); !TblBatchTemp.eof(); TblBatchTemp.next()) {
        const QString account = TblBatchTemp.text(ACTNUMBER);
        const bool existing = TblBatchTemp.boolean(MISCBOOL);
        const int filed = TblBatchTemp.integer(FILED);
        if (filed < kFiled) {
            // Cut off in the middle of this patient: what it wrote before is there already.
            const bool cutOff = filed > 0;
            if (!cutOff)
                markFiled(existing ? kFilingLetter : kFilingNewPatient);
            if (!existing && !(cutOff && TblPatients.findKey({account}))) {
                // A new patient becomes an account of the group with the patient fields only.
                CopyPatRecord(TblPatients, TblBatchTemp);
                TblPatients.setMemo(STATNOTE, QString());
                TblPatients.post();
                dbf::reachStep("batch-account-added");
            }
            if (!(cutOff && hasFiledLetter(account))) {
                TblPatientLetters.append();
                TblPatientLetters.setText(ACTNUMBER, account);
                TblPatientLetters.setText(QStringLiteral("DESC"), BatchLetterDesc);
                TblPatientLetters.setText(QStringLiteral("LETTERNAME"), LetterName);
                TblPatientLetters.setDate(QStringLiteral("DATECREATE"), filingDate);
                TblPatientLetters.setDate(QStringLiteral("DATELPRINT"), filingDate);
                TblPatientLetters.setDate(QStringLiteral("DATEFPRINT"), filingDate);
                TblPatientLetters.setMemoBytes(QStringLiteral("LETTER"), TblBatchTemp.memoBytes(STATNOTE));
                TblPatientLetters.post();
                dbf::reachStep("batch-letter-filed");
            }
            // The account's tick is done with once its letter is filed; a tick set on another
            // account since the letters were generated stays for the next batch. Clearing
            // twice does no harm.
            if (existing)
                clearTicks(account, lockedAccounts);
            markFiled(kFiled);
        }
        // A post is seen by every workstation at once; making the rows durable on disk is
        // done once for the batch rather than once a letter.
        if (!keepGoing(progress, ++done, maximum)) {
            flushFiled();
            return FinalizeResult::Stopped;
        }
    }
    flushFiled();
    recordFinalizeEnd();
    BatchFinalized = true;
    return FinalizeResult::Done;
}

} // namespace letters
