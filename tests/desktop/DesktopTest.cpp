// The main window on a real X display with a window manager: maximise, close buttons, placement
// and the report viewer's size, which the offscreen platform cannot show.

#include "accounts/TFrmAccountGroups.h"
#include "accounts/TFrmCarriers.h"
#include "accounts/TFrmDenialTypes.h"
#include "admin/TFrmAuditTrail.h"
#include "admin/TFrmBackup.h"
#include "admin/TFrmLogin.h"
#include "admin/TFrmSecurity.h"
#include "admin/TFrmUsers.h"
#include "app/TMainForm.h"
#include "core/AppState.h"
#include "letters/TFrmBatchLetters.h"
#include "core/SharedTables.h"
#include "platform/dbf/TableHold.h"
#include "platform/ini/IniFile.h"
#include "platform/reportkit/ReportCanvas.h"
#include "platform/ui/ScriptedDialogs.h"
#include "reports/TPreviewForm.h"
#include "DesktopWorkstation.h"
#include "support/InstalledDataFolder.h"
#include "support/ModalWatch.h"
#include "support/NamedWidget.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// A workstation on the real display: its own QMK.INI and data folder, the scripted dialogs, and
// the main window as the program makes it, signed in as the administrator.
class Desktop : public qmktest::DesktopWorkstation
{
protected:
    void start()
    {
        ASSERT_NO_FATAL_FAILURE(signIn());
        QTest::qWait(100);
    }

    // What the Window menu lists when it opens.
    QStringList windowMenu() const
    {
        auto *menu = qmktest::named<QMenu>(form, "Window1");
        emit menu->aboutToShow();
        QStringList titles;
        for (QAction *a : menu->actions())
            if (a->objectName() == QLatin1String("WindowListItem") && !a->isSeparator())
                titles << a->text().section(QLatin1Char(' '), 1);
        return titles;
    }

    bool tableOpen(const QString &file) const { return dbf::TableHold::isOpenAnywhere(folder + file); }

    QString screens(const QString &entry) const
    {
        return ini::IniFile(qmkIni.path()).readString(QStringLiteral("Screens"), entry);
    }

    ui::ScriptedDialogs dialogs;
};

const QStringList kGroupTables{"Working_Accounts.dbf", "Working_Notes.dbf", "Working_Letters.dbf",
                               "Working_Fields.dbf",   "labels.dbf",        "config.dbf"};

// Maximising the group window beside its queue (which has no maximise button), opening another
// group and a single-instance window while maximised, and exiting: no endless
// maximise/restore, one group window and one queue at every step, and the maximised state saved
// comes back once at the next start.
TEST_F(Desktop, MaximisedGroupWindowBesideItsQueueOpensAnotherGroupAndExits)
{
    start();
    openGroup(QStringLiteral("Working"));
    ASSERT_EQ(frames("FrmAccounts").size(), 1);
    ASSERT_EQ(frames("FrmAcctQueue").size(), 1);
    EXPECT_FALSE(frames("FrmAcctQueue").first()->windowFlags() & Qt::WindowMaximizeButtonHint);

    const QRect normal = frames("FrmAccounts").first()->geometry();
    frames("FrmAccounts").first()->showMaximized();
    QTest::qWait(200);
    EXPECT_EQ(frames("FrmAccounts").size(), 1);
    EXPECT_EQ(frames("FrmAcctQueue").size(), 1);

    form->InsuranceCarriers1Click();
    QTest::qWait(100);
    openGroup(QStringLiteral("Resolved"));
    ASSERT_EQ(frames("FrmAccounts").size(), 1);
    EXPECT_EQ(frames("FrmAccounts").first()->widget()->windowTitle(), QStringLiteral("Resolved"));
    // The group window, maximised and then closed, keeps the rectangle it had before.
    EXPECT_EQ(screens(QStringLiteral("WorkingAccounts")).section(QLatin1Char(','), 6),
              QStringLiteral("%1,%2,%3,%4")
                  .arg(normal.left())
                  .arg(normal.top())
                  .arg(normal.left() + normal.width())
                  .arg(normal.top() + normal.height()));
    EXPECT_EQ(frames("FrmAcctQueue").size(), 1);
    EXPECT_EQ(frames("FrmCarriers").size(), 1);
    frames("FrmAccounts").first()->showMaximized();
    QTest::qWait(100);

    form->FileExitClick();
    EXPECT_FALSE(form->isVisible());
    form.reset();
    EXPECT_TRUE(screens(QStringLiteral("ResolvedAccounts")).startsWith(QStringLiteral("0,3,")))
        << screens(QStringLiteral("ResolvedAccounts")).toStdString();

    // The next start reopens the group maximised, once, and stays responsive.
    start();
    QTest::qWait(300);
    ASSERT_EQ(frames("FrmAccounts").size(), 1);
    QMdiSubWindow *group = frames("FrmAccounts").first();
    EXPECT_TRUE(group->isMaximized());
    int changes = 0;
    QObject::connect(group, &QMdiSubWindow::windowStateChanged, [&changes]() { ++changes; });
    QTest::qWait(200);
    EXPECT_EQ(changes, 0) << "the restored state settles";
    form->FileExitClick();
}

