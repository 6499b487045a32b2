/*
 * Checks the account window's user list, its carrier boxes and the scrolling insurance page once
 * the window is built over a small data folder. SetUp writes two carriers and one account, A100,
 * before each test, and open() builds the window and confirms it starts on that account. The tests
 * then work the combo boxes and the page directly: they drop lists down, read their models through
 * column(), pick entries and resize the window. Most of them read the result back from the
 * widgets. The user test also closes the window and reads what reached the file.
 */
#include "accounts/TFrmAccounts.h"
#include "core/SharedTables.h"
#include "core/TableRoutines.h"
#include "platform/dbf/Table.h"
#include "AccountWindowFixture.h"
#include "ListWriter.h"

#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>

#include <gtest/gtest.h>

// The account window's lists of users and carriers, and the insurance page they sit on, as the
// user sees them once the window is made: what each list drops down, what the box keeps, and a
// page taller than the window.

namespace {

class AccountWindowListsTest : public qmktest::AccountWindowFixture
{
protected:
    // The base SetUp runs first under ASSERT_NO_FATAL_FAILURE, so a failed base setup stops here
    // before any rows are written. AAAA and BCBS are then the whole carrier list the boxes can
    // offer. The one account, A100, has BCBS as its first policy's carrier and "000" as its user.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(AccountWindowFixture::SetUp());
        addCarriers({"AAAA", "BCBS"});
        dbf::Table accounts;
        accounts.open(folder + QStringLiteral("Working_Accounts.dbf"));
        accounts.append();
        accounts.setText(QStringLiteral("ACTNUMBER"), QStringLiteral("A100"));
        accounts.setText(QStringLiteral("ACTNAME"), QStringLiteral("Adams, Ann")); // first by name
        accounts.setText(QStringLiteral("POLICY1CAR"), QStringLiteral("BCBS"));
        accounts.setText(QStringLiteral("USER"), QStringLiteral("000"));
        // post writes the row to the file, and the window built later in open() reads it from
        // there.
        accounts.post();
    }

    // An ASSERT inside a void helper only returns from the helper, so each test wraps open() in
    // ASSERT_NO_FATAL_FAILURE to stop the test as well. The second check holds because A100 is the
    // only account, so the window can only start there.
    void open()
    {
        window = std::make_unique<accounts::TFrmAccounts>();
        ASSERT_FALSE(window->tableOpenFailed());
        ASSERT_EQ(window->TblAccount.text(QStringLiteral("ACTNUMBER")), QStringLiteral("A100"));
    }

    // Reads column c of every row of the box's model, top to bottom; an empty model gives an empty
    // list. Called with the display column or the key column to compare what the box shows with
    // what it stores.
    static QStringList column(const QComboBox *box, int c)
    {
        QStringList out;
        for (int r = 0; r < box->model()->rowCount(); ++r)
            out << box->model()->index(r, c).data().toString();
        return out;
    }
};

