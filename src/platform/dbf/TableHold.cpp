/*
 * Works on the table file's open-marker lock directly. isOpenAnywhere only asks whether someone
 * else holds that lock, while tryHold keeps the file open under an exclusive lock until release.
 */
#include "platform/dbf/TableHold.h"

#include "platform/dbf/DbfError.h"
#include "platform/dbf/LockLayout.h"

namespace dbf {

bool TableHold::isOpenAnywhere(const QString &tablePath)
{
    PosixFile probe;
    try {
        probe.open(tablePath, false);
        return probe.isLockedByOther(locks::OpenMarker, 1);
    } catch (const DbfError &) {
        return false; // a file that cannot be read is nobody's table
    }
}

TableHold::Outcome TableHold::tryHold(const QString &tablePath)
{
    release();
    try {
        mFile.open(tablePath, true);
    } catch (const DbfError &) {
        return Outcome::NotWritable;
    }
    if (mFile.tryLock(locks::OpenMarker, 1, PosixFile::Lock::Exclusive))
        return Outcome::Held;
    release();
    return Outcome::InUse;
}

} // namespace dbf
