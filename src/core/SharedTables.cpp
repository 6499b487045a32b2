/*
 * Keeps the one set of shared tables for the running program and the post and close operations the
 * windows use on them.
 */
#include "core/SharedTables.h"

namespace qmk {

SharedTables &SharedTables::instance()
{
    // Built on the first call; every later call returns the same tables.
    static SharedTables tables;
    return tables;
}

void SharedTables::postAndFlush(dbf::Table &table)
{
    table.post();
    table.flush();
}

void SharedTables::closeAll()
{
    // Unopened tables are skipped; the audit trail closes last.
    for (dbf::Table *t : {&TblCategory, &TblSubCategory, &TblLetters, &TblAccountGroups, &TblCarriers, &TblMenu,
                          &TblInUse, &TblUsers, &TblDenialTypes, &TblAuditTrail}) {
        if (t->isOpen())
            t->close();
    }
}

} // namespace qmk
