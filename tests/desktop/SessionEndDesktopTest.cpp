// The program's session end and its focus handling on a real X display with a window manager:
// the program runs its own event loop to its end, and another program's window takes the focus,
// which the offscreen platform cannot show.

#include "accounts/TFrmAccounts.h"
#include "admin/TFrmInactiveMsg.h"
#include "admin/TFrmLogin.h"
#include "admin/TFrmUserProps.h"
#include "app/ProgramServices.h"
#include "app/TMainForm.h"
#include "core/AppState.h"
#include "core/CarrierOnTheFly.h"
#include "core/Clock.h"
#include "core/EditorGateway.h"
#include "core/LetterSelection.h"
#include "core/SharedTables.h"
#include "platform/ini/IniFile.h"
#include "DesktopWorkstation.h"
#include "support/InstalledDataFolder.h"
#include "support/ModalWatch.h"
#include "support/NamedWidget.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

const QDateTime kStart(QDate(2026, 5, 4), QTime(9, 0, 0));

// A workstation on the real display with the program's own services and dialogs, signed in as
// the administrator.
class SessionOnDesktop : public qmktest::DesktopWorkstation
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(qmktest::DesktopWorkstation::SetUp());
        ini::IniFile(qmkIni.path())
            .writeString(QStringLiteral("Settings"), QStringLiteral("MaxInactiveTime"), QStringLiteral("0"));
        qmk::Clock::setNow(kStart);
    }
    void TearDown() override
    {
        if (form)
            qmk::appState().TableOpenFailed = true; // nothing of the test window to save
        qmktest::DesktopWorkstation::TearDown();
        qmk::Clock::reset();
        qmk::EditorGateway::setOpener({});
        qmk::LetterSelection::setChooser({});
        qmk::CarrierOnTheFly::setPropsDialog({});
    }

    // As the program starts: its services, the main window's start-up, then the sign-in.
    void start()
    {
        app::installProgramServices();
        ASSERT_NO_FATAL_FAILURE(signIn());
    }
};

// Users > Properties open when the workstation is left alone: the warning counts down over the
// dialog, the windows close, "Ok" ends the program's event loop with exit code 0, and the program
// then takes its main window down as it does after its loop.
TEST_F(SessionOnDesktop, TheLogoutOverUsersPropertiesEndsTheProgramNormally)
{
    ASSERT_NO_FATAL_FAILURE(start());
    // Checks often, counts down fast: the clock is moved on once the dialog is up.
    form->setInactivityTimings(50, 5, 0);
    form->action(QStringLiteral("MaintainUsers1"))->trigger();
    QWidget *users = qmktest::named<QWidget>(form, "FrmUsers");
    ASSERT_NE(users, nullptr);

    bool propertiesSeen = false;
    bool okPressed = false;
    qmktest::whenModal<admin::TFrmUserProps>([&](admin::TFrmUserProps *) {
        propertiesSeen = true;
        qmk::Clock::setNow(kStart.addSecs(5 * 60)); // nobody touches the workstation any more
    });
    qmktest::whenModalMatches(
        [](QWidget *modal) {
            auto *warning = qobject_cast<admin::TFrmInactiveMsg *>(modal);
            return warning && qmktest::named<QPushButton>(warning, "BtnTerminate")->text() == QLatin1String("Ok");
        },
        [&](QWidget *modal) {
            okPressed = true;
            qmktest::named<QPushButton>(modal, "BtnTerminate")->click();
        });
    QTimer::singleShot(0, users, [users] { QMetaObject::invokeMethod(users, "BtnPropertiesClick"); });
    // Nothing may hang the run: the loop ends with 99 if the logout never comes.
    QTimer::singleShot(60000, qApp, [] { QCoreApplication::exit(99); });

    const int exitCode = QApplication::exec();
    EXPECT_TRUE(propertiesSeen);
    EXPECT_TRUE(okPressed);
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(form->openChildFrames().isEmpty());
    // As after the program's loop: the main window goes, and with it every window it kept.
    form.reset();
}

QStringList menuTitles(QMainWindow *w)
{
    QStringList titles;
    for (QAction *a : w->menuBar()->actions())
        titles << a->text();
    return titles;
}

// Another program's window taking the focus is no change of window inside the program: the
// account window stays the active one with its menus (and is not deactivated, which would post
// what a dialog of it may still be editing). Another window of the program becoming active does
// deactivate it.
TEST_F(SessionOnDesktop, AnotherProgramTakingTheFocusIsNoChangeOfWindow)
{
    ASSERT_NO_FATAL_FAILURE(start());
    qmk::appState().setCurrentGroupName(QStringLiteral("Working"));
    form->OpenAccountGroup(QStringLiteral("Working"));
    auto *accountsWindow = form->findChild<accounts::TFrmAccounts *>();
    ASSERT_NE(accountsWindow, nullptr);
    auto *frame = qobject_cast<QMdiSubWindow *>(accountsWindow->parentWidget());
    ASSERT_NE(frame, nullptr);
    form->activateWindow();
    for (int i = 0; i < 300 && QGuiApplication::applicationState() != Qt::ApplicationActive; ++i)
        QTest::qWait(10);
    ASSERT_EQ(QGuiApplication::applicationState(), Qt::ApplicationActive);
    form->mdiArea()->setActiveSubWindow(frame);
    ASSERT_TRUE(menuTitles(form.get()).contains(QStringLiteral("&Accounts")));

    QSignalSpy activated(form->mdiArea(), &QMdiArea::subWindowActivated);
    QProcess other;
    other.start(QStringLiteral("xmessage"), {QStringLiteral("-center"), QStringLiteral("Another program")});
    ASSERT_TRUE(other.waitForStarted());
    for (int i = 0; i < 500 && QGuiApplication::applicationState() == Qt::ApplicationActive; ++i)
        QTest::qWait(10);
    const bool focusLost = QGuiApplication::applicationState() != Qt::ApplicationActive;
    QTest::qWait(100);
    // The MDI area reports the lost focus as "no active window" on some platforms and versions,
    // not on all: it is reported here as it would be there.
    if (activated.isEmpty())
        emit form->mdiArea()->subWindowActivated(nullptr);
    other.kill();
    other.waitForFinished();
    ASSERT_TRUE(focusLost) << "the other program's window did not take the focus";
    EXPECT_TRUE(menuTitles(form.get()).contains(QStringLiteral("&Accounts")))
        << qPrintable(menuTitles(form.get()).join(QLatin1Char(',')));
    EXPECT_EQ(form->mdiArea()->currentSubWindow(), frame);

    form->action(QStringLiteral("MaintainUsers1"))->trigger();
    QTest::qWait(50);
    EXPECT_FALSE(menuTitles(form.get()).contains(QStringLiteral("&Accounts")));
}

} // namespace
