#pragma once

#include <QtGlobal>

namespace dbf {
class Table;
}

namespace accounts {

// Tells a list drawn from a table when the table's rows changed since it was drawn (a carrier
// added or renamed, a denial type described anew, here or at another workstation), so windows
// that stay open fill their lists again at the moments the user looks at them (activation,
// drop-down, refilter) and only then. A table that is not open cannot say, so its list is
// always filled again.
class TableWatch
{
public:
    explicit TableWatch(const dbf::Table &table)
        : mTable(&table)
    {
    }

    // True when the list must be filled again: never drawn, drawn from a table that is not
    // open, or the rows changed since. Notes the table as drawn now.
    bool changed();
    // The list was just filled from the table as it stands.
    void drawn();

private:
    const dbf::Table *mTable;
    bool mDrawn = false;
    quint64 mStamp = 0;
};

} // namespace accounts
