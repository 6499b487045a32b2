#include "accounts/AccountLists.h"
#include "accounts/TFrmAccounts.h"
#include "accounts/TFrmAcctLookup.h"
#include "core/AppState.h"
#include "core/SharedTables.h"
#include "core/TableRoutines.h"
#include "platform/dbf/TableModel.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/ScriptedDialogs.h"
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
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using accounts::TFrmAccounts;

using qmktest::kSortOrderAccounts;

class AccountWindowTest : public qmktest::AccountWindowFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(AccountWindowFixture::SetUp());
        addRows();
    }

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

    TFrmAccounts &open()
    {
        window = std::make_unique<TFrmAccounts>();
        return *window;
    }

    // Brings the window to the account through the find-by-number order.
    void goTo(const QString &number)
    {
        window->ProcessGridClick(number);
        ASSERT_EQ(window->TblAccount.text(QStringLiteral("ACTNUMBER")), number);
    }

    void type(const QString &name, const QString &text)
    {
        auto *edit = child<QLineEdit>(name);
        edit->selectAll();
        QTest::keyClicks(edit, text);
        emit edit->editingFinished();
    }

    QStringList auditEntries(const QString &kind)
    {
        QStringList found;
        dbf::Table t;
        t.open(folder + QStringLiteral("PatientTracking.dbf"));
        for (t.first(); !t.eof(); t.next())
            if (t.text(QStringLiteral("TRDESC")) == kind)
                found << t.text(QStringLiteral("TRACCOUNT")) + QStringLiteral("|") + t.memo(QStringLiteral("TRDESCL"));
        return found;
    }
};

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
    EXPECT_EQ(child<QLabel>(QStringLiteral("LblACTNAME"))->text(), QStringLiteral("Adams, Ann"));
    EXPECT_EQ(child<QLabel>(QStringLiteral("LblSTRING1"))->text(), QStringLiteral("Claim Number"));
    EXPECT_EQ(child<QLabel>(QStringLiteral("LblBOOL2"))->text(), QStringLiteral("Second Level Appeal Filed"));
    EXPECT_TRUE(child<QLabel>(QStringLiteral("LblSTRING4"))->text().isEmpty());
    EXPECT_NE(child<QLineEdit>(QStringLiteral("EdSTRING4")), nullptr);
    EXPECT_EQ(child<QLabel>(QStringLiteral("LblPolicy1Phone"))->text(), QStringLiteral("555-BCBS"));
    EXPECT_TRUE(dialogs.messageTexts().isEmpty()) << dialogs.messageTexts().join('\n').toStdString();
}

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
    for (const QString &name : data.entryList({QStringLiteral("labels.*")}, QDir::Files))
        data.remove(name);
    TFrmAccounts &w = open();
    EXPECT_TRUE(w.tableOpenFailed());
    ASSERT_EQ(dialogs.messageTexts().size(), 1);
    EXPECT_TRUE(dialogs.messageTexts()[0].startsWith(QStringLiteral("Unable to open the file: ") + folder))
        << dialogs.messageTexts()[0].toStdString();
}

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
        window.reset();
        EXPECT_EQ(stored(QStringLiteral("Working_Accounts.dbf"), QStringLiteral("0000000000"),
                         QString::fromLatin1(c.target)),
                  c.expected)
            << c.target;
    }
}

struct FieldCase
{
    const char *widget;
    const char *typed;
    const char *table;
    const char *field;
    QVariant expected;
};

TEST_F(AccountWindowTest, ValuesTypedInEachTabAreSavedWhenMovingOn)
{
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
    auto *address = child<QPlainTextEdit>(QStringLiteral("MemoPATADDRESS"));
    address->setFocus();
    QTest::keyClicks(address, QStringLiteral("12 Oak Lane"));
    child<QCheckBox>(QStringLiteral("ChkBOOL1"))->click();
    auto *status = child<QComboBox>(QStringLiteral("CmbSTATTYPE"));
    status->setCurrentIndex(2);
    emit status->activated(2);
    auto *user = child<QComboBox>(QStringLiteral("CmbUSER"));
    ASSERT_GE(user->findData(QStringLiteral("000")), 0);
    user->setCurrentIndex(user->findData(QStringLiteral("000")));
    emit user->activated(user->currentIndex());

    trigger(QStringLiteral("NavNext"));
    EXPECT_NE(window->TblAccount.text(QStringLiteral("ACTNUMBER")), QStringLiteral("A100"));
    window.reset(); // everything posted is on disk for any other cursor

    for (const FieldCase &c : cases) {
        const QVariant v = stored(QString::fromLatin1(c.table), QStringLiteral("A100"), QString::fromLatin1(c.field));
        EXPECT_EQ(v.toString(), c.expected.toString()) << c.field;
    }
    EXPECT_EQ(stored(QStringLiteral("Working_Accounts.dbf"), QStringLiteral("A100"), QStringLiteral("PATADDRESS")).toString(),
              QStringLiteral("12 Oak Lane"));
    EXPECT_EQ(stored(QStringLiteral("Working_Fields.dbf"), QStringLiteral("A100"), QStringLiteral("BOOL1")).toBool(), true);
    EXPECT_EQ(stored(QStringLiteral("Working_Accounts.dbf"), QStringLiteral("A100"), QStringLiteral("STATTYPE")).toInt(), 3);
    EXPECT_EQ(stored(QStringLiteral("Working_Accounts.dbf"), QStringLiteral("A100"), QStringLiteral("USER")).toString(),
              QStringLiteral("000"));
    // Leaving the name with no responsible party copied it there; the admit date filled the
    // discharge date only where that was empty (it was not).
    EXPECT_EQ(stored(QStringLiteral("Working_Accounts.dbf"), QStringLiteral("A100"), QStringLiteral("RESPPARTY")).toString(),
              QStringLiteral("Ann Adams"));
    EXPECT_EQ(stored(QStringLiteral("Working_Accounts.dbf"), QStringLiteral("A100"), QStringLiteral("DISCGDATE")).toDate(),
              QDate(2025, 11, 5));
}

