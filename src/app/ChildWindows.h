#pragma once

#include <QList>
#include <QMdiArea>
#include <QObject>
#include <QPointer>

#include <functional>

class QMdiSubWindow;
class QMenu;
class QTimer;
class QWidget;

namespace app {

// The main window's child windows: each opened in its own frame in the MDI area, the one of a
// name raised instead of a second made, the active one followed, listed at the foot of the
// Window menu, arranged by the Window commands, and closed, last to first, by their one close path.
class ChildWindows : public QObject
{
    Q_OBJECT
public:
    explicit ChildWindows(QMdiArea *area, QObject *parent = nullptr);
    ~ChildWindows() override;

    QMdiArea *area() const { return mArea.data(); }

    // Puts a window in a frame that closes with it, and shows it. A window with the property
    // noMaximizeButton gets close and minimise boxes only.
    QMdiSubWindow *add(QWidget *child);
    // Brings back and activates the open windows of this object name; the last one, or nullptr.
    QWidget *raise(const QString &name);
    // The child frames still open (a closed frame may live on until it is deleted).
    QList<QMdiSubWindow *> openFrames() const;
    // Closes the windows (those `which` picks, else all), last to first; false when one refused.
    bool close(const std::function<bool(const QWidget *)> &which = {});

    // The open windows, listed under the Window menu's commands each time it opens.
    void listInMenu(QMenu *menu);
    void cascade();
    void tile();
    // Minimised windows line up along the bottom of the area.
    void arrangeIcons();
    void minimizeAll();

signals:
    // A window opened, closed or became active: what depends on the open windows is brought up
    // to date.
    void changed();
    // The active window changed (nullptr: none is active any more).
    void activated(QMdiSubWindow *frame);
    // A window closed by whatever path.
    void closed(QWidget *child);

private:
    void subWindowActivated(QMdiSubWindow *sub);
    void destroyClosedFrames();

    QPointer<QMdiArea> mArea;
    // Frames closed while a dialog's event loop was still running further down the stack: they
    // are destroyed once no dialog runs any more (the code waiting in that loop still uses them).
    QList<QPointer<QMdiSubWindow>> mClosedFrames;
    QTimer *mFrameReaper = nullptr;
};

} // namespace app
