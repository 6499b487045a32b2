/*
 * Tests the menu security window on a data folder made fresh for each test from the data sources,
 * with a password hash computed once. The level of each option is kept in Menu.dbf and read in the
 * order of its USED tag, which is also the grid's row order; tests choose levels through the
 * grid's model as its drop-down would. A chosen level stays pending, and how the window is left
 * decides whether it is stored. Tests also cover rows locked by another open table, the shared
 * menu check that reads the stored level, and a missing Menu.dbf.
 */
#include "admin/TFrmSecurity.h"
#include "core/AppState.h"
#include "core/DataFolderMaker.h"
#include "core/MenuAccess.h"
#include "core/SharedTables.h"
#include "core/TableRoutines.h"
#include "platform/dbf/Table.h"
#include "platform/dbf/TableModel.h"
#include "platform/ui/ScriptedDialogs.h"
#include "support/NamedWidget.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

namespace {

QString securityAdminHash()
{
    // The hash is computed once and kept in a function static, so every test reuses it.
    static const QString hash = qmk::DataFolderMaker::hashPassword(QStringLiteral("x"));
    return hash;
}

class SecurityWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qmk::appState().reset();
        // Shared tables are closed before the folder is made and again in TearDown, so none keeps
        // a file of another test open.
        qmk::SharedTables::instance().closeAll();
        qmk::DataFolderMaker(qmktest::sourcePath(QStringLiteral("data")))
            .makeWithPasswordHash(folder.path(), securityAdminHash());
        qmk::appState().setDataFolder(folder.path());
    }
    void TearDown() override
    {
        // The window may already have freed itself; data() is then null and the delete does
        // nothing.
        delete window.data();
        qmk::SharedTables::instance().closeAll();
        qmk::appState().reset();
    }

    admin::TFrmSecurity *openWindow(QWidget *parent = nullptr)
    {
        auto *w = new admin::TFrmSecurity(parent);
        window = w;
        w->show();
        // Lets the work queued by show() finish before tests read the grid.
        QApplication::processEvents();
        return w;
    }
    // The stored level of the option in row `row` of the window (MENU_USED order).
    int storedLevel(int row) const
    {
        // Opens its own Table, so the value checked is the one on disk and not the window's copy.
        dbf::Table t;
        t.open(folder.path() + QStringLiteral("Menu.dbf"));
        t.setCurrentTag(QStringLiteral("USED"));
        t.first();
        for (int i = 0; i < row; ++i)
            t.next();
        return t.integer(QStringLiteral("MENU_ACCES"));
    }
    // The window's controls, found by their object names.
    static QTableView *grid(const admin::TFrmSecurity &w) { return qmktest::named<QTableView>(w, "DBGrid1"); }
    static QPushButton *closeButton(const admin::TFrmSecurity &w)
    {
        return qmktest::named<QPushButton>(w, "BtnClose");
    }
    // Chooses a level for a row as the grid's drop-down does.
    static bool chooseLevel(admin::TFrmSecurity &w, int row, int level)
    {
        // Returns false when the window refuses the change, as for a description cell or a row
        // locked elsewhere.
        return grid(w)->model()->setData(grid(w)->model()->index(row, admin::TFrmSecurity::LevelColumn), level);
    }
    static QString shownLevel(admin::TFrmSecurity &w, int row)
    {
        return grid(w)->model()->index(row, admin::TFrmSecurity::LevelColumn).data().toString();
    }
    void waitClosed()
    {
        // Waits at most 50 times 5 ms for the QPointer to turn null, stopping as soon as it does.
        for (int i = 0; i < 50 && window; ++i)
            QTest::qWait(5);
    }

    qmktest::TempIni ini;
    qmktest::TempFolder folder;
    ui::ScriptedDialogs dialogs;
    QPointer<admin::TFrmSecurity> window;
};