// Every kind of child window closed by its own button (or, for the group window, its frame's close
// box) takes its frame with it, leaves the Window menu, and has let go of its own tables.
TEST_F(Desktop, EveryChildClosesWithItsFrameAndLeavesTheWindowMenu)
{
    start();
    const struct
    {
        const char *name;
        std::function<void(app::TMainForm &)> open;
        const char *button; // empty: the frame's close box
        QStringList tables;
        bool tablesAtReturn = false;
    } cases[] = {
        {"FrmWelcome", [](app::TMainForm &f) { f.ShowWelcomeScreen(); }, "Label6", {}},
        {"FrmStatusReport", [](app::TMainForm &f) { f.StatusReport1Click(); }, "BtnClose", {}},
        {"FrmAnalysisReport", [](app::TMainForm &f) { f.AccountAnalysisReport1Click(); }, "BtnClose", {}},
        {"FrmCarriers", [](app::TMainForm &f) { f.InsuranceCarriers1Click(); }, "BtnClose", {}},
        {"FrmDenialTypes", [](app::TMainForm &f) { f.DenialTypes1Click(); }, "BtnClose", {}},
        {"FrmUsers", [](app::TMainForm &f) { f.MaintainUsers1Click(); }, "BtnClose", {}},
        {"FrmSecurity", [](app::TMainForm &f) { f.MaintainMenuSecurity1Click(); }, "BtnClose", {}},
        {"FrmForms",
         [](app::TMainForm &f) { f.BenefitsVerificationForm1Click(); },
         "BtnClose",
         {"MasterForms.dbf"}},
        {"FrmAccountGroups", [](app::TMainForm &f) { f.AccountGroups1Click(); }, "BtnClose", {}},
        {"FrmAccounts", [this](app::TMainForm &) { openGroup(QStringLiteral("Working")); }, "", kGroupTables,
         true},
    };
    for (const auto &c : cases) {
        const QString name = QString::fromLatin1(c.name);
        SCOPED_TRACE(c.name);
        c.open(*form);
        QTest::qWait(50);
        ASSERT_EQ(frames(name).size(), 1);
        QMdiSubWindow *frame = frames(name).first();
        QWidget *window = frame->widget();
        const QString title = window->windowTitle();
        ASSERT_TRUE(windowMenu().contains(title));
        for (const QString &t : c.tables)
            ASSERT_TRUE(tableOpen(t)) << t.toStdString();

        if (QString::fromLatin1(c.button).isEmpty()) {
            frame->close();
        } else {
            QWidget *button = window->findChild<QWidget *>(QString::fromLatin1(c.button));
            ASSERT_NE(button, nullptr);
            ASSERT_TRUE(button->isVisible());
            QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(4, 4));
        }
        // Checked as the close returns, before the event loop runs again.
        EXPECT_TRUE(frames(name).isEmpty()) << "no empty frame stays behind";
        EXPECT_FALSE(windowMenu().contains(title));
        EXPECT_TRUE(frames("FrmAcctQueue").isEmpty()) << "the queue closes with its group window";
        if (c.tablesAtReturn) {
            for (const QString &t : c.tables)
                EXPECT_FALSE(tableOpen(t)) << t.toStdString();
        }
        // A window closed by its own button cannot be taken down under its own feet: it goes, with
        // whatever tables it still holds, as soon as the click's handling is over.
        QTest::qWait(0);
        for (const QString &t : c.tables)
            EXPECT_FALSE(tableOpen(t)) << t.toStdString();
        QTest::qWait(50);
    }
    EXPECT_TRUE(form->mdiArea()->subWindowList().isEmpty());
    EXPECT_FALSE(form->action(QStringLiteral("WindowCascadeItem"))->isEnabled());
    form->FileExitClick();
}