TEST_F(AccountWindowTest, EachSortOrderKeepsTheAccountAndOrdersTheGroup)
{
    // The account first in each order (the placeholder has no dates, no charges and status 1).
    const char *firstIn[] = {"A100", "0000000000", "0000000000", "0000000000", "0000000000", "0000000000",
                             "0000000000", "0000000000"};
    open();
    goTo(QStringLiteral("A200"));
    auto *sort = child<QComboBox>(QStringLiteral("CmBxIndex"));
    for (int position = 0; position < accounts::AccountLists::SortOrderCount; ++position) {
        sort->setCurrentIndex(position);
        EXPECT_EQ(window->TblAccount.currentTag(), accounts::AccountLists::sortTag(position));
        EXPECT_EQ(window->TblAccount.text(QStringLiteral("ACTNUMBER")), QStringLiteral("A200")) << position;
        trigger(QStringLiteral("NavFirst"));
        EXPECT_EQ(window->TblAccount.text(QStringLiteral("ACTNUMBER")), QString::fromLatin1(firstIn[position]))
            << position;
        trigger(QStringLiteral("NavNext"));
        goTo(QStringLiteral("A200"));
    }
    // Primary carrier order: after the placeholder's empty carrier, "AAAA" then "BCBS".
    sort->setCurrentIndex(3);
    trigger(QStringLiteral("NavFirst"));
    trigger(QStringLiteral("NavNext"));
    EXPECT_EQ(window->TblAccount.text(QStringLiteral("ACTNUMBER")), QStringLiteral("A500"));
    window.reset();
    EXPECT_EQ(ini::IniFile(ini.path()).readInteger(QStringLiteral("Settings"), QStringLiteral("AccountIndex"), -1), 3);
}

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

TEST_F(AccountWindowTest, FindAccountTakesTheChosenAccountAndTheDialogsOrder)
{
    open();
    bool sawDialog = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *lookup = qobject_cast<accounts::TFrmAcctLookup *>(QApplication::activeModalWidget());
        if (!lookup)
            return;
        poll.stop();
        sawDialog = true;
        EXPECT_EQ(lookup->windowTitle(), QStringLiteral("Patient Account Lookup"));
        auto *sort = lookup->findChild<QComboBox *>(QStringLiteral("CmBxIndex"));
        EXPECT_EQ(sort->currentIndex(), 0);
        sort->setCurrentIndex(2); // Follow-up Date
        auto *grid = lookup->findChild<QTableView *>(QStringLiteral("DBGrid1"));
        const int row = lookup->model()->rowOf([&] {
            dbf::Table t;
            t.open(folder + QStringLiteral("Working_Accounts.dbf"));
            t.setCurrentTag(QStringLiteral("ACTNUMBER"));
            t.findKey({QStringLiteral("A500")});
            return t.bookmark();
        }());
        ASSERT_GE(row, 0);
        grid->setCurrentIndex(lookup->model()->index(row, 0));
        lookup->accept();
    });
    poll.start(20);
    trigger(QStringLiteral("ListAccounts2"));
    EXPECT_TRUE(sawDialog);
    EXPECT_EQ(window->TblAccount.text(QStringLiteral("ACTNUMBER")), QStringLiteral("A500"));
    EXPECT_EQ(window->TblAccount.currentTag(), QStringLiteral("FUDATE"));
    EXPECT_EQ(child<QComboBox>(QStringLiteral("CmBxIndex"))->currentText(), QStringLiteral("Follow-up Date"));
}

