#pragma once

#include "core/SettingKey.h"
#include "platform/ui/PdfFolder.h"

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
    // The account window's sort order (the index in its list of orders).
    static constexpr SettingKey<int> AccountIndex{"Settings", "AccountIndex", 0};
    // The letter editor's bars, shown or hidden.
    static constexpr SettingKey<bool> ToolbarEditor{"Settings", "ToolbarEditor", true};
    static constexpr SettingKey<bool> FormatBarEditor{"Settings", "FormatBarEditor", true};
    static constexpr SettingKey<bool> RulerEditor{"Settings", "RulerEditor", true};
    static constexpr SettingKey<bool> StatusBarEditor{"Settings", "StatusBarEditor", true};
    // The folder of the last PDF saved. ui::PdfFolder reads and writes it by its own spelling,
    // since the platform layer cannot use this table; the key is named here so the file's keys
    // are all in one list.
    static constexpr Text LastPdfFolder{ui::PdfFolder::SettingsSection, ui::PdfFolder::SettingsKey, nullptr};

    // [Screens]: window placements, one key per window (TQMKPlace), and these.
    static constexpr const char *ScreensSection = "Screens";
    // The day number of the first start; empty until then.
    static constexpr Text IntroScreen{"Screens", "IntroScreen", nullptr};
    static constexpr SettingKey<int> GroupViewWidth{"Screens", "GroupViewWidth", 161};
    // The main window's placement; empty until it was first saved.
    static constexpr Text MainFormPlacement{ScreensSection, "MainForm", nullptr};
    // The other windows' placements, read and written by their TQMKPlace under the key's name.
    static constexpr Text AccountQueuePlacement{ScreensSection, "FrmAccountQueue", nullptr};
    static constexpr Text AccountGroupsPlacement{ScreensSection, "FrmAccountGroups", nullptr};
    static constexpr Text NotesPlacement{ScreensSection, "FrmNotes", nullptr};
    static constexpr Text CarriersPlacement{ScreensSection, "Carriers", nullptr};
    static constexpr Text DenialTypesPlacement{ScreensSection, "DenialTypes", nullptr};
    static constexpr Text UsersPlacement{ScreensSection, "Users", nullptr};
    static constexpr Text SecurityPlacement{ScreensSection, "Security", nullptr};
    static constexpr Text GovtInfoPlacement{ScreensSection, "FrmGovtInfo", nullptr};
    static constexpr Text AuditTrailPlacement{ScreensSection, "FrmAuditTrail", nullptr};
    static constexpr Text EditorPlacement{ScreensSection, "FrmEditor", nullptr};
    static constexpr Text FormsPlacement{ScreensSection, "FrmForms", nullptr};
    static constexpr Text QuickViewPlacement{ScreensSection, "FrmQckView", nullptr};
    static constexpr Text AdminLetterPlacement{ScreensSection, "FrmAdminLetter", nullptr};
    static constexpr Text MasterLetterPlacement{ScreensSection, "FrmMasterLetter", nullptr};
    static constexpr Text AnalysisReportPlacement{ScreensSection, "FrmAnalysisReport", nullptr};
    static constexpr Text StatusReportPlacement{ScreensSection, "FrmStatusReport", nullptr};
    // An account window's placement, one key per account group: the window's title (the
    // group's name) followed by "Accounts".
    static NamedSettingKey<const char *> accountsPlacement(const QString &windowTitle)
    {
        return {ScreensSection, windowTitle + QStringLiteral("Accounts"), nullptr};
    }

    // [Grids]: column layouts, one key per grid.
    static constexpr Text AuditTrailGrid{"Grids", "FrmAuditTrail.DBGrid1", nullptr};

    // [Login]
    static constexpr Text LoginUser{"Login", "UserNo", "Administrator"};

    // [AT]: the audit trail.
    static constexpr SettingKey<bool> AuditTrailDisabled{"AT", "Status", false};
    static constexpr SettingKey<bool> AuditTrailWarn{"AT", "WarnStatus", true};
    static constexpr Text AuditTrailWarnSize{"AT", "WarnSize", "10000"}; // records

    // [Queue]: the follow-up queue's choices (QueueSettings). The follow-up date, status and
    // priority have no default of their own: missing, they are today and the first names listed.
    static constexpr Text QueueFUDate{"Queue", "FUDate", nullptr};
    static constexpr Text QueueBalance{"Queue", "Balance", "$0.00"};
    static constexpr SettingKey<bool> QueueAllUsers{"Queue", "Users", true};
    static constexpr Text QueueUsersFilter{"Queue", "UsersFilter", "Administrator"};
    static constexpr SettingKey<bool> QueueAllCarriers{"Queue", "Carriers", true};
    static constexpr Text QueueCarriersFilter{"Queue", "CarriersFilter", nullptr};
    static constexpr SettingKey<bool> QueueAllStatus{"Queue", "Status", true};
    static constexpr Text QueueStatusFilter{"Queue", "StatusFilter", nullptr};
    static constexpr SettingKey<bool> QueueAllPriority{"Queue", "Priority", true};
    static constexpr Text QueuePLevelFilter{"Queue", "PLevelFilter", nullptr};
    static constexpr SettingKey<bool> QueueAllDenial{"Queue", "Denial", true};
    static constexpr Text QueueDenialFilter{"Queue", "DenialFilter", nullptr};
    // Whether the queue opens with an account group; also read by the account window.
    static constexpr SettingKey<bool> QueueDisplay{"Queue", "DisplayQueue", true};

    // [PaperSettings], [LabelSettings], [EnvelopeSettings]: the label and envelope printing
    // settings (LabelSettings), kept as the texts the print window shows.
    static constexpr Text PaperSize{"PaperSettings", "Size", "Letter (8 1/2in x 11in)"};
    static constexpr Text PaperWidth{"PaperSettings", "Width", "8.5"};
    static constexpr Text PaperHeight{"PaperSettings", "Height", "11"};
    static constexpr SettingKey<bool> PaperTall{"PaperSettings", "Tall", true};
    static constexpr SettingKey<bool> PaperWide{"PaperSettings", "Wide", false};
    static constexpr Text LabelMarginLeft{"LabelSettings", "MarginLeft", "0.188"};
    static constexpr Text LabelMarginTop{"LabelSettings", "MarginTop", ".5"};
    static constexpr Text LabelSpacingH{"LabelSettings", "SpacingH", "2.75"};
    static constexpr Text LabelSpacingV{"LabelSettings", "SpacingV", "1"};
    static constexpr Text LabelColumns{"LabelSettings", "Columns", "3"};
    static constexpr Text LabelRows{"LabelSettings", "Rows", "10"};
    static constexpr Text LabelType{"LabelSettings", "LabelType", "Avery Address 5160"};
    // A font: its name under the key, its size under the key followed by "Size".
    struct FontKeys
    {
        Text name;
        SettingKey<int> size;
    };
    static constexpr FontKeys LabelFont{{"LabelSettings", "FontLabel", "Arial"},
                                        {"LabelSettings", "FontLabelSize", 10}};
    static constexpr FontKeys DeliveryFont{{"LabelSettings", "FontDelivery", "Arial"},
                                           {"LabelSettings", "FontDeliverySize", 10}};
    static constexpr FontKeys ReturnFont{{"LabelSettings", "FontReturn", "Arial"},
                                         {"LabelSettings", "FontReturnSize", 10}};
    static constexpr SettingKey<bool> LabelDontPrintReturn{"LabelSettings", "DontPrintReturn", true};
    static constexpr Text EnvelopeDelFromLeft{"EnvelopeSettings", "DelFromLeft", ".25"};
    static constexpr Text EnvelopeDelFromTop{"EnvelopeSettings", "DelFromTop", ".25"};
    static constexpr Text EnvelopeReturnFromLeft{"EnvelopeSettings", "ReturnFromLeft", ".25"};
    static constexpr Text EnvelopeReturnFromTop{"EnvelopeSettings", "ReturnFromTop", ".25"};

    // [OpenAccounts] Open1..Open5: the account groups open at the last close, Open1 first.
    static constexpr int OpenAccountsCount = 5;
    static Text openAccount(int n) // n = 1..OpenAccountsCount
    {
        static constexpr const char *keys[OpenAccountsCount] = {"Open1", "Open2", "Open3", "Open4", "Open5"};
        return Text{"OpenAccounts", keys[n - 1], nullptr};
    }
};

} // namespace qmk
