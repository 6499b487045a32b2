#include "support/TestSupport.h"

#include <QDir>
#include <QProcess>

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
    if (!p.endsWith('/'))
        p += '/';
    return p;
}

TempIni::TempIni()
{
    mPath = mFolder.file("QMK.INI");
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

} // namespace qmktest
