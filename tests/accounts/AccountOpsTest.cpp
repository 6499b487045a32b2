/*
 * Tests that AccountOps creates, deletes and moves accounts between account groups and never
 * leaves part of an account behind, each test on its own new data folder. The fixture builds that
 * folder from the source data and points the application state at it. It fixes today at 2026-03-10
 * and seeds Working with A1, which has three notes and two letters, and A2, which has one note.
 * Failures are forced through AccountOps' step hook, which throws at a chosen call, or in a forked
 * child that exits at a chosen step or journal write. counts() then reads each group table
 * directly to check that the account is whole in exactly one group. The new-account dialog's
 * blank-field checks close the file.
 */
#include "accounts/AccountOps.h"
#include "accounts/TFrmNewAccount.h"

#include "core/AccountJournal.h"
#include "core/AppState.h"
#include "core/Clock.h"
#include "core/DataFolderMaker.h"
#include "core/TFrmStatus.h"
#include "core/TableRoutines.h"
#include "platform/dbf/StepHook.h"
#include "platform/dbf/Table.h"
#include "platform/ui/ScriptedDialogs.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"
#include "support/NamedWidget.h"
#include "GroupsReadElsewhere.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QProgressBar>
#include <gtest/gtest.h>

#include <memory>
#include <sys/wait.h>
#include <unistd.h>

using qmktest::named;

using accounts::AccountOps;

namespace {

// The static local hashes the fixed password once per process; every SetUp, including each one
// that fresh() runs again, reuses that hash.
const QString &adminHash()
{
    static const QString hash = qmk::DataFolderMaker::hashPassword("x");
    return hash;
}

// One account's rows in each of a group's four tables. Tests compare it as a whole, so a failure
// prints all four numbers through operator<<.
struct GroupCounts
{
    int accounts = 0, notes = 0, letters = 0, fields = 0;
    bool operator==(const GroupCounts &) const = default;
};

// gtest uses this to print GroupCounts in failure messages.
std::ostream &operator<<(std::ostream &os, const GroupCounts &c)
{
    return os << "{accounts " << c.accounts << ", notes " << c.notes << ", letters " << c.letters << ", fields "
              << c.fields << "}";
}

class AccountOpsTest : public ::testing::Test
{
protected:
    // fresh() runs this again on a new folder, so it must rebuild the whole starting state.
    // createAccount adds the account row and a fields row, and addDetail adds the notes and
    // letters, so A1 ends up equal to `whole`. The ASSERT_EQs end the test at once if creation
    // fails.
    void SetUp() override
    {
        qmk::DataFolderMaker(qmktest::sourcePath("data")).makeWithPasswordHash(mFolder->path(), adminHash());
        qmk::appState().reset();
        qmk::appState().setDataFolder(mFolder->path());
        // A fixed today makes the date defaults of createAccount exact: the first test expects
        // FUDATE 2026-03-12 and PLACEDATE 2026-03-10.
        qmk::Clock::setToday(QDate(2026, 3, 10));
        ASSERT_EQ(AccountOps::createAccount("Working", "A1", "Alpha"), AccountOps::Outcome::Done);
        ASSERT_EQ(AccountOps::createAccount("Working", "A2", "Beta"), AccountOps::Outcome::Done);
        for (int i = 1; i <= 3; ++i)
            addDetail("Working_Notes.dbf", "A1", "NOTE", QStringLiteral("note %1 of A1").arg(i));
        for (int i = 1; i <= 2; ++i)
            addDetail("Working_Letters.dbf", "A1", "LETTER", QStringLiteral("letter %1 of A1").arg(i));
        addDetail("Working_Notes.dbf", "A2", "NOTE", "note of A2");
    }
    // Clearing the hook keeps a throwing or counting hook from reaching the next test;
    // Clock::reset undoes the fixed today.
    void TearDown() override
    {
        AccountOps::setStepHook({});
        qmk::Clock::reset();
    }

    // Writes a detail row straight through dbf::Table, bypassing AccountOps, and posts it so that
    // later opens of the table see it.
    void addDetail(const QString &table, const QString &number, const QString &memoField, const QString &text)
    {
        dbf::Table t;
        t.open(file(table));
        t.append();
        t.setText("ACTNUMBER", number);
        t.setMemo(memoField, text);
        t.post();
    }

