#include "core/ForceClose.h"

namespace qmk {

QEvent::Type ForceCloseEvent::eventType()
{
    // Registered once on the first call; every later call returns that same type.
    static const QEvent::Type type =
        static_cast<QEvent::Type>(QEvent::registerEventType(QEvent::User + WM_FORCECLOSE));
    return type;
}

} // namespace qmk
