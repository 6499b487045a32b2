// Windows as a desktop user meets them, on a real X display with a window manager: every child
// window opens wholly inside the work area whatever the main window's size, Tile fits the area,
// dialogs have the frame they are meant to have and open where they are meant to, and the welcome
// window's links light up under the mouse.

#include "admin/TFrmDeleteAuditTrail.h"
#include "admin/TFrmLogin.h"
#include "app/TFrmAbout.h"
#include "app/TFrmWelcome.h"
#include "app/TMainForm.h"
#include "core/AppState.h"
#include "core/MdiChildFrame.h"
#include "core/SharedTables.h"
#include "core/TFrmOpenFile.h"
#include "core/TFrmStatus.h"
#include "core/TQMKPlace.h"
#include "core/WorkstationSettings.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/QtDialogs.h"
#include "platform/ui/ScriptedDialogs.h"
#include "platform/ui/WindowRules.h"
#include "exchange/ExportSettings.h"
#include "exchange/TFrmExport.h"
#include "reports/TFrmPrint.h"
#include "DesktopWorkstation.h"
#include "support/NamedWidget.h"
#include "support/InstalledDataFolder.h"
#include "support/ModalWatch.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QMessageBox>
#include <QProcessEnvironment>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// The Motif hints the window manager reads the frame's buttons from, as xprop reports them:
// flags, functions, decorations. Empty when the window has none.
QList<uint> motifHints(const QWidget *window)
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"),
                {QStringLiteral("-id"), QString::number(window->winId()), QStringLiteral("_MOTIF_WM_HINTS")});
    if (!xprop.waitForFinished(10000))
        return {};
    const QString out = QString::fromLatin1(xprop.readAllStandardOutput());
    QList<uint> values;
    for (const QString &field : out.section(QLatin1Char('='), 1).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const uint v = field.trimmed().toUInt(&ok, 16);
        if (ok)
            values << v;
    }
    return values;
}

// The actions the window manager allows on a window, as xprop reports them (_NET_WM_ACTION_...).
QStringList allowedActions(const QWidget *window)
{
    QProcess xprop;
    xprop.start(
        QStringLiteral("xprop"),
        {QStringLiteral("-id"), QString::number(window->winId()), QStringLiteral("_NET_WM_ALLOWED_ACTIONS")});
    if (!xprop.waitForFinished(10000))
        return {};
    QStringList actions;
    for (const QString &field : QString::fromLatin1(xprop.readAllStandardOutput())
                                    .section(QLatin1Char('='), 1)
                                    .split(QLatin1Char(','), Qt::SkipEmptyParts))
        actions << field.trimmed().remove(QStringLiteral("_NET_WM_ACTION_"));
    return actions;
}

class WindowsOnScreen : public qmktest::DesktopWorkstation
{
public:
    void SetUp() override
    {
        ui::installWindowRules(*qApp);
        qmktest::DesktopWorkstation::SetUp();
    }
    void TearDown() override
    {
        if (form)
            form->FileExitClick();
        qmktest::DesktopWorkstation::TearDown();
    }

    // The main window as the program makes it, signed in as the administrator, with its normal
    // rectangle of the given size (the whole screen when maximised).
    void start(QSize size)
    {
        ASSERT_NO_FATAL_FAILURE(signIn());
        if (form->isMaximized())
            form->showNormal();
        QTest::qWait(100);
        // The work area is asked of the screen where it is used: a copy of it kept across the waits
        // of the test's loop is what an optimising compiler takes for a dangling pointer.
        const QScreen *screen = form->screen();
        if (size.width() >= screen->availableGeometry().width()) {
            form->showMaximized();
        } else {
            form->move(screen->availableGeometry().topLeft());
            form->resize(size);
        }
        QTest::qWait(300);
    }

    QMdiSubWindow *frame(const QString &name) const
    {
        const QList<QMdiSubWindow *> found = frames(name);
        return found.isEmpty() ? nullptr : found.constFirst();
    }

    ui::ScriptedDialogs dialogs;
};

