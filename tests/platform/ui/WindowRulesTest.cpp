// The rules every dialog follows as it is shown (frame buttons, caption, place on the screen), the
// rectangle fitting they and the child windows share, the program's icon, and the desktop helpers
// (viewer, browser, mail program) reporting a failure through their exit status.

#include "platform/ui/QtDialogs.h"
#include "platform/ui/RecordGrid.h"
#include "platform/ui/ScriptedDialogs.h"
#include "platform/ui/WindowRules.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>

namespace {

struct FitCase
{
    // Used as the generated test name, so it may hold only letters, digits and underscores.
    const char *name;
    QRect rect;
    QRect area;
    QSize minimum;
    QRect expected;
};

class FitInside : public ::testing::TestWithParam<FitCase>
{ };

// fitInside moves an overhanging rectangle back into the area and shrinks a side only when it is
// longer than the area's. In the right-edge case, x 700 plus width 720 ends at 1420, past 1000, so
// x becomes 1000 - 720 = 280 and the width stays. In the wider-than-area case, 1240 shrinks to
// 1000 and x goes to 0.
TEST_P(FitInside, BringsTheRectangleWhollyInsideTheArea)
{
    const FitCase &c = GetParam();
    EXPECT_EQ(ui::fitInside(c.rect, c.area, c.minimum), c.expected);
}

// In the minimum case the 1100x800 minimum exceeds the 1000x700 area, so the size stops at the
// minimum and the rectangle goes to the area's top-left corner. An empty area returns the
// rectangle unchanged.
INSTANTIATE_TEST_SUITE_P(
    Cases, FitInside,
    ::testing::Values(
        FitCase{"AlreadyInside", {10, 10, 300, 200}, {0, 0, 1000, 700}, {}, {10, 10, 300, 200}},
        FitCase{"PastTheRightEdgeMovesLeft", {700, 50, 720, 400}, {0, 0, 1000, 700}, {}, {280, 50, 720, 400}},
        FitCase{"PastTheBottomMovesUp", {20, 600, 300, 400}, {0, 0, 1000, 700}, {}, {20, 300, 300, 400}},
        FitCase{"WiderThanTheAreaShrinks", {100, 0, 1240, 500}, {0, 0, 1000, 700}, {}, {0, 0, 1000, 500}},
        FitCase{"ShrinksNoFurtherThanItsMinimumAndKeepsItsTitleBar",
                {300, 300, 1240, 900},
                {0, 0, 1000, 700},
                {1100, 800},
                {0, 0, 1100, 800}},
        FitCase{
            "SavedOnAWiderScreenComesBack", {2100, 1300, 400, 300}, {0, 0, 1000, 700}, {}, {600, 400, 400, 300}},
        FitCase{"AboveAndLeftOfTheAreaComesBack", {-500, -80, 400, 300}, {0, 0, 1000, 700}, {}, {0, 0, 400, 300}},
        FitCase{"AreaNotAtTheOrigin", {0, 0, 400, 300}, {50, 30, 1000, 700}, {}, {50, 30, 400, 300}},
        FitCase{"EmptyAreaLeavesItAsItIs", {700, 50, 720, 400}, {}, {}, {700, 50, 720, 400}}),
    [](const ::testing::TestParamInfo<FitCase> &info) { return std::string(info.param.name); });

// A dialog made the way a window of the program makes it, shown once the rules are installed.
struct FrameCase
{
    const char *name;
    // Builds a new dialog for each run, which the test then owns through a unique_ptr.
    std::function<QDialog *()> make;
    bool minMaxButtons; // what the frame offers once shown
};

class DialogFrames : public ::testing::TestWithParam<FrameCase>
{ };

// Rules are installed before the dialog is made, and flags are read only once the window is
// exposed, because the rules act as the dialog is shown.
TEST_P(DialogFrames, CloseBoxOnlyUnlessTheDialogChoseItsButtons)
{
    ui::installWindowRules(*qApp);
    std::unique_ptr<QDialog> dialog(GetParam().make());
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    const Qt::WindowFlags flags = dialog->windowFlags();
    EXPECT_EQ(bool(flags & Qt::WindowMinimizeButtonHint), GetParam().minMaxButtons);
    EXPECT_EQ(bool(flags & Qt::WindowMaximizeButtonHint), GetParam().minMaxButtons);
    // A close-box-only frame also pins the minimum and maximum sizes to one value, so the frame
    // offers no resizing.
    if (!GetParam().minMaxButtons) {
        EXPECT_TRUE(flags & Qt::CustomizeWindowHint)
            << "the window system is told which buttons, not left to choose";
        EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
        EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize()) << "a dialog frame keeps its size";
    }
    // Compares the native window's flags with the widget's, so a rule that changed only the widget
    // after the native window existed would show here.
    ASSERT_NE(dialog->windowHandle(), nullptr);
    EXPECT_EQ(dialog->windowHandle()->flags(), flags) << "the window on screen has the frame the widget says";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DialogFrames,
    ::testing::Values(FrameCase{"PlainDialog", [] { return new QDialog; }, false},
                      FrameCase{"DialogAskingForEveryButton",
                                [] {
                                    // Asking for min/max buttons through the usual flags is not
                                    // enough; the expected frame is still close box only.
                                    auto *d = new QDialog;
                                    d->setWindowFlags(d->windowFlags() | Qt::WindowMinMaxButtonsHint);
                                    return d;
                                },
                                false},
                      FrameCase{"MessageBox",
                                [] { return new QMessageBox(QMessageBox::Information, "Information", "Text"); },
                                false},
                      FrameCase{"ViewerKeepingItsButtons",
                                [] {
                                    // keepFrameButtons is what lets a dialog keep the min/max
                                    // buttons it asked for.
                                    auto *d = new QDialog;
                                    d->setWindowFlags(d->windowFlags() | Qt::WindowMinMaxButtonsHint);
                                    ui::keepFrameButtons(d);
                                    return d;
                                },
                                true},
                      FrameCase{"OwnFrameKept",
                                [] {
                                    // A dialog that sets CustomizeWindowHint and its own buttons
                                    // has chosen its frame, and the rules leave it as it is.
                                    auto *d = new QDialog;
                                    d->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                                                      | Qt::WindowMinimizeButtonHint
                                                      | Qt::WindowMaximizeButtonHint);
                                    return d;
                                },
                                true}),
    [](const ::testing::TestParamInfo<FrameCase> &info) { return std::string(info.param.name); });

