#pragma once

#include <QElapsedTimer>
#include <QEventLoop>

namespace ui {

// Paces what a long job shows and the events it lets run. The job reports as often as it likes
// (every line of an import, every letter of a batch); the window's label and bar are updated only
// when screenDue() says so, a few times a second, and pending events (Cancel, repaints, a moved
// window) run only when the events clock is due. A job of many small steps then costs in its
// window about what it costs without one, while the bar still moves and Cancel still answers
// within a fraction of a second.
class ProgressPacer
{
public:
    static constexpr int DefaultScreenMs = 100;
    static constexpr int DefaultEventsMs = 50;

    explicit ProgressPacer(int screenMs = DefaultScreenMs, int eventsMs = DefaultEventsMs);

    // True the first time and then at most once every screen interval. A caller that is told
    // true updates its widgets; one told false keeps the figure for the next time.
    bool screenDue();
    // Lets pending events run when the events clock is due; returns whether they ran.
    bool runEvents(QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents);
    // Both clocks start over: the next screenDue() and runEvents() act at once (a new phase of
    // the job, or its last figure, which the user must see).
    void reset();

private:
    int mScreenMs;
    int mEventsMs;
    QElapsedTimer mScreen;
    QElapsedTimer mEvents;
};

} // namespace ui
