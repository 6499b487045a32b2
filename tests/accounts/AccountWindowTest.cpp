/*
 * Tests the account window over a group of accounts. The areas covered are opening and open
 * failures, typing and saving fields, companion fields, sort orders, the search box, the lookup
 * dialog, the audit trail, records held or changed by other processes, refused values, failed
 * saves, which group stays current, carrier refresh, date display and page scrolling. SetUp writes
 * four carriers and the sort-order accounts, each with a matching Working_Fields row. Tests build
 * the window through open(), move to an account with goTo() and type through helpers that send key
 * presses and then editingFinished. They then trigger actions by name and usually close the window
 * so stored() reads what reached disk. The helper programs accwin_holder and accwin_typist act as
 * a second workstation on the same files.
 */
#include "accounts/AccountLists.h"
#include "accounts/TFrmAccounts.h"
#include "accounts/TFrmAcctLookup.h"
#include "core/AppState.h"
#include "core/DateFormat.h"
#include "core/SharedTables.h"
#include "core/TableRoutines.h"
#include "platform/dbf/TableModel.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/ScriptedDialogs.h"
#include "support/NamedWidget.h"
#include "support/ModalWatch.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"
#include "AccountWindowFixture.h"
#include "SortOrderAccounts.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>

#include <sys/resource.h>
#include <memory>

namespace {

using accounts::TFrmAccounts;

using qmktest::kSortOrderAccounts;

class AccountWindowTest : public qmktest::AccountWindowFixture
{
protected:
    // The base SetUp runs under ASSERT_NO_FATAL_FAILURE so a failed base setup stops the test
    // before addRows writes into the folder.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(AccountWindowFixture::SetUp());
        addRows();
    }

    // Each carrier key K gets the name "Carrier K", the phone "555-K", the fax "FAX-K" and a
    // one-line address memo. A label reading 555-BCBS therefore shows that the BCBS row was looked
    // up. Each sort-order account also gets a Working_Fields row holding only its number, so
    // user-field edits on it have a row to update.
    void addRows()
    {
        dbf::Table carriers;
        carriers.open(folder + QStringLiteral("Carriers.dbf"));
        for (const char *key : {"AAAA", "BCBS", "MEDI", "ZETA"}) {
            carriers.append();
            carriers.setText(QStringLiteral("CARRIER"), QString::fromLatin1(key));
            carriers.setText(QStringLiteral("NAME"), QStringLiteral("Carrier ") + QString::fromLatin1(key));
            carriers.setText(QStringLiteral("PHONE"), QStringLiteral("555-") + QString::fromLatin1(key));
            carriers.setText(QStringLiteral("FAX"), QStringLiteral("FAX-") + QString::fromLatin1(key));
            carriers.setMemo(QStringLiteral("ADDRESS"), QStringLiteral("1 Main St"));
            carriers.post();
        }
        dbf::Table accounts;
        accounts.open(folder + QStringLiteral("Working_Accounts.dbf"));
        dbf::Table fields;
        fields.open(folder + QStringLiteral("Working_Fields.dbf"));
        for (const qmktest::SortOrderAccount &a : kSortOrderAccounts) {
            qmktest::appendSortOrderAccount(accounts, a);
            fields.append();
            fields.setText(QStringLiteral("ACTNUMBER"), QString::fromLatin1(a.number));
            fields.post();
        }
    }

    // Does not check tableOpenFailed(), so the open-failure tests can build a window and inspect
    // it themselves.
    TFrmAccounts &open()
    {
        window = std::make_unique<TFrmAccounts>();
        return *window;
    }

    // Brings the window to the account through the find-by-number order.
    void goTo(const QString &number)
    {
        // ProcessGridClick is given an account number, and the assert confirms that the cursor
        // landed on that exact account.
        window->ProcessGridClick(number);
        ASSERT_EQ(window->TblAccount.text(QStringLiteral("ACTNUMBER")), number);
    }

    // The window on account A100 with the page that holds the box in front, as a user opens it to
    // type there.
    template <typename T> T *boxOnA100(const QString &name)
    {
        // The window is shown and activated so that focus and key events reach its widgets. The
        // loop then brings forward the tab whose page contains the box, because a box on a hidden
        // page would not take focus.
        open();
        window->show();
        window->activateWindow();
        goTo(QStringLiteral("A100"));
        auto *box = child<T>(name);
        auto *pages = qmktest::named<QTabWidget>(window, "PageControl1");
        for (int i = 0; i < pages->count(); ++i)
            if (pages->widget(i)->isAncestorOf(box))
                pages->setCurrentIndex(i);
        return box;
    }

    // selectAll makes the typed text replace the field's current value. editingFinished is emitted
    // by hand because key clicks alone never move the focus away, and the window takes a line's
    // value on that signal.
    void type(const QString &name, const QString &text)
    {
        auto *edit = child<QLineEdit>(name);
        edit->selectAll();
        typeKeys(edit, text);
        emit edit->editingFinished();
    }

    // Key presses for each character, those beyond ASCII too (as a keyboard layout sends them).
    static void typeKeys(QWidget *widget, const QString &text)
    {
        // A high surrogate starts a two-unit character, such as U+1F4DE, which is sent as one key
        // event. The i += n - 1 step then skips its second unit. ASCII goes through keyClick with
        // its Latin-1 code; any other character is sent as Key_unknown carrying its text.
        for (qsizetype i = 0; i < text.size(); ++i) {
            const qsizetype n = text[i].isHighSurrogate() ? 2 : 1;
            const QString ch = text.mid(i, n);
            if (ch[0].unicode() < 128)
                QTest::keyClick(widget, ch[0].toLatin1());
            else
                QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, ch, Qt::NoModifier);
            i += n - 1;
        }
    }

    // Scans PatientTracking.dbf from a fresh cursor in file order. Each row whose TRDESC equals
    // kind is returned as "account|long description".
    QStringList auditEntries(const QString &kind)
    {
        QStringList found;
        dbf::Table t;
        t.open(folder + QStringLiteral("PatientTracking.dbf"));
        for (t.first(); !t.eof(); t.next())
            if (t.text(QStringLiteral("TRDESC")) == kind)
                found << t.text(QStringLiteral("TRACCOUNT")) + QStringLiteral("|")
                        + t.memo(QStringLiteral("TRDESCL"));
        return found;
    }
};

