/*
 * Tests the configuration options dialog and the check that refuses names placed after a blank
 * slot of a list. SetUp creates three one-row tables (config, status types and priority levels) in
 * a temporary folder; tests type into line edits found by object name, press OK or Cancel, and
 * compare snapshots of all three rows taken with rowOf. Scripted dialogs record every message, and
 * tests that replace the editor opener through EditorGateway rely on TearDown to clear it. The
 * cases cover lists with holes, header and footer edits through the editor, rollback on Cancel,
 * forced close, a row locked elsewhere, a table that fails to open, margin limits and characters
 * the tables cannot hold.
 */
#include "admin/TFrmOptions.h"
#include "core/AppState.h"
#include "core/EditorGateway.h"
#include "core/OptionsCheck.h"
#include "core/TableCatalogue.h"
#include "platform/dbf/Table.h"
#include "platform/ui/ScriptedDialogs.h"

#include "support/NamedWidget.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Builds 20 empty slots and puts each name at its 1-based position; for example {3, "Closed"} sets
// s[2]. Positions must be 1 to 20.
QStringList slotList(std::initializer_list<std::pair<int, const char *>> named)
{
    QStringList s;
    for (int i = 0; i < 20; ++i)
        s << QString();
    for (const auto &n : named)
        s[n.first - 1] = QString::fromLatin1(n.second);
    return s;
}

// Each expected list holds the 1-based position of every name that has a blank slot anywhere
// before it. A blank of spaces counts as blank, so in the last case slot 3 is refused; a name in
// slot 2 alone is refused because slot 1 is empty.
TEST(OptionsCheck, NamesAfterABlankSlotAreRefused)
{
    const struct
    {
        QStringList slotList;
        QList<int> refused;
    } cases[] = {
        {slotList({}), {}},
        {slotList({{1, "Open"}, {2, "Closed"}}), {}},
        {slotList({{1, "Open"}, {3, "Closed"}}), {3}},
        {slotList({{1, "Normal"}, {3, "High"}, {4, "Urgent"}}), {3, 4}},
        {slotList({{2, "Only"}}), {2}},
        {slotList({{20, "Last"}}), {20}},
        {slotList({{1, "Open"}, {2, "   "}, {3, "Closed"}}), {3}}, // blanks are no name
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.slotList.join('|').toStdString());
        EXPECT_EQ(qmk::OptionsCheck::namesAfterBlank(c.slotList), c.refused);
    }
}

// Each table made here has exactly one row, filled by the callback and posted, which is the row
// every test reads with first().
void makeTable(const qmktest::TempFolder &dir, const QString &file, const std::function<void(dbf::Table &)> &fill)
{
    const auto &layout = qmk::TableCatalogue::instance().table(file);
    dbf::Table::create(dir.file(file), layout.fields, layout.tags);
    dbf::Table t;
    t.open(dir.file(file));
    t.append();
    fill(t);
    t.post();
}

// Every field of a table's first row, memos as their bytes.
QStringList rowOf(const QString &path)
{
    dbf::Table t;
    t.open(path);
    t.first();
    QStringList out;
    // Memo fields are turned into hex so their stored bytes compare exactly; every other field
    // goes through value().toString().
    for (const auto &f : t.fields())
        out << f.name + "="
                + (f.type == dbf::FieldType::Memo ? QString::fromLatin1(t.memoBytes(f.name).toHex())
                                                  : t.value(f.name).toString());
    return out;
}

class OptionsDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qmk::appState().reset();
        qmk::appState().setDataFolder(mDir.path());
        // MARGINT is stored as 1.0, which the dialog is expected to show as "1.00".
        makeTable(mDir, "config.dbf", [](dbf::Table &t) {
            t.setText("NAME", "Lakeside Family Medical Group");
            t.setNumber("MARGINT", 1.0);
            t.setMemo("HEADER", "{\\rtf1 Old header}");
        });
        makeTable(mDir, "stattype.dbf", [](dbf::Table &t) {
            t.setText("STATTYPE1", "Open");
            t.setText("STATTYPE2", "Closed");
        });
        // Only LEVEL1 is filled, so from LEVEL2 onward the priority slots start blank.
        makeTable(mDir, "plevels.dbf", [](dbf::Table &t) { t.setText("LEVEL1", "Normal"); });
    }
    void TearDown() override
    {
        // Clears any opener a test set, so a lambda holding that test's locals is not called after
        // the test ends.
        qmk::EditorGateway::setOpener({});
        qmk::appState().reset();
    }

    // Select all, Backspace, then typing key by key, so the box's own key checks and edit signals
    // run as for a user; an empty text just leaves the box cleared.
    void type(admin::TFrmOptions &dlg, const char *edit, const QString &text)
    {
        auto *e = qmktest::named<QLineEdit>(&dlg, edit);
        ASSERT_NE(e, nullptr) << edit;
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Backspace);
        QTest::keyClicks(e, text);
    }
    void click(admin::TFrmOptions &dlg, const char *button) { qmktest::named<QPushButton>(&dlg, button)->click(); }
    QStringList rows() const
    {
        // One snapshot of the first rows of all three tables, used to prove that nothing was
        // posted.
        return rowOf(mDir.file("config.dbf")) + rowOf(mDir.file("stattype.dbf")) + rowOf(mDir.file("plevels.dbf"));
    }

    qmktest::TempFolder mDir;
    ui::ScriptedDialogs mDialogs;
};

TEST_F(OptionsDialog, OpensOnTheProviderTabWithTheRows)
{
    admin::TFrmOptions dlg;
    EXPECT_EQ(dlg.windowTitle(), "Configuration Options");
    EXPECT_FALSE(qmk::appState().TableOpenFailed);
    auto *tabs = qmktest::named<QTabWidget>(&dlg, "PageControl1");
    ASSERT_EQ(tabs->count(), 5);
    EXPECT_EQ(tabs->tabText(tabs->currentIndex()), "Provider");
    EXPECT_EQ(qmktest::named<QLineEdit>(&dlg, "EdNAME")->text(), "Lakeside Family Medical Group");
    EXPECT_EQ(qmktest::named<QLineEdit>(&dlg, "EdMARGINT")->text(), "1.00");
    EXPECT_EQ(qmktest::named<QLineEdit>(&dlg, "EdSTATTYPE2")->text(), "Closed");
    EXPECT_EQ(qmktest::named<QLineEdit>(&dlg, "EdSTRING5")->maxLength(), 40);
}

TEST_F(OptionsDialog, OkRefusesNamesAfterABlankSlotAndPostsNothing)
{
    // STATTYPE3 follows the now blank STATTYPE2, giving one status message; LEVEL3 and LEVEL4 both
    // follow the blank LEVEL2, giving one priority message for each refused name. Even the changed
    // NAME is not stored, so one refused list keeps every row unposted.
    const QStringList before = rows();
    admin::TFrmOptions dlg;
    dlg.show();
    type(dlg, "EdNAME", "Changed");
    type(dlg, "EdSTATTYPE2", "");
    type(dlg, "EdSTATTYPE3", "Appeal Sent");
    type(dlg, "EdLEVEL3", "High");
    type(dlg, "EdLEVEL4", "Urgent");
    click(dlg, "BtnOK");
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(mDialogs.messageTexts(),
              (QStringList{"No blank status types should appear in the middle of the list.",
                           "No blank priority levels should appear in the middle of the list.",
                           "No blank priority levels should appear in the middle of the list."}));
    EXPECT_EQ(rows(), before);

    // Mended lists pass and every changed row is posted.
    mDialogs.clear();
    // With the holes filled, OK accepts and every changed row, config included, is posted.
    type(dlg, "EdSTATTYPE2", "Closed");
    type(dlg, "EdLEVEL2", "Low");
    click(dlg, "BtnOK");
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_TRUE(mDialogs.messageTexts().isEmpty());
    dbf::Table t;
    t.open(mDir.file("plevels.dbf"));
    t.first();
    EXPECT_EQ(t.text("LEVEL4"), "Urgent");
    t.open(mDir.file("config.dbf"));
    t.first();
    EXPECT_EQ(t.text("NAME"), "Changed");
}