    // Rows of the account in each of a group's tables, with the texts of its memos.
    GroupCounts counts(const QString &group, const QString &number, QStringList *texts = nullptr)
    {
        // The lambda walks every row of a table in file order, with no tag set. It counts rows
        // whose ACTNUMBER equals the number exactly, and collects memo text only when a memo field
        // is named.
        GroupCounts c;
        const auto scan = [&](const QString &suffix, int &n, const QString &memo) {
            dbf::Table t;
            t.open(file(group + suffix));
            for (t.first(); !t.eof(); t.next()) {
                if (t.text("ACTNUMBER") != number)
                    continue;
                ++n;
                if (texts && !memo.isEmpty())
                    texts->append(t.memo(memo));
            }
        };
        // The account and fields tables have no memo to collect, so they pass an empty memo name
        // and are only counted.
        scan("_Accounts.dbf", c.accounts, "");
        scan("_Notes.dbf", c.notes, "NOTE");
        scan("_Letters.dbf", c.letters, "LETTER");
        scan("_Fields.dbf", c.fields, "");
        // The texts are sorted so that a comparison does not depend on row order, which a move may
        // change.
        if (texts)
            texts->sort();
        return c;
    }

    // Resolves against the current folder; fresh() replaces that folder, so paths must not be kept
    // across fresh().
    QString file(const QString &name) const { return mFolder->file(name); }
    // A new data folder with the fixture's accounts.
    void fresh()
    {
        // The new temp folder takes the place of the old one, and SetUp then fills it and resets
        // the application state to point at it.
        mFolder = std::make_unique<qmktest::TempFolder>();
        SetUp();
    }

