/*
 * Tests TableModel, a grid model over a Table cursor. Its columns come from fields, from lookups
 * (into another table or through a function), from calculations and through formatters, and its
 * rows are read in the cursor's tag order and through its filter. The fixture creates an accounts
 * table with two tags and a carriers table, posts four accounts out of name order, and leaves the
 * cursor on the first row by ACTNAME. Each test builds its model over that cursor. The column
 * helper pulls every row by calling fetchMore until canFetchMore is false, because the model reads
 * rows in batches, as the large-table test shows.
 */
#include "platform/dbf/TableModel.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>

#include <QApplication>
#include <QScrollBar>
#include <QTableView>

using dbf::DbfError;
using dbf::FieldDef;
using dbf::FieldType;
using dbf::Table;
using dbf::TableModel;

namespace {

const QList<FieldDef> accountFields = {
    {"ACTNUMBER", FieldType::Character, 10, 0}, {"ACTNAME", FieldType::Character, 20, 0},
    {"TOTALCHGS", FieldType::Numeric, 12, 2},   {"FUDATE", FieldType::Date, 8, 0},
    {"STATTYPE", FieldType::Numeric, 3, 0},     {"POLICY1CAR", FieldType::Character, 10, 0},
    {"MISCBOOL", FieldType::Logical, 1, 0},
};

// One account as the tests write it; add copies each member to its field. A default QDate is
// stored as an empty follow-up date and shows as "".
struct Account
{
    QString number;
    QString name;
    double charges;
    QDate followUp;
    int status;
    QString carrier;
};

class TableModelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Table::create(folder.file("G_Accounts.dbf"), accountFields,
                      {{"ACTNAME", "ACTNAME"}, {"ACTNUMBER", "ACTNUMBER"}});
        // Carriers has a tag on each field, so the lookup test can put the cursor on NAME and
        // check that the lookup leaves it there.
        Table::create(folder.file("Carriers.dbf"),
                      {{"CARRIER", FieldType::Character, 10, 0}, {"NAME", FieldType::Character, 20, 0}},
                      {{"CARRIER", "CARRIER"}, {"NAME", "NAME"}});
        accounts.open(folder.file("G_Accounts.dbf"));
        carriers.open(folder.file("Carriers.dbf"));
        for (const auto &[key, name] :
             {std::pair{"AETNA", "Aetna Health"}, {"AETNA1", "Aetna West"}, {"BLUE", "Blue Shield"}}) {
            carriers.append();
            carriers.setText("CARRIER", key);
            carriers.setText("NAME", name);
            carriers.post();
        }
        // Rows are appended out of name order, so record order differs from ACTNAME order. By
        // ACTNAME they read Adams, Baker, Carter, Dunn, which is also A-1 to A-4. Baker's carrier
        // "AET" matches no key exactly, and Dunn has none.
        const Account rows[] = {
            {"A-3", "Carter", 300.5, QDate(2003, 3, 14), 2, "BLUE"},
            {"A-1", "Adams", 12.0, QDate(), 0, "AETNA"},
            {"A-2", "Baker", 1250.0, QDate(2003, 3, 16), 7, "AET"},
            {"A-4", "Dunn", 99.99, QDate(2003, 1, 2), 1, ""},
        };
        for (const Account &a : rows)
            add(a);
        // Every model in these tests starts from this cursor state: the ACTNAME tag, on the first
        // row.
        accounts.setCurrentTag("ACTNAME");
        accounts.first();
    }

    void add(const Account &a)
    {
        accounts.append();
        accounts.setText("ACTNUMBER", a.number);
        accounts.setText("ACTNAME", a.name);
        accounts.setNumber("TOTALCHGS", a.charges);
        accounts.setDate("FUDATE", a.followUp);
        accounts.setInteger("STATTYPE", a.status);
        accounts.setText("POLICY1CAR", a.carrier);
        accounts.post();
    }

    // Fetches until the model has loaded every row, then returns column c's display text. Without
    // the loop, rowCount would cover only the rows loaded so far.
    static QStringList column(TableModel &m, int c)
    {
        while (m.canFetchMore())
            m.fetchMore();
        QStringList out;
        for (int r = 0; r < m.rowCount(); ++r)
            out << m.data(m.index(r, c)).toString();
        return out;
    }

    qmktest::TempFolder folder;
    Table accounts;
    Table carriers;
};