TEST(DialogPlace, CaptionShowsWholeAndTheDialogStaysOnItsScreen)
{
    ui::installWindowRules(*qApp);
    // availableGeometry leaves out the desktop's panels, so it is the area a dialog must stay
    // within.
    QScreen *screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect available = screen->availableGeometry();
    // The caption width is measured in the application font made bold, the font the test takes for
    // a title bar's text.
    QFont titleFont = QApplication::font();
    titleFont.setBold(true);

    // A small fixed-size box with a long caption widens for it.
    {
        QDialog about;
        about.setWindowTitle(QStringLiteral("Select Group to Move Account to"));
        // A width of 120 is narrower than the caption, so the dialog must widen, while its fixed
        // height of 80 must stay.
        about.setFixedSize(120, 80);
        // Centring is asked for before show, so the check below sees the widened dialog still
        // centred.
        ui::centreOnScreen(&about);
        about.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
        EXPECT_GE(about.width(), ui::captionWidth(about.windowTitle(), QFontMetrics(titleFont), 3));
        EXPECT_EQ(about.height(), 80);
        EXPECT_LE(std::abs(about.frameGeometry().center().x() - available.center().x()), 2);
        EXPECT_LE(std::abs(about.frameGeometry().center().y() - available.center().y()), 40)
            << "in the middle of the screen, allowing for the title bar";
    }
    // A dialog asked to open past the screen's corner comes back onto it, whole.
    {
        QDialog off;
        off.setWindowTitle(QStringLiteral("Off"));
        off.resize(300, 200);
        // Puts the top-left corner 50 and 20 pixels short of the right and bottom edges, so a
        // 300x200 dialog would overhang both edges.
        off.move(available.right() - 50, available.bottom() - 20);
        off.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&off));
        // geometry() is the client area. It is read only after show, so the move back must happen
        // while the dialog is shown.
        EXPECT_TRUE(available.contains(off.geometry()))
            << "geometry " << off.geometry().x() << "," << off.geometry().y();
    }
}

