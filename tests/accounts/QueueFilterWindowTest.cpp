/*
 * Drives the follow-up queue window through widgets found by object name, against a fresh data
 * folder that SetUp fills with four accounts. Each test builds and shows a window, then reads the
 * grid's model through column() or the filter widgets directly. The tests check titles and name
 * order, filters saved to and read back from the ini, unreadable stored or typed dates, carrier
 * lists that grow while open, and what row clicks do. Filters take effect only when page 0 of
 * "PageControl1" is shown again, so tests switch to page 1 and back to apply them. The fixture
 * pins today and the short date format, and ScriptedDialogs records messages for the tests to
 * read.
 */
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
#include "support/NamedWidget.h"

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

using qmktest::named;

namespace {

const QString &queueWindowHash()
{
    // Hashed once on first use and reused by every test, so each data folder gets the same
    // password hash of "x".
    static const QString hash = qmk::DataFolderMaker::hashPassword("x");
    return hash;
}

class QueueFilterWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Makes stored and typed dates read month/day/year, as in the ini value "3/31/2026";
        // TearDown sets it back to empty.
        qmk::DateFormat::setShortFormat("M/d/yyyy");
        // Today is pinned to 2026-03-10. Accounts 1 (3/1), 2 (3/9) and 4 (2/1) fall due by then,
        // but account 3 (3/20) does not, which is why Bob is never in the default list.
        qmk::Clock::setToday(QDate(2026, 3, 10));
        qmk::DataFolderMaker(qmktest::sourcePath("data")).makeWithPasswordHash(folder.path(), queueWindowHash());
        // Resetting before the folder and group are set keeps one test's app state out of the
        // next. The group "Working" matches the Working_ prefix of the accounts table filled
        // below.
        qmk::appState().reset();
        qmk::appState().setDataFolder(folder.path());
        qmk::appState().setCurrentGroupName("Working");
        auto &shared = qmk::SharedTables::instance();
        // These lookup tables turn user codes, denial numbers and carrier keys into the names the
        // grid and lists show. An ASSERT failing in SetUp stops the test before it runs.
        ASSERT_TRUE(qmk::OpenDataTable(shared.TblUsers, "users.dbf"));
        ASSERT_TRUE(qmk::OpenDataTable(shared.TblDenialTypes, "DenialTypes.dbf"));
        ASSERT_TRUE(qmk::OpenDataTable(shared.TblCarriers, "Carriers.dbf"));
        dbf::Table accounts;
        accounts.open(folder.file("Working_Accounts.dbf"));
        // Each status value maps to a column 7 text. 3 reads "Second Appeal Sent", 0 reads
        // "Invalid or not set" and 40 reads empty. User "999" has no name in column 6, while "000"
        // reads "Administrator".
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
            // Every account gets denial type 2, which column 3 shows as "Medical necessity".
            accounts.setInteger("DENIALTYPE", 2);
            accounts.post();
        }
    }
    void TearDown() override
    {
        // Closes the shared tables opened in SetUp, so the next test can reopen them in its own
        // folder.
        qmk::SharedTables::instance().closeAll();
        qmk::DateFormat::setShortFormat(QString());
        qmk::Clock::reset();
    }

    // Column values of the listed rows.
    static QStringList column(accounts::TFrmAcctQueue &w, int col)
    {
        QStringList out;
        // Walks the model in row order, which is the order the grid lists accounts.
        for (int r = 0; r < w.model()->rowCount(); ++r)
            out << w.model()->data(w.model()->index(r, col)).toString();
        return out;
    }

    // The window reads and writes its filter settings in this ini. Tests open the file by
    // ini.path() to check what was saved or to plant bad values.
    qmktest::TempIni ini;
    qmktest::TempFolder folder;
    // Records message texts instead of showing dialogs, so tests can assert on messageTexts() and
    // clear() them between cases.
    ui::ScriptedDialogs dialogs;
};

