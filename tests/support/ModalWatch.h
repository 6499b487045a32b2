#pragma once

#include <QApplication>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

namespace qmktest {

// How long a watch waits for its dialog before it gives up.
constexpr int kModalDeadlineMs = 60000;

namespace detail {
struct WatchState;
}

// A handle on a running watch. Copies share the one watch; dropping the handle leaves the watch
// running until it acts, its deadline passes, or the test ends (every watch still running then is
// removed, so none acts on the next test's windows).
class ModalWatch
{
public:
    ModalWatch() = default;
    // The watch has acted (at least once, for a watch that sees every modal window).
    bool fired() const;
    // The watch still waits for a window.
    bool pending() const;
    // Removes the watch now; nothing happens when it has already ended.
    void cancel() const;

private:
    friend ModalWatch startWatch(std::function<bool(QWidget *)>, std::function<bool(QWidget *)>, int, bool);
    std::shared_ptr<detail::WatchState> mState;
};

// Removes its watch when it goes out of scope, for a watch that belongs to one step of a test:
//     const qmktest::ScopedModalWatch watch = qmktest::whenModal<QDialog>(...);
class ScopedModalWatch
{
public:
    ScopedModalWatch() = default;
    ScopedModalWatch(ModalWatch watch)
        : mWatch(std::move(watch))
    {
    }
    ~ScopedModalWatch() { mWatch.cancel(); }
    ScopedModalWatch(const ScopedModalWatch &) = delete;
    ScopedModalWatch &operator=(const ScopedModalWatch &) = delete;
    ScopedModalWatch &operator=(ModalWatch watch)
    {
        mWatch.cancel();
        mWatch = std::move(watch);
        return *this;
    }
    bool fired() const { return mWatch.fired(); }
    bool pending() const { return mWatch.pending(); }
    void cancel() const { mWatch.cancel(); }

private:
    ModalWatch mWatch;
};

// Runs `act` once on the next modal window that `match` accepts, polled while the code under
// test waits in that window's own event loop. The watch removes itself after acting, or at the
// deadline with a warning, or when the test ends.
ModalWatch whenModalMatches(std::function<bool(QWidget *)> match, std::function<void(QWidget *)> act,
                            int deadlineMs = kModalDeadlineMs);

// Calls `seen` on each modal window as it comes up (each one once, while it stays the active
// one), until `seen` answers false, the watch is cancelled, the deadline passes or the test ends.
// For a test that follows a run of dialogs one after the other.
ModalWatch whileModals(std::function<bool(QWidget *)> seen, int deadlineMs = kModalDeadlineMs);
// The same for the modal windows that `match` accepts; the others are passed over.
ModalWatch whileModals(std::function<bool(QWidget *)> match, std::function<bool(QWidget *)> seen,
                       int deadlineMs = kModalDeadlineMs);

// The next modal window of type T.
template <typename T> ModalWatch whenModal(std::function<void(T *)> act, int deadlineMs = kModalDeadlineMs)
{
    return whenModalMatches([](QWidget *w) { return qobject_cast<T *>(w) != nullptr; },
                            [act](QWidget *w) { act(qobject_cast<T *>(w)); }, deadlineMs);
}

// The next modal window of type T with the given object name.
template <typename T = QWidget>
ModalWatch whenModalNamed(const QString &objectName, std::function<void(T *)> act,
                          int deadlineMs = kModalDeadlineMs)
{
    return whenModalMatches(
        [objectName](QWidget *w) { return qobject_cast<T *>(w) && w->objectName() == objectName; },
        [act](QWidget *w) { act(qobject_cast<T *>(w)); }, deadlineMs);
}

// Removes every watch still running; answers how many there were. The test runner calls it at
// the end of each test.
int cancelAllModalWatches();

} // namespace qmktest
