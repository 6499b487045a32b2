/*
 * GoogleTest cases that drive the account window's new, delete and move commands the way a user
 * would. SetUp opens the shared account-group table, ordered by its ACTGRPNAME tag, and creates
 * the window, failing if the window could not open its table. Dialog answers are queued before the
 * command that shows the dialog. The helpers then read a group's accounts and notes tables
 * straight from disk to check the result.
 */
#include "accounts/TFrmAccounts.h"
#include "accounts/TFrmNewAccount.h"
#include "core/AppState.h"
#include "core/SharedTables.h"
#include "core/TFrmOpenFile.h"
#include "core/TableRoutines.h"
#include "platform/dbf/Table.h"
#include "platform/ui/ScriptedDialogs.h"
#include "support/QtPrinters.h"
#include "support/ModalWatch.h"
#include "support/TestSupport.h"
#include "AccountWindowFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QTableView>
#include <QTimer>

#include <gtest/gtest.h>

using qmktest::named;

namespace {

using accounts::TFrmAccounts;

// The account window's new, delete and move commands, driven as a user would.
class AccountCommandsTest : public qmktest::AccountWindowFixture
{
protected:
    void SetUp() override
    {
        // If the base fixture fails fatally, SetUp stops here rather than building a window on a
        // broken setup.
        ASSERT_NO_FATAL_FAILURE(AccountWindowFixture::SetUp());
        auto &shared = qmk::SharedTables::instance();
        ASSERT_TRUE(qmk::OpenDataTable(shared.TblAccountGroups, QStringLiteral("AccountGroups.dbf")));
        shared.TblAccountGroups.setCurrentTag(QStringLiteral("ACTGRPNAME"));
        window = std::make_unique<TFrmAccounts>();
        ASSERT_FALSE(window->tableOpenFailed());
    }

    // Fills the new-account dialog when it shows.
    void answerNewAccount(const QString &name, const QString &number, bool copy = false)
    {
        // This only registers the answer. It must be called before the command that opens the
        // dialog, and it fills and submits the next TFrmNewAccount that appears.
        qmktest::whenModal<accounts::TFrmNewAccount>([=](accounts::TFrmNewAccount *dlg) {
            named<QLineEdit>(dlg, "EdName")->setText(name);
            named<QLineEdit>(dlg, "EdNumber")->setText(number);
            named<QCheckBox>(dlg, "CkBxCopyData")->setChecked(copy);
            dlg->Button1Click();
        });
    }

    QStringList numbersIn(const QString &group)
    {
        dbf::Table t;
        // The file is group plus "_Accounts.dbf" in the test folder; for example, "Working" opens
        // Working_Accounts.dbf. The sorted result lets tests ignore row order.
        t.open(folder + group + QStringLiteral("_Accounts.dbf"));
        QStringList numbers;
        for (t.first(); !t.eof(); t.next())
            numbers << t.text(QStringLiteral("ACTNUMBER"));
        numbers.sort();
        return numbers;
    }

