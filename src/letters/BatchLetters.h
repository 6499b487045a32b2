#pragma once

#include "core/AccountHold.h"
#include "core/LetterComposer.h"
#include "platform/dbf/Table.h"
#include "platform/richtext/Memo.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>

class QPrinter;
class QTextDocument;

namespace letters {

// One appeal letter for many patients at once, without any window: the per-user work tables,
// the template, the patients of the batch, the merge of one letter per patient and the filing of
// the letters into the group's tables.
//
// Work tables live in the data folder as CurrentUserNo + "batch" (new patients), + "letter" (the
// template row "000-LETTER") and + "BatchTemp" (one merged letter per patient), each a copy of
// the accounts template, so that several workstations can run batches side by side. A user number
// that is not one to three letters or digits never becomes part of a file name.
//
//   BatchLetters batch;               // BatchGroup := the open group
//   batch.open();                     // config, the group's fields, "batch" and "letter"
//   batch.setTemplate(letterRtf);
//   batch.OpenGroupAccounts();        // ticks (MISCBOOL) and new patients are entered elsewhere
//   batch.generate(progress);         // rebuilds "BatchTemp" and merges every letter
//   batch.finalize(today);            // letters and new accounts into the group's tables
//   batch.removeWorkTables();
class BatchLetters
{
public:
    enum class GenerateResult { Done, DuplicatePatient, NewPatientNumber, NoPatients, Stopped };
    // OpenFailed: after the open-failure message. OtherWorkstation: another workstation kept
    // finalizing on the group for longer than the wait. Stopped: by progress returning false.
    // AccountsInUse: every patient is filed but those whose account another workstation kept in
    // use; the batch stays stopped until a finalize run again files them. Failed: an error the
    // window has reported (fileBatch raises its errors).
    enum class FinalizeResult {
        Done,
        OpenFailed,
        DuplicatePatient,
        OtherWorkstation,
        Stopped,
        AccountsInUse,
        Failed
    };

    // The patients a finalize left out, by account number.
    struct FinalizeReport
    {
        QStringList gone;  // the account was deleted or moved at another workstation
        QStringList taken; // no longer marked for a letter: another batch filed one, or it was unmarked
        QStringList inUse; // the account was being edited at another workstation; not filed yet
        // New patients whose number an account added at another workstation has taken since the
        // letters were made ("number (name)"): a fresh finalize files nothing then, a stopped one
        // being finished leaves these out.
        QStringList duplicate;
    };

    // Called after each step with the bar's position and maximum; returning false stops the
    // work at once (the window is being closed).
    using Progress = std::function<bool(int position, int maximum)>;

    // Called while another workstation holds what the finalize needs, with the time waited so
    // far: the group (account empty), while it finalizes a batch on the same group, or one
    // account, while it is edited there. Returning false gives up at once.
    using LockWait = std::function<bool(int waitedMs, const QString &account)>;

    // A finalize that stopped part-way (an error, the window closed, the program ended): its work
    // tables stay in the data folder, under the number of the user who ran it, until it is
    // finished, by that user or by anyone who opens the batch letters on its group.
    struct StoppedFinalize
    {
        bool found = false;
        bool own = true;  // run by the signed-in user
        QString userNo;   // whose work tables hold it
        QString userName; // that user's name in the user table, when it has one
        QString group;
        QDateTime when; // when its finalize began
        int filed = 0;  // letters already in the group's letters table
        int total = 0;
    };

    BatchLetters();
    ~BatchLetters();
    BatchLetters(const BatchLetters &) = delete;
    BatchLetters &operator=(const BatchLetters &) = delete;

    dbf::Table TblBatch;          // CurrentUserNo + "batch": new patients
    dbf::Table TblLetter;         // CurrentUserNo + "letter": the template row
    dbf::Table TblBatchTemp;      // CurrentUserNo + "BatchTemp": the merged letters
    dbf::Table TblPatients;       // BatchGroup + "_Accounts.dbf"
    dbf::Table TblConfig;         // config.dbf
    dbf::Table TblFields;         // BatchGroup + "_Fields.dbf"
    dbf::Table TblPatientLetters; // BatchGroup + "_Letters.dbf", opened by the finalize

