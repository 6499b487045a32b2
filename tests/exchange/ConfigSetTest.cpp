/*
 * Exercises the import configuration set code at four levels: the label tables and how a label
 * resolves to a field or holder, the .SET file reader and writer with its comma-separated items,
 * the ConfigSetLists model that moves labels between an available and a selected list, and the
 * TFrmConfigSet dialog that drives that model through named widgets. File tests first write their
 * input with writeText, so each case starts from known file text. Dialog tests share a fixture
 * that writes a two-field set before each test. The column-editing test relies on the Edit click
 * returning only after the field-position dialog closes.
 */
#include "exchange/ConfigSetFile.h"
#include "exchange/ConfigSetLists.h"
#include "exchange/ImportLabels.h"
#include "exchange/TFrmConfigSet.h"
#include "exchange/TFrmFieldPosition.h"

#include "support/QtPrinters.h"
#include "support/TestSupport.h"
#include "support/WindowChild.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

using exchange::ConfigSetFile;
using exchange::ConfigSetLists;
using exchange::ImportLabels;
using qmktest::child;

// Truncates and rewrites the whole file. ASSERT_TRUE in a void helper returns only from this
// helper on failure, so the calling test keeps running against whatever the file then holds.
void writeText(const QString &path, const QByteArray &text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

// Reduces each item to its label so list order can be compared without the column parts, e.g.
// "Account Number,1,10" becomes "Account Number".
QStringList labelsOf(const QStringList &items)
{
    QStringList out;
    for (const QString &i : items)
        out << ConfigSetFile::itemLabel(i);
    return out;
}

// Both tables must already be in case-insensitive order; sorting a copy and comparing proves that
// without relying on any sort inside ImportLabels.
TEST(ConfigSetLabelsTest, ListsHoldEveryLabelOnceInAlphabeticalOrder)
{
    EXPECT_EQ(ImportLabels::accountLabels().size(), 84);
    EXPECT_EQ(ImportLabels::noteLabels().size(), 14);
    for (const QStringList *list : {&ImportLabels::accountLabels(), &ImportLabels::noteLabels()}) {
        QStringList sorted = *list;
        sorted.sort(Qt::CaseInsensitive);
        EXPECT_EQ(*list, sorted);
        // A set drops repeats, so equal sizes mean no label appears twice.
        EXPECT_EQ(QSet<QString>(list->begin(), list->end()).size(), list->size());
    }
}

TEST(ConfigSetLabelsTest, LabelsReachTheirFieldsOrHolders)
{
    using K = ImportLabels::Kind;
    using H = ImportLabels::Holder;
    using D = ImportLabels::Database;
    // The cases show that lookup ignores case, holder labels carry a policy number and an address
    // line, and a label absent from the database's list falls back to that database's kind with
    // the label itself as the field.
    const struct
    {
        const char *label;
        D db;
        K kind;
        const char *field;
        H holder;
        int policy;
        int line;
    } cases[] = {
        {"Account Number", D::Accounts, K::Account, "ACTNUMBER", H::None, 0, 0},
        {"account number", D::Accounts, K::Account, "ACTNUMBER", H::None, 0, 0},
        {"Amount Recovered", D::Accounts, K::Account, "MISCNUM1", H::None, 0, 0},
        {"Insurance Policy 2 Filing Date", D::Accounts, K::Account, "POLICY2DAT", H::None, 0, 0},
        {"Insurance Policy 3 Carrier", D::Accounts, K::Holder, "", H::PolicyCarrier, 3, 0},
        {"Insurance Policy 2 Address Line Three", D::Accounts, K::Holder, "", H::PolicyAddress, 2, 3},
        {"Patient Address Line Two", D::Accounts, K::Holder, "", H::PatientAddress, 0, 2},
        {"Total Charges", D::Accounts, K::Holder, "", H::TotalCharges, 0, 0},
        {"User Defined On/Off Field 3", D::Accounts, K::UserField, "BOOL3", H::None, 0, 0},
        {"User Defined Numeric Field 5", D::Accounts, K::UserField, "NUM5", H::None, 0, 0},
        {"Blank Field 9", D::Notes, K::Blank, "", H::None, 0, 0},
        {"Note Detail", D::Notes, K::Note, "NOTE", H::None, 0, 0},
        {"Patient Account Number", D::Notes, K::Note, "ACTNUMBER", H::None, 0, 0},
        // Labels of neither list name a field of the database's table.
        {"MISC3", D::Accounts, K::Account, "MISC3", H::None, 0, 0},
        {"Account Number", D::Notes, K::Note, "Account Number", H::None, 0, 0},
    };
    for (const auto &c : cases) {
        // SCOPED_TRACE names the label, so a failure shows which row of the table broke.
        const ImportLabels::Target t = ImportLabels::target(QString::fromLatin1(c.label), c.db);
        SCOPED_TRACE(c.label);
        EXPECT_EQ(t.kind, c.kind);
        EXPECT_EQ(t.field, QString::fromLatin1(c.field));
        EXPECT_EQ(t.holder, c.holder);
        EXPECT_EQ(t.policy, c.policy);
        EXPECT_EQ(t.line, c.line);
    }
}

TEST(ConfigSetFileTest, MissingFileReadsAsDefaultsAndSettingsRoundTrip)
{
    qmktest::TempFolder folder;
    const QString path = folder.file("Missing.SET");
    // Reading a file that does not exist yields the defaults checked below rather than an error.
    const exchange::ConfigSetSettings d = ConfigSetFile::readSettings(path);
    EXPECT_EQ(d.Database, 1);
    EXPECT_EQ(d.Overwrite, 1);
    EXPECT_EQ(d.ImportType, 0);
    EXPECT_EQ(d.GroupName, "Working");
    EXPECT_EQ(d.FieldSeparator, ",");
    EXPECT_EQ(d.FieldDelimiter, "\"");
    EXPECT_TRUE(ConfigSetFile::readSelectedFields(path).isEmpty());
    // Neither read creates the file.
    EXPECT_FALSE(QFile::exists(path));

    exchange::ConfigSetSettings s;
    s.Database = 2;
    s.Overwrite = 3;
    s.ImportType = 1;
    s.InputFile = "/tmp/in.txt";
    s.GroupName = "Denied";
    s.FieldSeparator = "|";
    s.FieldDelimiter = "'";
    // Writing then reading must return every setting unchanged, including the separator and
    // delimiter characters.
    ConfigSetFile::writeSettings(path, s);
    const exchange::ConfigSetSettings r = ConfigSetFile::readSettings(path);
    EXPECT_EQ(r.Database, 2);
    EXPECT_EQ(r.Overwrite, 3);
    EXPECT_EQ(r.ImportType, 1);
    EXPECT_EQ(r.InputFile, "/tmp/in.txt");
    EXPECT_EQ(r.GroupName, "Denied");
    EXPECT_EQ(r.FieldSeparator, "|");
    EXPECT_EQ(r.FieldDelimiter, "'");
}

TEST(ConfigSetFileTest, SavedFieldsReplaceTheWholeListAndTheImportStopsAtTheFirstGap)
{
    qmktest::TempFolder folder;
    const QString path = folder.file("A.SET");
    QByteArray text = "[Fields]\n";
    // Seventy filled keys make sure writeFields removes Field3 to Field70 instead of overwriting
    // only the first two keys.
    for (int n = 1; n <= 70; ++n)
        text += "Field" + QByteArray::number(n) + "=Blank Field 1,0,0\n";
    writeText(path, text);
    ConfigSetFile::writeFields(path, {"Account Number,1,10", "Patient Last Name,11,30"});
    EXPECT_EQ(ConfigSetFile::readImportFields(path),
              QStringList({"Account Number,1,10", "Patient Last Name,11,30"}));
    // Even when up to 80 keys are read, only the two written items remain.
    EXPECT_EQ(ConfigSetFile::readSelectedFields(path, 80).size(), 2);

    // An empty Field2 is a gap: readImportFields ends there, while readSelectedFields still
    // returns two entries, so it passes over the empty key.
    writeText(path, "[Fields]\nField1=Account Number,1,10\nField2=\nField3=Account Name,11,20\n");
    EXPECT_EQ(ConfigSetFile::readImportFields(path), QStringList({"Account Number,1,10"}));
    EXPECT_EQ(ConfigSetFile::readSelectedFields(path).size(), 2);
}

TEST(ConfigSetFileTest, AccountNumberCheckLooksThroughSixtyKeys)
{
    qmktest::TempFolder folder;
    // The check matches "Account Number" or "Patient Account Number" with exact case in keys
    // Field1 to Field60; Field61 is past the range, and an item with no columns still counts.
    const struct
    {
        QByteArray fields;
        bool found;
    } cases[] = {
        {"Field1=Account Name,0,0\nField7=Account Number,0,0\n", true},
        {"Field3=Patient Account Number,0,0\n", true},
        {"Field60=Account Number\n", true},
        {"Field61=Account Number,0,0\n", false},
        {"Field1=account number,0,0\n", false},
        {"Field1=Account Name,0,0\n", false},
    };
    for (const auto &c : cases) {
        // Every case reuses one path; writeText truncates, so no earlier case leaks in.
        const QString path = folder.file("C.SET");
        writeText(path, "[Fields]\n" + c.fields);
        EXPECT_EQ(ConfigSetFile::namesAccountNumber(path), c.found) << c.fields.constData();
    }
}

TEST(ConfigSetFileTest, ItemPartsAndColumns)
{
    const struct
    {
        const char *item;
        const char *label;
        int start;
        int end;
    } cases[] = {
        {"Account Number,1,10", "Account Number", 1, 10},
        {"Patient Name,11,12a", "Patient Name", 11, 12},
        {"Patient Name", "Patient Name", 0, 0},
        {"Total Charges, 5 ,x", "Total Charges", 5, 0},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ConfigSetFile::itemLabel(c.item), c.label);
        EXPECT_EQ(ConfigSetFile::itemStart(c.item), c.start) << c.item;
        EXPECT_EQ(ConfigSetFile::itemEnd(c.item), c.end) << c.item;
    }
    // NextItemPart counts from 1. "Account Number" fills positions 1 to 14 and the comma is 15, so
    // the next part starts at 16. The third call yields only "1234" from "123456" and sets pos to
    // 0 to mark the end.
    int pos = 1;
    const QString item = "Account Number,1,123456";
    EXPECT_EQ(ConfigSetFile::NextItemPart(item, pos), "Account Number");
    EXPECT_EQ(pos, 16);
    EXPECT_EQ(ConfigSetFile::NextItemPart(item, pos), "1");
    EXPECT_EQ(ConfigSetFile::NextItemPart(item, pos), "1234");
    EXPECT_EQ(pos, 0);
}

