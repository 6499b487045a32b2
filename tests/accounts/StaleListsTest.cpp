/*
 * Checks that the carrier and denial-type lists of the account window and the queue show table
 * changes made after they opened. Changes come from a second table cursor in this process or from
 * the separate list_writer process. Each ListCase picks a window, a change, a writer and a moment.
 * The test builds that window, writes the change through change(), triggers the moment, then reads
 * the list entries, the closed box's text or grid column 3. QueueFollowTest reuses the same SetUp
 * to check that the queue and the account window it steers land on one account after a refilter.
 */
#include "accounts/TFrmAccounts.h"
#include "accounts/TFrmAcctQueue.h"
#include "core/AppState.h"
#include "core/SharedTables.h"
#include "core/TableRoutines.h"
#include "platform/dbf/Table.h"
#include "platform/dbf/TableModel.h"
#include "AccountWindowFixture.h"
#include "ListWriter.h"
#include "SortOrderAccounts.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTabWidget>
#include <QTableView>

#include <gtest/gtest.h>

#include <memory>

using qmktest::named;

// Lists of the account window and the follow-up queue stay open while carriers and denial types
// are changed in other windows or at other workstations; they show the change at the next moment
// the user looks: the window's activation, a drop-down, a refilter.

namespace {

// The four settings a ListCase picks from.
enum class Win { Accounts, Queue };
enum class Change { CarrierAdded, CarrierRenamed, DenialDescribed };
enum class Writer { SecondCursor, SecondProcess };
enum class Moment { Activation, DropDown, FiltersShown, Refilter };

struct ListCase
{
    const char *name;
    Win window;
    Change change;
    Writer writer;
    Moment moment;
};

// GoogleTest calls this to print a parameter in failure output, so only the case name appears.
void PrintTo(const ListCase &c, std::ostream *os)
{
    *os << c.name;
}

// Twelve chosen combinations. Activation appears only with the account window, because the
// Activation branch calls window->FormActivate() and only account-window cases create window.
// FiltersShown and Refilter appear only with the queue.
const ListCase kCases[] = {
    {"WindowCarrierAddedByCursorAtActivation", Win::Accounts, Change::CarrierAdded, Writer::SecondCursor,
     Moment::Activation},
    {"WindowCarrierAddedByProcessAtDropDown", Win::Accounts, Change::CarrierAdded, Writer::SecondProcess,
     Moment::DropDown},
    {"WindowCarrierRenamedByProcessAtActivation", Win::Accounts, Change::CarrierRenamed, Writer::SecondProcess,
     Moment::Activation},
    {"WindowCarrierRenamedByCursorAtDropDown", Win::Accounts, Change::CarrierRenamed, Writer::SecondCursor,
     Moment::DropDown},
    {"WindowDenialDescribedByCursorAtActivation", Win::Accounts, Change::DenialDescribed, Writer::SecondCursor,
     Moment::Activation},
    {"WindowDenialDescribedByProcessAtActivation", Win::Accounts, Change::DenialDescribed, Writer::SecondProcess,
     Moment::Activation},
    {"QueueCarrierAddedByProcessAtFiltersShown", Win::Queue, Change::CarrierAdded, Writer::SecondProcess,
     Moment::FiltersShown},
    {"QueueCarrierAddedByCursorAtDropDown", Win::Queue, Change::CarrierAdded, Writer::SecondCursor,
     Moment::DropDown},
    {"QueueCarrierRenamedByProcessAtDropDown", Win::Queue, Change::CarrierRenamed, Writer::SecondProcess,
     Moment::DropDown},
    {"QueueDenialDescribedByCursorAtRefilter", Win::Queue, Change::DenialDescribed, Writer::SecondCursor,
     Moment::Refilter},
    {"QueueDenialDescribedByProcessAtRefilter", Win::Queue, Change::DenialDescribed, Writer::SecondProcess,
     Moment::Refilter},
    {"QueueDenialDescribedByProcessAtDropDown", Win::Queue, Change::DenialDescribed, Writer::SecondProcess,
     Moment::DropDown},
};

const QString kNewCarrierName = QStringLiteral("Prairie Mutual");
const QString kRenamed = QStringLiteral("Blue Cross Renamed");
const QString kNewDescription = QStringLiteral("Necessity not shown");

class StaleListsTest : public qmktest::AccountWindowFixture, public ::testing::WithParamInterface<ListCase>
{
protected:
    void SetUp() override
    {
        // Base setup runs first. If it fails, this setup stops.
        ASSERT_NO_FATAL_FAILURE(AccountWindowFixture::SetUp());
        // The windows look up carrier names through this shared table.
        ASSERT_TRUE(qmk::OpenDataTable(qmk::SharedTables::instance().TblCarriers, QStringLiteral("Carriers.dbf")));
        addCarriers({"AAAA", "BCBS"});
        dbf::Table accounts;
        accounts.open(folder + QStringLiteral("Working_Accounts.dbf"));
        for (const qmktest::SortOrderAccount &a : qmktest::kSortOrderAccounts)
            qmktest::appendSortOrderAccount(accounts, a);
        // Every account is due, on carrier BCBS, with denial type 2.
        for (accounts.first(); !accounts.eof(); accounts.next()) {
            accounts.edit();
            accounts.setText(QStringLiteral("POLICY1CAR"), QStringLiteral("BCBS"));
            accounts.setInteger(QStringLiteral("DENIALTYPE"), 2);
            accounts.setDate(QStringLiteral("FUDATE"), QDate(2000, 1, 1));
            accounts.post();
        }
    }