TEST_F(SecurityWindow, ListsOptionsInDisplayOrderWithOnlyTheLevelEditable)
{
    admin::TFrmSecurity *w = openWindow();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Menu Security"));
    EXPECT_FALSE(w->tableOpenFailed());
    QAbstractItemModel *m = grid(*w)->model();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Program Option Description"));
    EXPECT_EQ(m->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Access Level"));
    EXPECT_EQ(m->index(0, 0).data().toString(), QStringLiteral("System Configuration and New Account Groups"));
    EXPECT_EQ(m->index(0, 1).data().toString(), QString::number(storedLevel(0)));
    EXPECT_FALSE(m->flags(m->index(0, admin::TFrmSecurity::DescriptionColumn)) & Qt::ItemIsEditable);
    EXPECT_TRUE(m->flags(m->index(0, admin::TFrmSecurity::LevelColumn)) & Qt::ItemIsEditable);
    EXPECT_FALSE(m->setData(m->index(0, admin::TFrmSecurity::DescriptionColumn), QStringLiteral("Changed")));

    // The level is chosen from "1" to "10", nine visible at once.
    grid(*w)->setCurrentIndex(m->index(2, admin::TFrmSecurity::LevelColumn));
    grid(*w)->edit(m->index(2, admin::TFrmSecurity::LevelColumn));
    auto *box = qmktest::named<QComboBox>(grid(*w), "LevelEditor");
    ASSERT_NE(box, nullptr);
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    EXPECT_EQ(items, (QStringList{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}));
    EXPECT_EQ(box->maxVisibleItems(), 9);
    // Setting the index alone does not choose; the activated signal does, and index 3 is the level
    // "4".
    box->setCurrentIndex(3);
    emit box->activated(3);
    EXPECT_TRUE(w->hasPendingChange());
    EXPECT_EQ(shownLevel(*w, 2), QStringLiteral("4"));

    w->resize(600, 400);
    // The Close button keeps 87 px from the right and 58 from the bottom, and the grid grows with
    // the window: 600 by 400 gives a 578 by 292 grid.
    EXPECT_EQ(closeButton(*w)->geometry().topLeft(), QPoint(600 - 87, 400 - 58));
    EXPECT_EQ(grid(*w)->size(), QSize(600 - 22, 400 - 108));
}

TEST_F(SecurityWindow, HowTheWindowIsLeftDecidesWhatIsKept)
{
    // Only the Close button or a move to another row stores a chosen level; the close box alone,
    // in a plain or an MDI frame, drops it.
    enum class Leave { CloseButton, CloseBox, CloseBoxInMdi, OtherRowThenCloseBox };
    const struct
    {
        Leave leave;
        const char *name;
        bool kept;
    } cases[] = {{Leave::CloseButton, "Close", true},
                 {Leave::CloseBox, "close box", false},
                 {Leave::CloseBoxInMdi, "close box of the MDI frame", false},
                 {Leave::OtherRowThenCloseBox, "another row, then the close box", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const int before = storedLevel(4);
        // The chosen level always differs from the stored one: 2 when 3 is stored, otherwise 3.
        const int chosen = before == 3 ? 2 : 3;
        QMdiArea area;
        admin::TFrmSecurity *w = openWindow(c.leave == Leave::CloseBoxInMdi ? &area : nullptr);
        QMdiSubWindow *sub = nullptr;
        if (c.leave == Leave::CloseBoxInMdi) {
            sub = area.addSubWindow(w);
            // Closing the subwindow frees it, and with it the window it holds, so waitClosed can
            // see the QPointer go null.
            sub->setAttribute(Qt::WA_DeleteOnClose);
            area.show();
            sub->show();
        }
        ASSERT_TRUE(chooseLevel(*w, 4, chosen));
        EXPECT_TRUE(w->hasPendingChange());
        EXPECT_EQ(shownLevel(*w, 4), QString::number(chosen));
        switch (c.leave) {
        case Leave::CloseButton: closeButton(*w)->click(); break;
        case Leave::CloseBox: w->close(); break;
        case Leave::CloseBoxInMdi: sub->close(); break;
        case Leave::OtherRowThenCloseBox:
            grid(*w)->setCurrentIndex(grid(*w)->model()->index(6, 0));
            // Moving to another row stores the pending level at once, so the close box that
            // follows has nothing to drop.
            EXPECT_FALSE(w->hasPendingChange());
            w->close();
            break;
        }
        waitClosed();
        EXPECT_TRUE(window.isNull()) << "the window is freed when closed";
        EXPECT_EQ(storedLevel(4), c.kept ? chosen : before);
        // Whatever was kept or dropped, the table is left unlocked for other workstations.
        dbf::Table t;
        t.open(folder.path() + QStringLiteral("Menu.dbf"));
        t.setCurrentTag(QStringLiteral("USED"));
        for (t.first(); !t.eof(); t.next())
            EXPECT_FALSE(t.isRecordLocked());
    }
}

TEST_F(SecurityWindow, LevelStoredByCloseGovernsTheNextCheck)
{
    // The shared menu table is opened before the check, since the check reads it; a user of level
    // 4 is first refused, and the level stored by Close must let the same check pass with no
    // message.
    ASSERT_TRUE(qmk::OpenDataTable(qmk::SharedTables::instance().TblMenu, QStringLiteral("Menu.dbf")));
    qmk::appState().CurrentUserLevel = 4;
    ASSERT_FALSE(qmk::MenuAccess::CheckMenuAccess(QStringLiteral("1")));
    admin::TFrmSecurity *w = openWindow();
    ASSERT_EQ(grid(*w)->model()->index(0, 0).data().toString(),
              QStringLiteral("System Configuration and New Account Groups"));
    ASSERT_TRUE(chooseLevel(*w, 0, 4));
    closeButton(*w)->click();
    // Cleared so only messages caused by the second check are counted.
    dialogs.clear();
    EXPECT_TRUE(qmk::MenuAccess::CheckMenuAccess(QStringLiteral("1")));
    EXPECT_TRUE(dialogs.messageTexts().isEmpty());
}

TEST_F(SecurityWindow, RowChangedAtAnotherWorkstationIsNotTaken)
{
    admin::TFrmSecurity *w = openWindow();
    const int before = storedLevel(1);
    // The other table holds row 1 in edit, which locks it; the choice is refused with one message
    // and the old level stays shown until cancel() frees the row.
    dbf::Table other;
    other.open(folder.path() + QStringLiteral("Menu.dbf"));
    other.setCurrentTag(QStringLiteral("USED"));
    other.first();
    other.next();
    other.edit();
    EXPECT_FALSE(chooseLevel(*w, 1, before == 1 ? 2 : 1));
    EXPECT_FALSE(w->hasPendingChange());
    EXPECT_EQ(dialogs.messageTexts(),
              QStringList{"This option is being changed at another workstation.  Please try again later."});
    EXPECT_EQ(shownLevel(*w, 1), QString::number(before));
    other.cancel();
    // Once the other workstation is done, the row can be changed.
    EXPECT_TRUE(chooseLevel(*w, 1, before == 1 ? 2 : 1));
    closeButton(*w)->click();
    EXPECT_EQ(storedLevel(1), before == 1 ? 2 : 1);
}

TEST_F(SecurityWindow, UnopenableMenuLeavesTheGridEmpty)
{
    // With Menu.dbf gone, opening reports one failure and the grid has no model or no rows, yet
    // Close must still free the window.
    ASSERT_TRUE(QFile::remove(folder.path() + QStringLiteral("Menu.dbf")));
    admin::TFrmSecurity *w = openWindow();
    EXPECT_TRUE(w->tableOpenFailed());
    EXPECT_TRUE(qmk::appState().TableOpenFailed);
    ASSERT_EQ(dialogs.messageTexts().size(), 1);
    EXPECT_TRUE(dialogs.messageTexts()[0].startsWith(QStringLiteral("Unable to open the file: ")));
    EXPECT_TRUE(!grid(*w)->model() || grid(*w)->model()->rowCount() == 0);
    closeButton(*w)->click();
    waitClosed();
    EXPECT_TRUE(window.isNull());
}

} // namespace