TEST_F(TableModelTest, ShowsFieldsLookupsAndCalculationsInTheCursorsOrder)
{
    TableModel model(&accounts);
    const QStringList statuses = {"Open", "Appealed"};
    model.addField("ACTNUMBER", "Account Number");
    model.addField("ACTNAME", "Account Name");
    model.addField("TOTALCHGS", "Total Charges");
    model.addField("FUDATE", "Follow-up Date");
    model.addLookup("Carrier Name", "POLICY1CAR", &carriers, "CARRIER", "NAME");
    // Status 0 gives "Invalid or not set", and 1 and 2 pick from statuses (2 gives "Appealed"). 7
    // lies past the list and gives an empty string.
    model.addLookup("Account Status", "STATTYPE", [&](const QVariant &key) -> QVariant {
        const int n = key.toInt();
        if (n < 1)
            return "Invalid or not set";
        return n <= statuses.size() ? statuses.at(n - 1) : QString();
    });
    // addCalculated returns the new column's index, 6 after six columns, which the checks below
    // use as big.
    const int big = model.addCalculated(
        "Big", [](const Table &row) { return row.number("TOTALCHGS") >= 1000 ? "yes" : "no"; });
    model.setFormatter(2, [](const QVariant &v) { return "$" + QString::number(v.toDouble(), 'f', 2); });

    // Moves carriers to a known tag and row so the test can show that the lookups do not move it.
    carriers.setCurrentTag("NAME");
    carriers.last();
    const auto carrierBefore = carriers.bookmark();

    // A field unknown to the table, or to the lookup's table, throws and adds no column, so the
    // count stays 7.
    EXPECT_THROW(model.addField("NOSUCH", "Nothing"), DbfError);
    EXPECT_THROW(model.addLookup("Carrier Phone", "POLICY1CAR", &carriers, "CARRIER", "PHONE"), DbfError);
    EXPECT_EQ(model.columnCount(), 7);
    EXPECT_EQ(model.headerData(4, Qt::Horizontal).toString(), "Carrier Name");
    EXPECT_EQ(column(model, 1), (QStringList{"Adams", "Baker", "Carter", "Dunn"}));
    EXPECT_EQ(column(model, 0), (QStringList{"A-1", "A-2", "A-3", "A-4"}));
    EXPECT_EQ(column(model, 2), (QStringList{"$12.00", "$1250.00", "$300.50", "$99.99"}));
    EXPECT_EQ(column(model, 3), (QStringList{"", "03/16/2003", "03/14/2003", "01/02/2003"}));
    // "AET" is the start of a carrier key but no carrier's key: no name.
    EXPECT_EQ(column(model, 4), (QStringList{"Aetna Health", "", "Blue Shield", ""}));
    // Adams 0 gives invalid, Baker 7 gives empty, Carter 2 gives Appealed, Dunn 1 gives Open.
    EXPECT_EQ(column(model, 5), (QStringList{"Invalid or not set", "", "Appealed", "Open"}));
    EXPECT_EQ(column(model, big), (QStringList{"no", "yes", "no", "no"}));
    EXPECT_EQ(model.data(model.index(0, 2), Qt::EditRole).toDouble(), 12.0);
    EXPECT_EQ(model.data(model.index(2, 3), Qt::EditRole).toDate(), QDate(2003, 3, 14));

    // Looking up left the carriers cursor where its window had it.
    EXPECT_EQ(carriers.currentTag(), "NAME");
    EXPECT_EQ(carriers.bookmark(), carrierBefore);
}

