#pragma once

#include <QString>

namespace archive {

// The rules for the names of archive entries. Archives come from outside (a backup file chosen by
// the user, an update placed in the data folder), so a name is only ever used as a plain file name
// inside the target folder. Both "/" and "\" count as folder separators, as archives made on
// Windows may use either.
class EntryName
{
public:
    // True when the name could reach outside the folder it is extracted into: empty, absolute
    // ("/x", "\x", "C:..."), a ".." step anywhere, or a NUL character.
    static bool isUnsafe(const QString &name);
    // True for a folder entry (its name ends with a separator).
    static bool isFolder(const QString &name);
    // True when the entry lies at the archive's top level ("./" steps are ignored).
    static bool isTopLevel(const QString &name);
    // The entry's own name without its folders; empty for a folder entry.
    static QString fileName(const QString &name);
};

} // namespace archive