    // The folder is held by pointer so that fresh() can swap it in the middle of a test.
    std::unique_ptr<qmktest::TempFolder> mFolder = std::make_unique<qmktest::TempFolder>();
    // Collects the texts of the messages the code under test shows, read back through
    // messageTexts().
    ui::ScriptedDialogs dialogs;
    // A1 as seeded: one account row, three notes, two letters and one fields row.
    const GroupCounts whole{1, 3, 2, 1};
    const GroupCounts none{};
};

// A1 is given patient, policy, charge and status data first, so the test can see which of its
// fields the new account copies and which start from defaults.
TEST_F(AccountOpsTest, NewAccountGetsItsStartingValuesAndOnlyThePatientDataIsCopied)
{
    {
        dbf::Table t;
        t.open(file("Working_Accounts.dbf"));
        t.setCurrentTag("ACTNUMBER");
        ASSERT_TRUE(t.findKey({"A1"}));
        t.edit();
        t.setText("PATNAME", "Pat Smith");
        t.setMemo("PATADDRESS", "1 Main St\nSpringfield");
        t.setText("POLICY1CAR", "Mutual Health1");
        t.setDate("POLICY2EFF", QDate(2025, 1, 1));
        t.setNumber("TOTALCHGS", 500);
        t.setInteger("STATTYPE", 4);
        t.post();
    }
    // The fourth argument names the account whose data is copied into A3.
    ASSERT_EQ(AccountOps::createAccount("Working", "A3", "Gamma", "A1"), AccountOps::Outcome::Done);
    dbf::Table t;
    t.open(file("Working_Accounts.dbf"));
    t.setCurrentTag("ACTNUMBER");
    ASSERT_TRUE(t.findKey({"A3"}));
    EXPECT_EQ(t.text("ACTNAME"), "Gamma");
    // Two days after the fixed today of 2026-03-10.
    EXPECT_EQ(t.date("FUDATE"), QDate(2026, 3, 12));
    EXPECT_EQ(t.date("PLACEDATE"), QDate(2026, 3, 10));
    EXPECT_EQ(t.text("USER"), "000");
    // STATTYPE was set to 4 on A1 but is not copied: the new account starts at 1.
    EXPECT_EQ(t.integer("STATTYPE"), 1);
    EXPECT_EQ(t.integer("PRIORITY"), 1);
    EXPECT_EQ(t.integer("DENIALTYPE"), 1);
    EXPECT_EQ(t.text("PATNAME"), "Pat Smith");
    EXPECT_EQ(t.memo("PATADDRESS"), "1 Main St\nSpringfield");
    EXPECT_EQ(t.text("POLICY1CAR"), "Mutual Health1");
    EXPECT_EQ(t.date("POLICY2EFF"), QDate(2025, 1, 1));
    EXPECT_TRUE(t.date("POLICY1EFF").isNull());
    // TOTALCHGS was 500 on A1 but is not copied.
    EXPECT_EQ(t.number("TOTALCHGS"), 0);
    // The new account gets only its account row and a fields row; none of A1's notes or letters
    // come with it.
    EXPECT_EQ(counts("Working", "A3"), (GroupCounts{1, 0, 0, 1}));

    dbf::Table fields;
    fields.open(file("Working_Fields.dbf"));
    fields.setCurrentTag("ACTNUMBER");
    ASSERT_TRUE(fields.findKey({"A3"}));
    // Each of BOOL1 to BOOL5 in the new fields row starts false.
    for (int n = 1; n <= 5; ++n)
        EXPECT_FALSE(fields.boolean(QStringLiteral("BOOL%1").arg(n)));
}

TEST_F(AccountOpsTest, ANumberInUseIsNeverGivenTwice)
{
    // A failed create must leave A1's rows untouched.
    EXPECT_EQ(AccountOps::createAccount("Working", "A1", "Another"), AccountOps::Outcome::NumberTaken);
    EXPECT_EQ(counts("Working", "A1"), whole);
    dbf::Table t;
    t.open(file("Working_Accounts.dbf"));
    EXPECT_TRUE(AccountOps::numberExists(t, "A1"));
    // A trailing blank still matches, so numbers are compared without their padding.
    EXPECT_TRUE(AccountOps::numberExists(t, "A1 "));
    // A prefix of a stored number is not a match.
    EXPECT_FALSE(AccountOps::numberExists(t, "A"));
    EXPECT_TRUE(AccountOps::nameExists(t, "Beta"));
    EXPECT_FALSE(AccountOps::nameExists(t, "Bet"));
}

TEST_F(AccountOpsTest, DeleteRemovesTheAccountWithEveryDetailRowAndNothingElse)
{
    // The number as a table row gives it, blanks and all.
    EXPECT_EQ(AccountOps::deleteAccount("Working", "A1  "), AccountOps::Outcome::Done);
    EXPECT_EQ(counts("Working", "A1"), none);
    // Only A1's rows go; A2's account, note and fields rows remain.
    EXPECT_EQ(counts("Working", "A2"), (GroupCounts{1, 1, 0, 1}));
}

// Resolved holds a single account, so both deleting it and moving it out are refused.
TEST_F(AccountOpsTest, TheLastAccountOfAGroupStays)
{
    EXPECT_EQ(AccountOps::deleteAccount("Resolved", "0000000000"), AccountOps::Outcome::Refused);
    EXPECT_EQ(AccountOps::moveAccount("Resolved", "0000000000", "Working"), AccountOps::Outcome::Refused);
    EXPECT_EQ(counts("Resolved", "0000000000").accounts, 1);
    // Working already has its own row with this number, so a count of one there shows that the
    // refused move added nothing.
    EXPECT_EQ(counts("Working", "0000000000").accounts, 1);
}

// Holding an edit on one of A1's letter rows through another Table keeps that row locked. The
// delete must report InUse, name the letter in its message and delete nothing.
TEST_F(AccountOpsTest, DeleteOfAnAccountBeingEditedElsewhereDeletesNothing)
{
    dbf::Table other;
    other.open(file("Working_Letters.dbf"));
    other.setCurrentTag("ACTNUMBER");
    ASSERT_TRUE(other.findKey({"A1"}));
    other.edit();
    EXPECT_EQ(AccountOps::deleteAccount("Working", "A1"), AccountOps::Outcome::InUse);
    EXPECT_EQ(dialogs.messageTexts(),
              QStringList{"A letter of account A1 is being changed at another workstation, so the account was not "
                          "deleted. Please try again when that workstation has finished with it."});
    // The edit is released before counting, so the scan reads the rows as they stand.
    other.cancel();
    EXPECT_EQ(counts("Working", "A1"), whole);
}

TEST_F(AccountOpsTest, MoveOfAnAccountBeingEditedElsewhereMovesNothing)
{
    dbf::Table other;
    other.open(file("Working_Notes.dbf"));
    other.setCurrentTag("ACTNUMBER");
    ASSERT_TRUE(other.findKey({"A1"}));
    other.edit();
    EXPECT_EQ(AccountOps::moveAccount("Working", "A1", "Resolved"), AccountOps::Outcome::InUse);
    EXPECT_EQ(dialogs.messageTexts(),
              QStringList{"A note of account A1 is being changed at another workstation, so the account was not "
                          "moved. Please try again when that workstation has finished with it."});
    other.cancel();
    EXPECT_EQ(counts("Working", "A1"), whole);
    EXPECT_EQ(counts("Resolved", "A1"), none);
}

// A delete that fails at one of its rows is taken up again from its journal and finished: the
// account never stays behind with part of its rows.
TEST_F(AccountOpsTest, DeleteFailingAtAnyRowIsFinishedWithEveryRowOfTheAccount)
{
    // Seven runs, each throwing at a different step hook call. deleteAccount still returns Done
    // because the journal takes up the failed delete and finishes it.
    for (int failAt = 0; failAt < 7; ++failAt) {
        SCOPED_TRACE(failAt);
        if (failAt > 0)
            fresh();
        // Only call number failAt throws, so later calls pass and the resumed delete can complete.
        int calls = 0;
        AccountOps::setStepHook([&](AccountOps::Step) {
            if (calls++ == failAt)
                throw std::runtime_error("disk failure");
        });
        EXPECT_EQ(AccountOps::deleteAccount("Working", "A1"), AccountOps::Outcome::Done);
        AccountOps::setStepHook({});
        EXPECT_EQ(counts("Working", "A1"), none);
        EXPECT_EQ(counts("Working", "A2"), (GroupCounts{1, 1, 0, 1}));
        // Once the delete is finished, no journal entry may remain pending.
        EXPECT_FALSE(qmk::AccountJournal::pending());
    }
}

TEST_F(AccountOpsTest, MoveTakesTheAccountWithItsRowsToTheOtherGroup)
{
    // The gauge passed in is checked afterwards to see how far the move reported its progress.
    qmk::TFrmGauge gauge;
    QStringList before;
    counts("Working", "A1", &before);
    EXPECT_EQ(AccountOps::moveAccount("Working", "A1", "Resolved", &gauge), AccountOps::Outcome::Done);
    QStringList after;
    EXPECT_EQ(counts("Working", "A1"), none);
    EXPECT_EQ(counts("Resolved", "A1", &after), whole);
    // The sorted memo texts are equal before and after, so every note and letter arrived with its
    // text intact.
    EXPECT_EQ(after, before);
    EXPECT_EQ(counts("Working", "A2"), (GroupCounts{1, 1, 0, 1}));
    const auto *bar = named<QProgressBar>(gauge, "Gauge");
    // The gauge ends full, with its value at its maximum of 4.
    EXPECT_EQ(bar->maximum(), 4);
    EXPECT_EQ(bar->value(), 4);
}

TEST_F(AccountOpsTest, MoveRebuildsLostIndexFilesOfTheDestination)
{
    // Removing the notes index of the destination makes the move work without it.
    ASSERT_TRUE(QFile::remove(file("Resolved_Notes.mdx")));
    EXPECT_EQ(AccountOps::moveAccount("Working", "A1", "Resolved"), AccountOps::Outcome::Done);
    EXPECT_EQ(counts("Resolved", "A1"), whole);
    dbf::Table notes;
    notes.open(file("Resolved_Notes.dbf"));
    notes.setCurrentTag("ACTNUMBER");
    // A lookup by the ACTNUMBER tag finds the moved row, so the index was built again with it.
    EXPECT_TRUE(notes.findKey({"A1"}));
}

TEST_F(AccountOpsTest, MoveIsRefusedWhenTheNumberIsTakenThere)
{
    const struct
    {
        QString destination;
    } cases[] = {{"Working"}, {"working"}, {"Resolved"}};
    // Resolved gets its own A1, with just an account row and a fields row, for the "Resolved"
    // case.
    ASSERT_EQ(AccountOps::createAccount("Resolved", "A1", "Someone else"), AccountOps::Outcome::Done);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.destination.toStdString());
        dialogs.clear();
        EXPECT_EQ(AccountOps::moveAccount("Working", "A1", c.destination), AccountOps::Outcome::NumberTaken);
        EXPECT_EQ(dialogs.messageTexts(),
                  QStringList{"Account Number A1 already exists in the destination account group."});
        EXPECT_EQ(counts("Working", "A1"), whole);
        // Resolved's A1 stays as created: one account row and one fields row, with none of the
        // Working account's details.
        EXPECT_EQ(counts("Resolved", "A1"), (GroupCounts{1, 0, 0, 1}));
    }
}

