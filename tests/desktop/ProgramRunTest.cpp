// The program as it is delivered, run as its own process on a real X display with a window manager:
// the built executable starts on a data folder that qmkdata has just made, the user signs in
// through the login window with the X server's keyboard, works in the main window and leaves
// through File > Exit. Nothing of the program runs inside the test, so what the executable's own
// start wires up (its services, its dialogs, the files it finds beside itself) is what is tested.

#include "platform/dbf/Table.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

// The administrator's password of the new data folder; the login window upper-cases what is typed,
// as the stored password was upper-cased.
const char *const Password = "quill";

// Runs a helper program to its end; its standard output, trimmed. exitCode is -1 when it could
// not run to its end.
QString run(const QString &program, const QStringList &args, const QByteArray &input = {}, int *exitCode = nullptr)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted(10000)) {
        if (exitCode)
            *exitCode = -1;
        return {};
    }
    if (!input.isEmpty())
        p.write(input);
    p.closeWriteChannel();
    const bool finished = p.waitForFinished(60000);
    if (exitCode)
        *exitCode = finished && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

QString xdotool(const QStringList &args, int *exitCode = nullptr)
{
    return run(QStringLiteral("xdotool"), args, {}, exitCode);
}

// The visible windows whose title is exactly `title`.
QStringList windowsTitled(const QString &title)
{
    const QString found = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                   QStringLiteral("--name"), QLatin1Char('^') + title + QLatin1Char('$')});
    return found.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString activeWindowTitle()
{
    return xdotool({QStringLiteral("getactivewindow"), QStringLiteral("getwindowname")});
}

// The rows of the data folder's session table: the user number of every running session.
QStringList sessions(const QString &folder)
{
    QStringList users;
    dbf::Table inUse;
    inUse.open(folder + QStringLiteral("InUse.dbf"));
    for (inUse.first(); !inUse.eof(); inUse.next())
        users << inUse.text(QStringLiteral("USERNO")).trimmed();
    return users;
}

class TheProgram : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY"))
            << "this test needs an X display with a window manager: run it through scripts/test";
        folder = home.path() + QStringLiteral("Data/");
        int made = 0;
        const QString said =
            run(QStringLiteral(QMKDATA_EXE), {QStringLiteral("init"), folder}, QByteArray(Password) + '\n', &made);
        ASSERT_EQ(made, 0) << said.toStdString();
        ini = home.file(QStringLiteral("QMK.INI"));
        QFile settings(ini);
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write("[Path]\nDataPath=" + folder.toUtf8() + "\n");
        settings.close();

        // Documents open through the desktop's opener, the one platform program the test stands
        // in for: it notes what it was asked to open.
        opened = home.file(QStringLiteral("opened.txt"));
        QDir(home.path()).mkpath(QStringLiteral("bin"));
        QFile opener(home.file(QStringLiteral("bin/xdg-open")));
        ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
        opener.write("#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + opened.toUtf8() + "'\n");
        opener.close();
        opener.setPermissions(opener.permissions() | QFileDevice::ExeOwner);

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("QMK_INI"), ini);
        env.insert(QStringLiteral("PATH"),
                   home.path() + QStringLiteral("bin:") + env.value(QStringLiteral("PATH")));
        env.remove(QStringLiteral("QMK_HELP_DIR"));
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
    }

    void TearDown() override
    {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(10000);
        }
    }

    // Waits up to `ms` for `done`, while the program runs; false when the time ran out or the
    // program ended first.
    bool waitWhileRunning(const std::function<bool()> &done, int ms)
    {
        for (int waited = 0; waited < ms; waited += 100) {
            if (done())
                return true;
            if (program.waitForFinished(100))
                return done();
        }
        return done();
    }

    // Gives the window the keyboard, through the window manager as a click on it would.
    void activate(const QString &window)
    {
        xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window});
    }

    // Presses keys one after another ("alt+f x": Alt+F, then X) on the X server's keyboard.
    void keys(const QString &keys)
    {
        xdotool(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("100")}
                + keys.split(QLatin1Char(' ')));
    }

    QString openedDocuments() const
    {
        QFile f(opened);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QString();
    }

    qmktest::TempFolder home;
    QString folder;
    QString ini;
    QString opened;
    QProcess program;
};

