/*
 * Tests the batch-letter patient picker and its quick-add dialog on a batch data folder with two
 * account groups and a shared carrier table. SetUp seeds three accounts (one already ticked in
 * MISCBOOL) and a carrier, opens BatchLetters and installs the carrier properties dialog. TearDown
 * undoes these in reverse, so the shared tables close after the batch that uses them. Ticks are
 * checked by reopening the group's accounts file, so each assertion sees what was stored rather
 * than what the grid shows. Nested dialogs are answered by queuing ScriptedDialogs answers, or by
 * scripts registered before the click that opens them.
 */
#include "letters/BatchLetters.h"
#include "letters/TFrmSelectPatients.h"
#include "letters/TFrmSelectPatientsAdd.h"

#include "accounts/CarrierPropsInstall.h"
#include "accounts/TFrmCarrierProps.h"
#include "core/AppState.h"
#include "core/CarrierOnTheFly.h"
#include "core/SharedTables.h"
#include "core/TableRoutines.h"
#include "platform/dbf/Table.h"
#include "platform/dbf/TableModel.h"
#include "platform/ui/ScriptedDialogs.h"
#include "support/QtPrinters.h"
#include "support/ModalWatch.h"
#include "support/TestSupport.h"
#include "BatchDataFolder.h"
#include "support/NamedWidget.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using qmktest::named;

namespace {

using letters::BatchLetters;
using letters::TFrmSelectPatients;
using letters::TFrmSelectPatientsAdd;

// The script fires when a modal dialog of this object name shows, so it must be registered before
// the action that opens it.
void whenDialogShows(const QString &objectName, std::function<void(QDialog *)> act)
{
    qmktest::whenModalNamed<QDialog>(objectName, act);
}

class SelectPatientsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Stops SetUp if building the folder failed, so no rows are written into tables that are
        // not there.
        ASSERT_NO_FATAL_FAILURE(useBatchDataFolder(mFolder.path(), QStringLiteral("5")));
        addAccount("Working", "W-2", "Baker", true); // ticked in an earlier, cancelled batch
        addAccount("Working", "W-1", "Zulu", false);
        addAccount("Resolved", "R-1", "Rhodes", false);
        addCarrier("Acme Health", "Acme Health");
        mBatch = std::make_unique<BatchLetters>();
        ASSERT_TRUE(mBatch->open());
        accounts::installCarrierProps(); // as the program does at start
    }
    void TearDown() override
    {
        // The props dialog hook is cleared first, then the batch, then the shared tables, so
        // nothing the test installed or opened outlives the temporary folder.
        qmk::CarrierOnTheFly::setPropsDialog({});
        mBatch.reset();
        qmk::SharedTables::instance().closeAll();
    }

    // Writes straight into "<group>_Accounts.dbf" through a table handle of its own, separate from
    // those the batch holds.
    void addAccount(const QString &group, const QString &number, const QString &name, bool ticked)
    {
        dbf::Table t;
        t.open(mFolder.path() + group + "_Accounts.dbf");
        t.append();
        t.setText("ACTNUMBER", number);
        t.setText("ACTNAME", name);
        t.setBoolean("MISCBOOL", ticked);
        t.post();
    }
    // Goes through the shared carrier table and flushes it, so the new row is on disk before any
    // dialog reads the carriers.
    void addCarrier(const QString &key, const QString &name)
    {
        dbf::Table &c = qmk::SharedTables::instance().TblCarriers;
        c.append();
        c.setText("CARRIER", key);
        c.setText("NAME", name);
        qmk::SharedTables::postAndFlush(c);
    }
    // Reopens the accounts file on each call and lists ticked account numbers in file order; for
    // Working it gives {"W-2"} right after SetUp.
    QStringList ticked(const QString &group)
    {
        dbf::Table t;
        t.open(mFolder.path() + group + "_Accounts.dbf");
        QStringList out;
        for (t.first(); !t.eof(); t.next())
            if (t.boolean("MISCBOOL"))
                out << t.text("ACTNUMBER");
        return out;
    }
    // Fetches every row first because the model loads lazily, and a later row could otherwise be
    // missed. Column 1 holds the account number, and -1 means the account is not listed.
    static int rowOf(dbf::TableModel *m, const QString &account)
    {
        while (m->canFetchMore())
            m->fetchMore();
        for (int row = 0; row < m->rowCount(); ++row)
            if (m->index(row, 1).data().toString() == account)
                return row;
        return -1;
    }

    qmktest::TempFolder mFolder;
    ui::ScriptedDialogs mDialogs;
    // Held by pointer so that TearDown can destroy the batch before the shared tables close.
    std::unique_ptr<BatchLetters> mBatch;
};

