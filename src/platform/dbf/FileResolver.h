#pragma once

#include <QString>

namespace dbf {

// Finds data-folder files whatever the case of their names: the program and older installations
// spell the same file in more than one way ("users.dbf", "Users.dbf"). Every open goes through it.
class FileResolver
{
public:
    // The path of the existing file whose name matches the path's file name without regard to
    // case, in the path's folder (an exact match wins). When none exists, the path as given, so a
    // file created under it keeps the given spelling.
    static QString resolve(const QString &path);
    // Same, for a file name inside a folder.
    static QString resolve(const QString &folder, const QString &fileName);
    // The path with its extension replaced (".dbt", ".mdx"), resolved.
    static QString sibling(const QString &path, const QString &extension);
    static bool exists(const QString &path);
};

} // namespace dbf