// The popup must be a QTableView sharing the box's own model, with the columns headed Name and
// User. The user 007 is written to users.dbf after the window is built, so it appears only if
// dropping the list down refills it from the file.
TEST_F(AccountWindowListsTest, TheUserListDropsDownAsATableWithAUserAddedElsewhereAndKeepsTheAccountsUser)
{
    ASSERT_NO_FATAL_FAILURE(open());
    auto *user = child<QComboBox>(QStringLiteral("CmbUSER"));
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(user->currentData().toString(), QStringLiteral("000"));
    EXPECT_EQ(user->currentText(), QStringLiteral("Administrator"));

    qmktest::writeListRow(folder + QStringLiteral("users.dbf"), QStringLiteral("EMPMSNUM"), QStringLiteral("007"),
                          QStringLiteral("EMPNAME"), QStringLiteral("Bond, Jane"));
    user->showPopup();
    auto *view = qobject_cast<QTableView *>(user->view());
    ASSERT_NE(view, nullptr) << "the list drops down as a table of columns";
    EXPECT_EQ(view->model(), user->model());
    EXPECT_EQ(user->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Name"));
    EXPECT_EQ(user->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("User"));
    // Row order is Administrator then Bond, Jane; column 0 holds the names and column 1 the keys
    // that pair with them row by row.
    EXPECT_EQ(column(user, 0), QStringList({QStringLiteral("Administrator"), QStringLiteral("Bond, Jane")}));
    EXPECT_EQ(column(user, 1), QStringList({QStringLiteral("000"), QStringLiteral("007")}));
    user->hidePopup();
    // Filling the list again leaves the account's user chosen, and the box shows names.
    EXPECT_EQ(user->currentData().toString(), QStringLiteral("000"));
    EXPECT_EQ(user->currentText(), QStringLiteral("Administrator"));
    EXPECT_TRUE(dialogs.messageTexts().isEmpty()) << dialogs.messageTexts().join('\n').toStdString();

    // The new user can be chosen at once, and is what the account stores.
    const int bond = user->findData(QStringLiteral("007"));
    ASSERT_GE(bond, 0);
    // setCurrentIndex alone does not emit activated, so the signal is emitted by hand as a user's
    // pick would emit it. That is what gets the window to take the new user.
    user->setCurrentIndex(bond);
    emit user->activated(bond);
    // The edit must post before window.reset() destroys the window, so that stored() reads "007"
    // from the file rather than from a pending edit.
    ASSERT_TRUE(window->PostPendingEdits());
    window.reset();
    EXPECT_EQ(stored(QStringLiteral("Working_Accounts.dbf"), QStringLiteral("A100"), QStringLiteral("USER"))
                  .toString()
                  .trimmed(),
              QStringLiteral("007"));
}

// Repeats the same checks for policies 1 to 3; SCOPED_TRACE tags any failure with the policy
// number.
TEST_F(AccountWindowListsTest, EachPolicysCarrierBoxCompletesTypedKeysFromTheSharedList)
{
    ASSERT_NO_FATAL_FAILURE(open());
    for (int policy = 1; policy <= 3; ++policy) {
        SCOPED_TRACE(policy);
        auto *box = child<QComboBox>(QStringLiteral("CmbPOLICY%1CAR").arg(policy));
        ASSERT_NE(box, nullptr);
        // Only policy 1 was given a carrier in SetUp, so boxes 2 and 3 start with empty text.
        EXPECT_EQ(box->currentText(), policy == 1 ? QStringLiteral("BCBS") : QString());
        // The keys, not the carriers' names, are what the box shows and completes.
        EXPECT_EQ(column(box, box->modelColumn()), QStringList({QStringLiteral("AAAA"), QStringLiteral("BCBS")}));
        QCompleter *completer = box->completer();
        ASSERT_NE(completer, nullptr);
        // Setting the prefix drives the completer without typing. Lowercase "bc" still finding
        // "BCBS" shows that the match ignores case.
        completer->setCompletionPrefix(QStringLiteral("bc"));
        EXPECT_EQ(completer->currentCompletion(), QStringLiteral("BCBS"));
        completer->setCompletionPrefix(QStringLiteral("Carrier"));
        EXPECT_EQ(completer->completionCount(), 0) << "names are not keys";
        box->showPopup();
        auto *view = qobject_cast<QTableView *>(box->view());
        ASSERT_NE(view, nullptr);
        // The dropped-down table shows five columns, although the box displays and completes only
        // the key column.
        EXPECT_EQ(view->model()->columnCount(), 5);
        box->hidePopup();
    }
}

// At 900 by 420 the insurance page cannot fit, so it must scroll vertically. It must still fill
// the viewport's width and keep its fields at no less than their minimum height.
TEST_F(AccountWindowListsTest, TheInsurancePageScrollsInASmallWindowWithEveryPolicyAtItsFullHeight)
{
    ASSERT_NO_FATAL_FAILURE(open());
    window->resize(900, 420);
    window->show();
    // The second tab is expected to hold ScrollInsurance. processEvents lets the pending show,
    // resize and layout events run before any geometry is read.
    child<QTabWidget>(QStringLiteral("PageControl1"))->setCurrentIndex(1);
    QApplication::processEvents();
    auto *scroll = child<QScrollArea>(QStringLiteral("ScrollInsurance"));
    ASSERT_NE(scroll, nullptr);
    QWidget *page = scroll->widget();
    ASSERT_NE(page, nullptr);
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(page->width(), scroll->viewport()->width());
    EXPECT_GE(page->height(), page->minimumSizeHint().height());
    // The scroll range is exactly the overflow. For example, a page 900 tall in a viewport 380
    // tall gives a maximum of 520.
    EXPECT_EQ(scroll->verticalScrollBar()->maximum(), page->height() - scroll->viewport()->height());
    for (int n = 1; n <= 3; ++n) {
        auto *address = child<QLabel>(QStringLiteral("LblPolicy%1Address").arg(n));
        ASSERT_NE(address, nullptr);
        // Each policy address label keeps room for at least three text lines; with a line spacing
        // of 16 that is 48 pixels or more.
        EXPECT_GE(address->height(), 3 * address->fontMetrics().lineSpacing()) << n;
    }
    // Growing the window gives the page the room: no scrolling is left.
    window->resize(900, 1400);
    QApplication::processEvents();
    EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(page->height(), scroll->viewport()->height());
}

} // namespace
