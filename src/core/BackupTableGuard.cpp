/*
 * Locks, for the length of a restore or update, each existing table that owns one of the files to
 * be replaced, all or none. The held TableHold objects are the locks, and dropping them in release
 * or the destructor unlocks the tables.
 */
#include "core/BackupTableGuard.h"

#include "platform/dbf/DbfError.h"
#include "platform/dbf/FileResolver.h"
#include "platform/dbf/TableHold.h"

#include <QFileInfo>
#include <QSet>

namespace qmk {

BackupTableGuard::BackupTableGuard() = default;

BackupTableGuard::~BackupTableGuard()
{
    release();
}

QString BackupTableGuard::owningTable(const QString &fileName)
{
    const QFileInfo info(fileName);
    const QString suffix = info.suffix().toLower();
    if (suffix != QLatin1String("dbf") && suffix != QLatin1String("dbt") && suffix != QLatin1String("mdx"))
        return QString();
    // Example: "Notes.DBT" gives "Notes.dbf"; only the last extension is replaced, so "a.b.mdx"
    // gives "a.b.dbf".
    return info.completeBaseName() + QStringLiteral(".dbf");
}

bool BackupTableGuard::isTableInUse(const QString &dbfPath)
{
    return dbf::TableHold::isOpenAnywhere(dbfPath);
}

QStringList BackupTableGuard::acquire(const QString &folder, const QStringList &fileNames)
{
    // Earlier holds are dropped first, so each call starts afresh.
    release();
    QStringList inUse;
    QSet<QString> seen;
    for (const QString &name : fileNames) {
        const QString table = owningTable(name);
        if (table.isEmpty())
            continue;
        const QString path = dbf::FileResolver::resolve(folder, table);
        // x.dbf, x.dbt and x.mdx resolve to one path and are held once; a table the folder lacks
        // needs no lock.
        if (seen.contains(path.toLower()) || !QFileInfo(path).isFile())
            continue;
        seen.insert(path.toLower());
        auto held = std::make_unique<dbf::TableHold>();
        switch (held->tryHold(path)) {
        case dbf::TableHold::Outcome::Held: mHeld.push_back(std::move(held)); break;
        case dbf::TableHold::Outcome::InUse: inUse << QFileInfo(path).fileName(); break;
        case dbf::TableHold::Outcome::NotWritable:
            break; // a file that cannot be opened for writing cannot be replaced by anyone's cursor either
        }
    }
    // One table in use undoes every hold taken so far, so the caller replaces nothing.
    if (!inUse.isEmpty())
        release();
    return inUse;
}

void BackupTableGuard::release()
{
    mHeld.clear(); // closing a file drops its locks
}

} // namespace qmk
