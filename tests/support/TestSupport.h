#pragma once

#include <QString>
#include <QTemporaryDir>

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

} // namespace qmktest