// The title is the current group's name, and the window merges exactly two menus, Edit and
// Accounts.
TEST_F(AccountWindowTest, OpensTheGroupWithItsCaptionMenusAndUserFieldCaptions)
{
    TFrmAccounts &w = open();
    ASSERT_FALSE(w.tableOpenFailed());
    EXPECT_EQ(w.objectName(), QStringLiteral("FrmAccounts"));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Working"));
    const QList<QMenu *> menus = w.mergedMenus();
    ASSERT_EQ(menus.size(), 2);
    EXPECT_EQ(menus[0]->title(), QStringLiteral("&Edit"));
    EXPECT_EQ(menus[1]->title(), QStringLiteral("&Accounts"));
    EXPECT_EQ(menus[1]->objectName(), QStringLiteral("Accounts1"));
    // Sorted by account name: the placeholder's "[" comes after the capital letters.
    EXPECT_EQ(w.TblAccount.currentTag(), QStringLiteral("ACTNAME"));
    // The name label shows the current account, so this confirms the window opened on the first
    // row in name order.
    EXPECT_EQ(child<QLabel>(QStringLiteral("LblACTNAME"))->text(), QStringLiteral("Adams, Ann"));
    // Captions of the user fields come from the group's field settings. STRING4 has no caption,
    // yet its edit box is still built.
    EXPECT_EQ(child<QLabel>(QStringLiteral("LblSTRING1"))->text(), QStringLiteral("Claim Number"));
    EXPECT_EQ(child<QLabel>(QStringLiteral("LblBOOL2"))->text(), QStringLiteral("Second Level Appeal Filed"));
    EXPECT_TRUE(child<QLabel>(QStringLiteral("LblSTRING4"))->text().isEmpty());
    EXPECT_NE(child<QLineEdit>(QStringLiteral("EdSTRING4")), nullptr);
    // The phone is the BCBS carrier's, looked up in Carriers.dbf for the current account's first
    // policy.
    EXPECT_EQ(child<QLabel>(QStringLiteral("LblPolicy1Phone"))->text(), QStringLiteral("555-BCBS"));
    EXPECT_TRUE(dialogs.messageTexts().isEmpty()) << dialogs.messageTexts().join('\n').toStdString();
}

// Without the accounts file both the window and the shared application state record the failure,
// and exactly this one message is shown.
TEST_F(AccountWindowTest, MissingAccountsFileFailsTheOpenWithItsMessage)
{
    QFile::remove(folder + QStringLiteral("Working_Accounts.dbf"));
    TFrmAccounts &w = open();
    EXPECT_TRUE(w.tableOpenFailed());
    EXPECT_TRUE(qmk::appState().TableOpenFailed);
    EXPECT_EQ(dialogs.messageTexts(),
              QStringList{QStringLiteral("The necessary data files for this group are missing.  You should delete "
                                         "this group and add a new one.")});
}

TEST_F(AccountWindowTest, AnotherTableThatCannotOpenFailsTheOpen)
{
    QDir data(folder);
    // Removes every file named labels with any extension, so another table the window needs cannot
    // open.
    for (const QString &name : data.entryList({QStringLiteral("labels.*")}, QDir::Files))
        data.remove(name);
    TFrmAccounts &w = open();
    EXPECT_TRUE(w.tableOpenFailed());
    ASSERT_EQ(dialogs.messageTexts().size(), 1);
    // Only the start of the message is fixed: it names the folder of the missing file.
    EXPECT_TRUE(dialogs.messageTexts()[0].startsWith(QStringLiteral("Unable to open the file: ") + folder))
        << dialogs.messageTexts()[0].toStdString();
}

// Each case starts a fresh window on the placeholder account, whose companion fields are empty.
// Leaving the source field must fill the companion in the cursor and, once the window closes, on
// disk. For example, admit date 01/15/2026 fills the discharge date with 2026-01-15.
TEST_F(AccountWindowTest, LeavingAFieldFillsItsEmptyCompanion)
{
    const struct
    {
        const char *widget;
        const char *typed;
        const char *target;
        QVariant expected;
    } cases[] = {
        {"EdPATPHONE", "555-1212", "RESPPHONE", QStringLiteral("555-1212")},
        {"EdADMITDATE", "01/15/2026", "DISCGDATE", QDate(2026, 1, 15)},
    };
    for (const auto &c : cases) {
        open();
        goTo(QStringLiteral("0000000000")); // the placeholder has neither
        type(QString::fromLatin1(c.widget), QString::fromLatin1(c.typed));
        EXPECT_EQ(window->TblAccount.value(QString::fromLatin1(c.target)), c.expected) << c.target;
        // Closing the window posts the row and frees the file before stored() reads it; the next
        // case builds a new window.
        window.reset();
        EXPECT_EQ(stored(QStringLiteral("Working_Accounts.dbf"), QStringLiteral("0000000000"),
                         QString::fromLatin1(c.target)),
                  c.expected)
            << c.target;
    }
}

// One field of the saving test: the widget typed into, the text typed, and the table and field
// whose stored value is checked.
struct FieldCase
{
    const char *widget;
    const char *typed;
    const char *table;
    const char *field;
    // Compared through toString(), so only the stored value's text must match, not its QVariant
    // type.
    QVariant expected;
};