TEST_F(SelectPatientsTest, ShowsTheBatchGroupAndCountsEveryTickedAccount)
{
    TFrmSelectPatients dlg(*mBatch);
    dlg.show();
    QTableView *grid = named<QTableView>(dlg, "wwDBGrid1"); // the group's accounts
    EXPECT_EQ(dlg.windowTitle(), "Select Patients for Batch Letters");
    EXPECT_EQ(named<QComboBox>(dlg, "LupActGroup")->currentText(), "Working");
    dbf::TableModel *m = dlg.patientsModel();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->headerData(0, Qt::Horizontal).toString(), "Include");
    EXPECT_EQ(m->headerData(15, Qt::Horizontal).toString(), "User");
    // Every title reads whole, the narrow "Include" and "User" too.
    for (int c = 0; c < m->columnCount(); ++c)
        EXPECT_GE(grid->columnWidth(c), grid->horizontalHeader()->sectionSizeHint(c))
            << m->headerData(c, Qt::Horizontal).toString().toStdString();
    // The accounts' own data is not edited from here.
    EXPECT_FALSE(m->flags(m->index(0, 1)) & Qt::ItemIsEditable);

    // One click anywhere in the "Include" cell ticks it, and it is stored at once.
    const int row = rowOf(m, "W-1");
    ASSERT_GE(row, 0);
    const QRect cell = grid->visualRect(m->index(row, 0));
    // The first click lands near the cell's corner rather than on its box. W-1 is listed after W-2
    // because ticked() reads in file order.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.topLeft() + QPoint(2, 2));
    EXPECT_EQ(ticked("Working"), QStringList({"W-2", "W-1"}));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(ticked("Working"), QStringList({"W-2"}));
    // A third click ticks W-1 again, so two accounts are ticked when OK is pressed.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());

    named<QPushButton>(dlg, "Button4")->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    // Tag carries the count of ticked accounts: W-2 and W-1 give 2.
    EXPECT_EQ(dlg.Tag, 2);
}

// A click on a row's "Include" box makes that row current, so that Space then ticks the same
// patient again rather than the one current before.
TEST_F(SelectPatientsTest, AClickOnAnIncludeBoxMakesItsRowCurrent)
{
    TFrmSelectPatients dlg(*mBatch);
    dlg.show();
    QTableView *grid = named<QTableView>(dlg, "wwDBGrid1");
    dbf::TableModel *m = dlg.patientsModel();
    ASSERT_NE(m, nullptr);
    const int last = rowOf(m, "W-1");
    ASSERT_GT(last, 0);
    // Row 0 is current before the click, so the Space key afterwards shows which row the click
    // made current.
    grid->setCurrentIndex(m->index(0, 1));
    const QStringList before = ticked("Working");
    const QRect cell = grid->visualRect(m->index(last, 0));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_NE(ticked("Working"), before);
    EXPECT_EQ(grid->currentIndex().row(), last);
    // Space toggles the current row, which undoes the click's tick and returns the stored ticks to
    // their earlier state.
    QTest::keyClick(grid, Qt::Key_Space);
    EXPECT_EQ(ticked("Working"), before);
    dlg.reject();
}