    void TearDown() override
    {
        // The queue is destroyed before the base teardown runs.
        queue.reset();
        AccountWindowFixture::TearDown();
    }

    // Either writes in this process through writeListRow, or runs list_writer next to the test
    // binary with the same arguments. That process must print "written" within 20 seconds, and its
    // stderr is shown on failure.
    void write(Writer writer, const QString &table, const QString &keyField, const QString &key,
               const QString &field, const QString &value)
    {
        if (writer == Writer::SecondCursor) {
            qmktest::writeListRow(folder + table, keyField, key, field, value);
            return;
        }
        QProcess other;
        other.start(QCoreApplication::applicationDirPath() + QStringLiteral("/list_writer/list_writer"),
                    {folder + table, keyField, key, field, value});
        ASSERT_TRUE(other.waitForFinished(20000));
        ASSERT_EQ(other.readAllStandardOutput().trimmed(), QByteArray("written"))
            << other.readAllStandardError().toStdString();
    }

    // Adds carrier PRAI, renames carrier BCBS, or sets a new description on denial type 2.
    void change(const ListCase &c)
    {
        switch (c.change) {
        case Change::CarrierAdded:
            write(c.writer, QStringLiteral("Carriers.dbf"), QStringLiteral("CARRIER"), QStringLiteral("PRAI"),
                  QStringLiteral("NAME"), kNewCarrierName);
            break;
        case Change::CarrierRenamed:
            write(c.writer, QStringLiteral("Carriers.dbf"), QStringLiteral("CARRIER"), QStringLiteral("BCBS"),
                  QStringLiteral("NAME"), kRenamed);
            break;
        case Change::DenialDescribed:
            write(c.writer, QStringLiteral("DenialTypes.dbf"), QStringLiteral("DENIALNO"), QStringLiteral("2"),
                  QStringLiteral("DENIALDESC"), kNewDescription);
            break;
        }
    }

    // Reads every row of the box's model in one column, not just the current entry.
    static QStringList entries(const QComboBox *box, int column)
    {
        QStringList out;
        for (int r = 0; r < box->model()->rowCount(); ++r)
            out << box->model()->index(r, column).data().toString();
        return out;
    }

    // Opening and closing the popup is the drop-down moment at which a list must refresh.
    static void dropDown(QComboBox *box)
    {
        box->showPopup();
        box->hidePopup();
    }

    QComboBox *queueList(Change c)
    {
        // Denial changes are checked in the denial filter, and carrier changes in the carrier
        // filter.
        return named<QComboBox>(queue, c == Change::DenialDescribed ? "LupDenial" : "CbCarriers");
    }
    // The queue's pages: 0 the accounts due, 1 the filters.
    void showQueuePage(int page) { named<QTabWidget>(queue, "PageControl1")->setCurrentIndex(page); }