TEST_F(QueueFilterWindowTest, ListsTheDueAccountsInNameOrderWithTheirNames)
{
    accounts::TFrmAcctQueue w;
    w.show();
    EXPECT_EQ(w.windowTitle(), "Patient Account Queue");
    // Only the accounts due by today are listed, by name, so Bob is left out. The default account
    // from the source data comes last.
    EXPECT_EQ(column(w, 1), (QStringList{"Amy", "Cal", "Zed", "[Default Patient Account]"}));
    EXPECT_EQ(column(w, 3).value(0), "Medical necessity");
    EXPECT_EQ(column(w, 6), (QStringList{"", "Administrator", "Administrator", "Administrator"}));
    EXPECT_EQ(column(w, 7).mid(0, 3), (QStringList{"Invalid or not set", "", "Second Appeal Sent"}));
    // TOTALCHGS 10 is shown in currency form.
    EXPECT_EQ(column(w, 2).value(0), "$10.00");

    QSignalSpy moved(&w, &accounts::TFrmAcctQueue::accountSelected);
    // Row 2 in name order is Zed, whose account number is "1". Selecting it must emit
    // accountSelected with that number.
    named<QTableView>(w, "DBGrid1")->selectRow(2);
    ASSERT_FALSE(moved.isEmpty());
    EXPECT_EQ(moved.last().at(0).toString(), "1");
}

TEST_F(QueueFilterWindowTest, FiltersApplyOnReturnToTheQueueAndAreKeptOnClose)
{
    // A QPointer becomes null if the window deletes itself on close, and delete on a null pointer
    // does nothing. So the delete below is right either way.
    QPointer<accounts::TFrmAcctQueue> w = new accounts::TFrmAcctQueue;
    w->show();
    QTabWidget *pages = named<QTabWidget>(w, "PageControl1");
    pages->setCurrentIndex(1);
    // A date of 3/31 would also take in Bob (3/20). The status filter then narrows the list to Zed
    // alone, the only account with status 3.
    named<qmk::DateBox>(w, "DateFUDate")->setDate(QDate(2026, 3, 31));
    named<QRadioButton>(w, "RbOnlyStatus")->setChecked(true);
    named<QComboBox>(w, "CbStatus")->setCurrentIndex(2);
    // The filters page is still current, so the list still holds all four rows.
    EXPECT_EQ(w->model()->rowCount(), 4); // not yet
    // Going back to the list page applies the filters.
    pages->setCurrentIndex(0);
    EXPECT_EQ(column(*w, 1), QStringList{"Zed"});
    // Closing writes the filters to the "Queue" section of the ini, in the short date format set
    // in SetUp.
    w->close();
    delete w;

    ini::IniFile f(ini.path());
    EXPECT_EQ(f.readString("Queue", "FUDate"), "3/31/2026");
    EXPECT_EQ(f.readString("Queue", "Status"), "0");
    EXPECT_EQ(f.readString("Queue", "StatusFilter"), "Second Appeal Sent");

    // A new window must read those settings back, both the radio button and the combo text, and
    // apply them before it is first shown.
    accounts::TFrmAcctQueue again;
    again.show();
    EXPECT_TRUE(named<QRadioButton>(again, "RbOnlyStatus")->isChecked());
    EXPECT_EQ(named<QComboBox>(again, "CbStatus")->currentText(), "Second Appeal Sent");
    EXPECT_EQ(column(again, 1), QStringList{"Zed"});
}

