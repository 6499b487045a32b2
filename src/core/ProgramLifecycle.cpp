/*
 * Runs the program's start and exit on the shared application state and tables. start reads the
 * workstation settings, finds the data folder, repairs interrupted work, tidies the session table,
 * rebuilds indexes and then opens the shared tables in a fixed order, each with the tag the
 * windows need. A failure to open a required table sets TableOpenFailed and ends the start. At
 * exit, saveWorkstationSettings, offerBackup, closeSharedTables and closeAuditTrail all report
 * their own failures through step, and the first two do nothing once TableOpenFailed is set.
 */
#include "core/ProgramLifecycle.h"

#include "core/AccountJournal.h"
#include "core/AppState.h"
#include "core/BackupRestore.h"
#include "core/Clock.h"
#include "core/Conversions.h"
#include "core/EngineSettings.h"
#include "core/ErrorText.h"
#include "core/GroupFiles.h"
#include "core/QmkPaths.h"
#include "core/SessionTable.h"
#include "core/SharedTables.h"
#include "core/StartupMaintenance.h"
#include "core/TableRoutines.h"
#include "core/UpdateArchive.h"
#include "core/WorkstationSettings.h"
#include "platform/dbf/FileResolver.h"
#include "platform/dbf/Table.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/Dialogs.h"

#include <QDate>
#include <QFileInfo>

