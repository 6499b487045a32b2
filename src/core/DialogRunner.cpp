#include "core/DialogRunner.h"

#include "core/AppState.h"
#include "core/ForceClose.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace qmk {

namespace {

bool isModalWindow(const QWidget *w)
{
    return w && w->isWindow() && w->isVisible() && w->isModal();
}

bool isOrContains(const QWidget *outer, const QWidget *w)
{
    return outer && w && (outer == w || outer->isAncestorOf(w));
}

// The dialogs the session's end has ended: their exec() returns only once the session's end has
// given the control back, and the code waiting there goes on with its window.
QList<QPointer<QWidget>> endedDialogs;

// Ends one modal window: the recorded dialog through its own force-close handling, any other
// dialog as Cancel (a message box then answers as when closed without a button), any other
// window by closing it.
void endOne(QWidget *w)
{
    if (!isModalWindow(w))
        return;
    endedDialogs.removeAll(nullptr);
    endedDialogs << w;
    if (w == appState().ActiveDialogHandle.data()) {
        ForceCloseEvent event;
        QCoreApplication::sendEvent(w, &event);
        if (!isModalWindow(w))
            return;
    }
    if (auto *dialog = qobject_cast<QDialog *>(w))
        dialog->reject();
    if (isModalWindow(w))
        w->hide(); // a dialog that refuses to be cancelled (one that takes only its own buttons)
}

// Ends what shows while the session is ending.
class EndingWatch : public QObject
{
public:
    QPointer<const QWidget> keep;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto *w = static_cast<QWidget *>(watched);
            if (w->isWindow() && w->isModal() && !isOrContains(w, keep)) {
                // The dialog's own loop is about to start: it is ended from inside that loop.
                QTimer::singleShot(0, w, [w] { endOne(w); });
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

EndingWatch *watch = nullptr;
// How many times a session's end has started ending dialogs in this run of the program.
int sessionEndCount = 0;

} // namespace

int DialogRunner::exec(QDialog &dialog)
{
    appState().ActiveDialogHandle = &dialog;
    return dialog.exec();
}

void DialogRunner::endAll(const QWidget *keep)
{
    while (QWidget *popup = QApplication::activePopupWidget())
        if (!popup->close())
            break;
    // A dialog may open another while it ends (a question of its own); a few rounds take those
    // too. Nothing of the ended dialogs runs on until the caller returns to an event loop.
    for (int round = 0; round < 8; ++round) {
        QList<QPointer<QWidget>> open;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (isModalWindow(w) && !isOrContains(w, keep))
                open << w;
        if (open.isEmpty())
            return;
        // The recorded dialog first, as it decides itself how it ends; then the others.
        std::stable_sort(open.begin(), open.end(), [](const QPointer<QWidget> &a, const QPointer<QWidget> &b) {
            const QWidget *recorded = appState().ActiveDialogHandle.data();
            return a.data() == recorded && b.data() != recorded;
        });
        for (const QPointer<QWidget> &w : std::as_const(open))
            if (w)
                endOne(w);
    }
}

void DialogRunner::setEndingAll(bool on, const QWidget *keep)
{
    if (!on) {
        if (watch) {
            qApp->removeEventFilter(watch);
            delete watch;
            watch = nullptr;
        }
        return;
    }
    if (!watch) {
        watch = new EndingWatch;
        qApp->installEventFilter(watch);
        ++sessionEndCount;
    }
    watch->keep = keep;
}

bool DialogRunner::endingAll()
{
    return watch != nullptr;
}

int DialogRunner::sessionEnds()
{
    return sessionEndCount;
}

bool DialogRunner::dialogRunning()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (isModalWindow(w))
            return true;
    // exec() marks its dialog modal for as long as it runs and takes the mark off when it returns
    // (a dialog made modal for good keeps it until it is gone, which for a dialog on the stack is
    // when the code under it returns).
    for (const QPointer<QWidget> &w : std::as_const(endedDialogs))
        if (w && w->isModal())
            return true;
    return false;
}

} // namespace qmk