TEST(ProgramIcon, IsSetForEveryWindow)
{
    ui::installWindowRules(*qApp);
    // A null icon here means the built-in image could not be loaded.
    const QIcon icon = ui::programIcon();
    ASSERT_FALSE(icon.isNull()) << "the icon is built into the program";
    EXPECT_FALSE(icon.pixmap(32, 32).isNull());
    // A plain widget created after the rules are installed. Its icon is compared with the program
    // icon as images at 32x32, pixel for pixel.
    QWidget window;
    EXPECT_EQ(window.windowIcon().pixmap(32, 32).toImage(), icon.pixmap(32, 32).toImage());
}

TEST(HintPanel, WidensForTheLongestHint)
{
    QMainWindow window;
    QMenu *menu = window.menuBar()->addMenu(QStringLiteral("&Window"));
    menu->menuAction()->setStatusTip(QStringLiteral("Window related commands such as Tile and Cascade"));
    menu->addAction(QStringLiteral("&Tile"))->setStatusTip(QStringLiteral("Arrange windows without overlap"));
    QLabel panel(&window);
    // 100 is the designed width. The result must exceed the width of the longest status tip in the
    // menu bar, here the menu's own tip, which is longer than its item's.
    const int width = ui::hintPanelWidth(&window, &panel, 100);
    EXPECT_GT(width, panel.fontMetrics().horizontalAdvance(menu->menuAction()->statusTip()));
    // A designed width wider than every hint is returned as it is.
    EXPECT_EQ(ui::hintPanelWidth(&window, &panel, 2000), 2000) << "never narrower than designed";
}

// A grid column given N characters shows N digits or capitals, and its title whole.
TEST(RecordGridColumns, ShowTheirCharactersAndTitleWhole)
{
    // Each case gives a title, a character count and a sample value. In the last two cases the
    // count is smaller than the title's length, so there the title's width is the bound that
    // matters.
    const struct
    {
        const char *title;
        int characters;
        const char *value;
    } cases[] = {
        {"Phone", 13, "800-555-0123"},     {"Unique Key", 10, "0000000000"}, {"Code", 8, "ABCDEFGH"},
        {"Follow-up Date", 4, "1/1/2026"}, {"Discharge Date", 2, "12"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title);
        QStandardItemModel model(1, 2);
        model.setHorizontalHeaderLabels({QString::fromLatin1(c.title), QStringLiteral("Rest")});
        model.setItem(0, 0, new QStandardItem(QString::fromLatin1(c.value)));
        // The grid has no parent, so the unique_ptr deletes it at the end of each pass; the model
        // is declared first and so outlives it.
        QTableView *grid = ui::recordGrid(QStringLiteral("DBGrid1"), nullptr);
        std::unique_ptr<QTableView> owner(grid);
        grid->setModel(&model);
        // Called after setModel, so the column and its header title exist when it is sized.
        ui::fitColumn(grid, 0, c.characters);
        const int text = grid->fontMetrics().horizontalAdvance(QString::fromLatin1(c.value));
        // The column must be strictly wider than the value's text, not merely equal to it.
        EXPECT_GT(grid->columnWidth(0), text) << "the value is not cut";
        EXPECT_GE(grid->columnWidth(0),
                  grid->horizontalHeader()->fontMetrics().horizontalAdvance(QString::fromLatin1(c.title)))
            << "the title is not cut";
    }
}

// A desktop helper that ends with a non-zero status (xdg-email without a mail program, xdg-open
// without a viewer) is reported, even though it started; one that succeeds says nothing.
class Helpers : public ::testing::Test
{
protected:
    // setOpener is static, so the script one test installed would carry into later tests without
    // this reset.
    void TearDown() override { ui::QtDialogs::setOpener(QString()); }

    // A helper standing in for xdg-open or xdg-email that ends with the given status.
    QString helper(int status)
    {
        // Each status gets its own file, helper0 or helper3, so the two runs of a case use
        // separate scripts.
        const QString path = folder.file(QStringLiteral("helper%1").arg(status));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("#!/bin/sh\nexit %1\n").arg(status).toUtf8());
        f.close();
        // Owner read, write and execute only. Without execute permission the helper could not
        // start, and the test would take the cannot-start path instead.
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

    // Waits until the helper has ended and its end has been handled.
    void settle(int messages)
    {
        // Polls every 10 ms for up to 500 rounds, about five seconds, until the expected number of
        // messages has arrived. With 0 expected it stops at once.
        for (int i = 0; i < 500 && int(recorder.messageTexts().size()) < messages; ++i)
            QTest::qWait(10);
        // The extra 50 ms gives a message that should not come time to appear before the caller
        // checks there is none.
        QTest::qWait(50);
    }

