/*
 * Builds the engine's exception, with a message of the form "file: cause". lockConflict sets the
 * flag that marks a lock held elsewhere.
 */
#include "platform/dbf/DbfError.h"

namespace dbf {

DbfError::DbfError(const QString &file, const QString &cause)
    : std::runtime_error((file + QStringLiteral(": ") + cause).toStdString())
    , mFile(file)
    , mCause(cause)
{
}

DbfError DbfError::lockConflict(const QString &file, const QString &cause)
{
    DbfError e(file, cause);
    e.mLockConflict = true;
    return e;
}

} // namespace dbf
