#include "core/MdiChildFrame.h"

#include <QChildEvent>
#include <QCloseEvent>
#include <QCoreApplication>

namespace qmk {

MdiChildFrame::MdiChildFrame(QWidget *child, Qt::WindowFlags flags)
    : QMdiSubWindow(nullptr, flags)
    , mChild(child)
{
    setAttribute(Qt::WA_DeleteOnClose);
    if (child->testAttribute(Qt::WA_Resized))
        mWanted = child->size();
    setWidget(child);
    child->setAttribute(Qt::WA_DeleteOnClose);
    child->installEventFilter(this);
}

QWidget *MdiChildFrame::frameOf(QWidget *window)
{
    if (!window)
        return nullptr;
    if (auto *sub = qobject_cast<QMdiSubWindow *>(window->parentWidget()))
        return sub;
    return window->window();
}

bool MdiChildFrame::isClosedWindow(const QWidget *window)
{
    if (!window)
        return true;
    if (auto *frame = qobject_cast<const MdiChildFrame *>(window))
        return frame->isClosed();
    if (auto *frame = qobject_cast<const MdiChildFrame *>(window->parentWidget()))
        return frame->isClosed();
    return false;
}

void MdiChildFrame::closeEvent(QCloseEvent *event)
{
    if (mClosed) {
        event->accept();
        return;
    }
    if (mWindowClosing) {
        // The window has already run its close handling and agreed; the frame follows it without
        // asking again (the window is in the middle of its own close). The MDI area drops the
        // frame from its window list now, as it does for a frame closed by its close box.
        event->accept();
        if (parentWidget()) {
            QChildEvent removed(QEvent::ChildRemoved, this);
            QCoreApplication::sendEvent(parentWidget(), &removed);
        }
    } else {
        mFrameClosing = true;
        QMdiSubWindow::closeEvent(event); // asks the window, which runs its close handling
        mFrameClosing = false;
        if (!event->isAccepted())
            return;
    }
    mClosed = true;
    emit closed(mChild);
}

bool MdiChildFrame::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == mChild && event->type() == QEvent::Show && !event->spontaneous()) {
        // The frame hides and shows its window on every maximise, restore and minimise. The
        // window's show handling (placement, opening its companions) belongs to its first showing
        // only: run again inside a state change it would start a new one, without end.
        if (mChildShown) {
            QMdiSubWindow::eventFilter(watched, event);
            return true;
        }
        mChildShown = true;
        // A window that gave itself a size opens at that size, frame around it, rather than at
        // its smallest; a placement saved for it is applied after this, in its show handling.
        if (mWanted.isValid()) {
            QSize size = mWanted.grownBy(contentsMargins());
            if (parentWidget())
                size = size.boundedTo(parentWidget()->size());
            resize(size.expandedTo(minimumSizeHint()));
            mWanted = QSize();
        }
        return QMdiSubWindow::eventFilter(watched, event);
    }
    if (watched == mChild && event->type() == QEvent::Close && !mFrameClosing && !mWindowClosing && !mClosed) {
        // The window closes itself (its own "Close" button): run its close handling, and when it
        // agrees close the frame as well, so no empty frame stays behind.
        mWindowClosing = true;
        QCoreApplication::sendEvent(mChild, event);
        if (event->isAccepted())
            close();
        mWindowClosing = false;
        return true;
    }
    return QMdiSubWindow::eventFilter(watched, event);
}

} // namespace qmk