TEST_F(AccountOpsTest, MoveFailingAtAnyPointLeavesTheAccountWholeInExactlyOneGroup)
{
    // A dry run lists the points where the move can fail.
    std::vector<AccountOps::Step> steps;
    // This first run records every step hook call of a complete move without failing.
    AccountOps::setStepHook([&](AccountOps::Step step) { steps.push_back(step); });
    ASSERT_EQ(AccountOps::moveAccount("Working", "A1", "Resolved"), AccountOps::Outcome::Done);
    AccountOps::setStepHook({});
    // Two calls for each of A1's seven rows (three notes, two letters, the account row and the
    // fields row) plus one more: 2 * 7 + 1 = 15.
    ASSERT_EQ(steps.size(), size_t(2 * (3 + 2 + 1 + 1) + 1));
    // The dry run moved A1, so the fixture is rebuilt before the failure runs.
    fresh();
    QStringList original;
    counts("Working", "A1", &original);
    // Every point, or in a short run the first row of each step.
    const bool small = qEnvironmentVariableIntValue("QMK_TEST_SMALL") == 1;
    bool first = true;
    for (int failAt = 0; failAt < int(steps.size()); ++failAt) {
        if (small && failAt > 0 && steps[size_t(failAt)] == steps[size_t(failAt) - 1])
            continue;
        SCOPED_TRACE(failAt);
        // The first run uses the folder that was rebuilt after the dry run.
        if (!first)
            fresh();
        first = false;
        int calls = 0;
        AccountOps::setStepHook([&](AccountOps::Step) {
            if (calls++ == failAt)
                throw dbf::DbfError("Resolved_Notes.dbf", "disk full");
        });
        qmk::TFrmGauge gauge;
        EXPECT_THROW(AccountOps::moveAccount("Working", "A1", "Resolved", &gauge), dbf::DbfError);
        AccountOps::setStepHook({});
        QStringList texts;
        EXPECT_EQ(counts("Working", "A1", &texts), whole);
        EXPECT_EQ(texts, original);
        EXPECT_EQ(counts("Resolved", "A1"), none);
        // Nothing was lost: the move goes through when tried again.
        EXPECT_EQ(AccountOps::moveAccount("Working", "A1", "Resolved"), AccountOps::Outcome::Done);
        EXPECT_EQ(counts("Resolved", "A1"), whole);
        EXPECT_EQ(counts("Working", "A1"), none);
    }
}