TEST_F(AccountWindowTest, LookupShowsStatusNamesAndInvalidStatus)
{
    const QStringList statuses{QStringLiteral("Open\t1"), QStringLiteral("Appeal Sent\t2")};
    EXPECT_EQ(accounts::AccountLists::statTypeText(statuses, 2), QStringLiteral("Appeal Sent"));
    for (int invalid : {0, -1, 3})
        EXPECT_EQ(accounts::AccountLists::statTypeText(statuses, invalid), QStringLiteral("[Invalid or Not Set]"));
}

TEST_F(AccountWindowTest, AnAccountHeldByAnotherWorkstationCannotBeChanged)
{
    const QString holder = QCoreApplication::applicationDirPath() + QStringLiteral("/accwin_holder/accwin_holder");
    if (!QFile::exists(holder))
        GTEST_SKIP() << "accwin_holder not built";
    QProcess other;
    other.start(holder, {folder + QStringLiteral("Working_Accounts.dbf"), QStringLiteral("A400")});
    ASSERT_TRUE(other.waitForReadyRead(10000)) << other.readAllStandardError().toStdString();
    ASSERT_EQ(other.readLine().trimmed(), QByteArray("locked"));

    open();
    goTo(QStringLiteral("A400"));
    type(QStringLiteral("EdPATNAME"), QStringLiteral("C"));
    ASSERT_EQ(dialogs.messageTexts().size(), 1);
    EXPECT_TRUE(dialogs.messageTexts()[0].contains(QStringLiteral("another workstation")));
    EXPECT_TRUE(child<QLineEdit>(QStringLiteral("EdPATNAME"))->text().isEmpty());
    EXPECT_EQ(window->TblAccount.state(), dbf::Table::State::Browse);
    trigger(QStringLiteral("NavNext")); // nothing pending, nothing to fail

    other.closeWriteChannel();
    ASSERT_TRUE(other.waitForFinished(10000));
    goTo(QStringLiteral("A400"));
    type(QStringLiteral("EdPATNAME"), QStringLiteral("Changed"));
    trigger(QStringLiteral("NavNext"));
    EXPECT_EQ(stored(QStringLiteral("Working_Accounts.dbf"), QStringLiteral("A400"), QStringLiteral("PATNAME")).toString(),
              QStringLiteral("Changed"));
}

TEST_F(AccountWindowTest, AnEngineFaultOtherThanALockIsShownAsItIs)
{
    open();
    goTo(QStringLiteral("A500"));
    {
        // Another workstation moved the account away after this window showed it.
        dbf::Table other;
        other.open(folder + QStringLiteral("Working_Accounts.dbf"));
        other.setCurrentTag(QStringLiteral("ACTNUMBER"));
        ASSERT_TRUE(other.findKey({QStringLiteral("A500")}));
        other.deleteRecord();
        other.flush();
    }
    type(QStringLiteral("EdPATNAME"), QStringLiteral("X"));
    ASSERT_EQ(dialogs.messageTexts().size(), 1) << dialogs.messageTexts().join('\n').toStdString();
    const QString shown = dialogs.messageTexts()[0];
    EXPECT_FALSE(shown.contains(QStringLiteral("another workstation"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("deleted"))) << shown.toStdString();
    EXPECT_TRUE(child<QLineEdit>(QStringLiteral("EdPATNAME"))->text().isEmpty());
    EXPECT_EQ(window->TblAccount.state(), dbf::Table::State::Browse);
}

TEST_F(AccountWindowTest, AuditTrailRecordsChangesAndViews)
{
    open();
    goTo(QStringLiteral("A100"));
    type(QStringLiteral("EdFUDATE"), QStringLiteral("06/30/2026"));
    auto *status = child<QComboBox>(QStringLiteral("CmbSTATTYPE"));
    status->setCurrentIndex(0);
    emit status->activated(0);
    // Opening the Accounts menu saves the account, as moving on would.
    emit window->accountsMenu()->aboutToShow();
    EXPECT_FALSE(window->findChild<QAction *>(QStringLiteral("EditLetter1"))->isEnabled());
    EXPECT_FALSE(window->findChild<QAction *>(QStringLiteral("DeleteNote1"))->isEnabled());
    const QStringList changed = auditEntries(QStringLiteral("Record Changed"));
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed[0], QStringLiteral("A100|Follow-up Date:[04/01/2026] Changed to [06/30/2026]\r\n"
                                         "STATTYPE:[2] Changed to [1]\r\n"));

    window->TimerViewTimer();
    window->TimerViewTimer(); // the same account is not recorded twice in a row
    EXPECT_EQ(auditEntries(QStringLiteral("Record Viewed")),
              QStringList{QStringLiteral("A100|Patient Account viewed.  No changes made.")});
    goTo(QStringLiteral("0000000000"));
    window->TimerViewTimer();
    EXPECT_EQ(auditEntries(QStringLiteral("Record Viewed")).size(), 1);
}

} // namespace