TEST_F(SelectPatientsTest, AnotherGroupReloadsItsAccountsAndKeepsTheFirstGroupsTicks)
{
    TFrmSelectPatients dlg(*mBatch);
    QComboBox *group = named<QComboBox>(dlg, "LupActGroup");
    // Switching group sets BatchGroup, reopens the fields table and rebuilds the model, so the
    // model is fetched only after the switch.
    group->setCurrentIndex(group->findText("Resolved"));
    EXPECT_EQ(mBatch->BatchGroup, "Resolved");
    dbf::TableModel *m = dlg.patientsModel();
    ASSERT_NE(rowOf(m, "R-1"), -1);
    EXPECT_EQ(rowOf(m, "W-1"), -1);
    EXPECT_TRUE(mBatch->TblFields.path().endsWith("Resolved_Fields.dbf", Qt::CaseInsensitive));
    // Setting the check state through the model stores it at once, as a click does.
    m->setData(m->index(rowOf(m, "R-1"), 0), Qt::Checked, Qt::CheckStateRole);
    dlg.reject();
    // Cancel keeps what was ticked, in both groups.
    EXPECT_EQ(ticked("Resolved"), QStringList({"R-1"}));
    EXPECT_EQ(ticked("Working"), QStringList({"W-2"}));
}

TEST_F(SelectPatientsTest, AGroupWhoseAccountsWillNotOpenListsNobody)
{
    // With all three files gone, the group's accounts cannot open, and the message names the .dbf.
    for (const char *ext : {".dbf", ".dbt", ".mdx"})
        QFile::remove(mFolder.path() + "Resolved_Accounts" + ext);
    TFrmSelectPatients dlg(*mBatch);
    QComboBox *group = named<QComboBox>(dlg, "LupActGroup");
    group->setCurrentIndex(group->findText("Resolved"));
    EXPECT_EQ(mDialogs.messageTexts(),
              QStringList({"Unable to open the file: " + mFolder.path()
                           + "Resolved_Accounts.dbf\nthe table file does not exist"}));
    // No model is left, rather than the previous group's one.
    EXPECT_EQ(dlg.patientsModel(), nullptr);
    named<QPushButton>(dlg, "Button4")->click();
    // With no accounts listed, OK reports a count of 0.
    EXPECT_EQ(dlg.Tag, 0);
}

TEST_F(SelectPatientsTest, TitleClicksSortByNumberOrName)
{
    TFrmSelectPatients dlg(*mBatch);
    const struct
    {
        const char *field;
        const char *tag;
    } cases[] = {{"ACTNAME", "ACTNAME"}, {"PATNAME", "ACTNAME"}, {"ACTNUMBER", "ACTNUMBER"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.field);
        dlg.wwDBGrid1TitleButtonClick(c.field);
        EXPECT_EQ(mBatch->TblPatients.currentTag(), c.tag);
    }
    dlg.wwDBGrid1TitleButtonClick("ACTNAME");
    dbf::TableModel *m = dlg.patientsModel();
    EXPECT_GT(rowOf(m, "W-1"), rowOf(m, "W-2")); // Baker before Zulu
    dlg.wwDBGrid1TitleButtonClick("ACTNUMBER");
    // Number order puts W-1 before W-2, the reverse of name order.
    EXPECT_LT(rowOf(m, "W-1"), rowOf(m, "W-2"));
}