namespace {

// The kill tests' child ends at the n-th point of the change it makes: each row it copies or
// deletes and each write of its journal.
int gKillAt = 0;

// When the count reaches zero the child ends at once with _exit(77). No destructors or atexit
// handlers run, so the files stay as a kill would leave them.
void countDown()
{
    if (--gKillAt == 0)
        ::_exit(77);
}

void countDownAtJournal(const char *step)
{
    // Only journal writes whose step name starts with "account-" count as points; other dbf step
    // hook calls do not move the count.
    if (QByteArray(step).startsWith("account-"))
        countDown();
}

// Account A1 as the independent reader lists it: whole in the group (three notes, two letters, its
// fields row), nothing of it elsewhere, no row without its account anywhere.
QStringList a1WholeIn(const QString &group)
{
    // Any group name other than Working or Resolved, such as "nowhere", gives zeros in both
    // groups, which is what a finished delete leaves.
    QStringList lines;
    for (const QString &g : {QStringLiteral("Working"), QStringLiteral("Resolved")}) {
        const bool here = g == group;
        lines << QStringLiteral("%1 Accounts A1 %2").arg(g).arg(here ? 1 : 0)
              << QStringLiteral("%1 Notes A1 %2").arg(g).arg(here ? 3 : 0)
              << QStringLiteral("%1 Letters A1 %2").arg(g).arg(here ? 2 : 0)
              << QStringLiteral("%1 Fields A1 %2").arg(g).arg(here ? 1 : 0);
    }
    return lines;
}

} // namespace

