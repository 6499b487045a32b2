#pragma once

#include <QDate>

#include <functional>

namespace dbf {
class Table;
}

namespace qmk {

// Removes audit entries: all of them, or those dated before a day (that day's
// entries and later ones stay; an entry without a date is kept, since nobody can
// say it is older). Works on the shared table while other workstations append.
class AuditPurge
{
public:
    // True when the entry's date lies before the day.
    static bool isBefore(const QDate &entryDate, const QDate &day);
    // Walks the cursor from its first row to the end in its current order and deletes
    // the chosen entries; `step` runs after each entry read and each deleted (lets the
    // screen keep up).
    // Returns how many were deleted. A locked entry raises the engine's DbfError;
    // what was deleted before it stays deleted.
    static int purge(dbf::Table &trail, bool all, const QDate &priorTo, const std::function<void()> &step = {});
};

} // namespace qmk
