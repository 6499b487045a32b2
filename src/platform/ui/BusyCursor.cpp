#include "platform/ui/BusyCursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace ui {

BusyCursor::BusyCursor()
{
    // Tools without a window (qmkdata) run the same code with no GUI application.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        mActive = true;
    }
}

BusyCursor::~BusyCursor()
{
    if (mActive)
        QGuiApplication::restoreOverrideCursor();
}

} // namespace ui
