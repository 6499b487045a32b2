#pragma once

#include <QString>

#include <stdexcept>

namespace dbf {

// Every failure of the table engine: a missing or damaged file, a lock held by another
// workstation, a bad key expression or filter. The message names the file and the cause.
class DbfError : public std::runtime_error
{
public:
    DbfError(const QString &file, const QString &cause);

    QString file() const { return mFile; }
    QString cause() const { return mCause; }
    // True when the failure is a record or table lock held by someone else.
    bool isLockConflict() const { return mLockConflict; }

    static DbfError lockConflict(const QString &file, const QString &cause);

private:
    QString mFile;
    QString mCause;
    bool mLockConflict = false;
};

} // namespace dbf
