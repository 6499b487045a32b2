#include "accounts/TFrmAcctQueue.h"

#include "core/AppState.h"
#include "core/Clock.h"
#include "core/DataFolderMaker.h"
#include "core/DateFormat.h"
#include "core/SharedTables.h"
#include "core/TableRoutines.h"
#include "platform/dbf/TableModel.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/ScriptedDialogs.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"

#include <QComboBox>
#include "core/DateBox.h"
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QHeaderView>

#include <gtest/gtest.h>

namespace {

const QString &queueWindowHash()
{
    static const QString hash = qmk::DataFolderMaker::hashPassword("x");
    return hash;
}

class QueueFilterWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qmk::DateFormat::setShortFormat("M/d/yyyy");
        qmk::Clock::setToday(QDate(2026, 3, 10));
        qmk::DataFolderMaker(qmktest::sourcePath("data")).makeWithPasswordHash(folder.path(), queueWindowHash());
        qmk::appState().reset();
        qmk::appState().setDataFolder(folder.path());
        qmk::appState().setCurrentGroupName("Working");
        auto &shared = qmk::SharedTables::instance();
        ASSERT_TRUE(qmk::OpenDataTable(shared.TblUsers, "users.dbf"));
        ASSERT_TRUE(qmk::OpenDataTable(shared.TblDenialTypes, "DenialTypes.dbf"));
        ASSERT_TRUE(qmk::OpenDataTable(shared.TblCarriers, "Carriers.dbf"));
        dbf::Table accounts;
        accounts.open(folder.file("Working_Accounts.dbf"));
        const struct
        {
            const char *no, *name;
            QDate fu;
            int stat;
            const char *user;
        } rows[] = {{"1", "Zed", QDate(2026, 3, 1), 3, "000"},
                    {"2", "Amy", QDate(2026, 3, 9), 0, "999"},
                    {"3", "Bob", QDate(2026, 3, 20), 1, "000"},
                    {"4", "Cal", QDate(2026, 2, 1), 40, "000"}};
        for (const auto &r : rows) {
            accounts.append();
            accounts.setText("ACTNUMBER", r.no);
            accounts.setText("ACTNAME", r.name);
            accounts.setDate("FUDATE", r.fu);
            accounts.setNumber("TOTALCHGS", 10);
            accounts.setInteger("STATTYPE", r.stat);
            accounts.setText("USER", r.user);
            accounts.setInteger("DENIALTYPE", 2);
            accounts.post();
        }
    }
    void TearDown() override
    {
        qmk::SharedTables::instance().closeAll();
        qmk::DateFormat::setShortFormat(QString());
        qmk::Clock::reset();
    }

    // Column values of the listed rows.
    static QStringList column(accounts::TFrmAcctQueue &w, int col)
    {
        QStringList out;
        for (int r = 0; r < w.model()->rowCount(); ++r)
            out << w.model()->data(w.model()->index(r, col)).toString();
        return out;
    }

    qmktest::TempIni ini;
    qmktest::TempFolder folder;
    ui::ScriptedDialogs dialogs;
};

TEST_F(QueueFilterWindowTest, ListsTheDueAccountsInNameOrderWithTheirNames)
{
    accounts::TFrmAcctQueue w;
    w.show();
    EXPECT_EQ(w.windowTitle(), "Patient Account Queue");
    EXPECT_EQ(column(w, 1), (QStringList{"Amy", "Cal", "Zed", "[Default Patient Account]"}));
    EXPECT_EQ(column(w, 3).value(0), "Medical necessity");
    EXPECT_EQ(column(w, 6), (QStringList{"", "Administrator", "Administrator", "Administrator"}));
    EXPECT_EQ(column(w, 7).mid(0, 3), (QStringList{"Invalid or not set", "", "Second Appeal Sent"}));
    EXPECT_EQ(column(w, 2).value(0), "$10.00");

    QSignalSpy moved(&w, &accounts::TFrmAcctQueue::accountSelected);
    w.DBGrid1->selectRow(2);
    ASSERT_FALSE(moved.isEmpty());
    EXPECT_EQ(moved.last().at(0).toString(), "1");
}

TEST_F(QueueFilterWindowTest, FiltersApplyOnReturnToTheQueueAndAreKeptOnClose)
{
    QPointer<accounts::TFrmAcctQueue> w = new accounts::TFrmAcctQueue;
    w->show();
    w->PageControl1->setCurrentIndex(1);
    w->DateFUDate->setDate(QDate(2026, 3, 31));
    w->RbOnlyStatus->setChecked(true);
    w->CbStatus->setCurrentIndex(2);
    EXPECT_EQ(w->model()->rowCount(), 4); // not yet
    w->PageControl1->setCurrentIndex(0);
    EXPECT_EQ(column(*w, 1), QStringList{"Zed"});
    w->close();
    delete w;

    ini::IniFile f(ini.path());
    EXPECT_EQ(f.readString("Queue", "FUDate"), "3/31/2026");
    EXPECT_EQ(f.readString("Queue", "Status"), "0");
    EXPECT_EQ(f.readString("Queue", "StatusFilter"), "Second Appeal Sent");

    accounts::TFrmAcctQueue again;
    again.show();
    EXPECT_TRUE(again.RbOnlyStatus->isChecked());
    EXPECT_EQ(again.CbStatus->currentText(), "Second Appeal Sent");
    EXPECT_EQ(column(again, 1), QStringList{"Zed"});
}

