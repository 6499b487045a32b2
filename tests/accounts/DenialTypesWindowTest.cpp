/*
 * Tests the denial types window, which lists DenialTypes.dbf and lets only the description be
 * changed, through a properties dialog. Each test builds a fresh data folder from the source data
 * with a fixed admin hash and points the application state at it. rows() reads the table directly
 * as "number:description" in record order. reword() selects a grid row, clears the dialog's Edit1,
 * types the new text and presses OK or Cancel, optionally reporting the text the dialog opened
 * with. Message boxes go through ScriptedDialogs, which records their texts.
 */
#include "accounts/TFrmDenialTypes.h"

#include "core/AppState.h"
#include "core/DataFolderMaker.h"
#include "platform/dbf/TableModel.h"
#include "platform/ui/ScriptedDialogs.h"
#include "support/ModalWatch.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"
#include "support/NamedWidget.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

using qmktest::named;

namespace {

const QString &denialAdminHash()
{
    static const QString hash = qmk::DataFolderMaker::hashPassword("x");
    return hash;
}

class DenialTypesWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qmk::DataFolderMaker(qmktest::sourcePath("data")).makeWithPasswordHash(folder.path(), denialAdminHash());
        qmk::appState().reset();
        qmk::appState().setDataFolder(folder.path());
    }

    // "number:description" of every row in record order.
    QStringList rows()
    {
        dbf::Table t;
        t.open(folder.file("DenialTypes.dbf"));
        QStringList out;
        for (t.first(); !t.eof(); t.next())
            out << QString::number(t.integer("DENIALNO")) + ":" + t.text("DENIALDESC");
        return out;
    }

    // Opens the properties of a grid row, types the text into the dialog and closes it.
    void reword(accounts::TFrmDenialTypes &w, int row, const QString &text, bool ok, QString *shown = nullptr)
    {
        named<QTableView>(w, "DBGrid1")->selectRow(row);
        bool handled = false;
        // The watch is set before the click so it catches the dialog. handled proves the dialog
        // appeared at all.
        const qmktest::ScopedModalWatch watch = qmktest::whenModal<QWidget>([&](QWidget *d) {
            handled = true;
            auto *edit = qmktest::named<QLineEdit>(d, "Edit1");
            if (shown)
                *shown = edit->text();
            edit->selectAll();
            edit->del();
            // Typed key by key, as a user would, so the field's own limits apply to the text.
            QTest::keyClicks(edit, text);
            qmktest::named<QPushButton>(d, ok ? "BtnOk" : "BtnCancel")->click();
        });
        named<QPushButton>(w, "BtnProperties")->click();
        EXPECT_TRUE(handled);
    }

    qmktest::TempIni ini;
    qmktest::TempFolder folder;
    ui::ScriptedDialogs dialogs;
};

TEST_F(DenialTypesWindowTest, DescriptionsAreRewordedAndNumbersStay)
{
    const QStringList delivered = rows();
    // The delivered data holds 16 denial types, numbered 1 to 16 in record order.
    ASSERT_EQ(delivered.size(), 16);
    accounts::TFrmDenialTypes w;
    w.show();
    EXPECT_EQ(w.windowTitle(), "Denial Types");
    // There is no way to add or remove types, and no grid cell is editable; the dialog is the only
    // way to change a row.
    EXPECT_EQ(w.findChild<QPushButton *>("BtnNew"), nullptr);
    EXPECT_EQ(w.findChild<QPushButton *>("BtnDelete"), nullptr);
    for (int c = 0; c < w.model()->columnCount(); ++c)
        EXPECT_FALSE(w.model()->flags(w.model()->index(0, c)) & Qt::ItemIsEditable);

    // 50 characters. Typing one more in case 3 shows the stored text stops at 50.
    const QString fifty = QString(49, 'x') + "y";
    const struct
    {
        int row;
        QString typed;
        bool ok;
        QString stored;
    } cases[] = {
        {1, "Not medically necessary", true, "Not medically necessary"},
        {2, "Late", false, "Timely filing"},
        {3, fifty + "z", true, fifty},
        {4, "", true, ""},
    };
    QStringList expected = delivered;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.row);
        QString shown;
        reword(w, c.row, c.typed, c.ok, &shown);
        // The dialog opens on the row's current description, the part after the colon.
        EXPECT_EQ(shown, delivered.at(c.row).section(':', 1));
        // The number is row + 1 before and after, so rewording never renumbers a type.
        expected[c.row] = QString::number(c.row + 1) + ":" + c.stored;
        EXPECT_EQ(rows(), expected);
        // The grid's column 1 shows the new description without reopening the window.
        EXPECT_EQ(w.model()->data(w.model()->index(c.row, 1)).toString(), c.stored);
    }
    EXPECT_TRUE(dialogs.messageTexts().isEmpty());
}

TEST_F(DenialTypesWindowTest, EnterAndDoubleClickOpenTheProperties)
{
    accounts::TFrmDenialTypes w;
    w.show();
    QTableView *grid = named<QTableView>(w, "DBGrid1");
    grid->selectRow(0);
    int opened = 0;
    // Returning true keeps the watch going, so both the Enter dialog and the double-click dialog
    // are counted.
    const qmktest::ScopedModalWatch watch = qmktest::whileModals([&](QWidget *d) {
        ++opened;
        qmktest::named<QPushButton>(d, "BtnCancel")->click();
        return true;
    });
    QTest::keyClick(grid, Qt::Key_Enter);
    // The signal is emitted directly rather than simulated with a mouse double-click.
    emit grid->doubleClicked(w.model()->index(0, 0));
    EXPECT_EQ(opened, 2);
}

TEST_F(DenialTypesWindowTest, AWindowWhoseTableCannotOpenClosesItself)
{
    // As in the carriers test, a missing table makes the window report the failure once and close
    // itself after show().
    ASSERT_TRUE(QFile::remove(folder.file("DenialTypes.dbf")));
    QPointer<accounts::TFrmDenialTypes> w = new accounts::TFrmDenialTypes;
    w->setAttribute(Qt::WA_DeleteOnClose);
    EXPECT_TRUE(w->openFailed());
    EXPECT_EQ(dialogs.messageTexts(),
              QStringList{"Unable to open the file: " + folder.file("DenialTypes.dbf")
                          + "\nthe table file does not exist"});
    w->show();
    EXPECT_TRUE(QTest::qWaitFor([&]() { return w.isNull(); }));
}

} // namespace
