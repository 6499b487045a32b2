#include "app/HelpPages.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

QString HelpPages::folder()
{
    const QString env = qEnvironmentVariable("QMK_HELP_DIR");
    if (!env.isEmpty())
        return env;
    const QString installed = QCoreApplication::applicationDirPath() + QStringLiteral("/../share/quillmark/help");
    if (QFileInfo::exists(installed + QStringLiteral("/index.html")))
        return QDir::cleanPath(installed);
    return QStringLiteral(QMK_DATA_DIR "/help");
}

QString HelpPages::pageFor(int topic)
{
    const QDir dir(folder());
    if (topic > 0 && dir.exists(QString::number(topic) + QStringLiteral(".html")))
        return dir.filePath(QString::number(topic) + QStringLiteral(".html"));
    if (dir.exists(QStringLiteral("index.html")))
        return dir.filePath(QStringLiteral("index.html"));
    return {};
}