    qmktest::TempFolder folder;
    ui::ScriptedDialogs recorder; // receives what the real service tells the user
    ui::QtDialogs real;
};

TEST_F(Helpers, ANonZeroExitStatusIsReportedWithWhatToDo)
{
    // An empty file is enough here, since the script ignores its arguments and only its exit
    // status matters.
    const QString document = folder.file(QStringLiteral("Manual.pdf"));
    QFile(document).open(QIODevice::WriteOnly);
    const struct
    {
        const char *name;
        std::function<bool(ui::QtDialogs &)> launch;
        QString failure;
    } cases[] = {
        {"document", [&](ui::QtDialogs &d) { return d.openDocument(document); },
         ui::Dialogs::documentFailedText(document)},
        {"web link", [](ui::QtDialogs &d) { return d.openLink(QStringLiteral("https://example.com/help")); },
         ui::Dialogs::linkFailedText(QUrl(QStringLiteral("https://example.com/help")))},
        {"mail link", [](ui::QtDialogs &d) { return d.openLink(QStringLiteral("mailto:claims@example.gov")); },
         ui::Dialogs::linkFailedText(QUrl(QStringLiteral("mailto:claims@example.gov")))},
        {"mail program",
         [](ui::QtDialogs &d) {
             // This case calls startHelper directly, with the opener path as the program and its
             // own failure text, which is the text expected back.
             return d.startHelper(ui::QtDialogs::opener(), {QStringLiteral("--utf8")}, QStringLiteral("No mail"));
         },
         QStringLiteral("No mail")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Status 0 must pass silently, and 3 stands for any non-zero exit.
        for (int status : {0, 3}) {
            recorder.clear();
            ui::QtDialogs::setOpener(helper(status));
            const bool started = c.launch(real);
            // The result is true for both statuses: a helper that starts and then fails is
            // reported later through a message, not through the return value.
            EXPECT_TRUE(started);
            const bool fails = status != 0;
            // A failing helper must produce exactly one message; a succeeding one none.
            settle(fails ? 1 : 0);
            if (fails) {
                EXPECT_EQ(recorder.messageTexts(), QStringList{c.failure});
                ASSERT_NE(recorder.lastMessage(), nullptr);
                // The failure is shown as a warning box, not an information box.
                EXPECT_EQ(recorder.lastMessage()->box, ui::BoxKind::Warning);
            } else {
                EXPECT_TRUE(recorder.messageTexts().isEmpty()) << recorder.messageTexts().join('|').toStdString();
            }
        }
    }
}

TEST_F(Helpers, AHelperThatCannotStartGivesFalseAtOnce)
{
    // Points the opener at a path in the temp folder that is never created, so no process can
    // start.
    ui::QtDialogs::setOpener(folder.file(QStringLiteral("no-such-program")));
    const QString document = folder.file(QStringLiteral("Manual.pdf"));
    QFile(document).open(QIODevice::WriteOnly);
    EXPECT_FALSE(real.openDocument(document));
    EXPECT_FALSE(real.startHelper(folder.file(QStringLiteral("no-such-program")), {}, QStringLiteral("x")));
    // Gives any late message time to arrive before checking that none came.
    QTest::qWait(50);
    EXPECT_TRUE(recorder.messageTexts().isEmpty()) << "the caller says what failed";
}

TEST(LinkRuleEscapes, AnEscapedBlankInAMailLinkIsOpened)
{
    ui::ScriptedDialogs dialogs;
    // The escaped blank in the query does not stop the mail link: it passes the openable check,
    // and ScriptedDialogs records exactly one link call.
    EXPECT_TRUE(ui::Dialogs::isOpenableLink(QStringLiteral("mailto:appeals@example.gov?subject=Claim%20appeal")));
    EXPECT_TRUE(dialogs.openLink(QStringLiteral("mailto:appeals@example.gov?subject=Claim%20appeal")));
    ASSERT_EQ(dialogs.calls(ui::DialogCall::Kind::Link).size(), 1u);
    // A file link with the same kind of escape is not openable.
    EXPECT_FALSE(ui::Dialogs::isOpenableLink(QStringLiteral("file:///etc/passwd%20x")));
}

} // namespace
