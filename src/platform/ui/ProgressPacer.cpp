#include "platform/ui/ProgressPacer.h"

#include <QCoreApplication>

namespace ui {

ProgressPacer::ProgressPacer(int screenMs, int eventsMs)
    : mScreenMs(screenMs)
    , mEventsMs(eventsMs)
{
}

bool ProgressPacer::screenDue()
{
    if (mScreen.isValid() && mScreen.elapsed() < mScreenMs)
        return false;
    mScreen.start();
    return true;
}

bool ProgressPacer::runEvents(QEventLoop::ProcessEventsFlags flags)
{
    if (mEvents.isValid() && mEvents.elapsed() < mEventsMs)
        return false;
    QCoreApplication::processEvents(flags);
    // The clock starts after the events ran, so a slow repaint never leaves the job only
    // handling events.
    mEvents.start();
    return true;
}

void ProgressPacer::reset()
{
    mScreen.invalidate();
    mEvents.invalidate();
}

} // namespace ui