TEST_F(AccountWindowTest, ValuesTypedInEachTabAreSavedWhenMovingOn)
{
    // "$1,234.50" storing 1234.5 shows that a currency sign and thousands separators are accepted.
    // The user-field cases go to Working_Fields.dbf rather than the accounts table.
    const FieldCase cases[] = {
        {"EdPATNAME", "Ann Adams", "Working_Accounts.dbf", "PATNAME", QStringLiteral("Ann Adams")},
        {"EdTOTALCHGS", "$1,234.50", "Working_Accounts.dbf", "TOTALCHGS", 1234.5},
        {"EdADMITDATE", "02/03/2025", "Working_Accounts.dbf", "ADMITDATE", QDate(2025, 2, 3)},
        {"EdPOLICY2", "P-22", "Working_Accounts.dbf", "POLICY2", QStringLiteral("P-22")},
        {"EdMISC3", "Bob Adams", "Working_Accounts.dbf", "MISC3", QStringLiteral("Bob Adams")},
        {"EdPOLICY3EFF", "07/04/2024", "Working_Accounts.dbf", "POLICY3EFF", QDate(2024, 7, 4)},
        {"EdFUDATE", "12/24/2026", "Working_Accounts.dbf", "FUDATE", QDate(2026, 12, 24)},
        {"EdMISCNUM1", "250", "Working_Accounts.dbf", "MISCNUM1", 250.0},
        {"EdSTRING1", "CLM-9", "Working_Fields.dbf", "STRING1", QStringLiteral("CLM-9")},
        {"EdLONG2", "long text", "Working_Fields.dbf", "LONG2", QStringLiteral("long text")},
        {"EdNUM3", "12.5", "Working_Fields.dbf", "NUM3", 12.5},
    };
    open();
    goTo(QStringLiteral("A100"));
    for (const FieldCase &c : cases)
        type(QString::fromLatin1(c.widget), QString::fromLatin1(c.typed));
    // A memo box has no editingFinished signal, so it gets the focus and plain key clicks, then is
    // saved with the rest on NavNext.
    auto *address = child<QPlainTextEdit>(QStringLiteral("MemoPATADDRESS"));
    address->setFocus();
    QTest::keyClicks(address, QStringLiteral("12 Oak Lane"));
    child<QCheckBox>(QStringLiteral("ChkBOOL1"))->click();
    auto *status = child<QComboBox>(QStringLiteral("CmbSTATTYPE"));
    // The status box's index and the stored value differ by one: index 2 is stored as 3, just as
    // the audit test's index 0 shows as 1.
    status->setCurrentIndex(2);
    emit status->activated(2);
    auto *user = child<QComboBox>(QStringLiteral("CmbUSER"));
    // findData must find "000" before it is used as an index; -1 would clear the box instead of
    // picking the user.
    ASSERT_GE(user->findData(QStringLiteral("000")), 0);
    user->setCurrentIndex(user->findData(QStringLiteral("000")));
    emit user->activated(user->currentIndex());

    // Moving to the next account saves every pending edit made above in one post.
    trigger(QStringLiteral("NavNext"));
    EXPECT_NE(window->TblAccount.text(QStringLiteral("ACTNUMBER")), QStringLiteral("A100"));
    window.reset(); // everything posted is on disk for any other cursor

    for (const FieldCase &c : cases) {
        const QVariant v =
            stored(QString::fromLatin1(c.table), QStringLiteral("A100"), QString::fromLatin1(c.field));
        // Compared as text: 1234.5 and "1234.5" match, as do dates in the same form.
        EXPECT_EQ(v.toString(), c.expected.toString()) << c.field;
    }
    EXPECT_EQ(stored(QStringLiteral("Working_Accounts.dbf"), QStringLiteral("A100"), QStringLiteral("PATADDRESS"))
                  .toString(),
              QStringLiteral("12 Oak Lane"));
    EXPECT_EQ(
        stored(QStringLiteral("Working_Fields.dbf"), QStringLiteral("A100"), QStringLiteral("BOOL1")).toBool(),
        true);
    EXPECT_EQ(
        stored(QStringLiteral("Working_Accounts.dbf"), QStringLiteral("A100"), QStringLiteral("STATTYPE")).toInt(),
        3);
    EXPECT_EQ(
        stored(QStringLiteral("Working_Accounts.dbf"), QStringLiteral("A100"), QStringLiteral("USER")).toString(),
        QStringLiteral("000"));
    // Leaving the name with no responsible party copied it there; the admit date filled the
    // discharge date only where that was empty (it was not).
    EXPECT_EQ(stored(QStringLiteral("Working_Accounts.dbf"), QStringLiteral("A100"), QStringLiteral("RESPPARTY"))
                  .toString(),
              QStringLiteral("Ann Adams"));
    EXPECT_EQ(stored(QStringLiteral("Working_Accounts.dbf"), QStringLiteral("A100"), QStringLiteral("DISCGDATE"))
                  .toDate(),
              QDate(2025, 11, 5));
}

// For each sort order the current account must stay A200, the first row must match firstIn, and
// the window's tag must be the order's index tag. The last order chosen is kept in the settings
// file after the window closes.
TEST_F(AccountWindowTest, EachSortOrderKeepsTheAccountAndOrdersTheGroup)
{
    // The account first in each order (the placeholder has no dates, no charges and status 1).
    const char *firstIn[] = {"A100",       "0000000000", "0000000000", "0000000000",
                             "0000000000", "0000000000", "0000000000", "0000000000"};
    open();
    goTo(QStringLiteral("A200"));
    auto *sort = child<QComboBox>(QStringLiteral("CmBxIndex"));
    // firstIn is indexed by position, so it needs one entry for every sort order.
    for (int position = 0; position < accounts::AccountLists::SortOrderCount; ++position) {
        sort->setCurrentIndex(position);
        EXPECT_EQ(window->TblAccount.currentTag(), accounts::AccountLists::sortTag(position));
        EXPECT_EQ(window->TblAccount.text(QStringLiteral("ACTNUMBER")), QStringLiteral("A200")) << position;
        trigger(QStringLiteral("NavFirst"));
        EXPECT_EQ(window->TblAccount.text(QStringLiteral("ACTNUMBER")), QString::fromLatin1(firstIn[position]))
            << position;
        trigger(QStringLiteral("NavNext"));
        // Returns to A200 so the next order is checked starting from the same account.
        goTo(QStringLiteral("A200"));
    }
    // Primary carrier order: after the placeholder's empty carrier, "AAAA" then "BCBS".
    sort->setCurrentIndex(3);
    trigger(QStringLiteral("NavFirst"));
    trigger(QStringLiteral("NavNext"));
    EXPECT_EQ(window->TblAccount.text(QStringLiteral("ACTNUMBER")), QStringLiteral("A500"));
    window.reset();
    // The default of -1 makes a missing key fail the check instead of matching a real order.
    EXPECT_EQ(ini::IniFile(ini.path()).readInteger(QStringLiteral("Settings"), QStringLiteral("AccountIndex"), -1),
              3);
}

