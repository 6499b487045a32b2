/*
 * Removes rows that ended sessions left in the session table and counts starts toward the next
 * pack of the global tables. TidySessionTable repairs and packs InUse.dbf, reopens it on USERNO,
 * deletes each row nobody holds record-locked, then advances the counter, which may set AppState's
 * PackPending flag that StartupMaintenance::PackGlobalTables acts on.
 */
#include "core/SessionTable.h"

#include "core/AppState.h"
#include "core/GlobalSettings.h"
#include "core/SharedTables.h"
#include "core/TableRoutines.h"
#include "platform/dbf/FileResolver.h"
#include "platform/dbf/Table.h"
#include "platform/ini/IniFile.h"

namespace qmk {

void SessionTable::TidySessionTable()
{
    AppState &st = appState();
    dbf::Table &inUse = SharedTables::instance().TblInUse;
    const QString dbfPath = dbf::FileResolver::resolve(st.DataFolder, QStringLiteral("InUse.dbf"));
    RestoreLostTags(QStringLiteral("InUse"), inUse);
    PackDataTable(inUse, QStringLiteral("InUse.dbf"));
    if (inUse.isOpen())
        inUse.close();
    inUse.open(dbfPath);
    inUse.setCurrentTag(QStringLiteral("USERNO"));

    inUse.first();
    // After a delete the scan restarts from the first row rather than relying on where the cursor
    // lands; locked rows are stepped over.
    while (!inUse.eof()) {
        if (IsRecordLocked(inUse, true)) {
            inUse.next();
        } else {
            inUse.deleteRecord();
            inUse.flush();
            inUse.first();
        }
    }
    AdvancePackCounter();
}

void SessionTable::AdvancePackCounter()
{
    AppState &st = appState();
    const QString path = dbf::FileResolver::resolve(st.DataFolder, GlobalSettings::fileName());
    ini::IniFile::update(path, [&st](ini::IniFile &ini) {
        const int count = GlobalSettings::TimesSinceLastPacked.read(ini);
        // A count of 31 requests a pack and writes 0; a count of 30 just becomes 31.
        if (count > 30)
            st.PackPending = true;
        GlobalSettings::TimesSinceLastPacked.write(ini, count > 30 ? 0 : count + 1);
    });
}

bool SessionTable::IsRecordLocked(const dbf::Table &table, bool anyHolder)
{
    // This cursor's own lock counts as locked whatever anyHolder says.
    if (table.holdsRecordLock())
        return true;
    if (!anyHolder)
        return false;
    return table.isRecordLocked();
}

} // namespace qmk