TEST_F(OptionsDialog, HeaderGoesThroughTheEditorAndCancelGivesEveryRowBack)
{
    const QStringList before = rows();
    std::vector<qmk::EditorRequest> requests;
    // A stand-in editor that saves the new header on the row, as the letter editor does.
    qmk::EditorGateway::setOpener([&](const qmk::EditorRequest &r) {
        requests.push_back(r);
        r.table->setMemo(r.field, "{\\rtf1 New letterhead}");
        r.table->post();
        return qmk::EditorResult{true, false, "New letterhead"};
    });
    admin::TFrmOptions dlg;
    dlg.show();
    type(dlg, "EdNAME", "Typed");
    type(dlg, "EdSTATTYPE1", "Reopened");
    type(dlg, "EdLEVEL1", "Routine");
    click(dlg, "BtnHeader");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].mode, qmk::EditorMode::HeaderFooter);
    EXPECT_EQ(requests[0].field, "HEADER");
    EXPECT_EQ(requests[0].caption, "Default Header Detail");
    // The editor must be given the dialog's TblConfig, so it changes the same row the dialog
    // holds.
    EXPECT_EQ(requests[0].table, &dlg.TblConfig);
    EXPECT_NE(rows(), before); // the editor saved the header

    click(dlg, "BtnCancel");
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_EQ(rows(), before);
}

TEST_F(OptionsDialog, FooterSavedByTheEditorStaysAfterOk)
{
    // This opener does not post; the footer reaches the file only through the dialog's OK.
    qmk::EditorGateway::setOpener([](const qmk::EditorRequest &r) {
        EXPECT_EQ(r.field, "FOOTER");
        EXPECT_EQ(r.caption, "Default Footer Detail");
        r.table->setMemo(r.field, "{\\rtf1 Footer}");
        return qmk::EditorResult{true, false, "Footer"};
    });
    admin::TFrmOptions dlg;
    click(dlg, "BtnFooter");
    click(dlg, "BtnOK");
    dbf::Table t;
    t.open(mDir.file("config.dbf"));
    t.first();
    EXPECT_EQ(t.memo("FOOTER"), "{\\rtf1 Footer}");
}

TEST_F(OptionsDialog, ForcedCloseSavesValidListsAndDropsInvalidOnes)
{
    // The valid round must run first: it stores STATTYPE3, so in the second round STATTYPE4 is the
    // blank before STATTYPE5 and that list has a hole.
    for (bool valid : {true, false}) {
        SCOPED_TRACE(valid);
        mDialogs.clear();
        admin::TFrmOptions dlg;
        dlg.show();
        type(dlg, valid ? "EdSTATTYPE3" : "EdSTATTYPE5", "Forced");
        // Closes and accepts without asking the user anything.
        dlg.WMForceClose();
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        // Nobody is there to answer at a forced close: a list with a hole is dropped without a word.
        EXPECT_TRUE(mDialogs.messageTexts().isEmpty())
            << qPrintable(mDialogs.messageTexts().join(QLatin1Char('|')));
        dbf::Table t;
        t.open(mDir.file("stattype.dbf"));
        t.first();
        EXPECT_EQ(t.text("STATTYPE3"), "Forced"); // saved by the valid round, never by the invalid one
        EXPECT_EQ(t.text("STATTYPE5"), "");
    }
}