TEST_F(SelectPatientsTest, QuickAddStoresNewPatientsAndAsksBeforeDeleting)
{
    {
        TFrmSelectPatientsAdd add(mBatch->TblBatch);
        const auto field = [&add](const char *name) { return named<QLineEdit>(add, name); };
        EXPECT_EQ(add.windowTitle(), "Quick Add New Patients");
        QTest::keyClicks(field("ACTNUMBER"), "N-1");
        QTest::keyClicks(field("ACTNAME"), "Newman");
        // 13/45/2020 is no calendar date, so OK must refuse it.
        QTest::keyClicks(field("ADMITDATE"), "13/45/2020");
        named<QPushButton>(add, "BtnOK")->click();
        // A date that is no date keeps the dialog open and loses nothing typed.
        EXPECT_EQ(mDialogs.messageTexts(), QStringList({"\"13/45/2020\" is not a valid date."}));
        EXPECT_EQ(field("ACTNAME")->text(), "Newman");
        field("ADMITDATE")->clear();
        QTest::keyClicks(field("ADMITDATE"), "3/4/2020");
        // The "$" and the thousands comma are accepted, and the value is stored as 1250.5.
        QTest::keyClicks(field("TOTALCHGS"), "$1,250.50");
        named<QPushButton>(add, "BtnOK")->click();
        EXPECT_EQ(add.result(), QDialog::Accepted);
    }
    // The first dialog has been destroyed by now; OK had already posted the record, so it counts.
    ASSERT_EQ(mBatch->TblBatch.recordCount(), 1);
    mBatch->TblBatch.first();
    EXPECT_EQ(mBatch->TblBatch.text("ACTNAME"), "Newman");
    EXPECT_EQ(mBatch->TblBatch.date("ADMITDATE"), QDate(2020, 3, 4));
    EXPECT_DOUBLE_EQ(mBatch->TblBatch.number("TOTALCHGS"), 1250.5);

    // A new quick-add dialog opens on the table's current record, here N-1.
    TFrmSelectPatientsAdd add(mBatch->TblBatch);
    EXPECT_EQ(named<QLineEdit>(add, "ACTNUMBER")->text(), "N-1");
    mDialogs.clear();
    // Answers are queued before the click that asks for them; No keeps the record.
    mDialogs.pushAnswer(ui::Answer::No);
    named<QPushButton>(add, "NavDelete")->click();
    EXPECT_EQ(mDialogs.messageTexts(), QStringList({"Delete record?"}));
    EXPECT_EQ(mBatch->TblBatch.recordCount(), 1);
    mDialogs.pushAnswer(ui::Answer::Yes);
    named<QPushButton>(add, "NavDelete")->click();
    EXPECT_EQ(mBatch->TblBatch.recordCount(), 0);
    // Cancel on an untouched new patient stores nothing.
    named<QPushButton>(add, "NavInsert")->click();
    named<QPushButton>(add, "BtnCancel")->click();
    EXPECT_EQ(mBatch->TblBatch.recordCount(), 0);
}

