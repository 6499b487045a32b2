#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace dbf {
class TableHold;
}

namespace qmk {

// Keeps the tables whose files are about to be replaced (by a restore or an update) locked as
// an exclusive open would lock them while it happens, so that no workstation or window has them open meanwhile and
// goes on writing into a file that is no longer the table. A table that someone holds open is
// reported instead, and then nothing is replaced.
class BackupTableGuard
{
public:
    BackupTableGuard();
    ~BackupTableGuard();
    BackupTableGuard(const BackupTableGuard &) = delete;
    BackupTableGuard &operator=(const BackupTableGuard &) = delete;

    // For every table of the folder that owns one of the file names (x.dbf, x.dbt and x.mdx all
    // belong to x.dbf), takes the table exclusively. Returns the names of the tables in use
    // elsewhere; when there are any, nothing is kept.
    QStringList acquire(const QString &folder, const QStringList &fileNames);
    void release();

    // True when a cursor, of this program or of another workstation, has the table open. Only
    // looks at the locks: the table's files are not changed.
    static bool isTableInUse(const QString &dbfPath);
    // The table file a data-folder file belongs to (x.dbt -> x.dbf), or empty for other files.
    static QString owningTable(const QString &fileName);

private:
    std::vector<std::unique_ptr<dbf::TableHold>> mHeld;
};

} // namespace qmk
