#pragma once

#include <QString>
#include <QStringList>

namespace qmk {

// The four tables of an account group live in the data folder under the
// group's name: Name_Accounts, Name_Notes, Name_Letters, Name_Fields. Every
// path of a group's file is built here, and only for a name made of letters,
// whatever a table row or a settings file holds.
class GroupFiles
{
public:
    static constexpr int MaxNewNameLength = 40;
    static constexpr int MaxNameLength = 80;

    // Letters "a".."z", "A".."Z" only, 1 to maxLength characters, and not the
    // templates' prefix "AccountGroups" in any case.
    static bool isValidName(const QString &name, int maxLength = MaxNameLength);

    // DataFolder + name + suffix (for example "_Accounts.dbf"), matched without
    // regard to case. Throws std::invalid_argument for a name that is not valid.
    static QString path(const QString &name, const QString &suffix);

    // Whether the group's accounts table exists (a name in use, in any case).
    static bool exists(const QString &name);

    // Copies the template tables into the group's files. An existing file is
    // never overwritten; a copy that fails is skipped. Returns the files copied.
    static QStringList CreateGroupFiles(const QString &name);

    // Makes the tables of "Working" and "Resolved" when their accounts table is missing.
    static void EnsureSystemGroupFiles();

    // The table files of a group, for deletion: .dbf, .dbt, .mdx of each table.
    static QStringList allFiles(const QString &name);
};

} // namespace qmk