    int notesOf(const QString &group, const QString &number)
    {
        dbf::Table t;
        t.open(folder + group + QStringLiteral("_Notes.dbf"));
        int n = 0;
        for (t.first(); !t.eof(); t.next())
            n += t.text(QStringLiteral("ACTNUMBER")) == number;
        return n;
    }
};

TEST_F(AccountCommandsTest, NewAccountGetsItsDefaultsAndADuplicateNumberIsRefused)
{
    answerNewAccount(QStringLiteral("Doe, Jane"), QStringLiteral("D100"));
    window->NewAccount1Click();
    EXPECT_TRUE(numbersIn("Working").contains(QStringLiteral("D100")));
    EXPECT_EQ(window->TblAccount.text(QStringLiteral("ACTNUMBER")), QStringLiteral("D100"));
    EXPECT_EQ(window->TblAccount.integer(QStringLiteral("STATTYPE")), 1);
    EXPECT_EQ(window->TblAccount.text(QStringLiteral("USER")), QStringLiteral("000"));

    // The same number again: refused, and the dialog comes back (cancelled here).
    qmktest::whenModal<accounts::TFrmNewAccount>([](accounts::TFrmNewAccount *dlg) {
        named<QLineEdit>(dlg, "EdName")->setText(QStringLiteral("Someone Else"));
        named<QLineEdit>(dlg, "EdNumber")->setText(QStringLiteral("D100"));
        dlg->Button1Click();
        // A refused number brings the dialog back. This nested answer cancels that second dialog,
        // so the command ends.
        qmktest::whenModal<accounts::TFrmNewAccount>([](accounts::TFrmNewAccount *again) { again->reject(); });
    });
    window->NewAccount1Click();
    EXPECT_TRUE(dialogs.messageTexts().contains(QStringLiteral(
        "An Account with the same Account Name or Number already exists.  Please select another Account Name/Number.")));
    // The refusal must not have added a second row with the same number.
    EXPECT_EQ(numbersIn("Working").count(QStringLiteral("D100")), 1);
}

TEST_F(AccountCommandsTest, LastAccountCanBeNeitherDeletedNorMoved)
{
    // The fixture's Working group holds a single account, so both commands must refuse, as the
    // count of 1 below confirms.
    window->DeleteAccount1Click();
    window->MoveAccount1Click();
    EXPECT_TRUE(dialogs.messageTexts().contains(QStringLiteral(
        "The last account cannot be deleted.  Please add a new account before deleting this one.")));
    EXPECT_TRUE(dialogs.messageTexts().contains(
        QStringLiteral("The last account cannot be moved.  Please add a new account before moving this one.")));
    EXPECT_EQ(numbersIn("Working").size(), 1);
}

TEST_F(AccountCommandsTest, MovedAccountTakesItsNotesAndDeletedAccountLeavesNothing)
{
    answerNewAccount(QStringLiteral("Doe, Jane"), QStringLiteral("D100"));
    window->NewAccount1Click();
    {
        // The note is written directly into the group's notes file. The table closes at the end of
        // this block, before the window moves the account.
        dbf::Table notes;
        notes.open(folder + QStringLiteral("Working_Notes.dbf"));
        notes.append();
        notes.setText(QStringLiteral("ACTNUMBER"), QStringLiteral("D100"));
        notes.setText(QStringLiteral("NOTEDESC"), QStringLiteral("Called the carrier"));
        notes.post();
    }
    // Selects D100 as the user would by clicking its grid row, so that the move applies to it.
    window->ProcessGridClick(QStringLiteral("D100"));
    ASSERT_EQ(window->TblAccount.text(QStringLiteral("ACTNUMBER")), QStringLiteral("D100"));

    moveAccountTo(QStringLiteral("Resolved"));
    EXPECT_FALSE(numbersIn("Working").contains(QStringLiteral("D100")));
    EXPECT_TRUE(numbersIn("Resolved").contains(QStringLiteral("D100")));
    EXPECT_EQ(notesOf("Working", "D100"), 0);
    EXPECT_EQ(notesOf("Resolved", "D100"), 1);

    // Delete another new account with Yes: its row is gone.
    answerNewAccount(QStringLiteral("Roe, Rick"), QStringLiteral("R200"));
    window->NewAccount1Click();
    ASSERT_EQ(window->TblAccount.text(QStringLiteral("ACTNUMBER")), QStringLiteral("R200"));
    // The Yes answer is queued for the confirmation that DeleteAccount1Click asks for.
    dialogs.pushAnswer(ui::Answer::Yes);
    window->DeleteAccount1Click();
    EXPECT_TRUE(dialogs.messageTexts().contains(QStringLiteral("Delete Account #R200?")));
    EXPECT_FALSE(numbersIn("Working").contains(QStringLiteral("R200")));
}

} // namespace
