#pragma once

#include <QEvent>

namespace qmk {

// The private message through which the session's end asks the modal dialog opened from the main
// window (AppState::ActiveDialogHandle) to end its modal state at once, without questions. The
// number is the offset above QEvent::User the event type asks to be registered under: a fixed
// offset keeps the type clear of the event types Qt hands out from the top of the user range, and
// the same in every run, so a trace of events names it the same way.
constexpr int WM_FORCECLOSE = 1801;

// The event that carries WM_FORCECLOSE to a dialog. A receiving dialog tests an incoming event
// with isForceClose() in its event() override and ends the way that dialog ends a session: as
// Cancel, as OK, or closed without asking.
class ForceCloseEvent : public QEvent
{
public:
    ForceCloseEvent()
        : QEvent(eventType())
    {
    }
    static QEvent::Type eventType();
};

inline bool isForceClose(const QEvent *event)
{
    return event && event->type() == ForceCloseEvent::eventType();
}

} // namespace qmk