    QString BatchGroup;
    QString BatchLetterDesc;
    QString LetterName = QStringLiteral("No Letter Selected");
    bool BatchPrinted = false;
    bool BatchFinalized = false;
    // 1: the "#1" policy keywords show each patient's primary policy; 2: the secondary one.
    int LetterPolicy = 1;
    std::array<double, 4> BatchMargins{}; // left, right, top, bottom in inches

    static const QStringList &workTableBaseNames(); // "batch", "letter", "BatchTemp"
    static bool isValidUserNo(const QString &userNo);
    static QString duplicateMessage(const QString &group);
    static QString noPatientsMessage();
    static QString otherWorkstationMessage(const QString &group);
    static QString stoppedFinalizeQuestion(const StoppedFinalize &stopped);
    // How long a finalize waits for another workstation's finalize on the same group, and for an
    // account another workstation is editing.
    static int finalizeLockWaitMs;
    static int accountWaitMs;
    // Two new patients with one account number, or one without any, would become accounts that
    // cannot be told apart.
    static QString newPatientNumberMessage();
    static constexpr const char *TemplateAccount = "000-LETTER";

    // Opens config.dbf and the group's fields table, then makes the "batch" and "letter" work
    // tables. False (and AppState::TableOpenFailed set) when any of it failed, after the
    // message "Unable to open the file: ...".
    bool open();
    // Replaces the work table with an empty copy of the accounts template, indexed, opened on
    // ACTNUMBER. False after the open-failure message.
    bool CreateWorkTable(dbf::Table &table, const QString &baseName);
    bool workTablesReady() const;
    // Closes the work tables and deletes their files (names in any case; missing ones ignored).
    // The files of a finalize that stopped part-way are kept, so that it can be finished later.
    void removeWorkTables();

    // Looks in the data folder, without changing anything, for this user's stopped finalize, else
    // for one on the batch group run by another user.
    StoppedFinalize stoppedFinalize() const;
    // Opens the stopped finalize's work tables as they are, instead of open(): group, letter
    // description and name as they were. False after the open-failure message.
    bool resumeStoppedFinalize(const StoppedFinalize &stopped);
    // A stopped finalize that is not finished now: a patient it left between filing its letter
    // and clearing its tick gets its tick cleared (or, with no letter filed, is left as it was
    // before the finalize), so that no other batch files a second letter for it. Nothing is done
    // while another workstation finalizes on the group.
    // What declining one's own stopped batch did with its new patients, for the user to be told.
    struct Declined
    {
        QStringList kept;     // their accounts were added: now ticked, selected for the next batch
        QStringList notAdded; // no account was added: they must be entered again
    };
    Declined settleStoppedFinalize(const StoppedFinalize &stopped);
    // True from the first letter the finalize files until every letter is filed.
    bool finalizeStopped() const { return mFinalizeStarted && !mFinalizeComplete; }
    // Letters of "BatchTemp" already filed into the group's letters table.
    int filedCount();

    // The template row "000-LETTER": edited, or added when missing.
    void setTemplate(const QByteArray &letter);
    QByteArray templateText();

    // The batch group's accounts (the "Include" ticks live there). False after the message.
    bool OpenGroupAccounts();
    // Makes another group the batch group: its accounts and its fields table.
    bool changeGroup(const QString &group);
    // Accounts of the batch group whose "Include" tick is set.
    int tickedCount();
    int newPatientCount();

    // Appends a row to the destination holding the patient fields of the source's current row;
    // the row is left unposted.
    static void CopyPatRecord(dbf::Table &destination, const dbf::Table &source);
    // The batch group's letter settings: UseDefaultLetter/UseDefaultProvider, margins, header
    // and footer (the practice's when the group uses the default letter, else the group's own).
    void LoadLetterSettings();

