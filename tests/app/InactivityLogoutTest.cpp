/*
 * Tests the main window's inactivity logout against a fixed clock. Each fixture shows a main
 * window holding two session windows, sets a 15-minute limit and stamps the last activity at the
 * start time, then moves the clock and runs the check. The check runs either directly or through
 * its timer. A helper clicks a button on the warning once the warning is in the wanted state. The
 * dialog, the windows and the terminate action all append to one shared log, so the order in which
 * they end can be checked. The last test starts the program on a freshly made data folder.
 */
#include "app/TMainForm.h"
#include "core/AppState.h"
#include "core/Clock.h"
#include "core/DataFolderMaker.h"
#include "core/ForceClose.h"
#include "core/InactivityMonitor.h"
#include "core/SharedTables.h"
#include "admin/TFrmInactiveMsg.h"
#include "platform/dbf/Table.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/ScriptedDialogs.h"
#include "support/QtPrinters.h"
#include "support/ModalWatch.h"
#include "support/NamedWidget.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Every clock move is absolute from here: goIdle(16) sets the clock to 09:16, so 16 minutes have
// passed since the stamp.
const QDateTime kStart(QDate(2026, 5, 4), QTime(9, 0, 0));

// A dialog opened from the main window: it ends as Cancel on the force-close event.
class RecordedDialog : public QDialog
{
public:
    explicit RecordedDialog(QStringList &log)
        : mLog(log)
    {
    }
    bool event(QEvent *e) override
    {
        // Logs and rejects on the force-close event, so exec() returns Rejected. Returning true
        // keeps QDialog from also handling that event.
        if (qmk::isForceClose(e)) {
            mLog << QStringLiteral("force-close");
            reject();
            return true;
        }
        return QDialog::event(e);
    }

private:
    // Refers to the fixture's log, which is declared before the form and so outlives everything
    // that writes to it.
    QStringList &mLog;
};

// A window of the session, which notes its closing.
class SessionWindow : public QWidget
{
public:
    SessionWindow(QStringList &log, const QString &name)
        : mLog(log)
    {
        setObjectName(name);
    }

protected:
    void closeEvent(QCloseEvent *e) override
    {
        // Logs before the base handling, so the log shows the order in which the session closes
        // its windows.
        mLog << QStringLiteral("closed ") + objectName();
        QWidget::closeEvent(e);
    }

private:
    QStringList &mLog;
};

// The main window's 30-second inactivity check.
QTimer *checkTimer(const app::TMainForm &form)
{
    return qmktest::directChild<QTimer>(form, "Timer1");
}

// Only a visible warning counts, so a null result means no warning is on screen.
admin::TFrmInactiveMsg *shownWarning()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *warning = qobject_cast<admin::TFrmInactiveMsg *>(w); warning && warning->isVisible())
            return warning;
    return nullptr;
}

// Presses a button of the warning as soon as it is in the wanted state.
void pressWhenShown(const std::function<QPushButton *(admin::TFrmInactiveMsg *)> &button,
                    QStringList *seen = nullptr)
{
    // The match also needs button(warning) to be non-null, so a selector that returns null keeps
    // the watch waiting until the warning reaches the wanted state.
    qmktest::whenModalMatches(
        [button](QWidget *w) {
            auto *warning = qobject_cast<admin::TFrmInactiveMsg *>(w);
            return warning && warning->isVisible() && button(warning);
        },
        [button, seen](QWidget *w) {
            auto *warning = qobject_cast<admin::TFrmInactiveMsg *>(w);
            // The warning's message is recorded before the click, while the warning still shows
            // it.
            if (seen)
                *seen << qmktest::named<QLabel>(warning, "Label4")->text();
            button(warning)->click();
        });
}

