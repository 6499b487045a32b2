#pragma once

#include <QApplication>
#include <QString>
#include <QWidget>

#include <functional>

namespace qmktest {

// How long a watch waits for its dialog before it gives up.
constexpr int kModalDeadlineMs = 60000;

// Runs `act` once on the next modal window that `match` accepts, polled while the code under
// test waits in that window's own event loop. The watch removes itself after acting, or at the
// deadline with a warning, so a dialog that never comes leaves no watcher running into the
// tests after it.
void whenModalMatches(std::function<bool(QWidget *)> match, std::function<void(QWidget *)> act,
                      int deadlineMs = kModalDeadlineMs);

// The next modal window of type T.
template <typename T> void whenModal(std::function<void(T *)> act, int deadlineMs = kModalDeadlineMs)
{
    whenModalMatches([](QWidget *w) { return qobject_cast<T *>(w) != nullptr; },
                     [act](QWidget *w) { act(qobject_cast<T *>(w)); }, deadlineMs);
}

// The next modal window of type T with the given object name.
template <typename T = QWidget>
void whenModalNamed(const QString &objectName, std::function<void(T *)> act, int deadlineMs = kModalDeadlineMs)
{
    whenModalMatches([objectName](QWidget *w) { return qobject_cast<T *>(w) && w->objectName() == objectName; },
                     [act](QWidget *w) { act(qobject_cast<T *>(w)); }, deadlineMs);
}

} // namespace qmktest