// Typing moves incrementally to the nearest name: "Ca" reaches A300, and adding "z" reaches A400.
// Moving with the navigator then empties the box so it does not hold a stale search.
TEST_F(AccountWindowTest, SearchBoxMovesToTheNearestNameAndTheNavigatorClearsIt)
{
    open();
    auto *search = child<QLineEdit>(QStringLiteral("EdSearch"));
    QTest::keyClicks(search, QStringLiteral("Ca"));
    EXPECT_EQ(window->TblAccount.text(QStringLiteral("ACTNUMBER")), QStringLiteral("A300"));
    QTest::keyClicks(search, QStringLiteral("z"));
    EXPECT_EQ(window->TblAccount.text(QStringLiteral("ACTNUMBER")), QStringLiteral("A400"));
    trigger(QStringLiteral("NavNext"));
    EXPECT_TRUE(search->text().isEmpty());
}

// whenModal runs the lambda once the lookup dialog is shown modally. The lambda checks that the
// dialog opens in order 0, switches it to Follow-up Date and selects A500's row, then accepts. The
// window must then be on A500 and in the dialog's order.
TEST_F(AccountWindowTest, FindAccountTakesTheChosenAccountAndTheDialogsOrder)
{
    open();
    bool sawDialog = false;
    const QString accountsFile = folder + QStringLiteral("Working_Accounts.dbf");
    qmktest::whenModal<accounts::TFrmAcctLookup>([&sawDialog, accountsFile](accounts::TFrmAcctLookup *lookup) {
        sawDialog = true;
        EXPECT_EQ(lookup->windowTitle(), QStringLiteral("Patient Account Lookup"));
        auto *sort = qmktest::named<QComboBox>(lookup, "CmBxIndex");
        EXPECT_EQ(sort->currentIndex(), 0);
        sort->setCurrentIndex(2); // Follow-up Date
        auto *grid = qmktest::named<QTableView>(lookup, "DBGrid1");
        // A500 is found through a separate cursor in ACTNUMBER order, and its bookmark is mapped
        // to the dialog model's row. The check for a negative row guards a bookmark that is not in
        // the model.
        const int row = lookup->model()->rowOf([&] {
            dbf::Table t;
            t.open(accountsFile);
            t.setCurrentTag(QStringLiteral("ACTNUMBER"));
            t.findKey({QStringLiteral("A500")});
            return t.bookmark();
        }());
        ASSERT_GE(row, 0);
        grid->setCurrentIndex(lookup->model()->index(row, 0));
        lookup->accept();
    });
    // This action opens the lookup dialog; the test resumes after the lambda accepts it.
    trigger(QStringLiteral("ListAccounts2"));
    EXPECT_TRUE(sawDialog);
    EXPECT_EQ(window->TblAccount.text(QStringLiteral("ACTNUMBER")), QStringLiteral("A500"));
    EXPECT_EQ(window->TblAccount.currentTag(), QStringLiteral("FUDATE"));
    EXPECT_EQ(child<QComboBox>(QStringLiteral("CmBxIndex"))->currentText(), QStringLiteral("Follow-up Date"));
}

TEST_F(AccountWindowTest, LookupShowsStatusNamesAndInvalidStatus)
{
    // Each entry is a name and its status value, separated by a tab.
    const QStringList statuses{QStringLiteral("Open\t1"), QStringLiteral("Appeal Sent\t2")};
    EXPECT_EQ(accounts::AccountLists::statTypeText(statuses, 2), QStringLiteral("Appeal Sent"));
    // Values 0, -1 and 3 match no entry, so each gets the placeholder text.
    for (int invalid : {0, -1, 3})
        EXPECT_EQ(accounts::AccountLists::statTypeText(statuses, invalid), QStringLiteral("[Invalid or Not Set]"));
}

// accwin_holder prints "locked" once it holds A400. Typing there must then be refused with a
// message, the letter taken back and the cursor left in Browse. After the holder exits, the same
// edit must save.
TEST_F(AccountWindowTest, AnAccountHeldByAnotherWorkstationCannotBeChanged)
{
    const QString holder = QCoreApplication::applicationDirPath() + QStringLiteral("/accwin_holder/accwin_holder");
    // The test is skipped rather than failed when the helper program was not built beside the
    // tests.
    if (!QFile::exists(holder))
        GTEST_SKIP() << "accwin_holder not built";
    QProcess other;
    other.start(holder, {folder + QStringLiteral("Working_Accounts.dbf"), QStringLiteral("A400")});
    // Waits up to ten seconds for the holder's first output; stderr is shown if it never comes.
    ASSERT_TRUE(other.waitForReadyRead(10000)) << other.readAllStandardError().toStdString();
    ASSERT_EQ(other.readLine().trimmed(), QByteArray("locked"));

    open();
    goTo(QStringLiteral("A400"));
    type(QStringLiteral("EdPATNAME"), QStringLiteral("C"));
    ASSERT_EQ(dialogs.messageTexts().size(), 1);
    EXPECT_TRUE(dialogs.messageTexts()[0].contains(QStringLiteral("another workstation")));
    EXPECT_TRUE(child<QLineEdit>(QStringLiteral("EdPATNAME"))->text().isEmpty());
    EXPECT_EQ(window->TblAccount.state(), dbf::Table::State::Browse);
    // Nothing was left in edit, so moving on must not raise a second message or fail a post.
    trigger(QStringLiteral("NavNext")); // nothing pending, nothing to fail

    // Closing the holder's input and waiting for it to exit ends the hold before the edit is
    // retried.
    other.closeWriteChannel();
    ASSERT_TRUE(other.waitForFinished(10000));
    goTo(QStringLiteral("A400"));
    type(QStringLiteral("EdPATNAME"), QStringLiteral("Changed"));
    trigger(QStringLiteral("NavNext"));
    EXPECT_EQ(stored(QStringLiteral("Working_Accounts.dbf"), QStringLiteral("A400"), QStringLiteral("PATNAME"))
                  .toString(),
              QStringLiteral("Changed"));
}