TEST_F(TableModelTest, ReadsThroughTheCursorsFilterAndPutsItBack)
{
    // Adams fails on charges (12.00) and Baker on the date (3/16), which leaves Carter and Dunn.
    accounts.setFilter("TOTALCHGS >= '99.99' AND FUDATE < '3/16/2003'");
    accounts.setFiltered(true);
    accounts.setCurrentTag("ACTNUMBER");
    // The cursor sits on A-4, Dunn, so the test can check that reading the model puts it back
    // there.
    accounts.last();
    const auto before = accounts.bookmark();

    TableModel model(&accounts);
    model.addField("ACTNAME", "Account Name");
    EXPECT_EQ(column(model, 0), (QStringList{"Carter", "Dunn"}));
    EXPECT_EQ(accounts.bookmark(), before);
    EXPECT_EQ(accounts.text("ACTNAME"), "Dunn");

    accounts.setFiltered(false);
    // After the filter is turned off, refresh has to run before the model shows all four rows.
    model.refresh();
    EXPECT_EQ(column(model, 0), (QStringList{"Adams", "Baker", "Carter", "Dunn"}));
    accounts.last();
    // rowOfCursor maps the cursor's record to a model row, and moveCursorTo does the reverse: row
    // 1 is A-2.
    EXPECT_EQ(model.rowOfCursor(), 3);
    ASSERT_TRUE(model.moveCursorTo(1));
    EXPECT_EQ(accounts.text("ACTNUMBER"), "A-2");
}

TEST_F(TableModelTest, EditsPostThroughTheCursor)
{
    TableModel model(&accounts);
    // The third argument makes a column editable; number, added without it, reports no
    // ItemIsEditable flag.
    const int name = model.addField("ACTNAME", "Account Name", true);
    const int due = model.addField("FUDATE", "Follow-up Date", true);
    const int charges = model.addField("TOTALCHGS", "Total Charges", true);
    const int number = model.addField("ACTNUMBER", "Account Number");
    model.addCalculated("Upper", [](const Table &row) { return row.text("ACTNAME").toUpper(); });
    // Loads the rows so the indexes below refer to loaded rows.
    column(model, 0);

    EXPECT_FALSE(model.flags(model.index(0, number)) & Qt::ItemIsEditable);
    ASSERT_TRUE(model.flags(model.index(1, name)) & Qt::ItemIsEditable);
    ASSERT_TRUE(model.setData(model.index(1, name), "Baxter"));
    // The date text is read as month/day/year, so "4/1/2003" gives April 1.
    ASSERT_TRUE(model.setData(model.index(1, due), "4/1/2003"));
    // Column 4 is the calculated "Upper" column, built from the name just posted.
    EXPECT_EQ(model.data(model.index(1, 4)).toString(), "BAXTER"); // the whole row was read again

    // A second cursor on the file shows that the edits reached the table and are not only held in
    // the model.
    Table other;
    other.open(folder.file("G_Accounts.dbf"));
    other.setCurrentTag("ACTNUMBER");
    ASSERT_TRUE(other.findKey({"A-2"}));
    EXPECT_EQ(other.text("ACTNAME"), "Baxter");
    EXPECT_EQ(other.date("FUDATE"), QDate(2003, 4, 1));

    // "12,50" is refused with an error, and the stored charges stay at 1250.
    EXPECT_THROW(model.setData(model.index(1, charges), "12,50"), DbfError);
    EXPECT_EQ(other.number("TOTALCHGS"), 1250.0);

    // A row another workstation is editing cannot be changed here.
    other.edit();
    EXPECT_THROW(model.setData(model.index(1, name), "Bell"), DbfError);
    other.cancel();
    // After the refused edit, accounts may be left out of Browse. Cancelling first lets refreshRow
    // read the stored row, which is still Baxter.
    if (accounts.state() != Table::State::Browse)
        accounts.cancel();
    model.refreshRow(1);
    EXPECT_EQ(model.data(model.index(1, name)).toString(), "Baxter");

    // A new name moves the row to its place in name order once the edit is done.
    ASSERT_TRUE(model.setData(model.index(0, name), "Young"));
    EXPECT_EQ(model.data(model.index(0, name)).toString(), "Young");
    // The row's new place in name order is checked only after queued events are processed.
    QCoreApplication::processEvents();
    EXPECT_EQ(column(model, name), (QStringList{"Baxter", "Carter", "Dunn", "Young"}));
}

TEST_F(TableModelTest, SeesRowsAddedElsewhereAfterRefresh)
{
    TableModel model(&accounts);
    model.addField("ACTNAME", "Account Name");
    EXPECT_EQ(column(model, 0).size(), 4);
    Table other;
    other.open(folder.file("G_Accounts.dbf"));
    other.append();
    other.setText("ACTNAME", "Able");
    // The row added by the other cursor has only a name. "Able" sorts first by ACTNAME once
    // refresh reads the table again.
    other.post();
    model.refresh();
    EXPECT_EQ(column(model, 0), (QStringList{"Able", "Adams", "Baker", "Carter", "Dunn"}));
}