// A new installation's first day: the login window comes up over the main window, the password is
// typed on the keyboard, the session is recorded in the data folder and the main window has the
// keyboard. F1 there opens the delivered help pages (found beside the executable) through the
// desktop's opener. File > Exit ends the program with exit code 0 and its session with it.
TEST_F(TheProgram, SignsInOnANewDataFolderOpensHelpAndExitsThroughFileExit)
{
    program.start(QStringLiteral(QMK_EXE), {});
    ASSERT_TRUE(program.waitForStarted(10000));

    QStringList login;
    ASSERT_TRUE(
        waitWhileRunning([&] { return !(login = windowsTitled(QStringLiteral("User Login"))).isEmpty(); }, 60000))
        << "no login window";
    EXPECT_EQ(windowsTitled(QStringLiteral("Quillmark")).size(), 1) << "the main window behind the login";
    activate(login.constFirst());
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("100"), QLatin1String(Password)});
    keys(QStringLiteral("Return"));

    ASSERT_TRUE(waitWhileRunning([] { return windowsTitled(QStringLiteral("User Login")).isEmpty(); }, 30000))
        << "the login window stayed";
    EXPECT_EQ(sessions(folder), QStringList{QStringLiteral("000")}) << "the administrator's session";
    const QStringList main = windowsTitled(QStringLiteral("Quillmark"));
    ASSERT_EQ(main.size(), 1);
    EXPECT_TRUE(waitWhileRunning([] { return activeWindowTitle() == QLatin1String("Quillmark"); }, 10000))
        << "the window with the keyboard: " << activeWindowTitle().toStdString();
    activate(main.constFirst());

    keys(QStringLiteral("F1"));
    ASSERT_TRUE(waitWhileRunning([&] { return !openedDocuments().isEmpty(); }, 10000))
        << "no help page opened; the window with the keyboard: " << activeWindowTitle().toStdString();
    const QString page = openedDocuments();
    EXPECT_TRUE(page.contains(QStringLiteral("/share/quillmark/help/")) && page.endsWith(QStringLiteral(".html")))
        << page.toStdString();
    EXPECT_TRUE(QFile::exists(page)) << page.toStdString();

    keys(QStringLiteral("alt+f x"));
    ASSERT_TRUE(program.waitForFinished(30000))
        << "the program did not end; the window with the keyboard: " << activeWindowTitle().toStdString();
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_TRUE(sessions(folder).isEmpty()) << "the session ended with the program";
}

// An office switches its workstations on together every morning: several programs started at
// the same moment on one data folder, again and again, each come up to its login window. None
// ends on a table another one is tidying or packing at that moment.
TEST_F(TheProgram, WorkstationsStartedTogetherAllReachTheLogin)
{
    constexpr int kPrograms = 5;
    constexpr int kRounds = 4;
    QProcessEnvironment env = program.processEnvironment();
    for (int round = 1; round <= kRounds; ++round) {
        SCOPED_TRACE(QStringLiteral("round %1").arg(round).toStdString());
        std::vector<std::unique_ptr<QProcess>> started;
        for (int n = 0; n < kPrograms; ++n) {
            // Each workstation has its own settings file.
            const QString own = home.file(QStringLiteral("QMK%1.INI").arg(n));
            if (!QFile::exists(own)) {
                ASSERT_TRUE(QFile::copy(ini, own));
            }
            env.insert(QStringLiteral("QMK_INI"), own);
            auto p = std::make_unique<QProcess>();
            p->setProcessEnvironment(env);
            p->setProcessChannelMode(QProcess::ForwardedChannels);
            started.push_back(std::move(p));
        }
        for (auto &p : started)
            p->start(QStringLiteral(QMK_EXE), {});
        for (auto &p : started)
            ASSERT_TRUE(p->waitForStarted(10000));
        bool allUp = false;
        for (int waited = 0; waited < 90000 && !allUp; waited += 200) {
            allUp = windowsTitled(QStringLiteral("User Login")).size() == kPrograms;
            if (!allUp)
                QThread::msleep(200);
        }
        int running = 0;
        for (auto &p : started)
            running += p->state() == QProcess::Running ? 1 : 0;
        EXPECT_TRUE(allUp) << windowsTitled(QStringLiteral("User Login")).size() << " login windows, " << running
                           << " programs running";
        EXPECT_EQ(running, kPrograms);
        for (auto &p : started) {
            p->kill();
            p->waitForFinished(10000);
        }
        if (!allUp)
            break;
    }
}

} // namespace
