/*
 * Test helpers: locating source files, temporary folders, pointing QMK_INI at a throwaway file,
 * running Python scripts, forking a child whose file writes are capped, and reading torture-run
 * settings from the environment. TempIni swaps QMK_INI for its own file and puts the earlier value
 * back, or unsets it, when destroyed.
 */
#include "support/TestSupport.h"

#include <QDir>
#include <QtGlobal>
#include <QProcess>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qmktest {

QString sourcePath(const QString &relative)
{
    return QDir(QStringLiteral(QMK_SOURCE_DIR)).filePath(relative);
}

TempFolder::TempFolder()
    : mDir(QDir::tempPath() + "/qmktest-XXXXXX")
{
}

QString TempFolder::path() const
{
    QString p = mDir.path();
    // A trailing slash lets callers append file names directly.
    if (!p.endsWith('/'))
        p += '/';
    return p;
}

TempIni::TempIni()
{
    mPath = mFolder.file("QMK.INI");
    // Whether the variable was set is kept apart from its value, so the destructor can tell an
    // unset variable from an empty one.
    mHadPrevious = qEnvironmentVariableIsSet("QMK_INI");
    mPrevious = qgetenv("QMK_INI");
    qputenv("QMK_INI", mPath.toLocal8Bit());
}

TempIni::~TempIni()
{
    if (mHadPrevious)
        qputenv("QMK_INI", mPrevious);
    else
        qunsetenv("QMK_INI");
}

QByteArray runPython(const QString &script, const QStringList &args, int *exitCode, QByteArray *errorOutput)
{
    QProcess p;
    QStringList all{QStringLiteral("-c"), script};
    all += args;
    p.start(QStringLiteral("/usr/bin/python3"), all);
    if (!p.waitForStarted(10000)) {
        if (exitCode)
            *exitCode = -1;
        return {};
    }
    p.closeWriteChannel();
    p.waitForFinished(120000);
    if (exitCode)
        *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    if (errorOutput)
        *errorOutput = p.readAllStandardError();
    return p.readAllStandardOutput();
}

int inChildWithFilesUpTo(qint64 bytes, const std::function<int()> &write, SizeSignal sizeSignal)
{
    // Buffered output is flushed first so the child does not write it a second time.
    std::fflush(nullptr);
    // Qt fills large areas on the threads of its global pool. A forked child has the pool's
    // bookkeeping but none of its threads, so its first such fill would wait for ever: the pool is
    // emptied first and starts fresh threads in the child.
    QThreadPool::globalInstance()->waitForDone();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // With SIGXFSZ ignored, a write past the limit fails with an error instead of killing the
        // child.
        std::signal(SIGXFSZ, sizeSignal == IgnoreSizeSignal ? SIG_IGN : SIG_DFL);
        struct rlimit limit
        {
            rlim_t(bytes), rlim_t(bytes)
        };
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::_exit(write());
    }
    int status = -1;
    ::waitpid(pid, &status, 0);
    // A child ended by a signal gives 100 plus its raw wait status.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + status;
}

int tortureKills(int normal)
{
    const int asked = qEnvironmentVariableIntValue("QMK_TORTURE_RUNS");
    // An unset, zero or negative value keeps the caller's normal count.
    return asked > 0 ? asked : normal;
}

quint32 tortureSeed()
{
    return quint32(qEnvironmentVariableIntValue("QMK_TORTURE_SEED"));
}

RecordOnExit::~RecordOnExit()
{
    ::testing::Test::RecordProperty(mName, mCount);
}

} // namespace qmktest
