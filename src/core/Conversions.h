#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace dbf {
class Table;
}

namespace qmk {

// The one-time conversions that bring a data folder written by an older version of the program
// to the current table layouts. Each runs once per data folder; qmkglobal.ini [Settings]
// ConvertedToV2, ConvertedToV25 and ConvertedToV5 record that it is done.
//
// Every table a conversion replaces is first copied into the data folder's Backup folder, and the
// new table is built under a work name and only then put in the old one's place: a conversion
// that fails leaves the old files in use, its flag unset (it runs again at the next start), and
// tells the user which tables are still in the old format and why.
class Conversions
{
public:
    // The start-up step: runs, in this order, every conversion whose flag is not yet set.
    // groups: the main window's AccountGroups cursor, open (it is reopened when its table is
    // replaced, keeping its current tag); menu: the main window's Menu cursor (opened here).
    static void RunPending(dbf::Table &groups, dbf::Table &menu, QWidget *parent = nullptr);

    // Rebuilds every group's accounts table from the oldest account layout (no follow-up, user
    // and status fields). True when every group was converted or passed over.
    static bool ConvertToV2(dbf::Table &groups, QWidget *parent = nullptr);
    // Rebuilds AccountGroups.dbf from the delivered AccountGroupsCV.dbf and config.dbf from the
    // delivered ConfigCV.dbf, when those are in the data folder. Sets V25ConvertedThisStart.
    static bool ConvertToV25(dbf::Table &groups, QWidget *parent = nullptr);
    // Rebuilds every group's accounts table from the layout without denial type and priority,
    // and adds the option "14" (denial types) to Menu.dbf.
    static bool ConvertToV5(dbf::Table &groups, dbf::Table &menu, QWidget *parent = nullptr);

    // True when qmkglobal.ini records conversion 2, 25 or 5 as done.
    static bool isDone(int conversion);
    // The folder the replaced tables are copied into (made when missing): DataFolder + "Backup/",
    // or the existing folder of that name in another case.
    static QString backupFolder();
};

} // namespace qmk
