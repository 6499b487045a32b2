/*
 * Names and creates the table files of an account group. A name of letters only maps to
 * <name>_Accounts, _Letters, _Notes and _Fields files, resolved in the data folder through
 * dbf::FileResolver. A new group gets copies of the AccountGroups template files. Every path goes
 * through path(), which throws std::invalid_argument for an invalid name. EnsureSystemGroupFiles()
 * uses these to give the Working and Resolved groups their files.
 */
#include "core/GroupFiles.h"

#include "core/AppState.h"
#include "core/TableRoutines.h"
#include "platform/dbf/FileResolver.h"

#include <QFile>

#include <stdexcept>

namespace qmk {

namespace {

// Pairs of template file and target suffix. No .mdx file is copied, and _Fields has no .dbt, while
// allFiles() lists all three extensions for each table.
const char *const kTemplateCopies[][2] = {
    {"AccountGroups_Accounts.dbf", "_Accounts.dbf"}, {"AccountGroups_Accounts.dbt", "_Accounts.dbt"},
    {"AccountGroups_Letters.dbf", "_Letters.dbf"},   {"AccountGroups_Letters.dbt", "_Letters.dbt"},
    {"AccountGroups_Notes.dbf", "_Notes.dbf"},       {"AccountGroups_Notes.dbt", "_Notes.dbt"},
    {"AccountGroups_Fields.dbf", "_Fields.dbf"},
};

} // namespace

bool GroupFiles::isValidName(const QString &name, int maxLength)
{
    if (name.isEmpty() || name.size() > maxLength)
        return false;
    for (QChar c : name) {
        const char16_t u = c.unicode();
        if (!((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z')))
            return false;
    }
    // "AccountGroups" is the templates' own prefix, so a group of that name, in any case, would
    // map onto the template files themselves.
    return name.compare(QLatin1String("AccountGroups"), Qt::CaseInsensitive) != 0;
}

QString GroupFiles::path(const QString &name, const QString &suffix)
{
    if (!isValidName(name))
        throw std::invalid_argument(
            QStringLiteral("\"%1\" is not a valid account group name.").arg(name).toStdString());
    return dbf::FileResolver::resolve(appState().DataFolder, name + suffix);
}

bool GroupFiles::exists(const QString &name)
{
    // The name is checked first, so an invalid name reads as "no such group" instead of path()
    // throwing.
    return isValidName(name) && dbf::FileResolver::exists(path(name, QStringLiteral("_Accounts.dbf")));
}

QStringList GroupFiles::CreateGroupFiles(const QString &name)
{
    QStringList copied;
    const QString folder = appState().DataFolder;
    for (const auto &pair : kTemplateCopies) {
        const QString target = path(name, QString::fromLatin1(pair[1]));
        // Existing targets are left alone, so a repeated call only fills in missing files; the
        // result lists just the files copied by this call, leaving out any copy CopyFileTo reports
        // as failed.
        if (QFile::exists(target))
            continue;
        const QString source = dbf::FileResolver::resolve(folder, QString::fromLatin1(pair[0]));
        if (CopyFileTo(source, target))
            copied << target;
    }
    return copied;
}

void GroupFiles::EnsureSystemGroupFiles()
{
    for (const QString &name : {QStringLiteral("Working"), QStringLiteral("Resolved")}) {
        // Only _Accounts.dbf decides: a group that has it but lacks other files is not filled in
        // here.
        if (!exists(name))
            CreateGroupFiles(name);
    }
}

QStringList GroupFiles::allFiles(const QString &name)
{
    QStringList files;
    // Gives twelve paths (four tables, three extensions) whether or not the files exist.
    for (const char *table : {"_Accounts", "_Letters", "_Notes", "_Fields"})
        for (const char *ext : {".dbf", ".dbt", ".mdx"})
            files << path(name, QString::fromLatin1(table) + QString::fromLatin1(ext));
    return files;
}

} // namespace qmk