class InactivityLogout : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qmk::appState().reset();
        qmk::Clock::setNow(kStart);
        // The program's end only writes "terminate" to the log, so the test process keeps running
        // and the end can be counted.
        form.setTerminateAction([this]() { log << QStringLiteral("terminate"); });
        form.setInactivityTimings(5, 1, 0);
        form.inactivity()->setMaxInactiveMinutes(15);
        // The last activity is set to kStart, so goIdle(n) means n minutes without activity.
        form.inactivity()->stamp();
        form.show();
        for (const char *name : {"First", "Second"}) {
            // The windows are added as First, then Second; the expected logs show them closing in
            // the reverse order.
            auto *w = new SessionWindow(log, QString::fromLatin1(name));
            w->setAttribute(Qt::WA_DeleteOnClose);
            form.addChildWindow(w)->show();
        }
        // Nothing here may hang the suite: whatever is still modal after a while is cancelled.
        QObject::connect(&guard, &QTimer::timeout, []() {
            // After 10 seconds, any dialog still modal is rejected, so a watch that never matches
            // fails its expectations instead of blocking the run.
            if (QWidget *modal = QApplication::activeModalWidget())
                if (auto *d = qobject_cast<QDialog *>(modal))
                    d->reject();
        });
        guard.start(10000);
    }
    void TearDown() override
    {
        qmk::Clock::reset();
        qmk::appState().reset();
    }

    void goIdle(int minutes) { qmk::Clock::setNow(kStart.addSecs(minutes * 60)); }

    QStringList log;
    QTimer guard;
    ui::ScriptedDialogs dialogs;
    // Declared last, so the form is destroyed first, while the log, guard and scripted dialogs
    // still exist.
    app::TMainForm form;
};

TEST_F(InactivityLogout, CountdownEndsTheOpenDialogAndTheWindowsThenOkEndsTheProgram)
{
    RecordedDialog dialog(log);
    // The session's end reaches a dialog through this handle.
    qmk::appState().ActiveDialogHandle = &dialog;
    QStringList seen;
    pressWhenShown(
        [](admin::TFrmInactiveMsg *w) {
            auto *terminate = qmktest::named<QPushButton>(w, "BtnTerminate");
            // Only once the button reads "Ok" (the countdown has ended) is it returned; until
            // then, null keeps the watch waiting.
            return terminate->text() == "Ok" ? terminate : nullptr;
        },
        &seen);
    // 16 minutes is past the 15-minute limit.
    goIdle(16);
    // The check runs inside the dialog's own loop, as it does while any dialog is open.
    checkTimer(form)->start();
    // exec() runs the dialog's own event loop, where the started timer fires the check.
    const int result = dialog.exec();

    EXPECT_EQ(QDialog::Rejected, result);
    EXPECT_EQ((QStringList{"force-close", "closed Second", "closed First", "terminate"}), log);
    EXPECT_EQ(
        QStringList{"This session has been terminated due to being inactive for an extended period of time."},
        seen);
    // The closed sub-windows are deleted through deferred deletes, so those are flushed before the
    // list is read.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.mdiArea()->subWindowList().isEmpty());
    EXPECT_FALSE(checkTimer(form)->isActive());
    // The main window itself was not closed: its close handling (settings, backup offer) is skipped.
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(dialogs.messageTexts().isEmpty());
}

TEST_F(InactivityLogout, StayActiveCountsAgainFromTheMomentTheWarningOpened)
{
    goIdle(15);
    form.Timer1Timer(); // 15 whole minutes are not more than the limit
    EXPECT_EQ(nullptr, shownWarning());

    goIdle(16);
    // The watch is set before the call because the warning's loop runs inside Timer1Timer().
    pressWhenShown([](admin::TFrmInactiveMsg *w) { return qmktest::named<QPushButton>(w, "BtnStayActive"); });
    form.Timer1Timer();

    EXPECT_TRUE(log.isEmpty()) << log.join("|").toStdString();
    EXPECT_EQ(2, form.mdiArea()->subWindowList().size());
    // Stay active resets the last activity to 09:16, when the warning opened. So 31 minutes from
    // the start is 15 minutes idle, not past the limit, and 32 minutes is past it.
    EXPECT_EQ(kStart.addSecs(16 * 60), form.inactivity()->lastActivity());
    goIdle(16 + 15);
    EXPECT_FALSE(form.inactivity()->limitPassed());
    goIdle(16 + 16);
    EXPECT_TRUE(form.inactivity()->limitPassed());
}