// Every child window opened with no saved placement, on a small and a large main window: its frame
// lies wholly inside the work area, so its title bar and close box are in view. Opened one after
// another, as a user does, then tiled: Tile keeps them all inside as well.
TEST_F(WindowsOnScreen, EveryChildOpensWhollyInsideTheWorkAreaAndTileFitsIt)
{
    const struct
    {
        const char *name;
        std::function<void(WindowsOnScreen &)> open;
    } windows[] = {
        {"FrmAccounts", [](WindowsOnScreen &t) { t.openGroup(QStringLiteral("Working")); }},
        {"FrmAcctQueue", [](WindowsOnScreen &) {}}, // opened with the group window
        {"FrmStatusReport", [](WindowsOnScreen &t) { t.form->StatusReport1Click(); }},
        {"FrmAnalysisReport", [](WindowsOnScreen &t) { t.form->AccountAnalysisReport1Click(); }},
        {"FrmCarriers", [](WindowsOnScreen &t) { t.form->InsuranceCarriers1Click(); }},
        {"FrmDenialTypes", [](WindowsOnScreen &t) { t.form->DenialTypes1Click(); }},
        {"FrmUsers", [](WindowsOnScreen &t) { t.form->MaintainUsers1Click(); }},
        {"FrmSecurity", [](WindowsOnScreen &t) { t.form->MaintainMenuSecurity1Click(); }},
        {"FrmAuditTrail", [](WindowsOnScreen &t) { t.form->ViewAuditTrailLog1Click(); }},
        {"FrmGovtInfo", [](WindowsOnScreen &t) { t.form->SpdBtnGovtClick(); }},
        {"FrmAccountGroups", [](WindowsOnScreen &t) { t.form->AccountGroups1Click(); }},
        {"FrmForms", [](WindowsOnScreen &t) { t.form->BenefitsVerificationForm1Click(); }},
        {"FrmWelcome", [](WindowsOnScreen &t) { t.form->ShowWelcomeScreen(); }},
    };
    // Run on a screen of its own (the small screen's test below), the screen is the one asked for.
    if (const QByteArray expected = qgetenv("QMK_TEST_SCREEN_SIZE"); !expected.isEmpty()) {
        const QSize screen = QGuiApplication::primaryScreen()->size();
        ASSERT_EQ(QStringLiteral("%1x%2").arg(screen.width()).arg(screen.height()), QString::fromLatin1(expected));
    }
    for (const QSize size : {QSize(1024, 768), QSize(1600, 1000)}) {
        SCOPED_TRACE(QStringLiteral("main window %1x%2").arg(size.width()).arg(size.height()).toStdString());
        start(size);
        const QRect area = form->mdiArea()->viewport()->rect();
        for (const auto &w : windows) {
            SCOPED_TRACE(w.name);
            w.open(*this);
            QTest::qWait(400);
            QMdiSubWindow *sub = frame(QString::fromLatin1(w.name));
            ASSERT_NE(sub, nullptr);
            EXPECT_FALSE(sub->isMaximized()) << "no saved placement: it opens in its normal state";
            EXPECT_TRUE(area.contains(sub->geometry()))
                << "frame " << sub->x() << "," << sub->y() << " " << sub->width() << "x" << sub->height() << " in "
                << area.width() << "x" << area.height();
        }
        // Arranged side by side, every one of them stays inside the area.
        qmk::MdiChildFrame::tile(form->mdiArea());
        QTest::qWait(200);
        const auto subs = form->mdiArea()->subWindowList();
        EXPECT_GE(subs.size(), 13);
        for (QMdiSubWindow *sub : subs)
            EXPECT_TRUE(area.contains(sub->geometry())) << "tiled " << sub->widget()->objectName().toStdString();
        form->FileExitClick();
        form.reset();
        // The next main window starts without the placements this one saved.
        QFile::remove(qmkIni.path());
        writeSettings();
    }
}

