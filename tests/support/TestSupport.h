#pragma once

#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace qmktest {

// Path of a file in the source tree (fixtures live next to the tests that use them).
QString sourcePath(const QString &relative);

// A temporary folder that is removed with the object; path() ends with '/'.
class TempFolder
{
public:
    TempFolder();
    QString path() const;
    QString file(const QString &name) const { return path() + name; }
    bool isValid() const { return mDir.isValid(); }

private:
    QTemporaryDir mDir;
};

// Points QMK_INI at a fresh file for the lifetime of the object and restores
// the previous value afterwards.
class TempIni
{
public:
    TempIni();
    ~TempIni();
    QString path() const { return mPath; }

private:
    TempFolder mFolder;
    QString mPath;
    QByteArray mPrevious;
    bool mHadPrevious = false;
};

// Runs /usr/bin/python3 with a script and arguments; returns its standard output.
// exitCode receives the process status (-1 when it could not start).
QByteArray runPython(const QString &script, const QStringList &args, int *exitCode = nullptr,
                     QByteArray *errorOutput = nullptr);

// Runs `write` in a child process whose files may grow to `bytes` only, as on a disk that fills
// while they are written. Returns what `write` returned as the child's exit status, or 100 plus
// the wait status when the child did not exit. The child ignores the signal a write past the limit
// raises, unless `sizeSignal` is KeepSizeSignal: then it has the signal's default action (the
// process ends) until the code under test sets it, as a program started under such a limit.
enum SizeSignal { IgnoreSizeSignal, KeepSizeSignal };
int inChildWithFilesUpTo(qint64 bytes, const std::function<int()> &write,
                         SizeSignal sizeSignal = IgnoreSizeSignal);

// How many kills a random-moment kill test makes: `normal` in the normal run, QMK_TORTURE_RUNS for
// a long one.
int tortureKills(int normal);
// QMK_TORTURE_SEED: other moments for the kills of a long run (0, the default, keeps the usual ones).
quint32 tortureSeed();

// Records a count the test keeps (how many runs were in fact killed) as a property of the test in
// its report, whichever way the test ends.
class RecordOnExit
{
public:
    RecordOnExit(const char *name, const int &count)
        : mName(name)
        , mCount(count)
    {
    }
    ~RecordOnExit();
    RecordOnExit(const RecordOnExit &) = delete;
    RecordOnExit &operator=(const RecordOnExit &) = delete;

private:
    const char *mName;
    const int &mCount;
};

} // namespace qmktest