// Another workstation deleted (or moved) the account on screen: the user is told in the program's
// words, without the engine's text and the data folder's path, and the window moves on.
TEST_F(AccountWindowTest, AnAccountDeletedElsewhereIsToldAsSuch)
{
    open();
    goTo(QStringLiteral("A500"));
    {
        // Another workstation moved the account away after this window showed it.
        dbf::Table other;
        // A second cursor deletes A500 and flushes, so the window's next edit finds the row gone
        // from the file.
        other.open(folder + QStringLiteral("Working_Accounts.dbf"));
        other.setCurrentTag(QStringLiteral("ACTNUMBER"));
        ASSERT_TRUE(other.findKey({QStringLiteral("A500")}));
        other.deleteRecord();
        other.flush();
    }
    type(QStringLiteral("EdPATNAME"), QStringLiteral("X"));
    ASSERT_EQ(dialogs.messageTexts().size(), 1) << dialogs.messageTexts().join('\n').toStdString();
    EXPECT_EQ(dialogs.messageTexts()[0],
              QStringLiteral("Account A500 is no longer in this group: another workstation deleted or moved it."));
    // The window moved off A500, and the name box shows the new current row rather than the typed
    // X.
    EXPECT_NE(window->TblAccount.text(QStringLiteral("ACTNUMBER")), QStringLiteral("A500"));
    EXPECT_EQ(child<QLineEdit>(QStringLiteral("EdPATNAME"))->text(),
              window->TblAccount.text(QStringLiteral("PATNAME")));
    EXPECT_EQ(window->TblAccount.state(), dbf::Table::State::Browse);
}

// Two changes on A100 must produce one Record Changed entry listing both. Here the follow-up date
// appears under its caption and the status under its field name, and each part ends in CR LF.
TEST_F(AccountWindowTest, AuditTrailRecordsChangesAndViews)
{
    open();
    goTo(QStringLiteral("A100"));
    type(QStringLiteral("EdFUDATE"), QStringLiteral("06/30/2026"));
    auto *status = child<QComboBox>(QStringLiteral("CmbSTATTYPE"));
    status->setCurrentIndex(0);
    // Index 0 is stored as status 1, and the entry below records the change from 2 to 1.
    emit status->activated(0);
    // Opening the Accounts menu saves the account, as moving on would.
    emit window->accountsMenu()->aboutToShow();
    // Both actions are disabled for this account once the menu opens.
    EXPECT_FALSE(qmktest::named<QAction>(window, "EditLetter1")->isEnabled());
    EXPECT_FALSE(qmktest::named<QAction>(window, "DeleteNote1")->isEnabled());
    const QStringList changed = auditEntries(QStringLiteral("Record Changed"));
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed[0],
              QStringLiteral("A100|Follow-up Date:[04/01/2026] Changed to [06/30/2026]\r\n"
                             "STATTYPE:[2] Changed to [1]\r\n"));

    // The view timer's handler is called directly instead of waiting for the timer to fire.
    window->TimerViewTimer();
    window->TimerViewTimer(); // the same account is not recorded twice in a row
    EXPECT_EQ(auditEntries(QStringLiteral("Record Viewed")),
              QStringList{QStringLiteral("A100|Patient Account viewed.  No changes made.")});
    // After moving to the placeholder, another timer call adds no view entry, so the count stays
    // 1.
    goTo(QStringLiteral("0000000000"));
    window->TimerViewTimer();
    EXPECT_EQ(auditEntries(QStringLiteral("Record Viewed")).size(), 1);
}