// A display of its own with a 1024x768 screen and the window manager, for as long as it lives.
class SmallScreen
{
public:
    SmallScreen()
    {
        // Xvfb picks a free display number and says which on its output once it accepts clients.
        mServer.start(QStringLiteral("Xvfb"),
                      {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                       QStringLiteral("0"), QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                       QStringLiteral("tcp")});
        if (!mServer.waitForStarted(10000))
            return;
        QByteArray number;
        while (!number.contains('\n') && mServer.waitForReadyRead(10000))
            number += mServer.readAllStandardOutput();
        if (number.trimmed().isEmpty())
            return;
        display = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display);
        mManager.setProcessEnvironment(env);
        mManager.start(QStringLiteral("openbox"), {});
        if (!mManager.waitForStarted(10000))
            return;
        // The window manager is ready once it has claimed the screen.
        for (int i = 0; i < 100 && !managed; ++i) {
            QProcess xprop;
            xprop.start(QStringLiteral("xprop"),
                        {QStringLiteral("-display"), display, QStringLiteral("-root"),
                         QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
            xprop.waitForFinished(10000);
            managed = xprop.readAllStandardOutput().contains("window id");
            if (!managed)
                QTest::qWait(100);
        }
    }
    ~SmallScreen()
    {
        for (QProcess *p : {&mManager, &mServer}) {
            if (p->state() == QProcess::NotRunning)
                continue;
            p->terminate();
            if (!p->waitForFinished(10000)) {
                p->kill();
                p->waitForFinished(10000);
            }
        }
    }

    QString display;
    bool managed = false;

private:
    QProcess mServer;
    QProcess mManager;
};

// The same windows on a real 1024x768 screen, a display of its own: the table above runs in a
// second process of this program started on it.
TEST(WindowsOnASmallScreen, EveryChildOpensWhollyInsideTheWorkAreaAndTileFitsIt)
{
    SmallScreen screen;
    ASSERT_TRUE(screen.managed) << "Xvfb and openbox on a display of their own";
    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), screen.display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("QMK_TEST_SCREEN_SIZE"), QStringLiteral("1024x768"));
    run.setProcessEnvironment(env);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(
        QCoreApplication::applicationFilePath(),
        {QStringLiteral("--gtest_filter=WindowsOnScreen.EveryChildOpensWhollyInsideTheWorkAreaAndTileFitsIt")});
    ASSERT_TRUE(run.waitForFinished(150000));
    const QString out = QString::fromLocal8Bit(run.readAll());
    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("[  PASSED  ] 1 test"))) << out.toStdString();
}

// The dialogs' frames: a close box only, the whole caption in view, and the place each opens at.
TEST_F(WindowsOnScreen, DialogsHaveACloseBoxOnlyTheirWholeCaptionAndTheirPlace)
{
    start(QSize(1600, 1000));
    const QRect screen = form->screen()->availableGeometry();
    const struct
    {
        const char *name;
        std::function<QDialog *(QWidget *)> make;
        bool centredOnScreen;
    } cases[] = {
        {"About", [](QWidget *p) { return new app::TFrmAbout(p); }, true},
        {"Sign-in", [](QWidget *p) { return new admin::TFrmLogin(p); }, true},
        {"Delete audit trail records", [](QWidget *p) { return new admin::TFrmDeleteAuditTrail(p); }, false},
        {"Print report", [](QWidget *p) { return new reports::TFrmPrint(p); }, false},
        {"Open account group",
         [](QWidget *p) { return new qmk::TFrmOpenFile(qmk::SharedTables::instance().TblAccountGroups, p); },
         true},
        {"Status", [](QWidget *p) { return new qmk::TFrmStatus(p); }, true},
        {"Gauge", [](QWidget *p) { return new qmk::TFrmGauge(p); }, true},
    };
    QFont titleFont = QApplication::font();
    titleFont.setBold(true);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QDialog> dialog(c.make(form.get()));
        dialog->setModal(false);
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        QTest::qWait(200);
        const Qt::WindowFlags flags = dialog->windowHandle()->flags();
        EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
        EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
        EXPECT_TRUE(flags & Qt::CustomizeWindowHint);
        // What the window manager is told: which decorations, minimise and maximise not among them.
        const QList<uint> hints = motifHints(dialog.get());
        ASSERT_GE(hints.size(), 3) << "no frame hints on the window";
        EXPECT_TRUE(hints[0] & 2u) << "decorations are given";
        EXPECT_FALSE(hints[2] & (32u | 64u)) << "no minimise or maximise button";
        EXPECT_FALSE(hints[1] & (8u | 16u)) << "nor minimising or maximising";
        // What the window manager makes of it once the window is mapped: no maximising a window of
        // fixed size. (openbox keeps a minimise button on every framed window whatever the hints say.)
        const QStringList actions = allowedActions(dialog.get());
        ASSERT_TRUE(actions.contains(QStringLiteral("MOVE"))) << "the window manager manages it";
        EXPECT_FALSE(actions.contains(QStringLiteral("MAXIMIZE_HORZ"))
                     || actions.contains(QStringLiteral("MAXIMIZE_VERT")))
            << actions.join(QLatin1Char(' ')).toStdString();
        EXPECT_FALSE(actions.contains(QStringLiteral("RESIZE")));
        EXPECT_EQ(bool(hints[1] & 32u), bool(flags & Qt::WindowCloseButtonHint))
            << "closing exactly where it has a close box";
        EXPECT_GE(dialog->width(), ui::captionWidth(dialog->windowTitle(), QFontMetrics(titleFont), 3))
            << "caption \"" << dialog->windowTitle().toStdString() << "\" shows whole";
        const QRect frame = dialog->frameGeometry();
        EXPECT_TRUE(screen.contains(frame)) << "wholly on the screen";
        EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize()) << "a dialog frame keeps its size";
        if (c.centredOnScreen) {
            // Within half the window manager's title bar, which Qt does not always know yet.
            EXPECT_LE(std::abs(frame.center().x() - screen.center().x()), 3);
            EXPECT_LE(std::abs(frame.center().y() - screen.center().y()), 15)
                << "frame " << frame.y() << "+" << frame.height() << " window " << dialog->y() << "+"
                << dialog->geometry().y() << "+" << dialog->height() << " screen " << screen.y() << "+"
                << screen.height();
        }
        dialog->close();
    }
}

