#include "core/AuditPurge.h"

#include "platform/dbf/Table.h"

namespace qmk {

bool AuditPurge::isBefore(const QDate &entryDate, const QDate &day)
{
    return entryDate.isValid() && day.isValid() && entryDate < day;
}

int AuditPurge::purge(dbf::Table &trail, bool all, const QDate &priorTo, const std::function<void()> &step)
{
    int deleted = 0;
    trail.first();
    while (!trail.eof()) {
        if (all || isBefore(trail.date(QStringLiteral("TRDATE")), priorTo)) {
            trail.deleteRecord(); // moves on to the next entry
            ++deleted;
        } else {
            trail.next();
        }
        if (step)
            step();
    }
    return deleted;
}

} // namespace qmk
