#pragma once

#include <QMdiSubWindow>
#include <QPointer>
#include <QRect>

class QMdiArea;

namespace qmk {

// The frame a child window of the main window lives in. Whatever closes the window goes through
// here, once: its own button (a plain close() on the window), the frame's close box, the Window
// menu, or the main window closing its children. The window's close handling runs first; when it
// agrees, the frame closes with it, leaves the MDI area's window list and says so (closed) before
// the close returns. A window that refuses (unsaved input it cannot post) keeps its frame.
class MdiChildFrame : public QMdiSubWindow
{
    Q_OBJECT
public:
    explicit MdiChildFrame(QWidget *child, Qt::WindowFlags flags = {});

    QWidget *child() const { return mChild; }
    // True once the window and its frame have closed (the objects may live on until deleted).
    bool isClosed() const { return mClosed; }

    // The frame of a window: its MDI sub-window when it has one, else the top-level window it is in.
    static QWidget *frameOf(QWidget *window);
    // Whether a window has closed through its frame (also true for a window that is gone).
    static bool isClosedWindow(const QWidget *window);

    // A frame's rectangle brought wholly inside an area: moved first, then shrunk where it is
    // still larger than the area, never below its minimum size (then it sits at the area's top
    // left). An empty area leaves the rectangle as it is.
    static QRect fitInside(const QRect &frame, const QRect &area, const QSize &minimum = QSize());
    // Moves (and if it must, shrinks) a frame so that it lies wholly inside its MDI area's visible
    // part; a frame maximised or minimised is left alone.
    static void keepInside(QMdiSubWindow *frame);
    // Arranges the open, not minimised frames of an area side by side in rows and columns that
    // fill the visible area exactly, whatever their number: no frame reaches past the area.
    static void tile(QMdiArea *area);

signals:
    // The window and its frame have closed; the window's close handling has run.
    void closed(QWidget *child);

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> mChild;
    bool mFrameClosing = false;  // the frame asks the window
    bool mWindowClosing = false; // the window closes itself and takes the frame with it
    bool mClosed = false;
    bool mChildShown = false;
    QSize mWanted; // the size the window gave itself, until its first showing
};

} // namespace qmk
