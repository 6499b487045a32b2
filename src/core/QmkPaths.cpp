/*
 * Finds the workstation's settings file and default data folder from environment variables,
 * falling back to folders under the home folder. Both pass through withTrailingSlash, so they end
 * in exactly one slash.
 */
#include "core/QmkPaths.h"

#include <QDir>

namespace qmk {

namespace {

// An XDG base folder from its variable; relative values are to be ignored.
QString xdgFolder(const char *variable, const QString &fallbackUnderHome)
{
    // An unset, empty or relative variable falls through to the home fallback; for example
    // XDG_DATA_HOME=data gives $HOME/.local/share.
    const QString value = qEnvironmentVariable(variable);
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return value;
    return QDir::homePath() + QLatin1Char('/') + fallbackUnderHome;
}

} // namespace

QString QmkPaths::iniFile()
{
    // QMK_INI is taken exactly as given, relative or not; only an empty value falls back.
    const QString overridden = qEnvironmentVariable("QMK_INI");
    if (!overridden.isEmpty())
        return overridden;
    return withTrailingSlash(xdgFolder("XDG_CONFIG_HOME", QStringLiteral(".config")))
        + QStringLiteral("Quillmark/QMK.INI");
}

QString QmkPaths::defaultDataFolder()
{
    return withTrailingSlash(xdgFolder("XDG_DATA_HOME", QStringLiteral(".local/share")))
        + QStringLiteral("Quillmark/Data/");
}

QString QmkPaths::withTrailingSlash(const QString &folder)
{
    if (folder.isEmpty())
        return folder;
    QString f = folder;
    // Repeated trailing slashes collapse, but the root survives: "/data///" becomes "/data/", and
    // "///" shrinks to "/", which is returned as is.
    while (f.size() > 1 && f.endsWith(QLatin1Char('/')))
        f.chop(1);
    if (f == QLatin1String("/"))
        return f;
    return f + QLatin1Char('/');
}

} // namespace qmk
