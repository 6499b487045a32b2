#include "core/BackupTableGuard.h"

#include "platform/dbf/DbfError.h"
#include "platform/dbf/FileResolver.h"
#include "platform/dbf/PosixFile.h"

#include <QFileInfo>
#include <QSet>

namespace qmk {

namespace {

// Every cursor of the table engine holds this byte of its table file, far past any real file
// size, under a shared lock while the table is open, and under an exclusive lock while it has the
// table alone. Testing and taking that lock directly tells whether a table is open without
// opening it, which would bring its index up to date and so change its files.
constexpr qint64 kTableOpenMarker = 0x40000000LL;

} // namespace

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
    return info.completeBaseName() + QStringLiteral(".dbf");
}

bool BackupTableGuard::isTableInUse(const QString &dbfPath)
{
    dbf::PosixFile probe;
    try {
        probe.open(dbfPath, false);
        return probe.isLockedByOther(kTableOpenMarker, 1);
    } catch (const dbf::DbfError &) {
        return false; // a file that cannot be read is nobody's table
    }
}

QStringList BackupTableGuard::acquire(const QString &folder, const QStringList &fileNames)
{
    release();
    QStringList inUse;
    QSet<QString> seen;
    for (const QString &name : fileNames) {
        const QString table = owningTable(name);
        if (table.isEmpty())
            continue;
        const QString path = dbf::FileResolver::resolve(folder, table);
        if (seen.contains(path.toLower()) || !QFileInfo(path).isFile())
            continue;
        seen.insert(path.toLower());
        auto held = std::make_unique<dbf::PosixFile>();
        try {
            held->open(path, true);
        } catch (const dbf::DbfError &) {
            continue; // a file that cannot be opened for writing cannot be replaced by anyone's cursor either
        }
        if (held->tryLock(kTableOpenMarker, 1, dbf::PosixFile::Lock::Exclusive))
            mHeld.push_back(std::move(held));
        else
            inUse << QFileInfo(path).fileName();
    }
    if (!inUse.isEmpty())
        release();
    return inUse;
}

void BackupTableGuard::release()
{
    mHeld.clear(); // closing a file drops its locks
}

} // namespace qmk