TEST_F(QueueFilterWindowTest, ABadStoredDateOrHostileBalanceStillOpensTheQueue)
{
    ini::IniFile f(ini.path());
    f.writeString("Queue", "FUDate", "13/45/20x6");
    f.writeString("Queue", "Balance", "0' AND ACTNAME = 'Zed");
    accounts::TFrmAcctQueue w;
    w.show();
    EXPECT_EQ(w.DateFUDate->date(), QDate(2026, 3, 10));
    // The balance counts as 0: every due account, not only Zed.
    EXPECT_EQ(column(w, 1), (QStringList{"Amy", "Cal", "Zed", "[Default Patient Account]"}));
    EXPECT_TRUE(dialogs.messageTexts().isEmpty());
}

// Every title reads whole, and so does an amount of several thousands in the money column.
TEST_F(QueueFilterWindowTest, ColumnsAreWideEnoughForTheirTitlesAndValues)
{
    {
        dbf::Table accounts;
        accounts.open(folder.file("Working_Accounts.dbf"));
        accounts.setCurrentTag("ACTNUMBER");
        ASSERT_TRUE(accounts.findKey({"1"}));
        accounts.edit();
        accounts.setNumber("TOTALCHGS", 4825.75);
        accounts.post();
    }
    accounts::TFrmAcctQueue w;
    w.show();
    QHeaderView *header = w.DBGrid1->horizontalHeader();
    const QFontMetrics values = w.DBGrid1->fontMetrics();
    for (int c = 0; c < w.model()->columnCount(); ++c) {
        const QString title = w.model()->headerData(c, Qt::Horizontal).toString();
        EXPECT_GE(w.DBGrid1->columnWidth(c), header->sectionSizeHint(c)) << title.toStdString();
        for (int r = 0; r < w.model()->rowCount(); ++r) {
            const QString text = w.model()->index(r, c).data().toString();
            if (c == 2 || c == 5) { // money and dates: their whole format must show
                EXPECT_GE(w.DBGrid1->columnWidth(c), values.horizontalAdvance(text) + 8) << text.toStdString();
            }
        }
    }
    EXPECT_TRUE(column(w, 2).contains("$4,825.75"));
}

// The follow-up date filter takes a date typed as it comes; one it cannot read keeps the user on
// the filters, at the date, with a message naming it.
TEST_F(QueueFilterWindowTest, TypedFilterDatesApplyOrAreRefusedNamingTheBox)
{
    const struct Case
    {
        const char *name;
        const char *typed;
        QDate date; // null: refused
    } cases[] = {
        {"with separators", "3/31/2026", QDate(2026, 3, 31)},
        {"without separators", "03312026", QDate(2026, 3, 31)},
        {"short year", "033126", QDate(2026, 3, 31)},
        {"no such day", "2/30/2026", QDate()},
        {"empty", "", QDate()},
    };
    accounts::TFrmAcctQueue w;
    w.show();
    w.PageControl1->setCurrentIndex(1);
    w.RbOnlyStatus->setChecked(true);
    w.CbStatus->setCurrentIndex(2);
    w.DateFUDate->setDate(QDate(2026, 3, 31));
    w.PageControl1->setCurrentIndex(0);
    const QStringList expected = column(w, 1);
    ASSERT_EQ(expected, QStringList{"Zed"});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.clear();
        // From a date before every follow-up, so the typed date shows only once it applies.
        w.PageControl1->setCurrentIndex(1);
        w.DateFUDate->setDate(QDate(2000, 1, 1));
        w.PageControl1->setCurrentIndex(0);
        ASSERT_EQ(w.PageControl1->currentIndex(), 0);
        ASSERT_NE(column(w, 1), expected);
        w.PageControl1->setCurrentIndex(1);
        w.DateFUDate->selectAll();
        w.DateFUDate->del();
        QTest::keyClicks(w.DateFUDate, QString::fromLatin1(c.typed));
        w.PageControl1->setCurrentIndex(0);
        if (c.date.isValid()) {
            EXPECT_EQ(w.PageControl1->currentIndex(), 0);
            EXPECT_TRUE(dialogs.messageTexts().isEmpty()) << dialogs.messageTexts().join('\n').toStdString();
            EXPECT_EQ(w.DateFUDate->date(), c.date);
            EXPECT_EQ(column(w, 1), expected);
        } else {
            EXPECT_EQ(w.PageControl1->currentIndex(), 1);
            ASSERT_EQ(dialogs.messageTexts().size(), 1);
            EXPECT_TRUE(dialogs.messageTexts()[0].contains("Follow-up Date"))
                << dialogs.messageTexts()[0].toStdString();
            EXPECT_EQ(w.DateFUDate->text(), QString::fromLatin1(c.typed));
        }
    }
}