    // Checks the new patients against the group, rebuilds "BatchTemp" with every patient of the
    // batch and merges each letter. Engine errors are raised.
    GenerateResult generate(const Progress &progress = {});
    // Prints every letter of "BatchTemp" in account-number order, each from its own first page.
    bool printLetters(QPrinter &printer, const Progress &progress = {});
    // Loads the current "BatchTemp" row's letter.
    void loadLetter(QTextDocument *document);

    // Files one letter per patient into the group's letters table (dated today), adds the new
    // patients to the group's accounts and clears the ticks of the accounts that got a letter.
    // False, writing nothing, when the letters or accounts table cannot be opened, or when a
    // new patient has become an account of the group since generation (after the duplicate
    // message). The new patients are checked and added under a lock that a finalize on the same
    // group at another workstation waits for. Each patient's progress is kept in the work
    // table, so a finalize stopped by an error (raised) or by progress returning false files
    // only what is missing when run again.
    // report receives the patients left out.
    bool finalize(const QDate &today, FinalizeReport *report = nullptr, const Progress &progress = {});
    // The same filing without any message of its own, so that the window can first take its
    // progress down. Each patient's letter is filed, its new account added and its tick cleared
    // as one step recorded in the work table: a finalize ended at any moment, even by the end of
    // the program, files only what is missing when finished, and nothing twice. A letter is filed
    // only while its account's row is held, and only when the account is still there and, for an
    // account of the group, still marked: a patient another batch took meanwhile, or whose
    // account another workstation deleted, is left out and named in the report. Locks are never
    // waited for in a blocking call: wait is called between tries.
    FinalizeResult fileBatch(const QDate &today, FinalizeReport *report = nullptr, const Progress &progress = {},
                             const LockWait &wait = {});

private:
    bool openGroupTable(dbf::Table &table, const QString &suffix);
    bool isGroupAccount(const QString &number, const QString &name);
    bool hasDuplicateNewPatient();
    bool newPatientNumbersUnique();
    int patientCount();
    void addMergedLetter(dbf::Table &patient, bool existing, const richtext::Memo::Prepared &composed);
    void markFiled(int stage);
    void flushFiled();
    bool hasFiledLetter(const QString &account);
    enum class Hold { Held, Gone, InUse };
    // The account row held on TblPatients (its tick is cleared through it).
    Hold holdAccount(const QString &account, bool preferTicked, const LockWait &wait);
    void releaseAccount();
    // Ticks or unticks the held account row and posts it, which ends the hold.
    void setHeldTick(bool ticked);
    void fileLetter(const QString &account, const QDate &filingDate);
    enum class RowOutcome { Filed, Gone, Taken, InUse, Duplicate };
    std::optional<RowOutcome> holdForLetter(const QString &account, bool preferTicked, const LockWait &wait);
    RowOutcome fileExisting(const QString &account, int stage, const QDate &filingDate, const LockWait &wait);
    RowOutcome fileNew(const QString &account, int stage, const QDate &filingDate, const LockWait &wait);
    void settleRows(Declined *declined = nullptr);
    static void settle(const StoppedFinalize &stopped, bool groupLockHeld, Declined *declined = nullptr);
    void recordFinalizeStart(const QDate &today);
    void recordFinalizeEnd();
    bool readFinalizeRecord();

    qmk::LetterLayout mLayout;
    bool mFinalizeStarted = false;
    bool mFinalizeComplete = false;
    // Whose work tables "letter" and "BatchTemp" are: the signed-in user's, or the user whose
    // stopped finalize this one finishes.
    QString mWorkUserNo;
    QDate mFinalizeDate;    // the date every letter of the batch is filed with
    qmk::AccountHold mHold; // the account a letter is being filed for
};

} // namespace letters
