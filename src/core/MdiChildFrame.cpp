#include "core/MdiChildFrame.h"

#include "platform/ui/WindowRules.h"

#include <QChildEvent>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QMdiArea>
#include <QTimer>

#include <cmath>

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

QRect MdiChildFrame::fitInside(const QRect &frame, const QRect &area, const QSize &minimum)
{
    return ui::fitInside(frame, area, minimum);
}

void MdiChildFrame::keepInside(QMdiSubWindow *frame)
{
    if (!frame || !frame->parentWidget() || (frame->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized)))
        return;
    const QRect area = frame->parentWidget()->rect();
    // Down to the size the window declares as its least; a window whose contents want more than
    // the area shows part of them, its title bar and close box in view, rather than the reverse.
    const QRect fitted = fitInside(frame->geometry(), area, frame->minimumSize());
    if (fitted != frame->geometry())
        frame->setGeometry(fitted);
}

void MdiChildFrame::tile(QMdiArea *area)
{
    if (!area)
        return;
    QList<QMdiSubWindow *> frames;
    for (QMdiSubWindow *sub : area->subWindowList()) {
        if (sub->isVisible() && !sub->isMinimized() && !isClosedWindow(sub))
            frames << sub;
    }
    if (frames.isEmpty())
        return;
    const QRect r = area->viewport()->rect();
    const int n = int(frames.size());
    const int columns = int(std::ceil(std::sqrt(double(n))));
    const int rows = (n + columns - 1) / columns;
    for (int i = 0; i < n; ++i) {
        QMdiSubWindow *sub = frames.at(i);
        const int row = i / columns;
        // The last row shares its width among the frames left for it.
        const int inRow = row == rows - 1 ? n - row * columns : columns;
        const int column = i % columns;
        const int left = r.left() + r.width() * column / inRow;
        const int right = r.left() + r.width() * (column + 1) / inRow;
        const int top = r.top() + r.height() * row / rows;
        const int bottom = r.top() + r.height() * (row + 1) / rows;
        if (sub->isMaximized())
            sub->showNormal();
        // A frame's minimum would push the layout past the area: each takes its cell as it is.
        sub->setMinimumSize(0, 0);
        sub->setGeometry(left, top, right - left, bottom - top);
    }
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
        const bool handled = QMdiSubWindow::eventFilter(watched, event);
        // Wherever the area put it, a new window opens wholly inside the area, its title bar and
        // close box in view; a placement saved for it is brought inside as it is applied. The
        // frame may still take the size its window asks for once shown: it is kept inside again
        // after that.
        keepInside(this);
        QTimer::singleShot(0, this, [this]() { keepInside(this); });
        return handled;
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
