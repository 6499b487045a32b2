/*
 * Finds data-folder files whatever the case of their names by scanning the folder's file list, and
 * falls back to the path as given when nothing matches. sibling and exists build on resolve.
 */
#include "platform/dbf/FileResolver.h"

#include <QDir>
#include <QFileInfo>

namespace dbf {

QString FileResolver::resolve(const QString &path)
{
    QFileInfo info(path);
    // An existing path is returned unchanged, so an exact match wins over any other spelling.
    if (info.exists())
        return path;
    QDir dir = info.dir();
    const QString name = info.fileName();
    if (name.isEmpty() || !dir.exists())
        return path;
    // Hidden and system files are listed too, and the first case-insensitive match in the
    // listing's order is returned.
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    }
    return path;
}

QString FileResolver::resolve(const QString &folder, const QString &fileName)
{
    return resolve(QDir(folder).filePath(fileName));
}

QString FileResolver::sibling(const QString &path, const QString &extension)
{
    QFileInfo info(path);
    QString base = info.fileName();
    const int dot = base.lastIndexOf('.');
    // Because dot must be above 0, a name that starts with a dot, such as ".profile", is kept
    // whole.
    if (dot > 0)
        base.truncate(dot);
    // Keep the case style of the table's own extension for a new file (".DBF" -> ".DBT").
    QString ext = extension;
    // For example, "USERS.DBF" with ".dbt" gives "USERS.DBT", while "Users.dbf" and "USERS.Dbf"
    // keep ".dbt".
    if (dot > 0 && info.suffix() == info.suffix().toUpper() && !info.suffix().isEmpty())
        ext = ext.toUpper();
    return resolve(info.dir().filePath(base + ext));
}

bool FileResolver::exists(const QString &path)
{
    return QFileInfo::exists(resolve(path));
}

} // namespace dbf