// A progress window whose line of text grows while it is up (a finalize waiting for an account
// with a long number) widens to show the whole line, and stays centred.
TEST_F(WindowsOnScreen, TheStatusWindowWidensForALongLineAndStaysCentred)
{
    start(QSize(1600, 1000));
    const QRect screen = form->screen()->availableGeometry();
    qmk::TFrmStatus status(form.get());
    status.setStatus(QStringLiteral("Finalizing Batch Letters"));
    status.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&status));
    QTest::qWait(200);
    const int narrow = status.width();
    status.setStatus(
        QStringLiteral("Waiting for account %1 to be free").arg(QStringLiteral("WESTSIDE-2026-0004417-B")));
    QTest::qWait(200);
    const auto *line = qmktest::named<QLabel>(&status, "LblStatus");
    ASSERT_NE(line, nullptr);
    EXPECT_GE(line->width(), line->sizeHint().width()) << "the whole line shows";
    EXPECT_GT(status.width(), narrow);
    const QRect frame = status.frameGeometry();
    EXPECT_TRUE(screen.contains(frame));
    EXPECT_LE(std::abs(frame.center().x() - screen.center().x()), 3);
}

// The keyboard stays with the program when two of its windows close at once. In the Export
// Wizard, Browse picks a file that is there, and answering "replace it?" closes the question and
// the file dialog together: the wizard has the keyboard again, so its keys work without a click
// (openbox on its own gives the keyboard to no window). The file dialog and the question are
// answered with keys on the X server's keyboard, as a user answers them.
TEST_F(WindowsOnScreen, TheKeyboardGoesBackToTheWizardAfterAFileIsPickedOverAnother)
{
    start(QSize(1600, 1000));
    ui::QtDialogs desktopDialogs;
    ui::Dialogs *scripted = ui::installDialogs(&desktopDialogs);
    {
        QFile f(exchange::ExportSettings::defaultOutputFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << f.fileName().toStdString();
    }
    const auto press = [](const char *keys) {
        QProcess::startDetached(QStringLiteral("xdotool"), {QStringLiteral("key"), QLatin1String(keys)});
    };
    QString chosen;
    QString withKeyboard = QStringLiteral("(not reached)");
    QElapsedTimer since; // from when the file dialog and its question are gone
    qmktest::whenModal<exchange::TFrmExport>([&](exchange::TFrmExport *wizard) {
        auto *next = qmktest::named<QPushButton>(wizard, "BtnNext");
        for (int i = 0; i < 4; ++i)
            next->click();
        // Each key once its window is up and has the keyboard, as a user reads before answering.
        qmktest::whenModal<QFileDialog>(
            [&](QFileDialog *d) { QTimer::singleShot(600, d, [&] { press("Return"); }); });
        qmktest::whenModal<QMessageBox>(
            [&](QMessageBox *b) { QTimer::singleShot(600, b, [&] { press("alt+y"); }); });
        QTimer::singleShot(300, wizard, [wizard] { qmktest::named<QPushButton>(wizard, "Button1")->click(); });
        // Once the file is picked: which window has the keyboard, given the window manager time.
        auto *check = new QTimer(wizard);
        check->callOnTimeout(wizard, [&, wizard, check] {
            if (QApplication::activeModalWidget() != wizard)
                return; // the file dialog or its question is still open
            if (!since.isValid())
                since.start();
            if (since.elapsed() < 1500)
                return;
            check->stop();
            chosen = qmktest::named<QLineEdit>(wizard, "EdFileName")->text();
            QProcess xdotool;
            xdotool.start(QStringLiteral("xdotool"),
                          {QStringLiteral("getwindowfocus"), QStringLiteral("getwindowname")});
            xdotool.waitForFinished(10000);
            withKeyboard = QString::fromUtf8(xdotool.readAllStandardOutput()).trimmed();
            qmktest::named<QPushButton>(wizard, "BtnCancel")->click();
        });
        QTimer::singleShot(800, check, [check] { check->start(100); });
    });
    form->ExportData1Click();
    ui::installDialogs(scripted);
    EXPECT_EQ(chosen, exchange::ExportSettings::defaultOutputFile());
    EXPECT_EQ(withKeyboard.toStdString(), "Export Wizard")
        << "the window with the keyboard after the file was picked";
}

// The welcome window stays in the middle of the work area while the main window grows (as it is
// maximised at the first start) until the user moves it; its links light up while the mouse is
// over them and go back to rest over the background.
TEST_F(WindowsOnScreen, WelcomeStaysCentredAndItsLinksLightUpUnderTheMouse)
{
    start(QSize(1024, 768));
    form->ShowWelcomeScreen();
    QTest::qWait(200);
    QMdiSubWindow *sub = frame(QStringLiteral("FrmWelcome"));
    ASSERT_NE(sub, nullptr);
    const auto centred = [&] {
        return app::TFrmWelcome::centredPosition(form->mdiArea()->viewport()->size(), sub->size());
    };
    EXPECT_EQ(sub->pos(), centred());
    form->showMaximized();
    QTest::qWait(400);
    EXPECT_EQ(sub->pos(), centred()) << "centred in the grown area";
    sub->move(10, 10);
    form->showNormal();
    QTest::qWait(400);
    EXPECT_EQ(sub->pos(), QPoint(10, 10)) << "where the user put it";
    auto *welcome = qobject_cast<app::TFrmWelcome *>(sub->widget());
    ASSERT_NE(welcome, nullptr);
    const QString highlight = app::TFrmWelcome::highlightColour().name();
    const QString resting = app::TFrmWelcome::restingColour().name();
    for (const char *name : {"LblOpt1", "LblOpt2", "Label6"}) {
        SCOPED_TRACE(name);
        auto *link = qmktest::named<QLabel>(welcome, name);
        ASSERT_NE(link, nullptr);
        QTest::mouseMove(link, QPoint(5, link->height() / 2));
        QTest::qWait(50);
        QTest::mouseMove(link, QPoint(10, link->height() / 2));
        QTest::qWait(100);
        EXPECT_TRUE(link->styleSheet().contains(highlight)) << link->styleSheet().toStdString();
        QTest::mouseMove(welcome, QPoint(5, welcome->height() - 5));
        QTest::qWait(100);
        EXPECT_TRUE(link->styleSheet().contains(resting)) << link->styleSheet().toStdString();
    }
}

} // namespace

