#include "core/DialogRunner.h"

#include "core/AppState.h"
#include "core/ForceClose.h"

#include <QCoreApplication>
#include <QDialog>

namespace qmk {

int DialogRunner::exec(QDialog &dialog)
{
    appState().ActiveDialogHandle = &dialog;
    return dialog.exec();
}

bool DialogRunner::forceCloseActive()
{
    QWidget *dialog = appState().ActiveDialogHandle;
    if (!dialog || !dialog->isVisible())
        return false;
    ForceCloseEvent event;
    QCoreApplication::sendEvent(dialog, &event);
    return true;
}

} // namespace qmk