TEST_F(OptionsDialog, ARowLockedElsewhereIsReportedAndNotChanged)
{
    // The other table holds the status row in edit, which locks it. Typing into its box gives one
    // message, the text goes back to "Open" and the row's other boxes turn read-only, while config
    // boxes stay editable. cancel() frees the row at the end.
    dbf::Table other;
    other.open(mDir.file("stattype.dbf"));
    other.first();
    other.edit();
    admin::TFrmOptions dlg;
    dlg.show();
    type(dlg, "EdSTATTYPE1", "Mine");
    EXPECT_EQ(mDialogs.messageTexts().size(), 1);
    EXPECT_EQ(qmktest::named<QLineEdit>(&dlg, "EdSTATTYPE1")->text(), "Open");
    EXPECT_TRUE(qmktest::named<QLineEdit>(&dlg, "EdSTATTYPE2")->isReadOnly());
    EXPECT_FALSE(qmktest::named<QLineEdit>(&dlg, "EdNAME")->isReadOnly());
    other.cancel();
}

} // namespace

namespace {

// Status types fail to open, so priority levels, opened after them, stay closed and both tables'
// boxes are disabled; config, opened before them, still shows its row.
TEST_F(OptionsDialog, ATableThatFailsToOpenIsReportedAndItsBoxesTakeNoInput)
{
    QFile::remove(mDir.file("stattype.dbf"));
    admin::TFrmOptions dlg;
    EXPECT_TRUE(qmk::appState().TableOpenFailed);
    ASSERT_EQ(mDialogs.messageTexts().size(), 1);
    EXPECT_TRUE(mDialogs.messageTexts()[0].startsWith("Unable to open the file: "));
    EXPECT_FALSE(dlg.TblPriorityLevels.isOpen()); // the tables after it are not opened
    EXPECT_FALSE(qmktest::named<QLineEdit>(&dlg, "EdSTATTYPE1")->isEnabled());
    EXPECT_FALSE(qmktest::named<QLineEdit>(&dlg, "EdLEVEL1")->isEnabled());
    EXPECT_EQ(qmktest::named<QLineEdit>(&dlg, "EdNAME")->text(), "Lakeside Family Medical Group");
}

} // namespace

