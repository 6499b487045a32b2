#pragma once

#include <QtGlobal>

namespace dbf::locks {

// Lock ranges far past any real file size, as dBASE engines do: they take no room in the file and
// readers that ignore locks are not disturbed. Every opener holds the open marker shared (an
// exclusive open wants it alone); writers serialise on the write lock for the few writes of a
// post; a row in edit state holds its own byte.
constexpr qint64 OpenMarker = 0x40000000LL;
constexpr qint64 WriteLock = OpenMarker + 1;
constexpr qint64 RecordLockBase = OpenMarker + 16;

} // namespace dbf::locks
