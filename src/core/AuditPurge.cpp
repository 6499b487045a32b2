#include "core/AuditPurge.h"

#include "platform/dbf/Table.h"

#include <QList>

namespace qmk {

bool AuditPurge::isBefore(const QDate &entryDate, const QDate &day)
{
    return entryDate.isValid() && day.isValid() && entryDate < day;
}

int AuditPurge::purge(dbf::Table &trail, bool all, const QDate &priorTo, const std::function<void()> &step)
{
    // The chosen entries are listed first and then deleted one by one, so that each entry is
    // read once however the cursor moves after a deletion; entries other workstations append
    // meanwhile were not chosen and stay.
    QList<dbf::Bookmark> chosen;
    for (trail.first(); !trail.eof(); trail.next()) {
        if (all || isBefore(trail.date(QStringLiteral("TRDATE")), priorTo))
            chosen << trail.bookmark();
        if (step)
            step();
    }
    int deleted = 0;
    for (const dbf::Bookmark b : chosen) {
        if (trail.gotoBookmark(b)) { // an entry deleted elsewhere meanwhile is passed over
            trail.deleteRecord();
            ++deleted;
        }
        if (step)
            step();
    }
    return deleted;
}

} // namespace qmk
