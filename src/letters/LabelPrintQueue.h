#pragma once

#include "platform/dbf/Table.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace letters {

// One addressee of the label queue.
struct LabelAddressee
{
    bool include = false;
    QString contact;
    QString name;
    QString address; // lines separated by LF or CR LF
};

// The label and envelope print queue (labels.dbf): one queue shared by every
// workstation, in the order the rows were added. Ticks are stored at once, so
// every workstation sees them.
class LabelPrintQueue
{
public:
    static const QString FileName; // "Labels.dbf"

    // Opens the queue on a cursor through the shared open routine (its message on failure).
    static bool open(dbf::Table &cursor);

    // Ticks or unticks every row, leaving the cursor on the row it was on.
    // betweenRows runs after each row (lets the window breathe on a long queue).
    static void setAllIncluded(dbf::Table &cursor, bool flag, const std::function<void()> &betweenRows = {});
    // Deletes every row of the queue.
    static void removeAll(dbf::Table &cursor, const std::function<void()> &betweenRows = {});
    // The ticked rows in queue order.
    static std::vector<LabelAddressee> tickedRows(dbf::Table &cursor);
    // Appends a row (INCLUDE as given), values cut to their fields.
    static void add(dbf::Table &cursor, const LabelAddressee &row);

private:
    static void postFlushed(dbf::Table &cursor);
};

} // namespace letters
