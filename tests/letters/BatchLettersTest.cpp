/*
 * Tests for the batch letter work, on a fresh data folder per test where the current group is
 * "Working". BatchLetters opens per-user work tables, takes new patients and a template, and
 * generates one merged letter per ticked account and per new patient into a temp table. It can
 * then print those letters, or finalize them by filing each into the group's Letters table and
 * adding the new patients to its Accounts table. Tests follow the order open, OpenGroupAccounts,
 * new patients and setTemplate, generate, then finalize or printLetters, and clean up with
 * removeWorkTables. Scripted dialogs record every message shown and supply queued answers, while
 * whenShown drives modal dialogs as they appear.
 */
#include "letters/BatchLetters.h"
#include "letters/EditorInstall.h"
#include "letters/EditorTextEdit.h"
#include "letters/LetterSelectionInstall.h"
#include "letters/TFrmBatchLetters.h"
#include "letters/TFrmEditor.h"
#include "letters/TFrmSelectLetter.h"

#include "accounts/AccountLetters.h"
#include "core/AppState.h"
#include "core/Clock.h"
#include "core/EditorGateway.h"
#include "core/LetterSelection.h"
#include "core/MergeEngine.h"
#include "core/SharedTables.h"
#include "core/TableRoutines.h"
#include "platform/dbf/FileResolver.h"
#include "platform/dbf/Table.h"
#include "platform/richtext/Memo.h"
#include "platform/richtext/PageSetup.h"
#include "platform/ui/ScriptedDialogs.h"
#include "support/QtPrinters.h"
#include "support/ModalWatch.h"
#include "support/TestSupport.h"
#include "BatchDataFolder.h"
#include "support/NamedWidget.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QPrinter>
#include <QRegularExpression>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <utility>

namespace {

// Acts on the next modal dialog of type T as soon as it shows.
template <typename T> void whenShown(std::function<void(T *)> act)
{
    // Registers the action with the test support's modal watcher, so a test that opens a dialog
    // must set this up before the call that shows it, or the modal would block.
    qmktest::whenModal<T>(act);
}

using letters::BatchLetters;
using letters::TFrmBatchLetters;
using qmktest::named;

// Turns a stored memo into plain text by loading it into a throwaway document through the
// rich-text memo loader, so letters can be compared as words regardless of formatting.
QString plain(const QByteArray &memo)
{
    QTextDocument doc;
    richtext::Memo::load(memo, &doc);
    return doc.toPlainText();
}

// One account row to write: number, account name, patient name, and whether its MISCBOOL tick is
// set, which marks an existing account for the batch.
struct Patient
{
    QString number;
    QString name;
    QString patient;
    bool ticked = false;
};

class BatchLettersTest : public ::testing::Test
{
protected:
    // Each test begins on its own temporary data folder, so tables written by one test never reach
    // another.
    void SetUp() override { freshFolder(); }

    // A new installation, so that each case of a table starts from the delivered data.
    void freshFolder()
    {
        // Shared tables are closed first so none still holds files of the previous folder when the
        // new one replaces it.
        qmk::SharedTables::instance().closeAll();
        mFolderOwner = std::make_unique<qmktest::TempFolder>();
        // The second argument is the user number; the work tables this user creates carry it as
        // the file-name prefix checked below ("12batch.dbf").
        ASSERT_NO_FATAL_FAILURE(useBatchDataFolder(mFolderOwner->path(), QStringLiteral("12")));
    }
    // Closing every shared table at the end keeps open handles from outliving the temporary
    // folder.
    void TearDown() override { qmk::SharedTables::instance().closeAll(); }

    QString folder() const { return mFolderOwner->path(); }
    QString file(const QString &name) const { return folder() + name; }

    // Two ticked accounts of "Working", each with a primary (ACME1) and a secondary policy
    // (BETA2) of their own file dates, the secondary one with an insured of its own; A-1 has a
    // claim number among its user fields.
    void addPolicyAccounts()
    {
        // Carriers go into the shared carrier table, so the policy fields below (POLICY1CAR,
        // POLICY2CAR) can be looked up by key when a letter is merged.
        auto &shared = qmk::SharedTables::instance();
        for (const auto &[key, name] :
             {std::pair{"ACME1", "Acme Health Plan"}, std::pair{"BETA2", "Beta Mutual"}}) {
            shared.TblCarriers.append();
            shared.TblCarriers.setText("CARRIER", key);
            shared.TblCarriers.setText("NAME", name);
            shared.TblCarriers.setMemo("ADDRESS", QStringLiteral("PO Box 7\nDenver, CO 80201"));
            shared.TblCarriers.post();
        }
        dbf::Table t;
        t.open(file("Working_Accounts.dbf"));
        // Both accounts get the same secondary policy number and carrier; only the file date (a
        // day after the primary's) and MISC3, the secondary insured, differ between them.
        const struct
        {
            const char *number, *patient, *policy1, *insured2;
            QDate filed;
        } rows[] = {{"A-1", "Jane Roe", "P-111", "John Roe", QDate(2026, 2, 3)},
                    {"A-2", "Max Moe", "P-222", "Mia Moe", QDate(2026, 7, 8)}};
        for (const auto &r : rows) {
            t.append();
            t.setText("ACTNUMBER", r.number);
            t.setText("ACTNAME", QStringLiteral("Account ") + r.number);
            t.setText("PATNAME", r.patient);
            t.setText("RESPPARTY", r.patient);
            t.setText("POLICY1", r.policy1);
            t.setText("POLICY1CAR", "ACME1");
            t.setDate("POLICY1DAT", r.filed);
            t.setText("POLICY2", "S-9");
            t.setText("POLICY2CAR", "BETA2");
            t.setDate("POLICY2DAT", r.filed.addDays(1));
            t.setText("MISC3", r.insured2);
            t.setDate("ADMITDATE", QDate(2026, 1, 5));
            t.setBoolean("MISCBOOL", true);
            t.post();
        }
        // Only A-1 gets a user-field row, so A-2's claim number stays empty.
        addClaimNumbers({{"A-1", "CLAIM-77"}});
    }

