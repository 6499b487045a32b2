#pragma once

#include <QString>

class QObject;
class QTableView;

namespace dbf {
class TableModel;
}

namespace exchange {

// The account group a wizard works on. The wizards list the main window's table of groups in a
// grid whose current row moves that table's cursor, so the chosen group is the row under it.
class GroupChoice
{
public:
    // Lists the groups by name in the grid and lets its current row move the table's cursor.
    // Returns the grid's model (owned by owner), or null when the table is not open.
    static dbf::TableModel *showIn(QTableView *grid, QObject *owner);
    // The chosen group's name; empty when the table is closed or its cursor is on no row.
    static QString name();
};

} // namespace exchange
