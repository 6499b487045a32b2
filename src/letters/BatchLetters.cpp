#include "letters/BatchLetters.h"

#include "core/AccountHold.h"
#include "core/AppState.h"
#include "core/Clock.h"
#include "core/DateFormat.h"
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

#include <QDir>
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
// A row is marked before each write to a shared table and again when all of them are made; a row
// left marked "in progress" is checked against the shared tables when the finalize is finished,
// so that a write made just before the end of the program is not made twice.
constexpr int kFilingNewPatient = 1; // the new patient's account is being added
constexpr int kNewPatientAdded = 2;  // its account is there; its letter is next
constexpr int kFilingLetter = 3;     // the account is held; its letter, then its tick cleared
constexpr int kFiled = 5;
// Done with, without a letter: the account was deleted at another workstation, or (an account of
// the group) it was no longer marked for a letter, another batch having filed one.
constexpr int kLeftGone = 6;
constexpr int kLeftTaken = 7;
// A new patient of a stopped batch being finished whose number an account added elsewhere since
// has taken: no account is added for it and no letter filed.
constexpr int kLeftDuplicate = 8;

// What finishing a stopped finalize needs is kept on the template row of the "letter" work table,
// in fields the template row does not otherwise use.
const QString FINALIZING = QStringLiteral("MISCBOOL");
const QString FINAL_GROUP = QStringLiteral("POLICY1");
const QString FINAL_DESC = QStringLiteral("POLICY2");
const QString FINAL_NAME = QStringLiteral("POLICY3");
const QString FINAL_DATE = QStringLiteral("MISCDATE");
const QString FINAL_WHEN = QStringLiteral("MISC1"); // when the finalize began, for whoever finds it stopped
const QString FINAL_USER = QStringLiteral("MISC2");
const QString kWhenFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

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
    qmk::showCannotOpen(qmk::appState().DataFolder + fileName, cause);
}