// A window that gives itself a size opens at that size inside its frame, not at its smallest
// (which cut its grid's columns off), when no placement was saved for it; the size a window gives
// itself is read from one made apart from the program.
TEST_F(Desktop, ChildWithoutSavedPlacementOpensAtTheSizeItGaveItself)
{
    start();
    const struct
    {
        const char *name;
        std::function<void(app::TMainForm &)> open;
        std::function<QWidget *()> make;
    } cases[] = {
        {"FrmCarriers", [](app::TMainForm &f) { f.InsuranceCarriers1Click(); },
         [] { return new accounts::TFrmCarriers; }},
        {"FrmDenialTypes", [](app::TMainForm &f) { f.DenialTypes1Click(); },
         [] { return new accounts::TFrmDenialTypes; }},
        {"FrmUsers", [](app::TMainForm &f) { f.MaintainUsers1Click(); }, [] { return new admin::TFrmUsers; }},
        {"FrmSecurity", [](app::TMainForm &f) { f.MaintainMenuSecurity1Click(); },
         [] { return new admin::TFrmSecurity; }},
        {"FrmAccountGroups", [](app::TMainForm &f) { f.AccountGroups1Click(); },
         [] { return new accounts::TFrmAccountGroups; }},
        {"FrmAuditTrail", [](app::TMainForm &f) { f.ViewAuditTrailLog1Click(); },
         [] { return new admin::TFrmAuditTrail; }},
    };
    for (const auto &c : cases) {
        const QString name = QString::fromLatin1(c.name);
        SCOPED_TRACE(c.name);
        // A window may store its placement as it goes; the one made apart leaves none behind.
        QFile ini(qmkIni.path());
        QByteArray settings;
        if (ini.open(QIODevice::ReadOnly)) {
            settings = ini.readAll();
            ini.close();
        }
        QSize given;
        {
            std::unique_ptr<QWidget> apart(c.make());
            given = apart->size();
        }
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write(settings);
        ini.close();
        c.open(*form);
        QTest::qWait(50);
        ASSERT_EQ(frames(name).size(), 1);
        QMdiSubWindow *frame = frames(name).first();
        EXPECT_EQ(frame->widget()->size(), given);
        EXPECT_TRUE(form->mdiArea()->viewport()->rect().contains(frame->geometry()));
        frame->close();
        QTest::qWait(50);
    }
    form->FileExitClick();
}

// File > Backup/Restore right after working in a group: the group window closes first and its
// tables with it, so every file goes into the archive.
TEST_F(Desktop, BackupRightAfterWorkingInAGroupIsComplete)
{
    start();
    openGroup(QStringLiteral("Working"));
    ASSERT_EQ(frames("FrmAccounts").size(), 1);
    qmktest::TempFolder away;
    bool ran = false;
    qmktest::whenModal<admin::TFrmBackup>([&](admin::TFrmBackup *dlg) {
        ran = true;
        for (const QString &t : kGroupTables)
            EXPECT_FALSE(tableOpen(t)) << t.toStdString();
        qmktest::named<QLineEdit>(dlg, "EdBackupLocation")->setText(away.path());
        qmktest::named<QPushButton>(dlg, "BtnProcess")->click();
        dlg->reject();
    });
    // From the menu, as the program runs it: inside the event loop, where a window closed and only
    // deleted later would still hold its tables while the backup runs.
    QEventLoop loop;
    QTimer::singleShot(0, &loop, [&]() {
        form->BackupRestore1Click();
        loop.quit();
    });
    loop.exec();
    EXPECT_TRUE(ran);
    EXPECT_TRUE(dialogs.messageTexts().contains(QStringLiteral("Backup Complete.")))
        << dialogs.messageTexts().join("|").toStdString();
    EXPECT_TRUE(frames("FrmAccounts").isEmpty());
    form->FileExitClick();
}

