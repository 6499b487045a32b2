#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

namespace qmk {

// The values the whole program shares while it runs (one instance, main thread only): the data
// folder, the signed-in user, the open group and its letter settings, and the flags through which
// the table-opening sequences of the windows report a failed open.
struct AppState
{
    // Folder of every table and data file; always ends with "/" (see setDataFolder).
    QString DataFolder;

    // The signed-in user: EMPMSNUM (at most 3 characters), EMPLEVEL 1 to 10, EMPNAME and EMPLOC
    // (at most 80 characters each). Until sign-in the administrator's number and level.
    QString CurrentUserNo = QStringLiteral("000");
    int CurrentUserLevel = 10;
    QString CurrentUserName;
    QString CurrentUserTitle;

    // The group whose account window is active (at most 50 characters).
    QString CurrentGroupName;

    // A table must be packed because its tags were rebuilt or the start counter asked for it.
    bool PackPending = false;
    // AccountGroups DEFLETTER and DEFPROVIDE of the group a letter is being written for.
    bool UseDefaultLetter = false;
    bool UseDefaultProvider = false;
    bool AuditTrailDisabled = false;
    // Set when the conversion of the group and configuration tables ran during this start.
    bool V25ConvertedThisStart = false;

    // The modal dialog last opened from the main window's menus and toolbar; set before it is
    // shown and never cleared (the pointer empties itself once the dialog is gone). The session's
    // end sends it a ForceCloseEvent (core/ForceClose.h).
    QPointer<QWidget> ActiveDialogHandle;

    // Outcome of the last table-opening sequence of the windows of each kind: true when an open failed.
    bool TableOpenFailed = false;
    bool LetterTableOpenFailed = false;
    bool MasterTableOpenFailed = false;
    bool ReportTableOpenFailed = false;
    bool FormsTableOpenFailed = false;

    static constexpr int UserNoLength = 3;
    static constexpr int UserTextLength = 80;
    static constexpr int GroupNameLength = 50;

    // Keeps exactly one "/" at the end; the folder is never cut, since a shortened path would name
    // another folder.
    void setDataFolder(const QString &folder);
    // Stores the signed-in user, each text cut to its limit and the level kept within 1 to 10.
    void setCurrentUser(const QString &number, int level, const QString &name, const QString &title);
    void setCurrentGroupName(const QString &name);

    // Back to the start values (tests, and a fresh sign-in).
    void reset();
};

// The one instance.
AppState &appState();

} // namespace qmk