// A process killed at any point of a move or a delete (kill -9: no destructor, no clean-up runs)
// leaves a journal that the next open of the group settles. Read by an independent reader after
// that open, the account is whole in exactly one group with each of its rows once, no row is
// without its account, and doing the same again goes through.
TEST_F(AccountOpsTest, AKillAtAnyPointOfAMoveOrDeleteLeavesTheAccountWholeInOneGroup)
{
    const struct Case
    {
        const char *name;
        std::function<AccountOps::Outcome()> change;
        QStringList done; // what the reader sees once the change went through
    } cases[] = {
        {"move", [] { return AccountOps::moveAccount("Working", "A1", "Resolved"); }, a1WholeIn("Resolved")},
        {"delete", [] { return AccountOps::deleteAccount("Working", "A1"); }, a1WholeIn("nowhere")},
    };
    for (const Case &c : cases) {
        // killAt has no upper bound. The loop ends at the first child that finishes with exit code
        // 0 instead of being killed, which is the first killAt past the change's last point.
        for (int killAt = 1;; ++killAt) {
            SCOPED_TRACE(QStringLiteral("%1 killed at point %2").arg(c.name).arg(killAt).toStdString());
            fresh();
            // Buffered stdio is flushed before fork so that the child does not write the parent's
            // pending output a second time.
            std::fflush(nullptr);
            const pid_t pid = ::fork();
            // The hooks are installed only in the child. It exits with 0 for Done, 4 for any other
            // outcome and 5 for an exception, and the parent accepts only 77 or 0.
            if (pid == 0) {
                gKillAt = killAt;
                AccountOps::setStepHook([](AccountOps::Step) { countDown(); });
                dbf::setStepHook(countDownAtJournal);
                try {
                    ::_exit(c.change() == AccountOps::Outcome::Done ? 0 : 4);
                } catch (...) {
                    ::_exit(5);
                }
            }
            int status = 0;
            ASSERT_EQ(::waitpid(pid, &status, 0), pid);
            ASSERT_TRUE(WIFEXITED(status));
            ASSERT_TRUE(WEXITSTATUS(status) == 77 || WEXITSTATUS(status) == 0) << WEXITSTATUS(status);
            const bool killed = WEXITSTATUS(status) == 77;

            // The next open of the group, as the account window opens it.
            dbf::Table a, n, f, l;
            // Opening the Working tables as the account window does settles whatever journal the
            // child left.
            qmk::RepairGroupTables("Working", a, n, f, l);
            EXPECT_FALSE(qmk::AccountJournal::pending());
            // Reads the data folder independently of the program's tables, so the check does not
            // rely on the code being tested.
            const QStringList seen = qmktest::groupsAsReadElsewhere(mFolder->path());
            // Either the change was rolled back, leaving A1 whole in Working, or it went through
            // completely.
            EXPECT_TRUE(seen == a1WholeIn("Working") || seen == c.done) << seen.join(" | ").toStdString();
            if (seen != c.done) {
                // After a rollback the same change is made again and must succeed and reach the
                // finished state.
                EXPECT_EQ(c.change(), AccountOps::Outcome::Done);
                EXPECT_EQ(qmktest::groupsAsReadElsewhere(mFolder->path()), c.done);
            }
            if (!killed)
                break;
        }
    }
}

// The checks run when Button1 is clicked; the dialog is accepted only when no message was shown.
TEST(AccountOpsNewAccountDialog, NameAndNumberMustBeGiven)
{
    const struct
    {
        QString name, number;
        QStringList messages;
    } cases[] = {
        {"", "", {"Account name cannot be blank.", "Account number cannot be blank."}},
        {"Pat", "", {"Account number cannot be blank."}},
        {"", "12", {"Account name cannot be blank."}},
        {"Pat", "12", {}},
        {" ", " ", {}},
    };
    for (const auto &c : cases) {
        ui::ScriptedDialogs dialogs;
        accounts::TFrmNewAccount d;
        // Copying another account's data is off by default.
        EXPECT_FALSE(named<QCheckBox>(d, "CkBxCopyData")->isChecked());
        named<QLineEdit>(d, "EdName")->setText(c.name);
        named<QLineEdit>(d, "EdNumber")->setText(c.number);
        named<QPushButton>(d, "Button1")->click();
        EXPECT_EQ(dialogs.messageTexts(), c.messages);
        EXPECT_EQ(d.result() == QDialog::Accepted, c.messages.isEmpty());
    }
}

} // namespace