TEST_F(QueueFilterWindowTest, ABadStoredDateOrHostileBalanceStillOpensTheQueue)
{
    ini::IniFile f(ini.path());
    f.writeString("Queue", "FUDate", "13/45/20x6");
    // The embedded quote must not change the filter. The value counts as 0, as if nothing usable
    // had been stored.
    f.writeString("Queue", "Balance", "0' AND ACTNAME = 'Zed");
    accounts::TFrmAcctQueue w;
    w.show();
    // An unreadable stored date falls back to today, the pinned 2026-03-10.
    EXPECT_EQ(named<qmk::DateBox>(w, "DateFUDate")->date(), QDate(2026, 3, 10));
    // The balance counts as 0: every due account, not only Zed.
    EXPECT_EQ(column(w, 1), (QStringList{"Amy", "Cal", "Zed", "[Default Patient Account]"}));
    // A bad stored value is dropped without any message to the user.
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
        // Several thousands make the widest money text, "$4,825.75", which the width check below
        // must fit.
        accounts.setNumber("TOTALCHGS", 4825.75);
        accounts.post();
    }
    accounts::TFrmAcctQueue w;
    w.show();
    const QTableView *grid = named<QTableView>(w, "DBGrid1");
    QHeaderView *header = grid->horizontalHeader();
    const QFontMetrics values = grid->fontMetrics();
    for (int c = 0; c < w.model()->columnCount(); ++c) {
        const QString title = w.model()->headerData(c, Qt::Horizontal).toString();
        // At least the header's size hint, so no column title is clipped.
        EXPECT_GE(grid->columnWidth(c), header->sectionSizeHint(c)) << title.toStdString();
        for (int r = 0; r < w.model()->rowCount(); ++r) {
            const QString text = w.model()->index(r, c).data().toString();
            // Columns 2 (charges) and 5 (a date) must fit each value's full text plus an 8-pixel
            // margin.
            if (c == 2 || c == 5) { // money and dates: their whole format must show
                EXPECT_GE(grid->columnWidth(c), values.horizontalAdvance(text) + 8) << text.toStdString();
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
        // A null date marks a typed text that must be refused.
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
    QTabWidget *pages = named<QTabWidget>(w, "PageControl1");
    qmk::DateBox *date = named<qmk::DateBox>(w, "DateFUDate");
    pages->setCurrentIndex(1);
    named<QRadioButton>(w, "RbOnlyStatus")->setChecked(true);
    named<QComboBox>(w, "CbStatus")->setCurrentIndex(2);
    // Builds the Zed-only list with status 3 and 3/31. Each valid typed date below must bring back
    // exactly this list.
    date->setDate(QDate(2026, 3, 31));
    pages->setCurrentIndex(0);
    const QStringList expected = column(w, 1);
    ASSERT_EQ(expected, QStringList{"Zed"});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.clear();
        // From a date before every follow-up, so the typed date shows only once it applies.
        pages->setCurrentIndex(1);
        // No account is due by 2000-01-01, so the list differs from Zed-only. If it matches again
        // later, the typed date was applied.
        date->setDate(QDate(2000, 1, 1));
        pages->setCurrentIndex(0);
        ASSERT_EQ(pages->currentIndex(), 0);
        ASSERT_NE(column(w, 1), expected);
        pages->setCurrentIndex(1);
        // Clears the box and types keys as a user would. "033126" takes a two-digit year as 2026,
        // and "2/30/2026" is no real day.
        date->selectAll();
        date->del();
        QTest::keyClicks(date, QString::fromLatin1(c.typed));
        pages->setCurrentIndex(0);
        if (c.date.isValid()) {
            EXPECT_EQ(pages->currentIndex(), 0);
            EXPECT_TRUE(dialogs.messageTexts().isEmpty()) << dialogs.messageTexts().join('\n').toStdString();
            EXPECT_EQ(date->date(), c.date);
            EXPECT_EQ(column(w, 1), expected);
        } else {
            // A refused date keeps the filters page current. It shows one message naming
            // "Follow-up Date" and leaves the typed text as it was.
            EXPECT_EQ(pages->currentIndex(), 1);
            ASSERT_EQ(dialogs.messageTexts().size(), 1);
            EXPECT_TRUE(dialogs.messageTexts()[0].contains("Follow-up Date"))
                << dialogs.messageTexts()[0].toStdString();
            EXPECT_EQ(date->text(), QString::fromLatin1(c.typed));
        }
    }
}

// A carrier added at another workstation after the queue opened can be chosen as its filter, and
// the carrier already chosen stays chosen.
TEST_F(QueueFilterWindowTest, TheCarrierFilterListsCarriersAddedWhileTheQueueIsOpen)
{
    // Writes through its own table cursor, not the shared table, as another workstation would.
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
    QTabWidget *pages = named<QTabWidget>(w, "PageControl1");
    QComboBox *carriers = named<QComboBox>(w, "CbCarriers");
    pages->setCurrentIndex(1);
    // Blue Plan is the only carrier in the list, so it sits at index 0.
    ASSERT_EQ(carriers->findText("Blue Plan"), 0);
    carriers->setCurrentIndex(0);
    // Keeps the chosen carrier's key to compare after the list is rebuilt.
    const QString chosen = carriers->currentData().toString();
    pages->setCurrentIndex(0);
    // This name sorts before Blue Plan, so Blue Plan's index moves to 1. The check below proves
    // the choice follows the key, not the position.
    addCarrier("ADDED", "Added Later Mutual"); // before Blue Plan in name order
    pages->setCurrentIndex(1);
    EXPECT_GE(carriers->findText("Added Later Mutual"), 0);
    EXPECT_EQ(carriers->currentData().toString(), chosen);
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
        // Account 5 gets no TOTALCHGS, so its charges cell must be empty rather than "$0.00".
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

    // Each list is paired with its "all" and "show only" radio buttons.
    const struct
    {
        const char *list, *all, *only;
    } filters[] = {
        // clang-format off
        {"CbUsers",    "RbAllUsers",    "RbOnlyUser"},
        {"CbCarriers", "RbAllCarriers", "RbOnlyCarrier"},
        {"CbStatus",   "RbAllStatus",   "RbOnlyStatus"},
        {"CbPriority", "RbAllPriority", "RbOnlyPriority"},
        {"LupDenial",  "RbAllDenial",   "RbOnlyDenial"},
        // clang-format on
    };
    for (const auto &f : filters) {
        SCOPED_TRACE(f.list);
        QComboBox *list = named<QComboBox>(w, f.list);
        QRadioButton *all = named<QRadioButton>(w, f.all);
        // Starts each filter on "all", so a checked "only" button proves the pick switched it.
        all->setChecked(true);
        ASSERT_GT(list->count(), 0);
        // activated is emitted only on a user's pick, not by setCurrentIndex. So the test emits it
        // directly to act as a user choosing the first entry.
        emit list->activated(0);
        EXPECT_TRUE(named<QRadioButton>(w, f.only)->isChecked());
        // Puts the filter back to "all", so it does not narrow the rows the later steps look up.
        all->setChecked(true);
    }

    const int zed = names.indexOf("Zed");
    QTableView *grid = named<QTableView>(w, "DBGrid1");
    // Zed is highlighted before the spies exist, so they count only the double-click.
    grid->selectRow(zed);
    QSignalSpy moved(&w, &accounts::TFrmAcctQueue::accountSelected);
    QSignalSpy front(&w, &accounts::TFrmAcctQueue::activateAccountWindow);
    // A double-click on the highlighted row emits accountSelected once, with Zed's number "1", and
    // activateAccountWindow once.
    emit grid->doubleClicked(w.model()->index(zed, 1));
    ASSERT_EQ(moved.size(), 1);
    EXPECT_EQ(moved.last().at(0).toString(), "1");
    EXPECT_EQ(front.size(), 1);

    {
        dbf::Table other;
        other.open(folder.file("Working_Accounts.dbf"));
        other.setCurrentTag("ACTNUMBER");
        ASSERT_TRUE(other.findKey({"2"}));
        // Deletes Amy's account through a separate cursor, while the queue still lists her row.
        other.deleteRecord();
    }
    moved.clear();
    // Clicking the stale row emits no accountSelected. It shows one message naming account 2 and
    // drops the row from the list.
    grid->selectRow(names.indexOf("Amy"));
    EXPECT_TRUE(moved.isEmpty());
    EXPECT_EQ(dialogs.messageTexts(),
              QStringList{"Account 2 is no longer in this group: another workstation deleted or moved it."});
    EXPECT_FALSE(column(w, 1).contains("Amy"));
}

} // namespace