namespace {

// The queue tiled beside its group window comes back where it was left across an exit and a new
// start under the window manager, though the manager maximises the main window only after the
// group and its queue are back: neither the start nor the next exit moves it.
TEST_F(WindowsOnScreen, TheQueueComesBackWhereItWasLeftAcrossARestart)
{
    ASSERT_NO_FATAL_FAILURE(signIn());
    form->showMaximized();
    QTest::qWait(400);
    openGroup(QStringLiteral("Working"));
    QTest::qWait(400);
    ASSERT_NE(frame(QStringLiteral("FrmAcctQueue")), nullptr);
    qmk::MdiChildFrame::tile(form->mdiArea());
    QTest::qWait(300);
    const QRect left = frame(QStringLiteral("FrmAcctQueue"))->geometry();
    ASSERT_GT(left.x(), 0) << "tiled beside the group window";
    const auto stored = [this] {
        return qmk::WindowPlacement::fromText(
                   ini::IniFile(qmkIni.path())
                       .readString(QStringLiteral("Screens"),
                                   qmk::WorkstationSettings::AccountQueuePlacement.keyName(), {}))
            .normal;
    };
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(QStringLiteral("start %1").arg(start).toStdString());
        form->FileExitClick();
        form.reset();
        qmk::SharedTables::instance().closeAll();
        EXPECT_EQ(stored(), left);
        ASSERT_NO_FATAL_FAILURE(signIn());
        QMdiSubWindow *queue = nullptr;
        for (int i = 0; i < 300 && !(queue = frame(QStringLiteral("FrmAcctQueue"))); ++i)
            QTest::qWait(10);
        ASSERT_NE(queue, nullptr) << "the group and its queue are opened again at the start";
        QTest::qWait(800); // the window manager has maximised the main window by now
        EXPECT_TRUE(form->isMaximized());
        EXPECT_EQ(queue->geometry(), left)
            << queue->x() << "," << queue->y() << " " << queue->width() << "x" << queue->height();
    }
    form->FileExitClick();
    form.reset();
    EXPECT_EQ(stored(), left);
}

} // namespace