TEST(ConfigSetListsTest, LoadingKeepsEachLabelInOneListAndTheLaterOfTwins)
{
    const struct
    {
        const char *name;
        ImportLabels::Database db;
        QStringList set;
        QStringList selected;
    } cases[] = {
        {"twice",
         ImportLabels::Database::Accounts,
         {"Account Number,1,5", "Account Name,6,9", "Account Number,10,20"},
         {"Account Name,6,9", "Account Number,10,20"}},
        {"note set opened for accounts",
         ImportLabels::Database::Accounts,
         {"Patient Account Number,0,0", "Blank Field 2,0,0", "Note Detail,0,0"},
         {"Blank Field 2,0,0"}},
        {"unknown label", ImportLabels::Database::Notes, {"MISC3,0,0", "Note Detail,0,0"}, {"Note Detail,0,0"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ConfigSetLists lists;
        lists.load(c.db, c.set);
        EXPECT_EQ(lists.selected(), c.selected);
        const QStringList all = ImportLabels::labels(c.db);
        // Each label of the database sits in exactly one of the two lists.
        EXPECT_EQ(lists.available().size() + lists.selected().size(), all.size());
        for (const QString &s : lists.selected())
            EXPECT_FALSE(labelsOf(lists.available()).contains(ConfigSetFile::itemLabel(s)));
    }
}

TEST(ConfigSetListsTest, MovingFields)
{
    ConfigSetLists lists;
    // An empty set leaves all labels available, each with columns 0,0.
    lists.load(ImportLabels::Database::Accounts, {});
    const QStringList avail = lists.available();
    const QList<int> rows = {int(avail.indexOf("Total Charges,0,0")), int(avail.indexOf("Account Number,0,0")),
                             int(avail.indexOf("Admission Date,0,0"))};
    lists.moveRight(rows);
    // The three fields arrive in descending order of their rows, not in the order the row list
    // gives; 84 minus 3 leaves 81 available.
    EXPECT_EQ(labelsOf(lists.selected()), QStringList({"Total Charges", "Admission Date", "Account Number"}));
    EXPECT_EQ(lists.available().size(), 81);

    // Up and down swap with the neighbour; with none selected the first field is taken.
    EXPECT_EQ(lists.moveDown(-1), 1);
    EXPECT_EQ(labelsOf(lists.selected()), QStringList({"Admission Date", "Total Charges", "Account Number"}));
    // Row 2 is last and cannot go lower, so 2 comes back.
    EXPECT_EQ(lists.moveDown(2), 2);
    EXPECT_EQ(lists.moveUp(2), 1);
    EXPECT_EQ(labelsOf(lists.selected()), QStringList({"Admission Date", "Account Number", "Total Charges"}));
    // With no row chosen the first field is taken, and it cannot rise, so 0 comes back.
    EXPECT_EQ(lists.moveUp(-1), 0);

    // Unlike itemEnd, which reads 12 from "12a", setColumns stores 0 for this end.
    lists.setColumns(1, "3", "12a");
    EXPECT_EQ(lists.selected()[1], "Account Number,3,0");
    // Back to the available list in its alphabetical place, with its columns.
    lists.moveLeft(1);
    // Index 0 holds a label sorting before "Account Name", so mid(1, 3) shows the returned field
    // between its alphabetical neighbours.
    EXPECT_EQ(lists.available().mid(1, 3),
              QStringList({"Account Name,0,0", "Account Number,3,0", "Account Status Note,0,0"}));
    EXPECT_EQ(labelsOf(lists.selected()), QStringList({"Admission Date", "Total Charges"}));
}

TEST(ConfigSetListsTest, ButtonStates)
{
    const struct
    {
        int highlighted, index, count;
        bool fixed;
        bool right, left, up, down, edit;
    } cases[] = {
        {0, -1, 0, false, false, false, false, false, false}, {2, -1, 3, true, true, false, false, true, false},
        {0, 0, 3, true, false, true, false, true, true},      {0, 2, 3, false, false, true, true, false, false},
        {0, 1, 3, true, false, true, true, true, true},
    };
    for (const auto &c : cases) {
        const auto b = ConfigSetLists::buttons(c.highlighted, c.index, c.count, c.fixed);
        EXPECT_EQ(b.right, c.right);
        EXPECT_EQ(b.left, c.left);
        EXPECT_EQ(b.up, c.up);
        EXPECT_EQ(b.down, c.down);
        EXPECT_EQ(b.edit, c.edit) << c.index << " " << c.fixed;
    }
}

class ConfigSetDialogTest : public ::testing::Test
{
protected:
    // Runs before each test, so every test opens the same two-field set.
    void SetUp() override { writeText(path, "[Fields]\nField1=Account Number,1,10\nField2=Patient Name,11,30\n"); }
    QTreeWidget *selectedList() const { return child<QTreeWidget>(dlg, "LBSelected"); }
    QStringList selectedTexts(int column) const
    {
        QStringList out;
        for (int i = 0; i < selectedList()->topLevelItemCount(); ++i)
            out << selectedList()->topLevelItem(i)->text(column);
        return out;
    }

    qmktest::TempFolder folder;
    // folder is declared first, so it is built before path calls folder.file.
    QString path = folder.file("Test.SET");
    exchange::TFrmFieldPosition position;
    // dlg keeps a pointer to position; declaring position earlier builds it before the dialog and
    // destroys it after.
    exchange::TFrmConfigSet dlg{nullptr, &position};
};

TEST_F(ConfigSetDialogTest, ShowingLoadsTheSetAndVariableLengthShowsNoColumns)
{
    dlg.setConfigSetPath(path);
    dlg.show();
    // In variable-length mode the column cells read "N/A" instead of numbers.
    EXPECT_EQ(selectedTexts(0), QStringList({"Account Number", "Patient Name"}));
    EXPECT_EQ(selectedTexts(1), QStringList({"N/A", "N/A"}));
    // 82 is the 84 account labels minus the two already selected.
    EXPECT_EQ(child<QListWidget>(dlg, "LBAvailable")->count(), 82);
    selectedList()->setCurrentItem(selectedList()->topLevelItem(0));
    // Edit stays off until fixed columns are chosen, as buttons() requires.
    EXPECT_FALSE(child<QPushButton>(dlg, "BtnEdit")->isEnabled());
    EXPECT_TRUE(child<QPushButton>(dlg, "BtnDelete")->isEnabled());
    EXPECT_TRUE(child<QLineEdit>(dlg, "EdSeparator")->isEnabled());

    // Choosing fixed columns shows the saved start and end and disables the separator field, which
    // only variable-length input uses.
    child<QRadioButton>(dlg, "RdBtnFixed")->click();
    EXPECT_EQ(selectedTexts(1), QStringList({"1", "11"}));
    EXPECT_EQ(selectedTexts(2), QStringList({"10", "30"}));
    EXPECT_FALSE(child<QLineEdit>(dlg, "EdSeparator")->isEnabled());
    EXPECT_TRUE(child<QPushButton>(dlg, "BtnEdit")->isEnabled());

    // Changes not saved are lost when the database is switched.
    child<QListWidget>(dlg, "LBAvailable")->item(0)->setSelected(true);
    child<QPushButton>(dlg, "BtnRight")->click();
    EXPECT_EQ(dlg.selectedItems().size(), 3);
    // Neither saved label is kept for notes, so the list comes up empty; returning to accounts
    // reloads the two saved items without the third.
    child<QRadioButton>(dlg, "RdBtnNotes")->click();
    EXPECT_TRUE(dlg.selectedItems().isEmpty());
    child<QRadioButton>(dlg, "RdBtnAccount")->click();
    EXPECT_EQ(dlg.selectedItems(), QStringList({"Account Number,1,10", "Patient Name,11,30"}));
}

TEST_F(ConfigSetDialogTest, EditingColumnsThroughTheFieldPositionDialog)
{
    dlg.setConfigSetPath(path);
    dlg.show();
    child<QRadioButton>(dlg, "RdBtnFixed")->click();
    selectedList()->setCurrentItem(selectedList()->topLevelItem(1));
    QString shownLabel;
    // A zero-delay timer fires once an event loop runs, which here is while the field-position
    // dialog opened by Edit is showing.
    QTimer::singleShot(0, [&]() {
        shownLabel = child<QLabel>(position, "LblField")->text();
        EXPECT_EQ(child<QLineEdit>(position, "EdStart")->text(), "11");
        child<QLineEdit>(position, "EdStart")->setText("31");
        // "12a" is saved as end 0, as the check after the click shows.
        child<QLineEdit>(position, "EdEnd")->setText("12a");
        child<QPushButton>(position, "BtnOK")->click();
    });
    // Returns after BtnOK closes the field-position dialog, so the lambda's edits are in place for
    // the checks below.
    child<QPushButton>(dlg, "BtnEdit")->click();
    EXPECT_EQ(shownLabel, "Patient Name");
    EXPECT_EQ(dlg.selectedItems().at(1), "Patient Name,31,0");
    EXPECT_EQ(selectedTexts(1).at(1), "31");
}

} // namespace
