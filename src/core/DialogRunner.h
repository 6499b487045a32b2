#pragma once

#include <QPointer>

class QDialog;
class QWidget;

namespace qmk {

// The one way the main window's menus, toolbar and windows show a modal dialog: the dialog is
// recorded as the active dialog (AppState::ActiveDialogHandle) before it shows, so that the
// session's end can reach it. Each such dialog handles the ForceCloseEvent (core/ForceClose.h)
// itself and ends as its own window says: as Cancel, as OK, or closed without questions.
//
// The session's end also reaches every other modal window of the program, whoever opened it (a
// window's own dialogs, message boxes, file dialogs, the letter editor, dialogs opened from
// dialogs): they end as Cancel. Their event loops return only once the session's end gives the
// control back, so a window under such a dialog is not destroyed before then (dialogRunning()).
class DialogRunner
{
public:
    // Records the dialog and runs it modally; returns its result.
    static int exec(QDialog &dialog);
    // Ends every modal window on screen but `keep`: the recorded dialog as it says itself, every
    // other one as Cancel (a message box gives the answer that changes nothing), open menus close.
    // A dialog that opens another while it ends is ended as well.
    static void endAll(const QWidget *keep = nullptr);
    // While on, every modal window that shows (a question asked by a window's close handling, a
    // dialog opened by code that resumes after its own dialog ended) is ended as Cancel at once,
    // but `keep`. For the session's end, until the program has ended.
    static void setEndingAll(bool on, const QWidget *keep = nullptr);
    static bool endingAll();
    // Counts the session ends that have begun: code that waited in a dialog compares it with the
    // count from before, to learn that a session's end passed while it waited, however long ago.
    static int sessionEnds();

    // True while a dialog's own event loop may still be running further down the stack: a modal
    // dialog on screen, or one the session's end has ended whose exec() has not returned yet. A
    // window must not be destroyed then: the code waiting in that exec() still uses it (and a
    // dialog it owns).
    static bool dialogRunning();
};

} // namespace qmk