namespace qmk {

namespace {

using Ws = WorkstationSettings;

void showOpenFailure(const QString &fileName)
{
    showCannotOpen(dbf::FileResolver::resolve(appState().DataFolder, fileName));
}

} // namespace

// Every exception is caught, and the user sees ErrorText::current() in its place, so one failed
// step never ends the caller.
bool ProgramLifecycle::step(const std::function<void()> &work)
{
    try {
        work();
        return true;
    } catch (...) {
        ui::dialogs().error(ErrorText::current());
        return false;
    }
}

bool ProgramLifecycle::readWorkstationSettings()
{
    AppState &st = appState();
    // The default folder is set before the INI file is read, so it stays in place when the read
    // fails and serves as the fallback for DataPath.
    st.setDataFolder(QmkPaths::defaultDataFolder());
    return step([&] {
        ini::IniFile qmkIni(QmkPaths::iniFile());
        mSettings.firstRun = false;
        // An empty IntroScreen value marks the first run. A day count is written there, so later
        // runs are not first runs.
        if (Ws::IntroScreen.read(qmkIni).isEmpty()) {
            const qint64 dayNumber = QDate(1899, 12, 30).daysTo(CurrentDate());
            Ws::IntroScreen.write(qmkIni, QString::number(dayNumber));
            mSettings.firstRun = true;
        }
        mSettings.maxInactiveMinutes = Ws::MaxInactiveTime.read(qmkIni);
        st.setDataFolder(Ws::DataPath.read(qmkIni, st.DataFolder));
        mSettings.groupViewWidth = Ws::GroupViewWidth.read(qmkIni);
        mSettings.toolbar = Ws::Toolbar.read(qmkIni);
        mSettings.groupList = Ws::GroupList.read(qmkIni);
        // When no placement is saved, the main form has none to restore.
        mSettings.noSavedPlacement = Ws::MainFormPlacement.read(qmkIni).isEmpty();
    });
}

bool ProgramLifecycle::locateDataFolder()
{
    AppState &st = appState();
    const QString marker = markerFileName();
    if (!dbf::FileResolver::exists(dbf::FileResolver::resolve(st.DataFolder, marker))) {
        const auto answer = ui::dialogs().confirm(
            QStringLiteral(
                "Unable to locate the Quillmark database.  The path setting in QMK.INI may be "
                "incorrect.  Do you want to try to find the folder where your Quillmark database is located?"),
            ui::Buttons::YesNoCancel);
        // Both No and Cancel end the search, and start then fails.
        if (answer != ui::Answer::Yes)
            return false;
        const QString chosen = ui::dialogs().openFileName(QStringLiteral("Find Quillmark Database"),
                                                          st.DataFolder + marker, QStringLiteral("All Files (*)"));
        if (chosen.isEmpty())
            return false;
        st.setDataFolder(QmkPaths::withTrailingSlash(QFileInfo(chosen).absolutePath()));
        // A failure to save the chosen path is reported, but the folder is still used for this
        // run.
        step([&] {
            ini::IniFile qmkIni(QmkPaths::iniFile());
            Ws::DataPath.write(qmkIni, st.DataFolder);
        });
    }
    // Checked again because the file the user chose may lie in a folder without the marker file.
    if (!dbf::FileResolver::exists(dbf::FileResolver::resolve(st.DataFolder, marker))) {
        showCannotOpen(st.DataFolder + marker);
        return false;
    }
    return true;
}

bool ProgramLifecycle::openShared(dbf::Table &table, const QString &fileName, const QString &tag)
{
    if (!OpenDataTable(table, fileName))
        return false;
    // A table that opens but has lost the tag the windows rely on is as unusable as a missing one.
    if (!step([&] { table.setCurrentTag(tag); })) {
        table.close();
        return false;
    }
    return true;
}

bool ProgramLifecycle::start()
{
    AppState &st = appState();
    SharedTables &tables = SharedTables::instance();

    // The workstation's engine settings are advisory: EngineSettings passes over its own failures.
    step([] { EngineSettings::apply(); });
    readWorkstationSettings();
    // Until someone signs in, the state holds user 000 at level 10, a level that passes every
    // check of MenuAccess.
    st.PackPending = false;
    st.CurrentUserNo = QStringLiteral("000");
    st.CurrentUserLevel = 10;
    st.CurrentUserName.clear();
    st.CurrentUserTitle.clear();
    st.TableOpenFailed = false;

    // Without a data folder no table can open, so the flag is set for the exit routines to see.
    if (!locateDataFolder()) {
        st.TableOpenFailed = true;
        return false;
    }

    // The busy cursor stays until start returns, by any path.
    ui::BusyCursor busy;

    // A restore or update that stopped between its file moves is finished or undone before any
    // table of the folder opens.
    step([&] { BackupRestore::RecoverInterruptedCommits(st.DataFolder); });
    // So is a move or delete of an account that a process left part-way.
    step([] { AccountJournal::recoverAll(); });

    // Without its session table nobody can sign in: the program cannot go on.
    try {
        SessionTable::TidySessionTable();
    } catch (...) {
        // If InUse.dbf never opened, nobody can sign in. If it is open, only a later part of the
        // tidy failed and the start goes on.
        if (!tables.TblInUse.isOpen()) {
            showOpenFailure(QStringLiteral("InUse.dbf"));
            st.TableOpenFailed = true;
            return false;
        }
        // The table is open and tidied; only the pack counter failed.
        ui::dialogs().error(ErrorText::current());
    }

    // A table whose index cannot be rebuilt is reported by name; the others still get theirs back.
    for (const QString &failure : StartupMaintenance::RebuildGlobalIndexes())
        ui::dialogs().error(failure);
    step([] { StartupMaintenance::PackGlobalTables(); });

    // AccountGroups must be open before the conversions, the group tree and the carrier table that
    // use it.
    if (!openShared(tables.TblAccountGroups, QStringLiteral("AccountGroups.dbf"), QStringLiteral("ACTGRPNAME"))) {
        st.TableOpenFailed = true;
        return false;
    }

    // From here on each step reports its own failure and the next one runs: the tables opened
    // below decide whether the program can go on.
    step([&] { Conversions::RunPending(tables.TblAccountGroups, tables.TblMenu, mHooks.parent); });
    step([] { GroupFiles::EnsureSystemGroupFiles(); });
    step([&] {
        QStringList names;
        dbf::Table &groups = tables.TblAccountGroups;
        // When a conversion closed the groups table, the tree hook still runs with an empty list.
        if (groups.isOpen())
            for (groups.first(); !groups.eof(); groups.next())
                names << groups.text(QStringLiteral("ACTGRPNAME"));
        if (mHooks.loadGroupTree)
            mHooks.loadGroupTree(names);
    });
    step([&] { UpdateArchive::ApplyUpdateArchive(mHooks.parent); });
    step([] { StartupMaintenance::MergeLetterLibrary(); });

    if (!openShared(tables.TblCarriers, QStringLiteral("Carriers.dbf"), QStringLiteral("NAME"))) {
        st.TableOpenFailed = true;
        return false;
    }
    step([&] { StartupMaintenance::BuildCarrierTable(tables.TblCarriers, tables.TblAccountGroups); });
    // The NAME tag is set again after BuildCarrierTable, which may have moved the cursor to
    // another tag.
    step([&] { tables.TblCarriers.setCurrentTag(QStringLiteral("NAME")); });
    // The flag is cleared here and set again only if one of the last four tables fails to open.
    st.TableOpenFailed = false;
    const struct
    {
        dbf::Table &table;
        const char *file;
        const char *tag;
    } opens[] = {{tables.TblMenu, "Menu.dbf", "KEY"},
                 {tables.TblUsers, "Users.dbf", "EMPMSNUM"},
                 {tables.TblDenialTypes, "DenialTypes.dbf", "DENIALNO"},
                 {tables.TblAuditTrail, "PatientTracking.dbf", "TRUSER"}};
    for (const auto &o : opens) {
        if (!openShared(o.table, QString::fromLatin1(o.file), QString::fromLatin1(o.tag))) {
            st.TableOpenFailed = true;
            return false;
        }
    }
    return true;
}

// Returns the backup counter as it was before this exit added one. The value is 1 when the tables
// failed or when the INI step failed before the counter was read.
int ProgramLifecycle::saveWorkstationSettings(bool toolbar, bool groupList, const QStringList &openGroups)
{
    if (appState().TableOpenFailed)
        return 1;
    int lastBackup = 1;
    step([&] {
        ini::IniFile qmkIni(QmkPaths::iniFile());
        Ws::Toolbar.write(qmkIni, toolbar);
        Ws::GroupList.write(qmkIni, groupList);
        // Every open-account entry is cleared first, so groups saved by an earlier exit beyond
        // this list's length do not survive.
        for (int i = 1; i <= Ws::OpenAccountsCount; ++i)
            Ws::openAccount(i).write(qmkIni, QString());
        for (int i = 0; i < openGroups.size() && i < Ws::OpenAccountsCount; ++i)
            Ws::openAccount(i + 1).write(qmkIni, openGroups[i]);
        lastBackup = Ws::LastBackup.read(qmkIni);
        Ws::LastBackup.write(qmkIni, lastBackup + 1);
    });
    return lastBackup;
}

void ProgramLifecycle::closeSharedTables()
{
    SharedTables &tables = SharedTables::instance();
    auto closeQuietly = [](dbf::Table &t) {
        step([&] {
            if (t.isOpen())
                t.close();
        });
    };
    // Only closing errors of these tables are shown, and closing goes on with the next table.
    for (dbf::Table *t : {&tables.TblCategory, &tables.TblSubCategory, &tables.TblLetters,
                          &tables.TblAccountGroups, &tables.TblCarriers, &tables.TblMenu})
        closeQuietly(*t);
    if (tables.TblInUse.isOpen()) {
        // Only this session's own row is deleted: the one this cursor holds.
        try {
            // Whether this cursor holds the row's lock is read first. Any pending edit is then
            // cancelled before the row is deleted.
            const bool own = tables.TblInUse.holdsRecordLock();
            tables.TblInUse.cancel();
            if (own && !tables.TblInUse.isEmpty() && !tables.TblInUse.eof()) {
                tables.TblInUse.deleteRecord();
                tables.TblInUse.flush();
            }
        } catch (...) {
            // A row left behind is removed by the next start's tidy, so the exit goes on; the user
            // still learns why this session's row stayed.
            ui::dialogs().error(ErrorText::current());
        }
        closeQuietly(tables.TblInUse);
    }
    closeQuietly(tables.TblUsers);
    closeQuietly(tables.TblDenialTypes);
}

void ProgramLifecycle::offerBackup(int lastBackup, const std::function<void()> &runBackup)
{
    // The backup is offered only when the counter returned by saveWorkstationSettings is above 4.
    if (appState().TableOpenFailed || lastBackup <= 4)
        return;
    if (ui::dialogs().confirm(QStringLiteral("Would you like to make a backup of your data now?"),
                              ui::Buttons::YesNo)
            == ui::Answer::Yes
        && runBackup)
        step(runBackup);
    // The counter is reset whatever the answer and whether or not the backup succeeded.
    step([] {
        ini::IniFile qmkIni(QmkPaths::iniFile());
        Ws::LastBackup.write(qmkIni, 0);
    });
}

void ProgramLifecycle::closeAuditTrail()
{
    dbf::Table &trail = SharedTables::instance().TblAuditTrail;
    // The audit trail is closed on its own, apart from closeSharedTables, and a closing error is
    // shown like any other step failure.
    step([&] {
        if (trail.isOpen())
            trail.close();
    });
}

} // namespace qmk