// Process Batch Letters from the menu with no group open says so and shows no batch window: there
// is no batch to make, and a window with every step disabled would only have to be closed.
TEST_F(Desktop, ProcessBatchLettersWithNoGroupOpenSaysSoAndShowsNoWindow)
{
    start();
    ASSERT_TRUE(frames("FrmAccounts").isEmpty());
    qmk::appState().setCurrentGroupName(QString());
    bool shown = false;
    qmktest::whenModal<letters::TFrmBatchLetters>([&](letters::TFrmBatchLetters *window) {
        shown = true;
        window->reject();
    });
    auto *item = form->findChild<QAction *>(QStringLiteral("ProcessBatchLetters1"));
    ASSERT_NE(item, nullptr);
    QEventLoop loop;
    QTimer::singleShot(0, &loop, [&]() {
        item->trigger();
        loop.quit();
    });
    loop.exec();
    EXPECT_FALSE(shown);
    EXPECT_EQ(dialogs.messageTexts(), QStringList{letters::TFrmBatchLetters::noGroupMessage()});
    form->FileExitClick();
}

// A child window's placement is its frame's: closed where the user left it (normal or maximised),
// it comes back there.
TEST_F(Desktop, ChildPlacementRoundTripsThroughTheFrame)
{
    start();
    const QRect where(37, 41, 520, 330);
    for (bool maximised : {false, true}) {
        SCOPED_TRACE(maximised ? "maximised" : "normal");
        form->InsuranceCarriers1Click();
        QTest::qWait(50);
        ASSERT_EQ(frames("FrmCarriers").size(), 1);
        QMdiSubWindow *frame = frames("FrmCarriers").first();
        frame->showNormal();
        frame->setGeometry(where);
        if (maximised)
            frame->showMaximized();
        QTest::qWait(50);
        QTest::mouseClick(qmktest::named<QPushButton>(frame->widget(), "BtnClose"), Qt::LeftButton);
        QTest::qWait(50);
        EXPECT_EQ(screens(QStringLiteral("Carriers")),
                  QStringLiteral("0,%1,-1,-1,-1,-1,37,41,557,371").arg(maximised ? 3 : 1));

        form->InsuranceCarriers1Click();
        QTest::qWait(100);
        ASSERT_EQ(frames("FrmCarriers").size(), 1);
        frame = frames("FrmCarriers").first();
        EXPECT_EQ(frame->isMaximized(), maximised);
        if (maximised) {
            frame->showNormal();
            QTest::qWait(50);
        }
        EXPECT_EQ(frame->geometry(), where);
        frame->close();
        QTest::qWait(50);
    }
    form->FileExitClick();
}

// The report viewer keeps the size the user gives it, whatever is done inside it.
TEST_F(Desktop, ReportViewerKeepsItsWidthAcrossResizesZoomAndSaveAs)
{
    start();
    reportkit::ReportCanvas canvas;
    canvas.setFileName(folder + qmk::appState().CurrentUserNo + QStringLiteral("RP.RPT"));
    canvas.setOnPrint([](reportkit::ReportCanvas &c) {
        c.setFont(QStringLiteral("Arial"), 12);
        c.printLn(QStringLiteral("Account Status Report"));
    });
    ASSERT_TRUE(canvas.execute());

    reports::TPreviewForm viewer(form.get());
    viewer.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewer));
    const QRect screen = viewer.screen()->availableGeometry();
    QTest::qWait(100);
    EXPECT_TRUE(screen.contains(viewer.frameGeometry())) << "opens inside the screen";

    viewer.showNormal();
    QTest::qWait(100);
    for (int width : {900, 700, 1000, 760}) {
        SCOPED_TRACE(width);
        viewer.resize(width, 600);
        QTest::qWait(60);
        EXPECT_EQ(viewer.width(), width);
        EXPECT_LT(viewer.minimumSizeHint().width(), 700);
    }
    for (int i = 0; i < 4; ++i)
        qmktest::named<QAction>(viewer, "ZoomIn1")->trigger();
    qmktest::named<QAction>(viewer, "FullSize1")->trigger();
    dialogs.pushFileName(data.path() + QStringLiteral("report.pdf"));
    qmktest::named<QAction>(viewer, "SaveAs1")->trigger();
    QTest::qWait(100);
    EXPECT_EQ(viewer.width(), 760);
    EXPECT_LT(viewer.minimumSizeHint().width(), 700);
    EXPECT_TRUE(screen.contains(viewer.frameGeometry()));
    viewer.close();
    form->FileExitClick();
}

} // namespace
