#pragma once

#include "core/SettingKey.h"

namespace qmk {

// The keys of the workstation's QMK.INI (its path is QmkPaths::iniFile()), each with its default.
struct WorkstationSettings
{
    using Text = SettingKey<const char *>;

    // [Path]
    // Where the data folder is; a missing key means the caller's default data folder.
    static constexpr Text DataPath{"Path", "DataPath", nullptr};

    // [Settings]
    static constexpr SettingKey<int> MaxInactiveTime{"Settings", "MaxInactiveTime", 15}; // minutes
    static constexpr SettingKey<bool> Toolbar{"Settings", "Toolbar", true};
    static constexpr SettingKey<bool> GroupList{"Settings", "GroupList", true};
    // Closes of the program since the last backup; the offer to back up comes after 4.
    static constexpr SettingKey<int> LastBackup{"Settings", "LastBackup", 1};
    // The folder of the last good backup; the missing value is the caller's (the data folder, or
    // its Backup folder when browsing for a restore).
    static constexpr Text LastBackupLocation{"Settings", "LastBackupLocation", nullptr};

    // [Screens]: window placements, one key per window (TQMKPlace), and these.
    static constexpr const char *ScreensSection = "Screens";
    // The day number of the first start; empty until then.
    static constexpr Text IntroScreen{"Screens", "IntroScreen", nullptr};
    static constexpr SettingKey<int> GroupViewWidth{"Screens", "GroupViewWidth", 161};
    // The main window's placement; empty until it was first saved.
    static constexpr Text MainFormPlacement{"Screens", "MainForm", nullptr};

    // [Grids]: column layouts, one key per grid.
    static constexpr Text AuditTrailGrid{"Grids", "FrmAuditTrail.DBGrid1", nullptr};

    // [Login]
    static constexpr Text LoginUser{"Login", "UserNo", "Administrator"};

    // [AT]: the audit trail.
    static constexpr SettingKey<bool> AuditTrailDisabled{"AT", "Status", false};
    static constexpr SettingKey<bool> AuditTrailWarn{"AT", "WarnStatus", true};
    static constexpr Text AuditTrailWarnSize{"AT", "WarnSize", "10000"}; // records

    // [OpenAccounts] Open1..Open5: the account groups open at the last close, Open1 first.
    static constexpr int OpenAccountsCount = 5;
    static Text openAccount(int n) // n = 1..OpenAccountsCount
    {
        static constexpr const char *keys[OpenAccountsCount] = {"Open1", "Open2", "Open3", "Open4", "Open5"};
        return Text{"OpenAccounts", keys[n - 1], nullptr};
    }
};

} // namespace qmk