    std::unique_ptr<accounts::TFrmAcctQueue> queue;
};

TEST_P(StaleListsTest, AListShowsItsTablesChangeAtTheNextLook)
{
    const ListCase c = GetParam();
    QComboBox *list = nullptr;
    if (c.window == Win::Accounts) {
        window = std::make_unique<accounts::TFrmAccounts>();
        ASSERT_FALSE(window->tableOpenFailed());
        list = child<QComboBox>(c.change == Change::DenialDescribed ? QStringLiteral("CmbDENIALTYPE")
                                                                    : QStringLiteral("CmbPOLICY1CAR"));
        // Baseline before the change, so a new text afterwards shows the list refreshed.
        ASSERT_EQ(list->currentText(),
                  c.change == Change::DenialDescribed ? QStringLiteral("Medical necessity")
                                                      : QStringLiteral("BCBS"));
    } else {
        queue = std::make_unique<accounts::TFrmAcctQueue>();
        ASSERT_FALSE(queue->openFailed());
        queue->show();
        // For DropDown the filters page is already current before the change, so any refresh must
        // come from the drop-down itself.
        if (c.moment == Moment::DropDown)
            showQueuePage(1); // the filters already show when the table changes
        list = queueList(c.change);
    }
    ASSERT_NE(list, nullptr);

    ASSERT_NO_FATAL_FAILURE(change(c));

    switch (c.moment) {
    case Moment::Activation: window->FormActivate(); break;
    case Moment::DropDown: dropDown(list); break;
    case Moment::FiltersShown: showQueuePage(1); break;
    // Leaving the filters page for the list page reapplies the filters and reloads the rows.
    case Moment::Refilter:
        showQueuePage(1);
        showQueuePage(0);
        break;
    }

    switch (c.change) {
    case Change::CarrierAdded:
        EXPECT_TRUE(entries(list, 0).contains(kNewCarrierName)) << entries(list, 0).join('|').toStdString();
        if (c.window == Win::Accounts) {
            // Adding a carrier must not change which carrier the account shows.
            EXPECT_EQ(list->currentText(), QStringLiteral("BCBS")); // the account's carrier stays shown
        }
        break;
    case Change::CarrierRenamed:
        EXPECT_TRUE(entries(list, 0).contains(kRenamed)) << entries(list, 0).join('|').toStdString();
        // The rename must replace the entry, not sit beside its earlier text.
        EXPECT_FALSE(entries(list, 0).contains(QStringLiteral("Carrier BCBS")));
        if (c.window == Win::Accounts) {
            EXPECT_EQ(list->currentText(), QStringLiteral("BCBS"));
        }
        break;
    case Change::DenialDescribed:
        if (c.window == Win::Accounts) {
            // The closed box shows the account's denial type by its new description.
            EXPECT_EQ(list->currentText(), kNewDescription);
        } else if (c.moment == Moment::Refilter) {
            // Column 3 holds each due row's denial description. Every row has type 2, so each must
            // show the new text.
            dbf::TableModel *model = queue->model();
            ASSERT_GT(model->rowCount(), 0);
            for (int r = 0; r < model->rowCount(); ++r)
                EXPECT_EQ(model->index(r, 3).data().toString(), kNewDescription) << r;
        } else {
            EXPECT_TRUE(entries(list, 0).contains(kNewDescription)) << entries(list, 0).join('|').toStdString();
        }
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Lists, StaleListsTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ListCase> &info) {
                             return std::string(info.param.name);
                         });

} // namespace

namespace {

// Reuses the StaleListsTest SetUp as a plain TEST_F, so no parameter is read.
class QueueFollowTest : public StaleListsTest
{ };

// The queue and the account window it steers show the same account after the filters change.
TEST_F(QueueFollowTest, AfterFiltersTheQueueAndTheWindowShowOneAccount)
{
    window = std::make_unique<accounts::TFrmAccounts>();
    queue = std::make_unique<accounts::TFrmAcctQueue>();
    // Each account the queue selects is passed to the account window's ProcessGridClick.
    QObject::connect(queue.get(), &accounts::TFrmAcctQueue::accountSelected, window.get(),
                     &accounts::TFrmAccounts::ProcessGridClick);
    window->show();
    queue->show();
    QTableView *grid = named<QTableView>(queue, "DBGrid1");
    grid->selectRow(2);
    // Gives the account number in column 0 of the first selected row, or empty when no row is
    // selected.
    const auto highlighted = [&] {
        const QModelIndexList rows = grid->selectionModel()->selectedRows();
        return rows.isEmpty() ? QString() : queue->model()->index(rows.first().row(), 0).data().toString();
    };
    const QString chosen = highlighted();
    ASSERT_FALSE(chosen.isEmpty());
    EXPECT_EQ(window->TblAccount.text(QStringLiteral("ACTNUMBER")), chosen);

    // Going to the filters page and back refilters the list.
    showQueuePage(1);
    showQueuePage(0);
    const QString after = highlighted();
    EXPECT_FALSE(after.isEmpty());
    EXPECT_EQ(window->TblAccount.text(QStringLiteral("ACTNUMBER")), after);
    // After the refilter the grid is on row 0, and the window shows the account highlighted there.
    EXPECT_EQ(grid->currentIndex().row(), 0);
}

} // namespace