namespace {

// setText plus a textEdited signal bypasses the box's checks on keys, so text such as "1e309" or a
// character outside the code page reaches the dialog unfiltered.
void typeWhole(admin::TFrmOptions &dlg, const char *edit, const QString &text)
{
    // As typed: the box's own checks on keys aside, the text reaches the dialog as the user left it.
    auto *e = qmktest::named<QLineEdit>(&dlg, edit);
    e->setText(text);
    emit e->textEdited(text);
}

// Margins that are no number of inches, or that leave a Letter page no room for text, are refused
// naming the box; nothing is stored and the box has the focus. Good ones are stored to the hundredth.
TEST_F(OptionsDialog, LetterMarginsThatLeaveNoPageAreRefusedNamingTheBox)
{
    // The page is Letter, 8.50 by 11.00 inches, and the messages allow at most 7.50 inches of left
    // plus right and 10.00 of top plus bottom. So 12.34 + 0 is refused naming Left, 1 + 99 is
    // refused naming Bottom, while 3.75 + 0 and 0.5 + 0.5 pass. "1e309" overflows a double and is
    // no number; "-0" is read as 0.00. An empty refusedBox marks the accepted case.
    const struct
    {
        const char *name;
        const char *top, *left, *right, *bottom;
        const char *refusedBox; // empty: accepted
        QString message;
    } cases[] = {
        {"no number", "1e309", "1", "1", "1", "EdMARGINT",
         "'1e309' is not a valid margin for Top. Please type a number of inches from 0 to 99.99, for example 1.00."},
        {"below nought", "1", "-1", "1", "1", "EdMARGINL",
         "'-1' is not a valid margin for Left. Please type a number of inches from 0 to 99.99, for example 1.00."},
        {"no width left", "1", "12.34", "-0", "1", "EdMARGINL",
         "The Left margin (12.34) and the Right margin (0.00) leave no room for text on a page 8.50 inches wide. "
         "Together they may take at most 7.50 inches."},
        {"no height left", "1", "1", "1", "99", "EdMARGINB",
         "The Top margin (1.00) and the Bottom margin (99.00) leave no room for text on a page 11.00 inches high. "
         "Together they may take at most 10.00 inches."},
        {"minus nought and a wide page", "0.5", "3.75", "-0", "0.5", "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        mDialogs.clear();
        const QStringList before = rows();
        admin::TFrmOptions dlg;
        dlg.show();
        typeWhole(dlg, "EdMARGINT", QString::fromLatin1(c.top));
        typeWhole(dlg, "EdMARGINL", QString::fromLatin1(c.left));
        typeWhole(dlg, "EdMARGINR", QString::fromLatin1(c.right));
        typeWhole(dlg, "EdMARGINB", QString::fromLatin1(c.bottom));
        click(dlg, "BtnOK");
        if (*c.refusedBox) {
            EXPECT_EQ(mDialogs.messageTexts(), QStringList{c.message});
            EXPECT_TRUE(dlg.isVisible());
            EXPECT_EQ(dlg.focusWidget(), qmktest::named<QLineEdit>(&dlg, c.refusedBox));
            auto *tabs = qmktest::named<QTabWidget>(&dlg, "PageControl1");
            // A refused margin brings the Letters tab to the front, whichever tab was showing.
            EXPECT_EQ(tabs->tabText(tabs->currentIndex()), "Letters");
            EXPECT_EQ(rows(), before);
            click(dlg, "BtnCancel");
        } else {
            EXPECT_TRUE(mDialogs.messageTexts().isEmpty()) << mDialogs.messageTexts().join('|').toStdString();
            EXPECT_EQ(dlg.result(), QDialog::Accepted);
            dbf::Table t;
            t.open(mDir.file("config.dbf"));
            t.first();
            EXPECT_EQ(t.number("MARGINL"), 3.75);
            EXPECT_EQ(t.number("MARGINR"), 0.0);
        }
    }
}

// Text the tables' code page cannot hold is refused when OK is pressed, naming the box as the
// dialog labels it (not the table or its field): the dialog stays open on that box with the text
// as typed, and nothing is stored.
TEST_F(OptionsDialog, ACharacterTheTablesCannotHoldIsRefusedNamingTheBox)
{
    const struct
    {
        const char *box;
        const char *caption;
        const char *tab;
    } cases[] = {
        {"EdADDRESS3", "Address 3", "Provider"},
        {"EdSTRING1", "String Field Descriptions (50 Characters Max) Field 1", "Fields"},
        {"EdSTATTYPE4", "Status Types 4", "Status Types"},
        {"EdLEVEL2", "Priority Levels 2", "Priority Levels"},
    };
    // Holds a character outside the Basic Multilingual Plane, which the tables' code page cannot
    // hold; the message names it and its code point.
    const QString typed = QStringLiteral("Suite \U0001F3E5 4");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.box);
        mDialogs.clear();
        const QStringList before = rows();
        admin::TFrmOptions dlg;
        dlg.show();
        typeWhole(dlg, c.box, typed);
        click(dlg, "BtnOK");
        EXPECT_EQ(
            mDialogs.messageTexts(),
            QStringList{QStringLiteral("%1 cannot hold the character \u201c\U0001F3E5\u201d (U+1F3E5). Please "
                                       "type it another way.")
                            .arg(QLatin1String(c.caption))});
        EXPECT_TRUE(dlg.isVisible());
        auto *box = qmktest::named<QLineEdit>(&dlg, c.box);
        // The refused text stays in the box as typed, so the user can change it.
        EXPECT_EQ(box->text(), typed);
        EXPECT_EQ(dlg.focusWidget(), box);
        auto *tabs = qmktest::named<QTabWidget>(&dlg, "PageControl1");
        EXPECT_EQ(tabs->tabText(tabs->currentIndex()), QLatin1String(c.tab));
        click(dlg, "BtnCancel");
        EXPECT_EQ(rows(), before);
    }
}

} // namespace