// A carrier added at another workstation after the queue opened can be chosen as its filter, and
// the carrier already chosen stays chosen.
TEST_F(QueueFilterWindowTest, TheCarrierFilterListsCarriersAddedWhileTheQueueIsOpen)
{
    const auto addCarrier = [&](const char *key, const char *name) {
        dbf::Table other;
        other.open(folder.file("Carriers.dbf"));
        other.append();
        other.setText("CARRIER", key);
        other.setText("NAME", name);
        other.post();
    };
    addCarrier("BCBS", "Blue Plan");
    accounts::TFrmAcctQueue w;
    w.show();
    w.PageControl1->setCurrentIndex(1);
    ASSERT_EQ(w.CbCarriers->findText("Blue Plan"), 0);
    w.CbCarriers->setCurrentIndex(0);
    const QString chosen = w.CbCarriers->currentData().toString();
    w.PageControl1->setCurrentIndex(0);
    addCarrier("ADDED", "Added Later Mutual"); // before Blue Plan in name order
    w.PageControl1->setCurrentIndex(1);
    EXPECT_GE(w.CbCarriers->findText("Added Later Mutual"), 0);
    EXPECT_EQ(w.CbCarriers->currentData().toString(), chosen);
}

} // namespace

namespace {

// The queue as a user meets it: an account without charges shows none; picking an entry of a
// filter's list chooses its "Show only:"; a double-click on the row already highlighted brings
// the account window back to that account; a row whose account was deleted at another
// workstation says so when clicked and leaves the queue.
TEST_F(QueueFilterWindowTest, RowsAndListsDoWhatTheUserPointsAt)
{
    {
        dbf::Table accounts;
        accounts.open(folder.file("Working_Accounts.dbf"));
        accounts.append();
        accounts.setText("ACTNUMBER", "5");
        accounts.setText("ACTNAME", "Dee");
        accounts.setDate("FUDATE", QDate(2026, 3, 2));
        accounts.post();
        dbf::Table carriers;
        carriers.open(folder.file("Carriers.dbf"));
        carriers.append();
        carriers.setText("CARRIER", "BCBS");
        carriers.setText("NAME", "Blue Plan");
        carriers.post();
    }
    accounts::TFrmAcctQueue w;
    w.show();
    const QStringList names = column(w, 1);
    ASSERT_TRUE(names.contains("Dee"));
    EXPECT_EQ(column(w, 2).value(names.indexOf("Dee")), QString());
    EXPECT_EQ(column(w, 2).value(names.indexOf("Amy")), "$10.00");

    const struct
    {
        QComboBox *list;
        QRadioButton *all, *only;
    } filters[] = {{w.CbUsers, w.RbAllUsers, w.RbOnlyUser},
                   {w.CbCarriers, w.RbAllCarriers, w.RbOnlyCarrier},
                   {w.CbStatus, w.RbAllStatus, w.RbOnlyStatus},
                   {w.CbPriority, w.RbAllPriority, w.RbOnlyPriority},
                   {w.LupDenial, w.RbAllDenial, w.RbOnlyDenial}};
    for (const auto &f : filters) {
        SCOPED_TRACE(f.list->objectName().toStdString());
        f.all->setChecked(true);
        ASSERT_GT(f.list->count(), 0);
        emit f.list->activated(0);
        EXPECT_TRUE(f.only->isChecked());
        f.all->setChecked(true);
    }

    const int zed = names.indexOf("Zed");
    w.DBGrid1->selectRow(zed);
    QSignalSpy moved(&w, &accounts::TFrmAcctQueue::accountSelected);
    QSignalSpy front(&w, &accounts::TFrmAcctQueue::activateAccountWindow);
    emit w.DBGrid1->doubleClicked(w.model()->index(zed, 1));
    ASSERT_EQ(moved.size(), 1);
    EXPECT_EQ(moved.last().at(0).toString(), "1");
    EXPECT_EQ(front.size(), 1);

    {
        dbf::Table other;
        other.open(folder.file("Working_Accounts.dbf"));
        other.setCurrentTag("ACTNUMBER");
        ASSERT_TRUE(other.findKey({"2"}));
        other.deleteRecord();
    }
    moved.clear();
    w.DBGrid1->selectRow(names.indexOf("Amy"));
    EXPECT_TRUE(moved.isEmpty());
    EXPECT_EQ(dialogs.messageTexts(),
              QStringList{"Account 2 is no longer in this group: another workstation deleted or moved it."});
    EXPECT_FALSE(column(w, 1).contains("Amy"));
}

} // namespace