    // User-field rows of "Working": an account number and its claim number (the first user field).
    void addClaimNumbers(std::initializer_list<std::pair<const char *, const char *>> rows)
    {
        // Each pair becomes one row keyed by ACTNUMBER; STRING1 is the field a template reaches as
        // [~String Field 1~].
        dbf::Table fields;
        fields.open(file("Working_Fields.dbf"));
        for (const auto &[number, claim] : rows) {
            fields.append();
            fields.setText("ACTNUMBER", number);
            fields.setText("STRING1", claim);
            fields.post();
        }
    }

    // Chooses the master letter "Claim Status Inquiry" with the given policy and OK; false,
    // after a failure, when the letter is not listed.
    static bool chooseStatusInquiry(letters::TFrmSelectLetter *dlg, bool secondary)
    {
        // The description, category and subcategory filters narrow the list before the exact title
        // is looked up; the letter must then be listed exactly once.
        named<QLineEdit>(dlg, "EdLetterDesc")->setText("Status");
        named<QComboBox>(dlg, "CmBxCategory")->setCurrentText("General Appeals and Follow-up");
        named<QComboBox>(dlg, "CmBxSubCategory")->setCurrentText("Claim Status Inquiries");
        QListWidget *letterList = named<QListWidget>(dlg, "LBLetters");
        const auto found = letterList->findItems("Claim Status Inquiry", Qt::MatchExactly);
        if (found.size() != 1) {
            ADD_FAILURE() << "letter not listed";
            // Rejecting closes the modal dialog, so the caller's exec returns and the test fails
            // instead of hanging.
            dlg->reject();
            return false;
        }
        letterList->setCurrentItem(found.first());
        // The radio button picks which policy the letter is merged with.
        named<QRadioButton>(dlg, secondary ? "RdSecondary" : "RdPrimary")->setChecked(true);
        named<QPushButton>(dlg, "BtnOK")->click();
        return true;
    }

    void addAccounts(const QString &group, const QList<Patient> &patients)
    {
        // Every row gets the same status note and type 3, so tests can tell whether finalize or
        // generation touched the account's own status.
        dbf::Table t;
        t.open(file(group + "_Accounts.dbf"));
        for (const Patient &p : patients) {
            t.append();
            t.setText("ACTNUMBER", p.number);
            t.setText("ACTNAME", p.name);
            t.setText("PATNAME", p.patient);
            t.setText("STATNOTE", "account note");
            t.setInteger("STATTYPE", 3);
            // Only ticked rows are picked up by generation as existing accounts of the batch.
            t.setBoolean("MISCBOOL", p.ticked);
            t.post();
        }
        t.close();
    }

    // New patients go straight into the batch work table; generation checks them against the
    // group's accounts and against each other.
    void addNewPatients(BatchLetters &batch, const QList<Patient> &patients)
    {
        for (const Patient &p : patients) {
            batch.TblBatch.append();
            batch.TblBatch.setText("ACTNUMBER", p.number);
            batch.TblBatch.setText("ACTNAME", p.name);
            batch.TblBatch.setText("PATNAME", p.patient);
            batch.TblBatch.post();
        }
    }

    // Steps 1 to 3 on the group "Working": the new patients, the template and a generation.
    void generateBatch(BatchLetters &batch, const QList<Patient> &added, const QByteArray &templ)
    {
        // ASSERT inside a helper only leaves this helper; callers wrap it in
        // ASSERT_NO_FATAL_FAILURE so a failed step ends the test too.
        ASSERT_TRUE(batch.open());
        ASSERT_TRUE(batch.OpenGroupAccounts());
        addNewPatients(batch, added);
        batch.setTemplate(templ);
        ASSERT_EQ(batch.generate(), BatchLetters::GenerateResult::Done);
    }

    // Reads one field of every row of a table file, in its natural order, through a fresh cursor
    // that sees what other cursors have posted.
    QStringList rows(const QString &path, const QString &field)
    {
        dbf::Table t;
        t.open(path);
        QStringList out;
        for (t.first(); !t.eof(); t.next())
            out << t.text(field);
        return out;
    }

    void setGroupLetter(const QString &header, const QString &footer, bool ownLetter, double leftMargin)
    {
        // Edits the row of group "Working" in the shared group table: DEFLETTER true means the
        // default letter layout, false means the group's own header, footer and margins.
        dbf::Table &g = qmk::SharedTables::instance().TblAccountGroups;
        g.setCurrentTag("ACTGRPNAME");
        ASSERT_TRUE(g.findKey({QStringLiteral("Working")}));
        g.edit();
        g.setBoolean("DEFLETTER", !ownLetter);
        g.setMemo("HEADER", header);
        g.setMemo("FOOTER", footer);
        g.setNumber("MARGINL", leftMargin);
        g.setNumber("MARGINR", 1);
        g.setNumber("MARGINT", 1);
        g.setNumber("MARGINB", 1);
        g.post();
        // Puts back the ACTGRPORD tag so the shared table is left in that order for whatever uses
        // it next.
        g.setCurrentTag("ACTGRPORD");
    }

