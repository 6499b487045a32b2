/*
 * Records when an application-wide event filter last saw keyboard or mouse input, and measures
 * idle minutes from that moment to Clock::now(). Until install() runs, only the construction time
 * or a manual stamp() counts.
 */
#include "core/InactivityMonitor.h"

#include "core/Clock.h"

#include <QCoreApplication>
#include <QEvent>

namespace qmk {

InactivityMonitor::InactivityMonitor(QObject *parent)
    : QObject(parent)
    , mLastActivity(Clock::now())
{
}

InactivityMonitor::~InactivityMonitor()
{
    if (mInstalled && QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

void InactivityMonitor::install()
{
    stamp();
    // stamp() runs before this test, so a second call, or one made without an application, still
    // restarts the idle count.
    if (mInstalled || !QCoreApplication::instance())
        return;
    QCoreApplication::instance()->installEventFilter(this);
    mInstalled = true;
}

void InactivityMonitor::stamp()
{
    mLastActivity = Clock::now();
}

qint64 InactivityMonitor::idleMinutes() const
{
    const qint64 ms = mLastActivity.msecsTo(Clock::now());
    // Integer division truncates: 119000 ms idle gives 1 minute, not 2.
    return (ms < 0 ? -ms : ms) / 60000;
}

bool InactivityMonitor::isInput(const QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel: return true;
    default: return false;
    }
}

bool InactivityMonitor::eventFilter(QObject *watched, QEvent *event)
{
    // Runs for every event of the program: a type test and, for input, a clock read.
    if (isInput(event))
        stamp();
    return QObject::eventFilter(watched, event);
}

} // namespace qmk
