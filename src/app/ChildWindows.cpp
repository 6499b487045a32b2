#include "app/ChildWindows.h"

#include "core/DialogRunner.h"
#include "core/MdiChildFrame.h"

#include <QChildEvent>
#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTimer>

#include <utility>

namespace app {

ChildWindows::ChildWindows(QMdiArea *area, QObject *parent)
    : QObject(parent)
    , mArea(area)
{
    connect(mArea, &QMdiArea::subWindowActivated, this, &ChildWindows::subWindowActivated);
    mFrameReaper = new QTimer(this);
    mFrameReaper->setInterval(50);
    connect(mFrameReaper, &QTimer::timeout, this, &ChildWindows::destroyClosedFrames);
}

ChildWindows::~ChildWindows()
{
    // The MDI area outlives the main window's part of it while the window is taken down; its last
    // signals must not reach it.
    if (mArea)
        disconnect(mArea, nullptr, this, nullptr);
}

QMdiSubWindow *ChildWindows::add(QWidget *child)
{
    // Every child lives in a frame that closes with it, whichever way it is closed.
    Qt::WindowFlags flags = Qt::SubWindow;
    if (child->property("noMaximizeButton").toBool())
        flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
            | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;
    auto *sub = new qmk::MdiChildFrame(child, flags);
    sub->setObjectName(child->objectName() + QStringLiteral("Frame"));
    mArea->addSubWindow(sub);
    connect(sub, &qmk::MdiChildFrame::closed, this, [this](QWidget *closedChild) {
        emit closed(closedChild);
        emit changed();
    });
    sub->show();
    emit changed();
    return sub;
}

QWidget *ChildWindows::raise(const QString &name)
{
    const auto subs = openFrames();
    QWidget *found = nullptr;
    for (auto it = subs.crbegin(); it != subs.crend(); ++it) {
        QMdiSubWindow *sub = *it;
        if (sub->widget() && sub->widget()->objectName() == name) {
            // A minimised window comes back; one shown maximised beside the others stays so.
            if (sub->isMinimized())
                sub->showNormal();
            mArea->setActiveSubWindow(sub);
            sub->raise();
            found = sub->widget();
        }
    }
    return found;
}

QList<QMdiSubWindow *> ChildWindows::openFrames() const
{
    QList<QMdiSubWindow *> open;
    for (QMdiSubWindow *sub : mArea->subWindowList())
        if (!qmk::MdiChildFrame::isClosedWindow(sub))
            open << sub;
    return open;
}

void ChildWindows::subWindowActivated(QMdiSubWindow *sub)
{
    // The MDI area reports no active window as well when the program as a whole loses the focus;
    // the window that was active stays the current one then, and nothing changes for it.
    if (!sub) {
        QMdiSubWindow *current = mArea->currentSubWindow();
        if (current && !qmk::MdiChildFrame::isClosedWindow(current) && mArea->subWindowList().contains(current))
            return;
    }
    emit activated(sub);
    emit changed();
}

void ChildWindows::destroyClosedFrames()
{
    if (qmk::DialogRunner::dialogRunning())
        return;
    mFrameReaper->stop();
    const auto frames = std::exchange(mClosedFrames, {});
    for (const QPointer<QMdiSubWindow> &frame : frames)
        delete frame.data();
}

bool ChildWindows::close(const std::function<bool(const QWidget *)> &which)
{
    // Last to first, as the windows were opened; each closes by the one close path, so its tables
    // are closed when this returns. A window that refuses (input it cannot post) stays open.
    bool all = true;
    // A window's code may be waiting in a dialog's event loop further down the stack (a dialog of
    // its own, a message box, the letter editor): the window is then kept until that returns.
    const bool keep = qmk::DialogRunner::dialogRunning();
    QList<QPointer<QMdiSubWindow>> subs;
    for (QMdiSubWindow *sub : openFrames())
        subs << sub;
    for (auto it = subs.crbegin(); it != subs.crend(); ++it) {
        QPointer<QMdiSubWindow> sub = *it;
        if (!sub || qmk::MdiChildFrame::isClosedWindow(sub))
            continue;
        if (which && !(sub->widget() && which(sub->widget())))
            continue;
        QPointer<QWidget> child = sub->widget();
        if (keep) {
            // Closing would otherwise schedule the frame's and the window's deletion, which any
            // event loop (a pause, the next dialog) could carry out under the waiting code.
            sub->setAttribute(Qt::WA_DeleteOnClose, false);
            if (child)
                child->setAttribute(Qt::WA_DeleteOnClose, false);
        }
        if (!sub->close()) {
            if (keep && sub) {
                sub->setAttribute(Qt::WA_DeleteOnClose, true);
                if (child)
                    child->setAttribute(Qt::WA_DeleteOnClose, true);
            }
            all = false;
            continue;
        }
        if (!sub)
            continue;
        if (keep) {
            // Out of the MDI area's window list as if gone; still its child, so it goes with the
            // main window at the latest.
            sub->hide();
            if (QWidget *area = sub->parentWidget()) {
                QChildEvent removed(QEvent::ChildRemoved, sub);
                QCoreApplication::sendEvent(area, &removed);
            }
            mClosedFrames << sub;
            mFrameReaper->start();
        } else {
            // Nothing of the closed window runs now, so it goes at once, and the tables it keeps
            // with it: the backup, restore or group that follows finds them free.
            delete sub.data();
        }
    }
    return all;
}

void ChildWindows::listInMenu(QMenu *menu)
{
    connect(menu, &QMenu::aboutToShow, this, [this, menu]() {
        const auto old = menu->findChildren<QAction *>(QStringLiteral("WindowListItem"));
        for (QAction *a : old) {
            menu->removeAction(a);
            a->deleteLater();
        }
        const auto subs = openFrames();
        if (!subs.isEmpty()) {
            QAction *sep = menu->addSeparator();
            sep->setObjectName(QStringLiteral("WindowListItem"));
        }
        int n = 1;
        for (QMdiSubWindow *sub : subs) {
            QAction *a = menu->addAction(QStringLiteral("&%1 %2").arg(n++).arg(sub->windowTitle()));
            a->setObjectName(QStringLiteral("WindowListItem"));
            a->setCheckable(true);
            a->setChecked(sub == mArea->activeSubWindow());
            connect(a, &QAction::triggered, this, [this, sub]() { mArea->setActiveSubWindow(sub); });
        }
    });
}

void ChildWindows::cascade()
{
    mArea->cascadeSubWindows();
}
void ChildWindows::tile()
{
    qmk::MdiChildFrame::tile(mArea);
}

void ChildWindows::arrangeIcons()
{
    int x = 0;
    const int h = mArea->viewport()->height();
    for (QMdiSubWindow *sub : mArea->subWindowList()) {
        if (sub->isMinimized()) {
            sub->move(x, h - sub->height());
            x += sub->width();
        }
    }
}

void ChildWindows::minimizeAll()
{
    const auto subs = openFrames();
    for (auto it = subs.crbegin(); it != subs.crend(); ++it)
        (*it)->showMinimized();
}

} // namespace app