    std::unique_ptr<qmktest::TempFolder> mFolderOwner;
    // Records the text of every message box and gives back queued answers, in place of real
    // dialogs.
    ui::ScriptedDialogs mDialogs;
};

TEST_F(BatchLettersTest, OpeningReplacesLeftoverWorkTablesAndClosingRemovesThemAll)
{
    {
        // An interrupted run of the same user left its tables with rows behind.
        BatchLetters old;
        // This object goes out of scope without removeWorkTables, leaving its rows on disk as a
        // crashed run would.
        ASSERT_TRUE(old.open());
        addNewPatients(old, {{"OLD-1", "Old", "Old Patient"}});
        old.setTemplate("old template");
    }
    BatchLetters batch;
    // Opening again for the same user must start from empty work tables, not reuse the leftover
    // rows.
    ASSERT_TRUE(batch.open());
    EXPECT_FALSE(qmk::appState().TableOpenFailed);
    EXPECT_TRUE(batch.TblBatch.isEmpty());
    EXPECT_TRUE(batch.TblLetter.isEmpty());
    EXPECT_EQ(batch.TblBatch.currentTag(), "ACTNUMBER");
    // The batch table is opened on its ACTNUMBER tag, out of ten index tags in all.
    EXPECT_EQ(batch.TblBatch.tags().size(), 10);
    EXPECT_TRUE(QFile::exists(file("12batch.dbf")));
    EXPECT_TRUE(QFile::exists(file("12letter.mdx")));

    addNewPatients(batch, {{"N1", "New", "New Patient"}});
    batch.setTemplate("Dear patient");
    ASSERT_EQ(batch.generate(), BatchLetters::GenerateResult::Done);
    // Generation makes the temp table; its name goes through the file resolver because the test
    // only knows the base name.
    EXPECT_TRUE(QFile::exists(dbf::FileResolver::resolve(file("12batchtemp.dbf"))));

    batch.removeWorkTables();
    // Every file whose name starts with the user number must be gone, the temp table included.
    const QStringList left = QDir(folder()).entryList({"12*"}, QDir::Files);
    EXPECT_TRUE(left.isEmpty()) << left.join(' ').toStdString();
}

TEST_F(BatchLettersTest, OnlyShortPlainUserNumbersNameWorkTables)
{
    const struct
    {
        const char *userNo;
        bool valid;
    } cases[] = {{"0", true},     {"ab1", true},  {"Z9Z", true},  {"", false},
                 {"1234", false}, {"../", false}, {"a/b", false}, {"1 2", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.userNo);
        EXPECT_EQ(BatchLetters::isValidUserNo(QString::fromLatin1(c.userNo)), c.valid);
        // The same number is then used for real, to check that open refuses it with exactly one
        // message and sets TableOpenFailed.
        qmk::appState().CurrentUserNo = QString::fromLatin1(c.userNo);
        mDialogs.clear();
        {
            BatchLetters batch;
            EXPECT_EQ(batch.open(), c.valid);
            EXPECT_EQ(qmk::appState().TableOpenFailed, !c.valid);
            EXPECT_EQ(mDialogs.messageTexts().size(), c.valid ? 0 : 1);
            batch.removeWorkTables();
        }
        // An invalid number such as "../" must never make a work file outside the data folder.
        EXPECT_FALSE(QFile::exists(folder() + "../batch.dbf"));
    }
}

TEST_F(BatchLettersTest, AGroupWhoseTablesCannotOpenIsReported)
{
    // No tables exist for this group, so open fails on the first of them it tries, the Fields
    // table.
    qmk::appState().setCurrentGroupName(QStringLiteral("Missing"));
    BatchLetters batch;
    EXPECT_FALSE(batch.open());
    EXPECT_TRUE(qmk::appState().TableOpenFailed);
    ASSERT_EQ(mDialogs.messageTexts().size(), 1);
    EXPECT_EQ(mDialogs.messageTexts().at(0),
              "Unable to open the file: " + folder() + "Missing_Fields.dbf\nthe table file does not exist");
    // After a failed open the work tables are not reported ready.
    EXPECT_FALSE(batch.workTablesReady());
}

// A work table that cannot be made says why under the file's name: the template it is copied from
// is missing its memo file, or is damaged.
TEST_F(BatchLettersTest, AWorkTableThatCannotBeMadeSaysWhy)
{
    const struct Case
    {
        const char *name;
        std::function<void(const QString &templ)> spoil;
        QString cause; // empty: the engine's own message, naming the work table
    } cases[] = {
        {"TemplateMemoMissing", [](const QString &templ) { QFile::remove(templ + ".dbt"); },
         QStringLiteral("The account template could not be copied to it.")},
        {"TemplateDamaged",
         [](const QString &templ) {
             QFile f(templ + ".dbf");
             ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
             f.write("not a table");
         },
         QString()},
    };
    const QString templ = folder() + "AccountGroups_Accounts";
    // The template's table and memo bytes are kept, so each case can spoil them and the loop can
    // put them back before the next case.
    QByteArray keep[2];
    for (int i = 0; i < 2; ++i) {
        QFile f(templ + (i == 0 ? ".dbf" : ".dbt"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        keep[i] = f.readAll();
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.spoil(templ);
        mDialogs.clear();
        {
            BatchLetters batch;
            EXPECT_FALSE(batch.open());
            EXPECT_TRUE(qmk::appState().TableOpenFailed);
            // The work table is named by the current user number followed by batch.dbf.
            const QString work = qmk::appState().CurrentUserNo + "batch.dbf";
            ASSERT_EQ(mDialogs.messageTexts().size(), 1);
            // The message has two lines: the file that failed, then the cause.
            const QStringList lines = mDialogs.messageTexts().at(0).split('\n');
            ASSERT_EQ(lines.size(), 2);
            EXPECT_EQ(lines[0], "Unable to open the file: " + folder() + work);
            if (c.cause.isEmpty()) {
                // The engine's cause, the file named once, on the line above.
                EXPECT_FALSE(lines[1].isEmpty());
                EXPECT_FALSE(lines[1].contains(work)) << lines[1].toStdString();
            } else
                EXPECT_EQ(lines[1], c.cause);
            batch.removeWorkTables();
        }
        // Restores both template files, so the next case starts from an intact template rather
        // than from the previous spoil.
        for (int i = 0; i < 2; ++i) {
            QFile f(templ + (i == 0 ? ".dbf" : ".dbt"));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(keep[i]);
        }
    }
}

TEST_F(BatchLettersTest, GenerationChecksNewPatientsAndCollectsTheBatch)
{
    const struct Case
    {
        const char *name;
        QList<Patient> accounts;
        QList<Patient> added;
        BatchLetters::GenerateResult result;
        // Rows of BatchTemp in account-number order: for "new and ticked mixed", ticked 100 and
        // 300 plus new 200 give 100, 200, 300, and unticked 150 is left out.
        QStringList batchNumbers; // BatchTemp in account-number order
    } cases[] = {
        {"number already an account",
         {{"100", "Adams", "A"}},
         {{"100", "Other", "O"}},
         BatchLetters::GenerateResult::DuplicatePatient,
         {}},
        {"name already an account",
         {{"100", "Adams", "A"}},
         {{"200", "Adams", "O"}},
         BatchLetters::GenerateResult::DuplicatePatient,
         {}},
        {"only a prefix in common",
         {{"100", "Adams", "A"}},
         {{"10", "Adam", "O"}},
         BatchLetters::GenerateResult::Done,
         {"10"}},
        {"two new patients with one number",
         {{"100", "Adams", "A"}},
         {{"200", "Dunn", "D"}, {"200", "Eve", "E"}},
         BatchLetters::GenerateResult::NewPatientNumber,
         {}},
        {"a new patient without a number",
         {{"100", "Adams", "A"}},
         {{"", "Dunn", "D"}},
         BatchLetters::GenerateResult::NewPatientNumber,
         {}},
        {"nobody selected", {{"100", "Adams", "A"}}, {}, BatchLetters::GenerateResult::NoPatients, {}},
        {"new and ticked mixed",
         {{"300", "Cole", "C", true}, {"100", "Adams", "A", true}, {"150", "Byrd", "B", false}},
         {{"200", "Dunn", "D"}},
         BatchLetters::GenerateResult::Done,
         {"100", "200", "300"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs its own folder, since the fixture's SetUp runs only once for the whole
        // loop.
        freshFolder();
        addAccounts("Working", c.accounts);
        BatchLetters batch;
        ASSERT_TRUE(batch.open());
        ASSERT_TRUE(batch.OpenGroupAccounts());
        addNewPatients(batch, c.added);
        batch.setTemplate("Dear [~Patient Name~]");
        EXPECT_EQ(batch.generate(), c.result);
        if (c.result == BatchLetters::GenerateResult::DuplicatePatient
            || c.result == BatchLetters::GenerateResult::NewPatientNumber) {
            // When generation refuses the new patients, the temp table is never opened.
            EXPECT_FALSE(batch.TblBatchTemp.isOpen());
            continue;
        }
        ASSERT_TRUE(batch.TblBatchTemp.isOpen());
        QStringList numbers;
        for (batch.TblBatchTemp.first(); !batch.TblBatchTemp.eof(); batch.TblBatchTemp.next()) {
            numbers << batch.TblBatchTemp.text("ACTNUMBER");
            const bool isNew =
                batch.TblBatchTemp.text("ACTNUMBER") == "200" || batch.TblBatchTemp.text("ACTNUMBER") == "10";
            // Existing accounts arrive ticked; new patients, here 200 or 10, arrive unticked.
            EXPECT_EQ(batch.TblBatchTemp.boolean("MISCBOOL"), !isNew);
            // The merged letter is stored in the temp row's STATNOTE memo.
            const QString text = plain(batch.TblBatchTemp.memoBytes("STATNOTE"));
            // The template line must appear on its own line with the patient's name merged in.
            EXPECT_TRUE(text.contains("\nDear " + batch.TblBatchTemp.text("PATNAME") + "\n"))
                << text.toStdString();
            // Only the patient fields travel: the account's own status stays behind.
            EXPECT_EQ(batch.TblBatchTemp.integer("STATTYPE"), 0);
        }
        EXPECT_EQ(numbers, c.batchNumbers);
    }
}

TEST_F(BatchLettersTest, EachLetterJoinsHeaderTemplateAndFooterWithThePatientsValues)
{
    const struct
    {
        bool ownLetter;
        QString header;
        QString footer;
        int leftTwips;
    } cases[] = {{true, "GROUP HEAD", "GROUP FOOT", 2880}, {false, "", "", -1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.ownLetter);
        // The header and footer are stored in both cases; only DEFLETTER decides whether the
        // letter uses them.
        setGroupLetter("GROUP HEAD", "GROUP FOOT", c.ownLetter, 2.0);
        addAccounts("Working", {{"A-1", "Account One", "Pat [~Account Name~] One", true}});
        // A-10's row must not feed any other patient; only A-1 has a matching user-field row.
        addClaimNumbers({{"A-1", "CLAIM-77"}, {"A-10", "WRONG"}});
        BatchLetters batch;
        ASSERT_TRUE(batch.open());
        ASSERT_TRUE(batch.OpenGroupAccounts());
        addNewPatients(batch, {{"A-2", "Two", "Tenth"}});
        // [~String Field 1~] takes the STRING1 user field, so A-1's letter reads CLAIM-77.
        batch.setTemplate("Re [~Patient Name~] claim [~String Field 1~].");
        ASSERT_EQ(batch.generate(), BatchLetters::GenerateResult::Done);

        // In account-number order A-1 comes before the new patient A-2.
        batch.TblBatchTemp.first();
        ASSERT_EQ(batch.TblBatchTemp.text("ACTNUMBER"), "A-1");
        const QByteArray letter = batch.TblBatchTemp.memoBytes("STATNOTE");
        const QString text = plain(letter);
        // A value that looks like a keyword stays as typed.
        EXPECT_TRUE(text.contains("Re Pat [~Account Name~] One claim CLAIM-77.")) << text.toStdString();
        if (c.ownLetter) {
            EXPECT_TRUE(text.startsWith("GROUP HEAD")) << text.toStdString();
            EXPECT_TRUE(text.trimmed().endsWith("GROUP FOOT")) << text.toStdString();
            QTextDocument doc;
            richtext::Memo::load(letter, &doc);
            // The group's margins travel inside the letter's page setup.
            EXPECT_EQ(richtext::PageSetup::of(&doc).marginLeft, c.leftTwips);
        } else {
            EXPECT_FALSE(text.contains("GROUP HEAD"));
        }
        batch.TblBatchTemp.next();
        // A patient without a user-field row gets no other patient's values.
        const QString tenth = plain(batch.TblBatchTemp.memoBytes("STATNOTE"));
        // The new patient A-2 has no user-field row, so the keyword becomes empty, giving "claim
        // .".
        EXPECT_TRUE(tenth.contains("Re Tenth claim .")) << tenth.toStdString();
        batch.removeWorkTables();
        // Fresh tables for the next case, after this batch's work tables are removed.
        freshFolder();
    }
}

TEST_F(BatchLettersTest, AStoppedGenerationReportsStopped)
{
    addAccounts("Working", {{"1", "One", "P1", true}, {"2", "Two", "P2", true}});
    BatchLetters batch;
    ASSERT_TRUE(batch.open());
    ASSERT_TRUE(batch.OpenGroupAccounts());
    batch.setTemplate("x");
    int calls = 0;
    // The callback lets generation go on while the position is below 6 and stops it at the first
    // position of 6 or more; returning false ends the run as Stopped.
    EXPECT_EQ(batch.generate([&](int position, int) {
        ++calls;
        return position < 6;
    }),
              BatchLetters::GenerateResult::Stopped);
    // A stopped run leaves the temp table out of insert or edit, in Browse.
    EXPECT_EQ(batch.TblBatchTemp.state(), dbf::Table::State::Browse);
}

TEST_F(BatchLettersTest, FinalizeFilesEveryLetterAndAddsTheNewPatients)
{
    addAccounts("Working", {{"100", "Adams", "A", true}, {"150", "Byrd", "B", false}});
    BatchLetters batch;
    ASSERT_TRUE(batch.open());
    ASSERT_TRUE(batch.OpenGroupAccounts());
    addNewPatients(batch, {{"200", "Dunn", "D"}});
    batch.setTemplate("Dear [~Patient Name~]");
    // The description and letter name are copied into every filed letter row.
    batch.BatchLetterDesc = "Second appeal";
    batch.LetterName = "Blank Letter";
    ASSERT_EQ(batch.generate(), BatchLetters::GenerateResult::Done);

    // A tick set after the letters were made gets no letter and stays for the next batch.
    {
        // A separate cursor plays another user ticking account 150 after generation.
        dbf::Table other;
        other.open(file("Working_Accounts.dbf"));
        other.setCurrentTag("ACTNUMBER");
        ASSERT_TRUE(other.findKey({QStringLiteral("150")}));
        other.edit();
        other.setBoolean("MISCBOOL", true);
        other.post();
    }

    const QDate today(2026, 3, 9);
    // Finalize takes the date to stamp rather than reading the clock, so the checks below can
    // compare exact dates.
    ASSERT_TRUE(batch.finalize(today));
    EXPECT_TRUE(batch.BatchFinalized);

    dbf::Table letters;
    letters.open(file("Working_Letters.dbf"));
    QStringList numbers;
    for (letters.first(); !letters.eof(); letters.next()) {
        numbers << letters.text("ACTNUMBER");
        // Every filed row gets the same description, letter name and today's date as created,
        // first and last printed, with no category.
        EXPECT_EQ(letters.text("DESC"), "Second appeal");
        EXPECT_EQ(letters.text("LETTERNAME"), "Blank Letter");
        EXPECT_EQ(letters.date("DATECREATE"), today);
        EXPECT_EQ(letters.date("DATEFPRINT"), today);
        EXPECT_EQ(letters.date("DATELPRINT"), today);
        EXPECT_TRUE(letters.text("CATIDENT").isEmpty());
        // The letter memo holds the merged text: "A" is the patient of account 100, "D" of the new
        // 200.
        EXPECT_TRUE(plain(letters.memoBytes("LETTER"))
                        .contains("\nDear " + QString(numbers.last() == "100" ? "A" : "D") + "\n"));
    }
    numbers.sort();
    EXPECT_EQ(numbers, QStringList({"100", "200"}));

    dbf::Table accounts;
    accounts.open(file("Working_Accounts.dbf"));
    accounts.setCurrentTag("ACTNUMBER");
    ASSERT_TRUE(accounts.findKey({QStringLiteral("100")}));
    // Filing clears the tick of an account that got a letter but leaves its status note and type
    // as they were.
    EXPECT_FALSE(accounts.boolean("MISCBOOL"));
    EXPECT_EQ(accounts.text("STATNOTE"), "account note");
    EXPECT_EQ(accounts.integer("STATTYPE"), 3);
    ASSERT_TRUE(accounts.findKey({QStringLiteral("150")}));
    // Account 150 was ticked too late for this batch, so its tick stays.
    EXPECT_TRUE(accounts.boolean("MISCBOOL"));
    // The new patient was added as an account, unticked and without a status note.
    ASSERT_TRUE(accounts.findKey({QStringLiteral("200")}));
    EXPECT_EQ(accounts.text("ACTNAME"), "Dunn");
    EXPECT_TRUE(accounts.text("STATNOTE").isEmpty());
    EXPECT_FALSE(accounts.boolean("MISCBOOL"));
}

TEST_F(BatchLettersTest, FinalizeWritesNothingWhenTheLettersTableWillNotOpen)
{
    addAccounts("Working", {{"100", "Adams", "A", true}});
    BatchLetters batch;
    ASSERT_TRUE(batch.open());
    ASSERT_TRUE(batch.OpenGroupAccounts());
    addNewPatients(batch, {{"200", "Dunn", "D"}});
    batch.setTemplate("x");
    ASSERT_EQ(batch.generate(), BatchLetters::GenerateResult::Done);
    // Removing all three files of the Letters table makes finalize fail to open it.
    for (const char *ext : {".dbf", ".dbt", ".mdx"})
        QFile::remove(file(QStringLiteral("Working_Letters") + QLatin1String(ext)));
    mDialogs.clear();
    EXPECT_FALSE(batch.finalize(QDate(2026, 1, 2)));
    EXPECT_FALSE(batch.BatchFinalized);
    EXPECT_EQ(mDialogs.messageTexts(),
              QStringList({"Unable to open the file: " + file("Working_Letters.dbf")
                           + "\nthe table file does not exist"}));
    // No new patient is added when the letters cannot be filed.
    EXPECT_FALSE(rows(file("Working_Accounts.dbf"), "ACTNUMBER").contains("200"));
}

TEST_F(BatchLettersTest, PrintingPutsEveryLetterOnItsOwnPages)
{
    addAccounts("Working", {{"1", "One", "P1", true}, {"2", "Two", "P2", true}, {"3", "Three", "P3", true}});
    BatchLetters batch;
    ASSERT_TRUE(batch.open());
    ASSERT_TRUE(batch.OpenGroupAccounts());
    batch.setTemplate("Short letter");
    ASSERT_EQ(batch.generate(), BatchLetters::GenerateResult::Done);
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file("out.pdf"));
    int progress = 0;
    // The callback always returns true and counts its calls; one call per letter gives three.
    ASSERT_TRUE(batch.printLetters(printer, [&](int, int) { return ++progress > 0; }));
    EXPECT_EQ(progress, 3);
    QFile pdf(file("out.pdf"));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    const QString bytes = QString::fromLatin1(pdf.readAll());
    // Counts page objects in the PDF; the negative lookahead skips the "/Pages" tree node, so
    // three letters give three pages, one each.
    EXPECT_EQ(bytes.count(QRegularExpression("/Type\\s*/Page\\b(?!s)")), 3);
}

// A batch letter for an account reads word for word as the same master letter made for that
// account alone in the account window (letter selection and editor as the program installs
// them): every keyword comes from the account's whole row, not only from what the work table copies.
TEST_F(BatchLettersTest, ABatchLetterReadsAsTheSameLetterMadeForTheAccountAlone)
{
    // A fixed clock keeps any date the letter prints the same in both merges.
    qmk::Clock::setNow(QDateTime(QDate(2026, 12, 14), QTime(9, 30)));
    // Installs the real editor and letter chooser, so the account window's path runs as in the
    // program; both are uninstalled at the end of the test.
    letters::installEditor();
    letters::installLetterSelection();
    addPolicyAccounts();
    dbf::Table master;
    master.open(file("MasterLetters.dbf"));
    master.setCurrentTag("LETTERNAME");
    ASSERT_TRUE(master.findKey({QStringLiteral("Claim Status Inquiry")}));
    // The batch uses the very master letter, keywords and all, that the chooser picks below.
    const QByteArray masterLetter = master.memoBytes("LETTER");

    const struct
    {
        bool secondary;
        QStringList expected;
    } cases[] = {
        {false,
         {"RE: Status of Claim Submitted on February 3, 2026", "Insured: Jane Roe", "Claim Number: CLAIM-77"}},
        {true, {"RE: Status of Claim Submitted on February 4, 2026", "Insured: John Roe", "Beta Mutual"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.secondary ? "secondary policy" : "primary policy");
        QString single;
        // Both handlers are nested: the editor is watched only once the letter has been chosen,
        // since it opens after the chooser closes.
        whenShown<letters::TFrmSelectLetter>([&](letters::TFrmSelectLetter *dlg) {
            if (!chooseStatusInquiry(dlg, c.secondary))
                return;
            whenShown<letters::TFrmEditor>([&](letters::TFrmEditor *editor) {
                single = editor->textEdit()->toPlainText();
                // Queues a No for the question cancelling the editor may ask, so the single letter
                // is not saved.
                mDialogs.pushAnswer(ui::Answer::No);
                editor->FileCancelClick();
            });
        });
        {
            dbf::Table accounts, letterRows;
            accounts.open(file("Working_Accounts.dbf"));
            accounts.setCurrentTag("ACTNUMBER");
            ASSERT_TRUE(accounts.findKey({QStringLiteral("A-1")}));
            letterRows.open(file("Working_Letters.dbf"));
            letterRows.setCurrentTag("ACTNUMBER");
            // Linking the letter cursor to the account cursor is how the account window shows only
            // that account's letters.
            letterRows.setMasterLink(&accounts, "ACTNUMBER");
            ASSERT_TRUE(accounts::AccountLetters::NewLetter(accounts, letterRows, nullptr));
        }
        ASSERT_FALSE(single.isEmpty());

        BatchLetters batch;
        ASSERT_TRUE(batch.open());
        ASSERT_TRUE(batch.OpenGroupAccounts());
        // LetterPolicy 1 picks the primary policy and 2 the secondary, matching the radio button
        // in the chooser.
        batch.LetterPolicy = c.secondary ? 2 : 1;
        batch.setTemplate(masterLetter);
        ASSERT_EQ(batch.generate(), BatchLetters::GenerateResult::Done);
        batch.TblBatchTemp.setCurrentTag("ACTNUMBER");
        ASSERT_TRUE(batch.TblBatchTemp.findKey({QStringLiteral("A-1")}));
        const QString batched = plain(batch.TblBatchTemp.memoBytes("STATNOTE"));
        // The whole batch letter must equal, word for word, the text the editor showed for the
        // same account.
        EXPECT_EQ(batched, single);
        for (const QString &line : c.expected)
            EXPECT_TRUE(batched.contains(line)) << line.toStdString() << "\n" << batched.toStdString();
        // Each letter has its own patient's values.
        ASSERT_TRUE(batch.TblBatchTemp.findKey({QStringLiteral("A-2")}));
        const QString second = plain(batch.TblBatchTemp.memoBytes("STATNOTE"));
        // A-2's letter must carry its own insured or its own file date, not A-1's.
        EXPECT_TRUE(second.contains(c.secondary ? "Insured: Mia Moe" : "Submitted on July 8, 2026"))
            << second.toStdString();
        batch.removeWorkTables();
    }
    // Removes the installed editor opener, letter chooser and fixed clock so they do not reach
    // other tests.
    qmk::EditorGateway::setOpener({});
    qmk::LetterSelection::setChooser(nullptr);
    qmk::Clock::reset();
}

// Every letter is merged with the values and the policy loaded for it. A stored letter of one
// account, opened after a batch run or after another account's new letter made with the
// secondary policy, shows its own account's primary policy: the patient and the policy of the
// letters before it stay theirs.
TEST_F(BatchLettersTest, ALetterOpenedAfterOthersIsMergedWithItsOwnAccountAndPolicy)
{
    qmk::Clock::setNow(QDateTime(QDate(2026, 12, 14), QTime(9, 30)));
    letters::installEditor();
    letters::installLetterSelection();
    addPolicyAccounts();

    // The account window's cursors.
    dbf::Table accounts, letterRows;
    // These cursors stay open across all the cases, as the account window's would.
    accounts.open(file("Working_Accounts.dbf"));
    accounts.setCurrentTag("ACTNUMBER");
    letterRows.open(file("Working_Letters.dbf"));
    letterRows.setCurrentTag("ACTNUMBER");
    letterRows.setMasterLink(&accounts, "ACTNUMBER");
    // A new letter from the library for an account; returns what the editor showed, then
    // leaves it without saving, so the stored letter keeps its keywords.
    const auto newLetter = [&](const QString &account, bool secondary) {
        QString shown;
        whenShown<letters::TFrmSelectLetter>([&](letters::TFrmSelectLetter *dlg) {
            if (!chooseStatusInquiry(dlg, secondary))
                return;
            whenShown<letters::TFrmEditor>([&](letters::TFrmEditor *editor) {
                shown = editor->textEdit()->toPlainText();
                // Cancelled without queuing an answer; the stored letter keeps its keywords
                // unmerged.
                editor->FileCancelClick();
            });
        });
        // The account cursor is moved first, since NewLetter makes the letter for the account it
        // is on.
        EXPECT_TRUE(accounts.findKey({account}));
        EXPECT_TRUE(accounts::AccountLetters::NewLetter(accounts, letterRows, nullptr));
        return shown;
    };

    const QString made = newLetter("A-2", false);
    EXPECT_TRUE(made.contains("Insured: Max Moe")) << made.toStdString();
    // The stored letter still holds the keyword, so reopening it merges again.
    EXPECT_TRUE(plain(letterRows.memoBytes("LETTER")).contains("[~Patient Name~]"));

    const struct
    {
        const char *before;
        std::function<void()> run;
    } cases[] = {
        {"a batch run with the secondary policy",
         [&] {
             // The batch window's own button runs the chooser; picking the secondary policy sets
             // the batch up from that choice.
             TFrmBatchLetters window;
             whenShown<letters::TFrmSelectLetter>(
                 [](letters::TFrmSelectLetter *dlg) { chooseStatusInquiry(dlg, true); });
             named<QPushButton>(window, "BtnSelectLetter")->click();
             BatchLetters &batch = window.batch();
             ASSERT_TRUE(batch.OpenGroupAccounts());
             ASSERT_EQ(batch.generate(), BatchLetters::GenerateResult::Done);
             batch.TblBatchTemp.setCurrentTag("ACTNUMBER");
             ASSERT_TRUE(batch.TblBatchTemp.findKey({QStringLiteral("A-2")}));
             const QString batched = plain(batch.TblBatchTemp.memoBytes("STATNOTE"));
             EXPECT_TRUE(batched.contains("Insured: Mia Moe")) << batched.toStdString();
         }},
        {"A-1's new letter with the secondary policy",
         [&] {
             const QString other = newLetter("A-1", true);
             EXPECT_TRUE(other.contains("Insured: John Roe")) << other.toStdString();
         }},
    };
    // After each run, A-2's stored letter is opened again and must show exactly what it showed
    // when made.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.before);
        c.run();
        ASSERT_TRUE(accounts.findKey({QStringLiteral("A-2")}));
        // The master link limits the letter cursor to A-2's letters, so the first row is the one
        // made above.
        letterRows.first();
        ASSERT_EQ(letterRows.text("ACTNUMBER"), "A-2");
        QString opened;
        whenShown<letters::TFrmEditor>([&](letters::TFrmEditor *editor) {
            opened = editor->textEdit()->toPlainText();
            editor->FileCancelClick();
        });
        ASSERT_TRUE(accounts::AccountLetters::EditLetter(accounts, letterRows, nullptr));
        EXPECT_EQ(opened.toStdString(), made.toStdString());
        // None of the other runs' values, from either account or policy, may leak into the
        // reopened letter.
        for (const char *other : {"Mia Moe", "John Roe", "Jane Roe", "CLAIM-77"})
            EXPECT_FALSE(opened.contains(other)) << other << "\n" << opened.toStdString();
    }
    qmk::EditorGateway::setOpener({});
    qmk::LetterSelection::setChooser(nullptr);
    qmk::Clock::reset();
}

// Another workstation adds one of the batch's new patients to the group between Generate and
// Finalize: nothing is filed, with the message generation gives, and the group keeps one account
// of that number.
TEST_F(BatchLettersTest, FinalizeRefusesANewPatientAnotherWorkstationAddedMeanwhile)
{
    addAccounts("Working", {{"100", "Adams", "A", true}});
    BatchLetters batch;
    // N200 is new when the batch is generated.
    ASSERT_NO_FATAL_FAILURE(generateBatch(batch, {{"N200", "Newman", "N"}}, "Dear [~Patient Name~]"));

    // Another workstation adds an account with the same number after generation.
    addAccounts("Working", {{"N200", "Other Newman", "Elsewhere"}});
    mDialogs.clear();
    EXPECT_FALSE(batch.finalize(QDate(2026, 3, 9)));
    EXPECT_FALSE(batch.BatchFinalized);
    // Finalize repeats the check generation makes and shows the same duplicate message for the
    // group.
    EXPECT_EQ(mDialogs.messageTexts(), QStringList({BatchLetters::duplicateMessage("Working")}));
    // Nothing is filed and no second N200 is added.
    EXPECT_TRUE(rows(file("Working_Letters.dbf"), "ACTNUMBER").isEmpty());
    EXPECT_EQ(rows(file("Working_Accounts.dbf"), "ACTNUMBER").count("N200"), 1);
    // The tick stays for the batch made again without the duplicate.
    dbf::Table accounts;
    accounts.open(file("Working_Accounts.dbf"));
    accounts.setCurrentTag("ACTNUMBER");
    ASSERT_TRUE(accounts.findKey({QStringLiteral("100")}));
    // Account 100 keeps its tick, so a batch made again still picks it up.
    EXPECT_TRUE(accounts.boolean("MISCBOOL"));
}

// A finalize stopped by an error part-way (here after its second patient) files the rest when
// run again, and no letter or account is there twice.
TEST_F(BatchLettersTest, AFinalizeRunAgainAfterAFailureFilesEachPatientOnce)
{
    addAccounts("Working", {{"100", "Adams", "A", true}, {"300", "Cole", "C", true}});
    BatchLetters batch;
    ASSERT_NO_FATAL_FAILURE(
        generateBatch(batch, {{"200", "Dunn", "D"}, {"400", "Eve", "E"}}, "Dear [~Patient Name~]"));

    // The progress callback throws a table error at position 2, then on the second run at position
    // 3, so each run stops part-way with some patients already filed.
    for (int failAfter : {2, 3}) {
        SCOPED_TRACE(failAfter);
        EXPECT_THROW(batch.finalize(QDate(2026, 3, 9), nullptr,
                                    [failAfter](int position, int) {
                                        if (position == failAfter)
                                            throw dbf::DbfError(QStringLiteral("Working_Letters.dbf"),
                                                                QStringLiteral("the disk is full"));
                                        return true;
                                    }),
                     dbf::DbfError);
        // A run that threw is not marked finalized.
        EXPECT_FALSE(batch.BatchFinalized);
    }
    // Once more, now without a fault: every patient is filed exactly once.
    ASSERT_TRUE(batch.finalize(QDate(2026, 3, 9)));
    EXPECT_TRUE(batch.BatchFinalized);
    QStringList letters = rows(file("Working_Letters.dbf"), "ACTNUMBER");
    letters.sort();
    // After the clean run every patient has one letter, none filed twice by the earlier partial
    // runs.
    EXPECT_EQ(letters, QStringList({"100", "200", "300", "400"}));
    const QStringList accounts = rows(file("Working_Accounts.dbf"), "ACTNUMBER");
    for (const char *number : {"100", "200", "300", "400"})
        EXPECT_EQ(accounts.count(QLatin1String(number)), 1) << number;
    EXPECT_TRUE(mDialogs.messageTexts().isEmpty()) << mDialogs.messageTexts().join('\n').toStdString();
}

// An account another workstation is editing cannot be held for its letter: the finalize files
// every other patient, names that one, and keeps the batch open; run again once the account is
// free, it files that letter, once, and clears the mark.
TEST_F(BatchLettersTest, AnAccountInUseElsewhereWaitsForTheNextFinalize)
{
    addAccounts("Working", {{"100", "Adams", "A", true}, {"300", "Cole", "C", true}});
    BatchLetters batch;
    ASSERT_NO_FATAL_FAILURE(generateBatch(batch, {{"200", "Dunn", "D"}}, "Dear [~Patient Name~]"));
    // The wait for a held account is shortened to 100 ms so the test does not wait long; it is put
    // back after the block.
    const int waitBefore = BatchLetters::accountWaitMs;
    BatchLetters::accountWaitMs = 100;
    {
        // The other workstation's own cursor, editing account 300.
        dbf::Table other;
        other.open(file("Working_Accounts.dbf"));
        other.setCurrentTag("ACTNUMBER");
        ASSERT_TRUE(other.findKey({QStringLiteral("300")}));
        // Putting the row into edit on this cursor holds account 300 as the other workstation
        // would.
        other.edit();
        BatchLetters::FinalizeReport left;
        QStringList waitedFor;
        // fileBatch reports the accounts it could not hold in left; the callback is called with
        // each account it waits for and returns true to keep waiting.
        EXPECT_EQ(batch.fileBatch(QDate(2026, 3, 9), &left, {},
                                  [&](int, const QString &account) {
                                      waitedFor << account;
                                      return true;
                                  }),
                  BatchLetters::FinalizeResult::AccountsInUse);
        EXPECT_EQ(left.inUse, QStringList({"300"}));
        EXPECT_TRUE(waitedFor.contains("300"));
        // The batch stays open, marked as stopped in finalize, so it can be run again.
        EXPECT_TRUE(batch.finalizeStopped());
        QStringList letters = rows(file("Working_Letters.dbf"), "ACTNUMBER");
        letters.sort();
        // Every other patient was filed: ticked 100 and new 200.
        EXPECT_EQ(letters, QStringList({"100", "200"}));
        // Cancelling the edit frees account 300 for the next finalize.
        other.cancel();
    }
    BatchLetters::accountWaitMs = waitBefore;
    ASSERT_TRUE(batch.finalize(QDate(2026, 3, 9)));
    QStringList letters = rows(file("Working_Letters.dbf"), "ACTNUMBER");
    letters.sort();
    // The retry files 300's letter once, and 100 and 200 are not filed again.
    EXPECT_EQ(letters, QStringList({"100", "200", "300"}));
    dbf::Table accounts;
    accounts.open(file("Working_Accounts.dbf"));
    // Every filed account's tick is cleared; none is left marked.
    for (accounts.first(); !accounts.eof(); accounts.next())
        EXPECT_FALSE(accounts.boolean("MISCBOOL")) << accounts.text("ACTNUMBER").toStdString();
}

} // namespace