// Two workstations on one account: the other saves while this window only shows the account.
// Whatever this window then changes, the other's saved text stays, and the screen shows it.
TEST_F(AccountWindowTest, AnotherWorkstationsSavedFieldsSurviveThisWindowsChanges)
{
    // Unlike the holder test, this one fails if accwin_typist is missing. The helper opens A100,
    // types otherTyped into otherField, saves and prints "saved".
    const QString typist = QCoreApplication::applicationDirPath() + QStringLiteral("/accwin_typist/accwin_typist");
    ASSERT_TRUE(QFile::exists(typist)) << typist.toStdString();
    const QString table = folder + QStringLiteral("Working_Accounts.dbf");
    {
        dbf::Table t;
        t.open(table);
        t.setCurrentTag(QStringLiteral("ACTNUMBER"));
        ASSERT_TRUE(t.findKey({QStringLiteral("A100")}));
        t.edit();
        // Puts a known note on A100 before the cases run.
        t.setMemo(QStringLiteral("STATNOTE"), QStringLiteral("Appeal sent."));
        t.post();
    }
    // The cases trace three orders. In the first, this window saves a date before touching the
    // note, so the note it types into already shows the other's text and no message appears. In
    // the second, the note is edited straight away and meets the other's newer save: one message,
    // the keystroke is taken back and the user types again. In the third, the other changes only
    // the date, which shows here and is stored.
    const struct Case
    {
        const char *name;
        const char *otherField; // what the other workstation types (at a note's end) and saves
        const char *otherTyped;
        const char *firstHere; // a line this window changes first ("" for none)
        int messages;          // this window's "changed at another workstation"
        const char *note;      // STATNOTE stored at the end
        QDate followUp;        // FUDATE stored at the end
    } cases[] = {
        {"another field changed here first", "STATNOTE", " Plan called back.", "01/15/2027", 0,
         "Appeal sent. Plan called back. Resubmitted.", QDate(2027, 1, 15)},
        {"the same field typed in here", "STATNOTE", " Plan called back.", "", 1,
         "Appeal sent. Plan called back. Resubmitted.", QDate(2026, 4, 1)},
        {"a field only the other changed", "FUDATE", "04/17/2026", "", 0, "Appeal sent. Resubmitted.",
         QDate(2026, 4, 17)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.clear();
        {
            // Each case resets A100's note and follow-up date, so no case depends on what the one
            // before it stored.
            dbf::Table t;
            t.open(table);
            t.setCurrentTag(QStringLiteral("ACTNUMBER"));
            ASSERT_TRUE(t.findKey({QStringLiteral("A100")}));
            t.edit();
            t.setMemo(QStringLiteral("STATNOTE"), QStringLiteral("Appeal sent."));
            t.setDate(QStringLiteral("FUDATE"), QDate(2026, 4, 1));
            t.post();
        }
        open();
        goTo(QStringLiteral("A100"));
        auto *note = child<QPlainTextEdit>(QStringLiteral("MemoSTATNOTE"));
        auto *followUp = child<QLineEdit>(QStringLiteral("EdFUDATE"));
        ASSERT_EQ(note->toPlainText(), QStringLiteral("Appeal sent."));

        QProcess other;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // offscreen lets the helper build its widgets without a display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        other.setProcessEnvironment(env);
        other.start(
            typist,
            {table, QStringLiteral("A100"), QString::fromLatin1(c.otherField), QString::fromLatin1(c.otherTyped)});
        // The helper has finished, and its save is on disk before this window does anything.
        ASSERT_TRUE(other.waitForFinished(20000));
        ASSERT_EQ(other.readAllStandardOutput().trimmed(), QByteArray("saved"))
            << other.readAllStandardError().toStdString();
        // This window still shows the account as it was.
        EXPECT_EQ(note->toPlainText(), QStringLiteral("Appeal sent."));

        // An empty firstHere skips this step. Where it is set, the date is posted at once so this
        // window's own save comes before the note is edited.
        if (*c.firstHere) {
            type(QStringLiteral("EdFUDATE"), QString::fromLatin1(c.firstHere));
            ASSERT_TRUE(window->PostPendingEdits());
        }
        note->setFocus();
        note->moveCursor(QTextCursor::End);
        // The space at the note's end is this window's first change to the note, and it is what
        // meets the other's save.
        QTest::keyClick(note, Qt::Key_Space);
        ASSERT_EQ(dialogs.messageTexts().size(), c.messages) << dialogs.messageTexts().join('\n').toStdString();
        if (c.messages) {
            EXPECT_TRUE(dialogs.messageTexts()[0].contains(QStringLiteral("another workstation")));
            // The keystroke was taken back and the saved note shown; the user types again.
            ASSERT_EQ(note->toPlainText(), QStringLiteral("Appeal sent. Plan called back."));
            note->moveCursor(QTextCursor::End);
            QTest::keyClick(note, Qt::Key_Space);
        }
        QTest::keyClicks(note, QStringLiteral("Resubmitted."));
        // The other workstation's date is on the screen before anything is saved here.
        EXPECT_EQ(followUp->text(), qmk::DateFormat::formatDate(c.followUp));
        trigger(QStringLiteral("NavNext"));
        window.reset();
        EXPECT_EQ(
            stored(QStringLiteral("Working_Accounts.dbf"), QStringLiteral("A100"), QStringLiteral("STATNOTE"))
                .toString(),
            QString::fromLatin1(c.note));
        EXPECT_EQ(stored(QStringLiteral("Working_Accounts.dbf"), QStringLiteral("A100"), QStringLiteral("FUDATE"))
                      .toDate(),
                  c.followUp);
    }
}

// What a field cannot store is refused at the field: the message names the field (and the
// character), the typed text stays for the user to put right, the focus stays, and the account is
// not left with the old value quietly kept. Text the tables can hold goes through untouched.
TEST_F(AccountWindowTest, WhatAFieldCannotStoreIsRefusedAtTheFieldNamingIt)
{
    // Characters the tables cannot hold, as well as bad numbers and dates, must be refused at the
    // field. Western European text, including quotes, a dash and the euro sign, must store
    // unchanged. The emoji is one character in the message, U+1F4DE, though it takes two UTF-16
    // units.
    const struct Case
    {
        const char *name;
        const char *widget;
        const char *field;
        const char *table;
        QString typed;
        // storedAfter, where set, is the exact value on disk afterwards: the typed text for the
        // accepted case, or A100's prior value for the bad amount and the bad date.
        QString message; // empty: stored as typed
        QVariant storedAfter;
    } cases[] = {
        {"a name with a Czech letter", "EdPATNAME", "PATNAME", "Working_Accounts.dbf",
         QStringLiteral("Antonín Dvořák"),
         QStringLiteral(
             "Patient Name cannot hold the character \u201cř\u201d (U+0159). Please type it another way."),
         QVariant()},
        {"a status note with a check mark", "MemoSTATNOTE", "STATNOTE", "Working_Accounts.dbf",
         QStringLiteral("Paid \u2713"),
         QStringLiteral(
             "Status Note cannot hold the character \u201c\u2713\u201d (U+2713). Please type it another way."),
         QVariant()},
        {"a user field with an emoji", "EdSTRING1", "STRING1", "Working_Fields.dbf",
         QStringLiteral("Call \U0001F4DE"),
         QStringLiteral(
             "Claim Number cannot hold the character \u201c\U0001F4DE\u201d (U+1F4DE). Please type it another way."),
         QVariant()},
        {"a bad amount", "EdTOTALCHGS", "TOTALCHGS", "Working_Accounts.dbf", QStringLiteral("12x"),
         QStringLiteral("'12x' is not a valid number for Total Charges."), 900.0},
        {"a bad date", "EdFUDATE", "FUDATE", "Working_Accounts.dbf", QStringLiteral("2/30/2026"),
         QStringLiteral("'2/30/2026' is not a valid date for Follow-up Date."), QDate(2026, 4, 1)},
        {"Western European text", "EdPATNAME", "PATNAME", "Working_Accounts.dbf",
         QStringLiteral("Zoë Müller – “Dr.” €"), QString(), QStringLiteral("Zoë Müller – “Dr.” €")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.clear();
        const QVariant before =
            stored(QString::fromLatin1(c.table), QStringLiteral("A100"), QString::fromLatin1(c.field));
        // Builds a fresh window on A100 for each case, with the box's page in front.
        QWidget *box = boxOnA100<QWidget>(QString::fromLatin1(c.widget));
        box->setFocus();
        if (auto *memo = qobject_cast<QPlainTextEdit *>(box)) {
            memo->selectAll();
            typeKeys(memo, c.typed);
        } else {
            auto *line = static_cast<QLineEdit *>(box);
            line->selectAll();
            typeKeys(line, c.typed);
        }
        // Tab: the focus goes on, and a line then takes what was typed.
        box->nextInFocusChain()->setFocus();
        if (auto *line = qobject_cast<QLineEdit *>(box))
            emit line->editingFinished();
        // Moving on tries to save. An accepted value lets the window leave A100; a refused one
        // keeps it there.
        trigger(QStringLiteral("NavNext"));
        if (c.message.isEmpty()) {
            EXPECT_TRUE(dialogs.messageTexts().isEmpty()) << dialogs.messageTexts().join('\n').toStdString();
            EXPECT_NE(window->TblAccount.text(QStringLiteral("ACTNUMBER")), QStringLiteral("A100"));
        } else {
            ASSERT_FALSE(dialogs.messageTexts().isEmpty());
            EXPECT_EQ(dialogs.messageTexts()[0], c.message);
            // Refused, and the window stays on the account with the typed text in the field.
            EXPECT_EQ(window->TblAccount.text(QStringLiteral("ACTNUMBER")), QStringLiteral("A100"));
            const QString shown = qobject_cast<QLineEdit *>(box)
                ? qobject_cast<QLineEdit *>(box)->text()
                : qobject_cast<QPlainTextEdit *>(box)->toPlainText();
            EXPECT_EQ(shown, c.typed);
            // After a refusal the focus returns to the box so the user can correct the text.
            EXPECT_EQ(window->focusWidget(), box);
        }
        window.reset();
        const QVariant after =
            stored(QString::fromLatin1(c.table), QStringLiteral("A100"), QString::fromLatin1(c.field));
        // A refused value leaves the stored value as it was before the case; an accepted one
        // stores what was typed.
        EXPECT_EQ(after, c.message.isEmpty() ? c.storedAfter : before);
        // For the bad amount and the bad date, this also pins the prior value itself: 900 and
        // 2026-04-01.
        if (c.storedAfter.isValid() && !c.message.isEmpty()) {
            EXPECT_EQ(after, c.storedAfter);
        }
    }
}

// The account window's amount boxes: a value too large for its field is refused naming the box as
// the window labels it (no file, no inner field name), the typed text and the focus stay, nothing
// is stored; an accepted value shows as it is stored.
TEST_F(AccountWindowTest, AnAmountIsRefusedNamingItsBoxOrShownAsStored)
{
    // The amount boxes hold at most 999999999.99. A larger value, or a negative value past that
    // magnitude such as -100000000, gets the same "too large" message. Accepted text is shown as
    // stored, with two decimals and no separators: "12.345" becomes 12.35, "-0" becomes 0.00 and
    // "(1,234.50)" becomes -1234.50.
    const struct Case
    {
        const char *name;
        const char *widget;
        const char *field;
        QString typed;
        QString message; // empty: taken
        QString shownAfter;
        QVariant storedAfter;
    } cases[] = {
        {"too large for Total Charges", "EdTOTALCHGS", "TOTALCHGS", QStringLiteral("99999999999999999999"),
         QStringLiteral("'99999999999999999999' is too large for Total Charges: it holds numbers up to "
                        "999999999.99."),
         QString(), 900.0},
        {"too large for Amount Recovered", "EdMISCNUM1", "MISCNUM1", QStringLiteral("1000000000"),
         QStringLiteral("'1000000000' is too large for Amount Recovered: it holds numbers up to 999999999.99."),
         QString(), QVariant()},
        {"too small for Total Charges", "EdTOTALCHGS", "TOTALCHGS", QStringLiteral("-100000000"),
         QStringLiteral("'-100000000' is too large for Total Charges: it holds numbers up to 999999999.99."),
         QString(), 900.0},
        {"the largest amount", "EdTOTALCHGS", "TOTALCHGS", QStringLiteral("999,999,999.99"), QString(),
         QStringLiteral("999999999.99"), 999999999.99},
        {"rounded to cents", "EdTOTALCHGS", "TOTALCHGS", QStringLiteral("12.345"), QString(),
         QStringLiteral("12.35"), 12.35},
        {"minus nought", "EdMISCNUM1", "MISCNUM1", QStringLiteral("-0"), QString(), QStringLiteral("0.00"), 0.0},
        {"in brackets", "EdTOTALCHGS", "TOTALCHGS", QStringLiteral("(1,234.50)"), QString(),
         QStringLiteral("-1234.50"), -1234.5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.clear();
        const QString field = QString::fromLatin1(c.field);
        const QVariant before = stored(QStringLiteral("Working_Accounts.dbf"), QStringLiteral("A100"), field);
        auto *box = boxOnA100<QLineEdit>(QString::fromLatin1(c.widget));
        box->setFocus();
        box->selectAll();
        typeKeys(box, c.typed);
        // Tab: the focus goes on, and the box then takes what was typed.
        box->nextInFocusChain()->setFocus();
        emit box->editingFinished();
        if (c.message.isEmpty()) {
            EXPECT_TRUE(dialogs.messageTexts().isEmpty()) << dialogs.messageTexts().join('\n').toStdString();
            EXPECT_EQ(box->text(), c.shownAfter);
            trigger(QStringLiteral("NavNext"));
        } else {
            // Exactly one message, the one that names the box.
            ASSERT_EQ(dialogs.messageTexts(), QStringList{c.message});
            EXPECT_EQ(box->text(), c.typed);
            EXPECT_EQ(window->focusWidget(), box);
            // Moving on is refused too: the window stays on the account, still naming the box.
            trigger(QStringLiteral("NavNext"));
            EXPECT_EQ(window->TblAccount.text(QStringLiteral("ACTNUMBER")), QStringLiteral("A100"));
        }
        window.reset();
        const QVariant after = stored(QStringLiteral("Working_Accounts.dbf"), QStringLiteral("A100"), field);
        // A refused amount leaves the field as it was, so TOTALCHGS keeps 900 and MISCNUM1 keeps
        // its earlier value.
        if (c.message.isEmpty())
            EXPECT_EQ(after, c.storedAfter);
        else
            EXPECT_EQ(after, before);
    }
}

// A save that fails (here the disk takes no more of the memo file) leaves the row as it is
// stored: the window then shows what is stored, not what was typed as if it had been kept, and
// says that the change was not saved.
TEST_F(AccountWindowTest, AFailedSaveShowsTheAccountAsStoredAndSaysSo)
{
    // The note is typed, then the file size limit is lowered so the memo file cannot grow while
    // NavNext saves. The window must say the change was not saved, show the stored note again and
    // stay on A100, and the file must keep the old note.
    const QVariant before =
        stored(QStringLiteral("Working_Accounts.dbf"), QStringLiteral("A100"), QStringLiteral("STATNOTE"));
    auto *note = boxOnA100<QPlainTextEdit>(QStringLiteral("MemoSTATNOTE"));
    note->setFocus();
    note->selectAll();
    typeKeys(note, QStringLiteral("Called the carrier; appeal sent"));
    // The memo file may grow no further: the save cannot write the note.
    const QString memo = folder + QStringLiteral("Working_Accounts.dbt");
    struct rlimit saved
    { };
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default SIGXFSZ ends the process when a write passes the size limit. Ignoring it makes
    // the write fail with an error instead.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit full = saved;
    // The limit is set to the memo file's current size, so no write past that offset can succeed.
    // It holds for every file this process writes until it is restored.
    full.rlim_cur = rlim_t(QFileInfo(memo).size());
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &full), 0);
    trigger(QStringLiteral("NavNext"));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    ASSERT_EQ(dialogs.messageTexts().size(), 1);
    EXPECT_TRUE(dialogs.messageTexts()[0].startsWith(
        QStringLiteral("The changes to this account were not saved and the window shows the account as it is "
                       "stored.\n\n")))
        << dialogs.messageTexts()[0].toStdString();
    EXPECT_EQ(note->toPlainText(), before.toString());
    EXPECT_EQ(window->TblAccount.text(QStringLiteral("ACTNUMBER")), QStringLiteral("A100"));
    window.reset();
    EXPECT_EQ(stored(QStringLiteral("Working_Accounts.dbf"), QStringLiteral("A100"), QStringLiteral("STATNOTE")),
              before);
}

// A group that fails to open does not stay the current group: commands on the current group
// then work on a group whose window is open, or on none.
TEST_F(AccountWindowTest, AGroupThatFailsToOpenIsNotLeftCurrent)
{
    // Opening the Broken group must fail. The current group must then go back to Working when a
    // Working window is open, or to empty when none is.
    for (const bool anotherOpen : {false, true}) {
        SCOPED_TRACE(anotherOpen ? "another group's window open" : "no other window");
        qmk::appState().CurrentGroupName = QStringLiteral("Working");
        std::unique_ptr<TFrmAccounts> working;
        if (anotherOpen) {
            working = std::make_unique<TFrmAccounts>();
            ASSERT_FALSE(working->tableOpenFailed());
        }
        qmk::appState().CurrentGroupName = QStringLiteral("Broken");
        TFrmAccounts broken;
        EXPECT_TRUE(broken.tableOpenFailed());
        EXPECT_EQ(qmk::appState().CurrentGroupName, anotherOpen ? QStringLiteral("Working") : QString());
    }
    // Puts back the group name that later tests build their windows on.
    qmk::appState().CurrentGroupName = QStringLiteral("Working");
}

} // namespace

