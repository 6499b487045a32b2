#pragma once

#include "platform/dbf/Table.h"

namespace qmk {

// The tables the main window keeps open for every other window: account
// groups, carriers, menu levels, the session table, users, denial types, the
// audit trail and the library tables. One instance per running program.
class SharedTables
{
public:
    static SharedTables &instance();

    dbf::Table TblAccountGroups; // AccountGroups.dbf
    dbf::Table TblCategory;      // Categories.dbf
    dbf::Table TblSubCategory;   // SubCategories.dbf
    dbf::Table TblLetters;       // MasterLetters.dbf
    dbf::Table TblCarriers;      // Carriers.dbf
    dbf::Table TblMenu;          // Menu.dbf
    dbf::Table TblInUse;         // InUse.dbf
    dbf::Table TblUsers;         // users.dbf
    dbf::Table TblAuditTrail;    // PatientTracking.dbf
    dbf::Table TblDenialTypes;   // DenialTypes.dbf

    // Posts on these tables reach the other workstations at once.
    static void postAndFlush(dbf::Table &table);

    // Cancels pending edits and closes every table.
    void closeAll();

private:
    SharedTables() = default;
};

} // namespace qmk
