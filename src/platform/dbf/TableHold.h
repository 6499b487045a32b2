#pragma once

#include "platform/dbf/PosixFile.h"

#include <QString>

namespace dbf {

// Tells whether a table is open at any workstation, and keeps every cursor out of it, without
// opening the table itself (which would bring its index up to date and so change its files).
// Used while a table's files are replaced as a whole (restore, update).
class TableHold
{
public:
    // True when some cursor, in this or another process, has the table open.
    static bool isOpenAnywhere(const QString &tablePath);

    // Holds the table as an exclusive open would. The hold ends with release() or the object's end.
    enum class Outcome { Held, InUse, NotWritable };
    Outcome tryHold(const QString &tablePath);
    void release() { mFile.close(); }
    bool holding() const { return mFile.isOpen(); }

private:
    PosixFile mFile;
};

} // namespace dbf