TEST_F(InactivityLogout, TerminateEndsTheProgramOnce)
{
    RecordedDialog dialog(log);
    qmk::appState().ActiveDialogHandle = &dialog; // recorded but no longer on screen
    goIdle(20);
    // This selector returns the button at once, in whatever state the warning is in.
    pressWhenShown([](admin::TFrmInactiveMsg *w) { return qmktest::named<QPushButton>(w, "BtnTerminate"); });
    form.Timer1Timer();

    EXPECT_EQ((QStringList{"closed Second", "closed First", "terminate"}), log);
    // Once ended, no further warning opens.
    goIdle(60);
    form.Timer1Timer();
    EXPECT_EQ(nullptr, shownWarning());
    // The second check added nothing to the log.
    EXPECT_EQ(3, log.size());
}

TEST_F(InactivityLogout, ADialogThatIsGoneIsNotAskedToEnd)
{
    {
        RecordedDialog gone(log);
        qmk::appState().ActiveDialogHandle = &gone;
    }
    form.EndSession(2);
    // No "force-close" entry appears: the session's end closed only the two windows, and the main
    // window stays shown.
    EXPECT_EQ((QStringList{"closed Second", "closed First"}), log);
    EXPECT_TRUE(form.isVisible());
}

// Start-up on a workstation and a data folder: the limit comes from QMK.INI, the conversions that
// the data folder still needs run, and the check is switched on.
TEST(InactivityStartup, StartUpReadsTheLimitRunsPendingConversionsAndStartsTheCheck)
{
    static const QString hash = qmk::DataFolderMaker::hashPassword(QStringLiteral("x"));
    qmk::appState().reset();
    // The shared tables are closed so that start-up opens them from the new data folder.
    qmk::SharedTables::instance().closeAll();
    qmktest::TempFolder data;
    qmktest::TempIni qmkIni;
    ui::ScriptedDialogs dialogs;
    const QString folder = data.path() + QStringLiteral("Data/");
    qmk::DataFolderMaker(qmktest::sourcePath(QStringLiteral("data"))).makeWithPasswordHash(folder, hash);
    ini::IniFile(qmkIni.path()).writeString(QStringLiteral("Path"), QStringLiteral("DataPath"), folder);
    // The test expects this value to be read back as maxInactiveMinutes() == 3.
    ini::IniFile(qmkIni.path()).writeInteger(QStringLiteral("Settings"), QStringLiteral("MaxInactiveTime"), 3);
    // Marks the conversion as still pending, so start-up must run it.
    ini::IniFile(folder + QStringLiteral("qmkglobal.ini"))
        .writeBool(QStringLiteral("Settings"), QStringLiteral("ConvertedToV5"), false);
    {
        dbf::Table menu;
        menu.open(folder + QStringLiteral("Menu.dbf"));
        menu.setCurrentTag(QStringLiteral("KEY"));
        // Deletes menu key 14; the test expects start-up to bring it back.
        if (menu.findKey({QStringLiteral("14")}))
            menu.deleteRecord();
    }

    {
        app::TMainForm form;
        form.FormCreate();
        EXPECT_FALSE(qmk::appState().TableOpenFailed);
        EXPECT_EQ(3, form.inactivity()->maxInactiveMinutes());
        EXPECT_TRUE(checkTimer(form)->isActive());
        // 30000 ms is the 30-second check.
        EXPECT_EQ(30000, checkTimer(form)->interval());
        EXPECT_TRUE(ini::IniFile(folder + QStringLiteral("qmkglobal.ini"))
                        .readBool(QStringLiteral("Settings"), QStringLiteral("ConvertedToV5"), false));
        dbf::Table &menu = qmk::SharedTables::instance().TblMenu;
        ASSERT_TRUE(menu.isOpen());
        EXPECT_TRUE(menu.findKey({QStringLiteral("14")}));
        EXPECT_TRUE(dialogs.messageTexts().isEmpty()) << dialogs.messageTexts().join("|").toStdString();
        qmk::appState().TableOpenFailed = true; // nothing to save when the test window goes
    }
    // The shared tables and the app state are shared beyond this test, so they are reset here.
    qmk::SharedTables::instance().closeAll();
    qmk::appState().reset();
}

} // namespace
