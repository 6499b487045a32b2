#pragma once

namespace dbf {
class Table;
}

namespace qmk {

// The session table InUse.dbf: one row per running session, kept record-locked
// by its own program for the session's whole life, so that a row nobody holds
// locked belongs to a program that no longer runs.
class SessionTable
{
public:
    // Repairs and packs the table, deletes the rows of sessions that no longer
    // run, leaves SharedTables::TblInUse open and shared, then advances the pack
    // counter in qmkglobal.ini.
    static void TidySessionTable();

    // Advances qmkglobal.ini [Status] TimesSinceLastPacked: a count above 30
    // asks for a pack and restarts at 0, any other count goes up by 1.
    static void AdvancePackCounter();

    // True when the table's current row is locked: by this cursor, or, when
    // anyHolder is set, by any other cursor or workstation.
    static bool IsRecordLocked(const dbf::Table &table, bool anyHolder);
};

} // namespace qmk
