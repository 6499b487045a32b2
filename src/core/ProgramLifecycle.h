#pragma once

#include "core/WorkstationSettings.h"

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace dbf {
class Table;
}

namespace qmk {

// The program's start on a data folder and its orderly end, step by step and without a window of
// its own: the main window calls it, applies the workstation settings it read, and supplies what
// only a window can do (the group tree, the backup dialog). Every step reports its own failure to
// the user; none lets an exception out, so a damaged file can never end the program unexplained.
class ProgramLifecycle
{
public:
    // QMK.INI's settings of the main window, as start-up read them.
    struct WorkstationSettings
    {
        bool firstRun = false; // [Screens] IntroScreen was empty (and now holds today)
        int maxInactiveMinutes = qmk::WorkstationSettings::MaxInactiveTime.missingValue();
        int groupViewWidth = qmk::WorkstationSettings::GroupViewWidth.missingValue();
        bool toolbar = qmk::WorkstationSettings::Toolbar.missingValue();
        bool groupList = qmk::WorkstationSettings::GroupList.missingValue();
        bool noSavedPlacement = true; // [Screens] MainForm is empty
    };

    // What a window adds to the sequence; each may be left empty.
    struct Hooks
    {
        // Parent of the progress windows of the conversions and the update.
        QWidget *parent = nullptr;
        // Fills the group tree with the groups' names, in the groups table's order.
        std::function<void(const QStringList &)> loadGroupTree;
    };

    ProgramLifecycle() = default;
    explicit ProgramLifecycle(Hooks hooks)
        : mHooks(std::move(hooks))
    {
    }

    // The start-up sequence: the workstation's settings, the data folder, the session tidy, the
    // index rebuild and pack, the groups table, the one-time conversions, the system groups, the
    // group tree, the update archive, the library merge, the carriers and the shared tables. A
    // table that cannot be opened shows "Unable to open the file: " + its path and stops the
    // sequence; any other failure of a step is shown with its own message and the sequence goes on
    // wherever the program can still work. Returns false (TableOpenFailed set) when it cannot.
    bool start();
    const WorkstationSettings &settings() const { return mSettings; }

    // The marker by which a folder is recognised as a data folder.
    static QString markerFileName() { return QStringLiteral("AccountGroups.dbf"); }

    // The orderly end, in the main window's order. Each is safe to call after a failed start.
    // Stores the two view checks and the open groups (at most five, last window first) and
    // advances [Settings] LastBackup; returns the LastBackup value read. Nothing is written, and 1
    // returned, when the start failed or the sign-in was cancelled.
    static int saveWorkstationSettings(bool toolbar, bool groupList, const QStringList &openGroups);
    // Closes the main window's tables and removes this session's own row from the session table.
    static void closeSharedTables();
    // The periodic backup offer of a successful session: when lastBackup is above 4, asks and runs
    // the backup on Yes, then starts counting again.
    static void offerBackup(int lastBackup, const std::function<void()> &runBackup);
    // The audit trail closes last, after the child windows that write to it.
    static void closeAuditTrail();

private:
    bool readWorkstationSettings();
    bool locateDataFolder();
    // Runs one step; an exception it raises is shown to the user. False when it raised one.
    static bool step(const std::function<void()> &work);
    // Opens one of the main window's tables on the tag the windows rely on; false, the failure
    // shown, when it does not open or has lost that tag.
    static bool openShared(dbf::Table &table, const QString &fileName, const QString &tag);

    Hooks mHooks;
    WorkstationSettings mSettings;
};

} // namespace qmk