namespace {

// A carrier's phone changed in Carriers > Properties (another window, another workstation) shows
// on the open account once its window is active again, without moving to another account.
TEST_F(AccountWindowTest, ACarrierChangedMeanwhileShowsWhenTheWindowIsActiveAgain)
{
    // The BCBS phone is changed through a separate cursor, and the window is then activated in two
    // ways. The first calls FormActivate directly; the second sends a WindowActivate event. After
    // each, the label must show the new phone while the window stays on A100.
    open();
    goTo(QStringLiteral("A100"));
    auto *phone = child<QLabel>(QStringLiteral("LblPolicy1Phone"));
    ASSERT_EQ(phone->text(), QStringLiteral("555-BCBS"));
    const struct
    {
        const char *name;
        const char *phone;
        std::function<void()> activate;
    } cases[] = {
        {"another child window left", "555-0001", [this] { window->FormActivate(); }},
        {"a dialog or program left", "555-0002",
         [this] {
             QEvent activate(QEvent::WindowActivate);
             // sendEvent delivers the event at once; processEvents then runs anything its handler
             // queued.
             QCoreApplication::sendEvent(window.get(), &activate);
             QCoreApplication::processEvents();
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        dbf::Table carriers;
        carriers.open(folder + QStringLiteral("Carriers.dbf"));
        carriers.setCurrentTag(QStringLiteral("CARRIER"));
        ASSERT_TRUE(carriers.findKey({QStringLiteral("BCBS")}));
        carriers.edit();
        carriers.setText(QStringLiteral("PHONE"), QLatin1String(c.phone));
        carriers.post();
        c.activate();
        EXPECT_EQ(phone->text(), QLatin1String(c.phone));
        EXPECT_EQ(window->TblAccount.text(QStringLiteral("ACTNUMBER")), QStringLiteral("A100"));
    }
    EXPECT_TRUE(dialogs.messageTexts().isEmpty()) << dialogs.messageTexts().join('\n').toStdString();
}

// A date typed in short shows as the window shows every stored date once it is taken.
TEST_F(AccountWindowTest, ATypedDateShowsInTheShortFormatOnceTaken)
{
    open();
    goTo(QStringLiteral("A100"));
    // A short date such as 2/8/2026 must show as formatDate gives 2026-02-08, the form used for
    // every stored date.
    type(QStringLiteral("EdADMITDATE"), QStringLiteral("2/8/2026"));
    EXPECT_EQ(child<QLineEdit>(QStringLiteral("EdADMITDATE"))->text(),
              qmk::DateFormat::formatDate(QDate(2026, 2, 8)));
}

// In a short window every page of fields scrolls rather than squeezing its fields together.
TEST_F(AccountWindowTest, EveryPageOfFieldsScrollsInAShortWindow)
{
    // At 640 by 260 each of the four named tabs must be a scroll area whose page keeps at least
    // its minimum height, so a vertical scroll range must exist.
    open();
    window->resize(640, 260);
    window->show();
    auto *pages = child<QTabWidget>(QStringLiteral("PageControl1"));
    for (const char *name : {"Patient Info", "Insurance Info", "Status", "Misc. Fields"}) {
        SCOPED_TRACE(name);
        int index = -1;
        // Tabs are found by their text; a missing tab leaves index at -1 and fails the assert
        // below.
        for (int i = 0; i < pages->count(); ++i)
            if (pages->tabText(i) == QLatin1String(name))
                index = i;
        ASSERT_GE(index, 0);
        pages->setCurrentIndex(index);
        QCoreApplication::processEvents();
        auto *scroll = qobject_cast<QScrollArea *>(pages->widget(index));
        ASSERT_NE(scroll, nullptr);
        EXPECT_GE(scroll->widget()->height(), scroll->widget()->minimumSizeHint().height());
        EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
    }
}

} // namespace
