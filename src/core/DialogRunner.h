#pragma once

class QDialog;

namespace qmk {

// The one way the main window's menus, toolbar and windows show a modal dialog: the dialog is
// recorded as the active dialog (AppState::ActiveDialogHandle) before it shows, so that the
// session's end can reach it. Each such dialog handles the ForceCloseEvent (core/ForceClose.h)
// itself and ends as its own window says: as Cancel, as OK, or closed without questions.
class DialogRunner
{
public:
    // Records the dialog and runs it modally; returns its result.
    static int exec(QDialog &dialog);
    // The session's end: asks the recorded dialog to end at once when it is still on screen. A
    // dialog that is gone, or hidden and kept for later, is left alone. True when one was asked.
    static bool forceCloseActive();
};

} // namespace qmk