// Where a user's work tables are: the data folder, their names starting with the user's number.
QString workStem(const QString &userNo)
{
    return qmk::appState().DataFolder + userNo;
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

// A patient as the messages name it: the account number, and the name when there is one.
QString patientName(const dbf::Table &row)
{
    const QString number = row.text(ACTNUMBER);
    const QString name = row.text(ACTNAME);
    return name.isEmpty() ? number : QStringLiteral("%1 (%2)").arg(number, name);
}

// A byte of its own in a table's lock ranges, so that no record or write lock is disturbed.
// On the group's accounts table it is held while a finalize files on the group: the new patients'
// numbers are checked and their rows added without a second finalize coming in between. On a
// batch's own "letter" work table it is held while that batch is being finalized, so that a
// running finalize is never taken for a stopped one.
class NewAccountsLock
{
public:
    explicit NewAccountsLock(const QString &tablePath) { mFile.open(tablePath, true); }
    // Whether some finalize holds the byte of the table now.
    static bool isHeld(const QString &tablePath)
    {
        dbf::PosixFile probe;
        try {
            probe.open(tablePath, false);
            return probe.isLockedByOther(kByte, 1);
        } catch (const dbf::DbfError &) {
            return false;
        }
    }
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
int BatchLetters::accountWaitMs = 5000;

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

namespace {

// The user a stopped batch belongs to, as the offer to finish it names them.
QString userLabel(const BatchLetters::StoppedFinalize &stopped)
{
    return stopped.userName.isEmpty() ? stopped.userNo
                                      : QStringLiteral("%1 (%2)").arg(stopped.userNo, stopped.userName);
}

} // namespace

QString BatchLetters::stoppedFinalizeQuestion(const StoppedFinalize &stopped)
{
    const QString begun = stopped.when.isValid() ? QStringLiteral(" (begun %1 at %2)")
                                                       .arg(qmk::DateFormat::formatDate(stopped.when.date()),
                                                            stopped.when.time().toString(QStringLiteral("HH:mm")))
                                                 : QString();
    const QString who = stopped.own
        ? QStringLiteral(" was stopped while it was being finalized")
        : QStringLiteral(" was stopped while user ") + userLabel(stopped) + QStringLiteral(" was finalizing it");
    const QString rest = stopped.own
        ? QStringLiteral("Do you want to finish this batch now?  If you do not, the letters that were not filed "
                         "are discarded and their patients stay selected for the next batch.")
        : QStringLiteral("Do you want to finish this batch now?  If you do not, it stays to be finished later, "
                         "by user ")
            + userLabel(stopped) + QStringLiteral(" or by you.");
    return QStringLiteral("A batch of letters for the ") + stopped.group + QStringLiteral(" account group") + who
        + begun + QStringLiteral(": %1 of %2 letters are filed.  ").arg(stopped.filed).arg(stopped.total) + rest;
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
    } catch (const std::exception &e) {
        const QString cause = qmk::ErrorText::causeFor(e, qmk::appState().DataFolder + BatchGroup + suffix);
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
    } catch (const std::exception &e) {
        return fail(qmk::ErrorText::causeFor(e, stem + QStringLiteral(".dbf")));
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
    const qmk::AppState &state = qmk::appState();
    if (!isValidUserNo(state.CurrentUserNo))
        return;
    // Another user's stopped batch, finished here: its tables go once every letter is filed.
    const bool othersBatch =
        !mWorkUserNo.isEmpty() && mWorkUserNo.compare(state.CurrentUserNo, Qt::CaseInsensitive) != 0;
    // Half a batch filed: the rest can only be filed from its tables.
    if (finalizeStopped() && !othersBatch)
        return;
    for (const QString &base : workTableBaseNames()) {
        removeTableFiles(state.DataFolder + state.CurrentUserNo + base);
        if (othersBatch && !finalizeStopped() && isValidUserNo(mWorkUserNo))
            removeTableFiles(workStem(mWorkUserNo) + base);
    }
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
        if (stage == kFiled
            || (stage > 0 && stage < kFiled && letters
                && letterIsFiled(*letters, temp.text(ACTNUMBER), temp.memoBytes(STATNOTE))))
            ++filed;
    }
    return filed;
}

// The name the user table gives a user number; empty when it cannot say.
QString userNameOf(const QString &userNo)
{
    try {
        dbf::Table users;
        users.open(qmk::appState().DataFolder + QStringLiteral("Users.dbf"));
        users.setCurrentTag(QStringLiteral("EMPMSNUM"));
        if (users.findKey({userNo}))
            return users.text(QStringLiteral("EMPNAME"));
    } catch (const std::exception &) {
        // The number alone names the user then.
    }
    return QString();
}

// What the "letter" work table of a user says of a finalize that stopped part-way, counted
// against the group's letters table; nothing is changed.
BatchLetters::StoppedFinalize readStopped(const QString &userNo)
{
    BatchLetters::StoppedFinalize stopped;
    const QString letterPath = dbf::FileResolver::resolve(workStem(userNo) + QStringLiteral("letter.dbf"));
    const QString tempPath = dbf::FileResolver::resolve(workStem(userNo) + QStringLiteral("BatchTemp.dbf"));
    if (!QFile::exists(letterPath) || !QFile::exists(tempPath))
        return stopped;
    try {
        dbf::Table letter;
        letter.open(letterPath);
        for (letter.first(); !letter.eof(); letter.next()) {
            if (letter.text(ACTNUMBER) != QLatin1String(BatchLetters::TemplateAccount))
                continue;
            stopped.found = letter.boolean(FINALIZING);
            stopped.group = letter.text(FINAL_GROUP);
            stopped.when = QDateTime::fromString(letter.text(FINAL_WHEN), kWhenFormat);
            break;
        }
        // A finalize still running at its workstation is not stopped.
        if (!stopped.found || NewAccountsLock::isHeld(letterPath))
            return {};
        stopped.userNo = userNo;
        stopped.userName = userNameOf(userNo);
        dbf::Table temp;
        temp.open(tempPath);
        stopped.total = temp.recordCount();
        dbf::Table letters;
        if (qmk::GroupFiles::isValidName(stopped.group)) {
            const QString lettersPath = dbf::FileResolver::resolve(qmk::appState().DataFolder + stopped.group
                                                                   + QStringLiteral("_Letters.dbf"));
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

// Every user whose work tables hold a finalize stopped on the group, the given user left out.
QList<BatchLetters::StoppedFinalize> stoppedOnGroup(const QString &group, const QString &except)
{
    static const QRegularExpression name(QStringLiteral("^([A-Za-z0-9]{1,3})letter\\.dbf$"),
                                         QRegularExpression::CaseInsensitiveOption);
    QList<BatchLetters::StoppedFinalize> found;
    const QStringList files = QDir(qmk::appState().DataFolder).entryList(QDir::Files, QDir::Name);
    for (const QString &file : files) {
        const QRegularExpressionMatch m = name.match(file);
        if (!m.hasMatch() || m.captured(1).compare(except, Qt::CaseInsensitive) == 0)
            continue;
        BatchLetters::StoppedFinalize stopped = readStopped(m.captured(1));
        if (stopped.found && stopped.group.compare(group, Qt::CaseInsensitive) == 0) {
            stopped.own = false;
            found.append(stopped);
        }
    }
    return found;
}

} // namespace

bool BatchLetters::hasFiledLetter(const QString &account)
{
    return letterIsFiled(TblPatientLetters, account, TblBatchTemp.memoBytes(STATNOTE));
}

BatchLetters::Hold BatchLetters::holdAccount(const QString &account, bool preferTicked, const LockWait &wait)
{
    // Of two accounts with one number, the one marked for the letter. The hold reads the row
    // afresh: it is the account as it is stored now.
    const qmk::AccountHold::Prefer ticked = [](const dbf::Table &row) { return row.boolean(MISCBOOL); };
    const auto keepWaiting = [&](int ms) { return ms < accountWaitMs && (!wait || wait(ms, account)); };
    switch (mHold.takeOn(TblPatients, account, preferTicked ? ticked : qmk::AccountHold::Prefer(), keepWaiting)) {
    case qmk::AccountHold::Outcome::Held: return Hold::Held;
    case qmk::AccountHold::Outcome::Gone: return Hold::Gone;
    case qmk::AccountHold::Outcome::InUse: break;
    }
    return Hold::InUse;
}

void BatchLetters::setHeldTick(bool ticked)
{
    try {
        TblPatients.setBoolean(MISCBOOL, ticked);
        TblPatients.post();
    } catch (...) {
        releaseAccount();
        throw;
    }
}

void BatchLetters::releaseAccount()
{
    mHold.release();
    if (TblPatients.state() != dbf::Table::State::Browse)
        TblPatients.cancel();
}

void BatchLetters::fileLetter(const QString &account, const QDate &filingDate)
{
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

// The account's row held for its letter; else what becomes of the patient, a deleted account
// marked done with.
std::optional<BatchLetters::RowOutcome> BatchLetters::holdForLetter(const QString &account, bool preferTicked,
                                                                    const LockWait &wait)
{
    switch (holdAccount(account, preferTicked, wait)) {
    case Hold::Held: break;
    case Hold::InUse: return RowOutcome::InUse;
    case Hold::Gone: markFiled(kLeftGone); return RowOutcome::Gone;
    }
    return std::nullopt;
}

// An account of the group: its letter is filed and its tick cleared while its row is held, the
// letter first, so that a tick is never gone without the letter. Cut off between the two, the
// finish (or settleRows) sees the letter and only clears the tick.
BatchLetters::RowOutcome BatchLetters::fileExisting(const QString &account, int stage, const QDate &filingDate,
                                                    const LockWait &wait)
{
    const bool cutOff = stage == kFilingLetter;
    if (const auto left = holdForLetter(account, true, wait))
        return *left;
    try {
        const bool filed = cutOff && hasFiledLetter(account);
        if (!filed && !TblPatients.boolean(MISCBOOL)) {
            // The tick is cleared only with this batch's letter filed: another batch has taken
            // the patient, or the mark was taken off.
            releaseAccount();
            markFiled(kLeftTaken);
            return RowOutcome::Taken;
        }
        if (!filed) {
            if (!cutOff)
                markFiled(kFilingLetter);
            fileLetter(account, filingDate);
        }
        TblPatients.setBoolean(MISCBOOL, false);
        TblPatients.post();
        dbf::reachStep("batch-tick-cleared");
    } catch (...) {
        releaseAccount();
        throw;
    }
    markFiled(kFiled);
    return RowOutcome::Filed;
}

// A new patient: its account is added, then its letter filed while that new row is held. An
// account this batch added and another workstation deleted since is not made again.
BatchLetters::RowOutcome BatchLetters::fileNew(const QString &account, int stage, const QDate &filingDate,
                                               const LockWait &wait)
{
    bool mayBeFiled = stage == kNewPatientAdded;
    if (stage == 0) {
        TblPatients.setCurrentTag(ACTNUMBER);
        if (TblPatients.findKey({account})) {
            markFiled(kLeftDuplicate);
            return RowOutcome::Duplicate;
        }
    }
    if (stage == 0 || stage == kFilingNewPatient) {
        TblPatients.setCurrentTag(ACTNUMBER);
        // Cut off while adding it: the account is there when its post was made.
        if (stage == 0 || !TblPatients.findKey({account})) {
            if (stage == 0)
                markFiled(kFilingNewPatient);
            // A new patient becomes an account of the group with the patient fields only.
            CopyPatRecord(TblPatients, TblBatchTemp);
            TblPatients.setMemo(STATNOTE, QString());
            TblPatients.post();
            dbf::reachStep("batch-account-added");
        }
        markFiled(kNewPatientAdded);
        mayBeFiled = false;
    }
    if (const auto left = holdForLetter(account, false, wait))
        return *left;
    try {
        if (!(mayBeFiled && hasFiledLetter(account)))
            fileLetter(account, filingDate);
    } catch (...) {
        releaseAccount();
        throw;
    }
    releaseAccount();
    markFiled(kFiled);
    return RowOutcome::Filed;
}

// The rows a finalize left between the letter and the tick become one thing again: the tick goes
// when the letter is there, else the row starts over, its tick as it was before the finalize.
// The caller holds the group's lock, so no finalize is filing these rows meanwhile.
// When the batch is being given up (declined), its new patients are not lost either: one whose
// account was added without its letter gets its tick, so that the next batch selects it, and one
// that never became an account is named.
void BatchLetters::settleRows(Declined *declined)
{
    const LockWait noWait = [](int, const QString &) { return false; };
    for (TblBatchTemp.first(); !TblBatchTemp.eof(); TblBatchTemp.next()) {
        const int stage = TblBatchTemp.integer(FILED);
        const QString account = TblBatchTemp.text(ACTNUMBER);
        if (!TblBatchTemp.boolean(MISCBOOL)) {
            if (!declined || stage >= kFiled)
                continue;
            TblPatients.setCurrentTag(ACTNUMBER);
            const bool added = stage > 0 && TblPatients.findKey({account});
            if (!added) {
                declined->notAdded << patientName(TblBatchTemp);
                continue;
            }
            if (hasFiledLetter(account)) {
                markFiled(kFiled);
                continue;
            }
            if (holdAccount(account, false, noWait) == Hold::Held) {
                setHeldTick(true);
                declined->kept << patientName(TblBatchTemp);
            } else {
                declined->notAdded << patientName(TblBatchTemp);
            }
            continue;
        }
        if (stage != kFilingLetter)
            continue;
        if (!hasFiledLetter(account)) {
            markFiled(0);
            continue;
        }
        const Hold hold = holdAccount(account, true, noWait);
        if (hold == Hold::InUse)
            continue; // the finish clears it
        if (hold == Hold::Held)
            setHeldTick(false);
        markFiled(hold == Hold::Held ? kFiled : kLeftGone);
    }
}

BatchLetters::Declined BatchLetters::settleStoppedFinalize(const StoppedFinalize &stopped)
{
    // One's own batch given up goes with its work tables; another user's stays to be finished.
    Declined declined;
    settle(stopped, false, stopped.own ? &declined : nullptr);
    return declined;
}

void BatchLetters::settle(const StoppedFinalize &stopped, bool groupLockHeld, Declined *declined)
{
    if (!stopped.found || !isValidUserNo(stopped.userNo) || !qmk::GroupFiles::isValidName(stopped.group))
        return;
    try {
        BatchLetters other;
        other.BatchGroup = stopped.group;
        other.mWorkUserNo = stopped.userNo;
        const QString folder = qmk::appState().DataFolder;
        const auto openQuietly = [](dbf::Table &table, const QString &path) {
            table.open(dbf::FileResolver::resolve(path));
            table.setCurrentTag(ACTNUMBER);
        };
        openQuietly(other.TblBatchTemp, workStem(stopped.userNo) + QStringLiteral("BatchTemp.dbf"));
        openQuietly(other.TblPatients, folder + stopped.group + QStringLiteral("_Accounts.dbf"));
        openQuietly(other.TblPatientLetters, folder + stopped.group + QStringLiteral("_Letters.dbf"));
        NewAccountsLock lock(other.TblPatients.path());
        if (!groupLockHeld && !lock.tryTake())
            return; // a finalize on the group is running; it settles these rows itself
        other.settleRows(declined);
        other.flushFiled();
    } catch (const std::exception &) {
        // Left as it is: finishing the batch settles the same rows.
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
    TblLetter.setText(FINAL_WHEN, qmk::Clock::now().toString(kWhenFormat));
    TblLetter.setText(FINAL_USER, qmk::appState().CurrentUserNo);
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
    if (TblPatientLetters.isOpen())
        return countFiled(TblBatchTemp, &TblPatientLetters);
    // A letter filed just before a stop counts as the offer to finish counted it, whether or not
    // this finalize got as far as opening the letters table.
    dbf::Table letters;
    try {
        if (qmk::GroupFiles::isValidName(BatchGroup)) {
            letters.open(qmk::GroupFiles::path(BatchGroup, QStringLiteral("_Letters.dbf")));
            letters.setCurrentTag(ACTNUMBER);
        }
    } catch (const std::exception &) {
        letters.close(); // counted without it: the letters known done
    }
    return countFiled(TblBatchTemp, letters.isOpen() ? &letters : nullptr);
}

BatchLetters::StoppedFinalize BatchLetters::stoppedFinalize() const
{
    const qmk::AppState &state = qmk::appState();
    if (!isValidUserNo(state.CurrentUserNo))
        return {};
    StoppedFinalize own = readStopped(state.CurrentUserNo);
    if (own.found)
        return own;
    const QList<StoppedFinalize> others = stoppedOnGroup(BatchGroup, state.CurrentUserNo);
    return others.isEmpty() ? StoppedFinalize() : others.first();
}

bool BatchLetters::resumeStoppedFinalize(const StoppedFinalize &stopped)
{
    qmk::AppState &state = qmk::appState();
    if (!isValidUserNo(state.CurrentUserNo) || !isValidUserNo(stopped.userNo))
        return false;
    mWorkUserNo = stopped.userNo;
    const auto openWork = [&](dbf::Table &table, const QString &baseName) {
        if (!qmk::OpenDataTable(table, mWorkUserNo + baseName + QStringLiteral(".dbf")))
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

bool BatchLetters::finalize(const QDate &today, FinalizeReport *report, const Progress &progress)
{
    switch (fileBatch(today, report, progress)) {
    case FinalizeResult::Done: return true;
    case FinalizeResult::DuplicatePatient: ui::dialogs().information(duplicateMessage(BatchGroup)); return false;
    case FinalizeResult::OtherWorkstation:
        ui::dialogs().information(otherWorkstationMessage(BatchGroup));
        return false;
    case FinalizeResult::OpenFailed:
    case FinalizeResult::Stopped:
    case FinalizeResult::AccountsInUse:
    case FinalizeResult::Failed: break;
    }
    return false;
}

BatchLetters::FinalizeResult BatchLetters::fileBatch(const QDate &today, FinalizeReport *report,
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
        if (ms >= finalizeLockWaitMs || (wait && !wait(int(ms), QString())))
            return FinalizeResult::OtherWorkstation;
        QThread::msleep(20);
    }
    // Another workstation may have added one of the new patients since the letters were made;
    // nothing is filed then, as generating would have refused it. A patient whose account this
    // batch began to add is not checked: that account may be its own. A batch whose filing has
    // begun is finished all the same, whoever finishes it: such a patient is left out by name
    // (fileNew), so that the rest of the batch is never held up.
    if (!mFinalizeStarted) {
        QStringList taken;
        for (TblBatchTemp.first(); !TblBatchTemp.eof(); TblBatchTemp.next()) {
            if (TblBatchTemp.boolean(MISCBOOL) || TblBatchTemp.integer(FILED) > 0)
                continue;
            if (isGroupAccount(TblBatchTemp.text(ACTNUMBER), TblBatchTemp.text(ACTNAME)))
                taken << patientName(TblBatchTemp);
        }
        if (!taken.isEmpty()) {
            TblPatients.setCurrentTag(ACTNUMBER);
            if (report)
                report->duplicate = taken;
            return FinalizeResult::DuplicatePatient;
        }
    }
    TblPatients.setCurrentTag(ACTNUMBER);
    std::optional<NewAccountsLock> running;
    if (TblLetter.isOpen())
        running.emplace(TblLetter.path()).tryTake();
    // A batch another user left between a letter and its tick: the tick goes with the letter
    // before this batch reads any tick, so no patient gets a letter from both.
    const QString workUser = mWorkUserNo.isEmpty() ? qmk::appState().CurrentUserNo : mWorkUserNo;
    for (const StoppedFinalize &other : stoppedOnGroup(BatchGroup, workUser))
        settle(other, true);
    recordFinalizeStart(today);
    const QDate filingDate = mFinalizeDate.isValid() ? mFinalizeDate : today;

    FinalizeReport left;
    for (TblBatchTemp.first(); !TblBatchTemp.eof(); TblBatchTemp.next()) {
        const int stage = TblBatchTemp.integer(FILED);
        if (stage < kFiled) {
            const QString account = TblBatchTemp.text(ACTNUMBER);
            const dbf::Bookmark row = TblBatchTemp.bookmark();
            const RowOutcome outcome = TblBatchTemp.boolean(MISCBOOL)
                ? fileExisting(account, stage, filingDate, wait)
                : fileNew(account, stage, filingDate, wait);
            switch (outcome) {
            case RowOutcome::Filed: break;
            case RowOutcome::Gone: left.gone << account; break;
            case RowOutcome::Taken: left.taken << account; break;
            case RowOutcome::InUse: left.inUse << account; break;
            case RowOutcome::Duplicate: left.duplicate << patientName(TblBatchTemp); break;
            }
            TblBatchTemp.gotoBookmark(row);
        }
        // A post is seen by every workstation at once; making the rows durable on disk is
        // done once for the batch rather than once a letter.
        if (!keepGoing(progress, ++done, maximum)) {
            flushFiled();
            if (report)
                *report = left;
            return FinalizeResult::Stopped;
        }
    }
    flushFiled();
    if (report)
        *report = left;
    // A patient whose account was in use keeps the batch open until it is filed too.
    if (!left.inUse.isEmpty())
        return FinalizeResult::AccountsInUse;
    recordFinalizeEnd();
    BatchFinalized = true;
    return FinalizeResult::Done;
}

} // namespace letters
