#include "support/ModalWatch.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace qmktest {

namespace detail {
struct WatchState
{
    QPointer<QTimer> timer;
    QPointer<QWidget> last; // the modal window seen last, for a watch that sees each one
    bool fired = false;
    bool ended = false;

    void end()
    {
        if (ended)
            return;
        ended = true;
        if (timer) {
            timer->stop();
            timer->deleteLater();
        }
    }
};
} // namespace detail

namespace {

// Every watch started and not yet gone, so that the end of a test can remove those still running.
std::vector<std::weak_ptr<detail::WatchState>> &watches()
{
    static std::vector<std::weak_ptr<detail::WatchState>> all;
    return all;
}

} // namespace

// `act` answers whether the watch goes on looking for windows after the one it was given; a watch
// that acts `once` ends before it acts, as the window's own loop may run inside `act`.
ModalWatch startWatch(std::function<bool(QWidget *)> match, std::function<bool(QWidget *)> act, int deadlineMs,
                      bool once)
{
    auto state = std::make_shared<detail::WatchState>();
    auto &all = watches();
    all.erase(std::remove_if(all.begin(), all.end(), [](const auto &w) { return w.expired(); }), all.end());
    all.push_back(state);

    // One timer per watch: a timer's handler is not run again while it waits in a window's loop
    // that it opened, so one watch acting must not hold up the others.
    auto *timer = new QTimer(qApp);
    state->timer = timer;
    timer->setInterval(1); // some dialogs are up only for moments (a runner while a short report runs)
    QElapsedTimer since;
    since.start();
    // The timer's handler holds the state; the handle's copies only look at it.
    QObject::connect(timer, &QTimer::timeout, timer, [state, match, act, since, deadlineMs, once] {
        if (state->ended)
            return;
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && modal != state->last && match(modal)) {
            state->last = modal;
            state->fired = true;
            if (once)
                state->end();
            if (!act(modal))
                state->end();
            return;
        }
        if (since.elapsed() > deadlineMs) {
            qWarning() << "a test waited" << deadlineMs << "ms for a dialog that never came";
            state->end();
        }
    });
    timer->start();
    ModalWatch handle;
    handle.mState = std::move(state);
    return handle;
}

bool ModalWatch::fired() const
{
    return mState && mState->fired;
}

bool ModalWatch::pending() const
{
    return mState && !mState->ended;
}

void ModalWatch::cancel() const
{
    if (mState && !mState->ended)
        mState->end();
}

ModalWatch whenModalMatches(std::function<bool(QWidget *)> match, std::function<void(QWidget *)> act,
                            int deadlineMs)
{
    return startWatch(
        std::move(match),
        [act = std::move(act)](QWidget *w) {
            act(w);
            return false;
        },
        deadlineMs, true);
}

ModalWatch whileModals(std::function<bool(QWidget *)> seen, int deadlineMs)
{
    return startWatch([](QWidget *) { return true; }, std::move(seen), deadlineMs, false);
}

ModalWatch whileModals(std::function<bool(QWidget *)> match, std::function<bool(QWidget *)> seen, int deadlineMs)
{
    return startWatch(std::move(match), std::move(seen), deadlineMs, false);
}

int cancelAllModalWatches()
{
    int running = 0;
    for (const auto &w : watches()) {
        if (auto state = w.lock(); state && !state->ended) {
            ++running;
            state->end();
        }
    }
    watches().clear();
    return running;
}

} // namespace qmktest