TEST_F(TableModelTest, ADetailGridFollowsItsMaster)
{
    Table::create(folder.file("G_Notes.dbf"),
                  {{"ACTNUMBER", FieldType::Character, 10, 0}, {"NOTEDESC", FieldType::Character, 20, 0}},
                  {{"ACTNUMBER", "ACTNUMBER"}});
    Table notes;
    notes.open(folder.file("G_Notes.dbf"));
    // Notes are posted out of account order. Under the ACTNUMBER tag, A-2's notes come second and
    // third, in record order.
    for (const auto &[account, text] : {std::pair{"A-2", "second"}, {"A-1", "first"}, {"A-2", "third"}}) {
        notes.append();
        notes.setText("ACTNUMBER", account);
        notes.setText("NOTEDESC", text);
        notes.post();
    }
    notes.setCurrentTag("ACTNUMBER");
    // The detail model shows only the notes whose ACTNUMBER equals that of the accounts cursor's
    // current row, and it follows a master move on refresh.
    notes.setMasterLink(&accounts, "ACTNUMBER");
    TableModel model(&notes);
    model.addField("NOTEDESC", "Description");

    accounts.first(); // Adams, A-1
    model.refresh();
    EXPECT_EQ(column(model, 0), (QStringList{"first"}));
    accounts.next(); // Baker, A-2
    model.refresh();
    EXPECT_EQ(column(model, 0), (QStringList{"second", "third"}));
}

// A grid over a large table reads the rows it shows, not the table.
TEST(TableModelLarge, AGridReadsOnlyTheRowsItShows)
{
    // Setting QMK_TEST_SMALL cuts the table to 5000 rows.
    const int total = qEnvironmentVariableIntValue("QMK_TEST_SMALL") ? 5000 : 20000;
    qmktest::TempFolder folder;
    const QString path = folder.file("Big.dbf");
    // With no tags, the cursor reads in record order, so model row 7 is N000007.
    Table::create(path, {{"ACTNUMBER", FieldType::Character, 10, 0}, {"TOTALCHGS", FieldType::Numeric, 12, 2}});
    {
        Table t;
        t.open(path);
        for (int i = 0; i < total; ++i) {
            t.append();
            t.setText("ACTNUMBER", QString("N%1").arg(i, 6, 10, QChar('0')));
            t.setNumber("TOTALCHGS", i);
            t.post();
        }
    }
    Table cursor;
    cursor.open(path);
    TableModel model(&cursor);
    model.addField("ACTNUMBER", "Account Number");
    model.addField("TOTALCHGS", "Total Charges");

    QTableView view;
    view.resize(800, 600);
    view.setModel(&model);
    view.show();
    QApplication::processEvents();
    // rowsRead counts the rows read from the table so far; the first screen must stay under 500.
    const int shown = model.rowsRead();
    std::printf("rows read for the first screen: %d of %d\n", shown, total);
    EXPECT_GT(model.rowCount(), 10);
    EXPECT_LT(shown, 500);
    EXPECT_EQ(model.data(model.index(7, 0)).toString(), "N000007");

    // Scrolling to the end of what is loaded reads one more batch, no more.
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
    // Scrolling to the maximum makes the view fetch more rows; the total read must stay under
    // 1000.
    QApplication::processEvents();
    EXPECT_GT(model.rowsRead(), shown);
    EXPECT_LT(model.rowsRead(), 1000);
    // Row i was posted with charges i, so the last loaded row n holds n.
    EXPECT_EQ(model.data(model.index(model.rowCount() - 1, 1), Qt::EditRole).toDouble(), model.rowCount() - 1);

    // Reading again keeps what the grid had, not the whole table.
    const int rows = model.rowCount();
    const int read = model.rowsRead();
    // refresh reads again only the rows already loaded: rowCount stays the same, and rowsRead
    // grows by exactly that count.
    model.refresh();
    EXPECT_EQ(model.rowCount(), rows);
    EXPECT_EQ(model.rowsRead(), read + rows);
}

} // namespace