TEST_F(SelectPatientsTest, ACarrierNotOnFileCanBeAddedOnTheSpot)
{
    const struct Case
    {
        const char *name;
        const char *typed;
        ui::Answer answer;
        bool confirmDetails;
        QString stored;     // the patient's POLICY1CAR afterwards
        QString carrierKey; // the key of the carrier added, empty for none
    } cases[] = {
        {"no", "Blue Shield", ui::Answer::No, false, "Acme Health", ""},
        {"added", "Blue Shield", ui::Answer::Yes, true, "Blue Shield", "Blue Shield"},
        {"its key is taken", "Acme", ui::Answer::Yes, true, "Acme1", "Acme1"},
        {"details cancelled", "Cigna", ui::Answer::Yes, false, "", ""},
    };
    addCarrier("Acme", "Acme Old Name"); // a key equal to the name typed in one case
    // One carrier from SetUp and one added above; each case that adds a carrier raises this by
    // one.
    int carriersExpected = 2;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        mDialogs.clear();
        // A patient whose carrier is Acme Health.
        mBatch->TblBatch.append();
        mBatch->TblBatch.setText("ACTNUMBER", "P-1");
        mBatch->TblBatch.setText("POLICY1CAR", "Acme Health");
        mBatch->TblBatch.post();

        TFrmSelectPatientsAdd add(mBatch->TblBatch);
        QComboBox *carrier = named<QComboBox>(add, "Carrier1");
        // Typing a name that is not in the list and then pressing OK makes the dialog ask whether
        // to add the carrier.
        carrier->setEditText(c.typed);
        mDialogs.pushAnswer(c.answer);
        // The props dialog opens only after a Yes, so only then is a script registered for it.
        if (c.answer == ui::Answer::Yes) {
            whenDialogShows("FrmCarrierProps", [&c](QDialog *d) {
                // The program's one carrier properties dialog, as the account window shows it.
                auto *props = qobject_cast<accounts::TFrmCarrierProps *>(d);
                ASSERT_NE(props, nullptr);
                const auto edit = [props](const char *name) { return qmktest::named<QLineEdit>(props, name); };
                EXPECT_EQ(edit("Edit2")->text(), c.typed);
                // Edit1 proposes the key: the typed name, or a unique variant such as Acme1 when
                // that name is already a key.
                EXPECT_EQ(edit("Edit1")->text(), c.carrierKey.isEmpty() ? QString(c.typed) : c.carrierKey);
                EXPECT_FALSE(edit("EdContact")->isEnabled());
                QTest::keyClicks(edit("EdPolicy1Ph"), "555-0100");
                // Button1 confirms the details and Button2 cancels them. After a cancel, no
                // carrier is added and the patient's carrier is stored empty.
                qmktest::named<QPushButton>(props, c.confirmDetails ? "Button1" : "Button2")->click();
            });
        }
        named<QPushButton>(add, "BtnOK")->click();
        EXPECT_EQ(mDialogs.messageTexts(),
                  QStringList({"This insurance carrier is not on file.  Do you want to add it?"}));
        // Only this case's patient is in the table; it is deleted at the end, so each case starts
        // from an empty table.
        mBatch->TblBatch.first();
        EXPECT_EQ(mBatch->TblBatch.text("POLICY1CAR"), c.stored);

        dbf::Table &carriers = qmk::SharedTables::instance().TblCarriers;
        // The CARRIER tag lets findKey look up by key; the tag is set to NAME at the end of the
        // case.
        carriers.setCurrentTag("CARRIER");
        if (!c.carrierKey.isEmpty()) {
            ASSERT_TRUE(carriers.findKey({c.carrierKey}));
            EXPECT_EQ(carriers.text("NAME"), c.typed);
            EXPECT_EQ(carriers.text("PHONE"), "555-0100");
            // The list offers the new carrier with its key beside its name.
            const QAbstractItemModel *list = carrier->model();
            const int row = carrier->currentIndex();
            EXPECT_EQ(list->index(row, 0).data().toString(), c.typed);
            EXPECT_EQ(list->index(row, 1).data().toString(), c.carrierKey);
        }
        if (!c.carrierKey.isEmpty())
            ++carriersExpected;
        EXPECT_EQ(carriers.recordCount(), carriersExpected);
        carriers.setCurrentTag("NAME");
        mBatch->TblBatch.first();
        mBatch->TblBatch.deleteRecord();
    }
}

// The "Policy Carrier" list shows every carrier's name and, beside it, its unique key: two
// carriers of one name are told apart, and the key is what the patient gets.
TEST_F(SelectPatientsTest, TheCarrierListShowsNameAndUniqueKey)
{
    // Two carriers share one name, so only their keys can tell them apart.
    addCarrier("BCBS-TX", "Blue Cross");
    addCarrier("BCBS-OK", "Blue Cross");
    mBatch->TblBatch.append();
    mBatch->TblBatch.setText("ACTNUMBER", "P-1");
    mBatch->TblBatch.post();
    TFrmSelectPatientsAdd add(mBatch->TblBatch);
    QComboBox *carrier = named<QComboBox>(add, "Carrier1");
    const QAbstractItemModel *list = carrier->model();
    ASSERT_EQ(list->columnCount(), 2);
    EXPECT_EQ(list->headerData(0, Qt::Horizontal).toString(), "Carrier Name");
    EXPECT_EQ(list->headerData(1, Qt::Horizontal).toString(), "Unique Key");
    QStringList shown;
    for (int r = 0; r < list->rowCount(); ++r)
        if (list->index(r, 0).data().toString() == "Blue Cross")
            shown << list->index(r, 1).data().toString();
    shown.sort();
    EXPECT_EQ(shown, QStringList({"BCBS-OK", "BCBS-TX"}));
    // Choosing the second of the two stores its own key.
    const int chosen = carrier->findData("BCBS-TX");
    ASSERT_GT(chosen, 0);
    carrier->setCurrentIndex(chosen);
    named<QPushButton>(add, "BtnOK")->click();
    mBatch->TblBatch.first();
    EXPECT_EQ(mBatch->TblBatch.text("POLICY1CAR"), "BCBS-TX");
}

} // namespace
