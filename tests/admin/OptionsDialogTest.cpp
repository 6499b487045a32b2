#include "admin/TFrmOptions.h"
#include "core/AppState.h"
#include "core/EditorGateway.h"
#include "core/OptionsCheck.h"
#include "core/TableCatalogue.h"
#include "platform/dbf/Table.h"
#include "platform/ui/ScriptedDialogs.h"

#include "support/QtPrinters.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

QStringList slotList(std::initializer_list<std::pair<int, const char *>> named)
{
    QStringList s;
    for (int i = 0; i < 20; ++i)
        s << QString();
    for (const auto &n : named)
        s[n.first - 1] = QString::fromLatin1(n.second);
    return s;
}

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
        makeTable(mDir, "config.dbf", [](dbf::Table &t) {
            t.setText("NAME", "Lakeside Family Medical Group");
            t.setNumber("MARGINT", 1.0);
            t.setMemo("HEADER", "{\\rtf1 Old header}");
        });
        makeTable(mDir, "stattype.dbf", [](dbf::Table &t) {
            t.setText("STATTYPE1", "Open");
            t.setText("STATTYPE2", "Closed");
        });
        makeTable(mDir, "plevels.dbf", [](dbf::Table &t) { t.setText("LEVEL1", "Normal"); });
    }
    void TearDown() override
    {
        qmk::EditorGateway::setOpener({});
        qmk::appState().reset();
    }

    void type(admin::TFrmOptions &dlg, const char *edit, const QString &text)
    {
        auto *e = dlg.findChild<QLineEdit *>(edit);
        ASSERT_NE(e, nullptr) << edit;
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Backspace);
        QTest::keyClicks(e, text);
    }
    void click(admin::TFrmOptions &dlg, const char *button) { dlg.findChild<QPushButton *>(button)->click(); }
    QStringList rows() const
    {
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
    auto *tabs = dlg.findChild<QTabWidget *>("PageControl1");
    ASSERT_EQ(tabs->count(), 5);
    EXPECT_EQ(tabs->tabText(tabs->currentIndex()), "Provider");
    EXPECT_EQ(dlg.findChild<QLineEdit *>("EdNAME")->text(), "Lakeside Family Medical Group");
    EXPECT_EQ(dlg.findChild<QLineEdit *>("EdMARGINT")->text(), "1.00");
    EXPECT_EQ(dlg.findChild<QLineEdit *>("EdSTATTYPE2")->text(), "Closed");
    EXPECT_EQ(dlg.findChild<QLineEdit *>("EdSTRING5")->maxLength(), 40);
}

TEST_F(OptionsDialog, OkRefusesNamesAfterABlankSlotAndPostsNothing)
{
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
    EXPECT_EQ(requests[0].table, &dlg.TblConfig);
    EXPECT_NE(rows(), before); // the editor saved the header

    click(dlg, "BtnCancel");
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_EQ(rows(), before);
}

TEST_F(OptionsDialog, FooterSavedByTheEditorStaysAfterOk)
{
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
    for (bool valid : {true, false}) {
        SCOPED_TRACE(valid);
        mDialogs.clear();
        admin::TFrmOptions dlg;
        dlg.show();
        type(dlg, valid ? "EdSTATTYPE3" : "EdSTATTYPE5", "Forced");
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
    dbf::Table other;
    other.open(mDir.file("stattype.dbf"));
    other.first();
    other.edit();
    admin::TFrmOptions dlg;
    dlg.show();
    type(dlg, "EdSTATTYPE1", "Mine");
    EXPECT_EQ(mDialogs.messageTexts().size(), 1);
    EXPECT_EQ(dlg.findChild<QLineEdit *>("EdSTATTYPE1")->text(), "Open");
    EXPECT_TRUE(dlg.findChild<QLineEdit *>("EdSTATTYPE2")->isReadOnly());
    EXPECT_FALSE(dlg.findChild<QLineEdit *>("EdNAME")->isReadOnly());
    other.cancel();
}

} // namespace

namespace {

TEST_F(OptionsDialog, ATableThatFailsToOpenIsReportedAndItsBoxesTakeNoInput)
{
    QFile::remove(mDir.file("stattype.dbf"));
    admin::TFrmOptions dlg;
    EXPECT_TRUE(qmk::appState().TableOpenFailed);
    ASSERT_EQ(mDialogs.messageTexts().size(), 1);
    EXPECT_TRUE(mDialogs.messageTexts()[0].startsWith("Unable to open the file: "));
    EXPECT_FALSE(dlg.TblPriorityLevels.isOpen()); // the tables after it are not opened
    EXPECT_FALSE(dlg.findChild<QLineEdit *>("EdSTATTYPE1")->isEnabled());
    EXPECT_FALSE(dlg.findChild<QLineEdit *>("EdLEVEL1")->isEnabled());
    EXPECT_EQ(dlg.findChild<QLineEdit *>("EdNAME")->text(), "Lakeside Family Medical Group");
}

} // namespace
