#include "platform/ui/WindowRules.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QIcon>
#include <QList>
#include <QMessageBox>
#include <QMargins>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace ui {

namespace {

const char *const kCentre = "qmkCentreOnScreen";
const char *const kKeepButtons = "qmkKeepFrameButtons";

// What a window manager's frame adds around a window before the window is on screen to say it:
// taken from a framed window of the program when there is one.
QMargins frameMargins(const QWidget *near)
{
    for (const QWidget *w : {near, static_cast<const QWidget *>(QApplication::activeWindow())}) {
        if (!w || !w->isVisible())
            continue;
        const QRect inner = w->geometry();
        const QRect outer = w->frameGeometry();
        if (outer != inner && outer.contains(inner))
            return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                    outer.bottom() - inner.bottom()};
    }
    return {4, 30, 4, 4};
}

QScreen *screenFor(const QWidget *dialog)
{
    if (const QWidget *parent = dialog->parentWidget()) {
        if (QScreen *s = parent->window()->screen())
            return s;
    }
    if (QScreen *s = dialog->screen())
        return s;
    return QGuiApplication::primaryScreen();
}

void applyFrame(QWidget *dialog)
{
    Qt::WindowFlags flags = dialog->windowFlags();
    if (dialog->property(kKeepButtons).toBool() || (flags & Qt::CustomizeWindowHint))
        return;
    flags &= ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowContextHelpButtonHint);
    flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    // The window is not on screen yet: the new frame is handed to it without taking it down.
    dialog->overrideWindowFlags(flags);
    if (QWindow *handle = dialog->windowHandle())
        handle->setFlags(flags);
}

// A dialog frame without a maximise button keeps its size, as its window's design gives it:
// window managers that keep their own buttons (openbox) offer no maximise button for a window of
// fixed size. The desktop's file, print and font dialogs stay sizable.
void fixFrameSize(QWidget *dialog)
{
    const Qt::WindowFlags flags = dialog->windowFlags();
    if (dialog->property(kKeepButtons).toBool() || !(flags & Qt::CustomizeWindowHint)
        || (flags & Qt::WindowMaximizeButtonHint) || dialog->minimumSize() == dialog->maximumSize())
        return;
    for (const char *sizable :
         {"QFileDialog", "QAbstractPrintDialog", "QFontDialog", "QPageSetupDialog", "QColorDialog"})
        if (dialog->inherits(sizable))
            return;
    dialog->setFixedSize(dialog->size());
}

// On X the window manager draws the frame and reads which buttons to draw from the window's
// Motif hints; Qt tells it only which functions the window allows, which a window manager such as
// openbox does not let take buttons away. The hints are written in full from the window's flags,
// before the window is mapped.
void writeFrameHints(QWidget *dialog)
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection() || !dialog->windowHandle())
        return;
    enum : uint32_t {
        HintFunctions = 1,
        HintDecorations = 2,
        FuncResize = 2,
        FuncMove = 4,
        FuncMinimize = 8,
        FuncMaximize = 16,
        FuncClose = 32,
        DecorBorder = 2,
        DecorResizeHandle = 4,
        DecorTitle = 8,
        DecorMenu = 16,
        DecorMinimize = 32,
        DecorMaximize = 64,
    };
    const Qt::WindowFlags flags = dialog->windowFlags();
    if (!(flags & Qt::CustomizeWindowHint) || (flags & Qt::FramelessWindowHint))
        return;
    const bool resizable = dialog->minimumSize() != dialog->maximumSize();
    uint32_t functions = FuncMove;
    uint32_t decorations = DecorBorder;
    if (resizable) {
        functions |= FuncResize;
        decorations |= DecorResizeHandle;
    }
    if (flags & Qt::WindowTitleHint)
        decorations |= DecorTitle;
    if (flags & Qt::WindowSystemMenuHint)
        decorations |= DecorMenu;
    if (flags & Qt::WindowMinimizeButtonHint) {
        functions |= FuncMinimize;
        decorations |= DecorMinimize;
    }
    if (flags & Qt::WindowMaximizeButtonHint) {
        functions |= FuncMaximize;
        decorations |= DecorMaximize;
    }
    if (flags & Qt::WindowCloseButtonHint)
        functions |= FuncClose;
    xcb_connection_t *connection = x11->connection();
    static const char name[] = "_MOTIF_WM_HINTS";
    xcb_intern_atom_reply_t *atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr);
    if (!atom)
        return;
    const uint32_t hints[5] = {HintFunctions | HintDecorations, functions, decorations, 0, 0};
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, xcb_window_t(dialog->winId()), atom->atom, atom->atom,
                        32, 5, hints);
    std::free(atom);
    xcb_flush(connection);
}

void fitCaption(QWidget *dialog)
{
    QFont titleFont = QApplication::font();
    titleFont.setBold(true);
    // Some window managers draw minimise and maximise whatever they are told: room for all three.
    const int wanted = captionWidth(dialog->windowTitle(), QFontMetrics(titleFont), 3);
    if (dialog->width() >= wanted)
        return;
    const QScreen *screen = screenFor(dialog);
    const int limit = screen ? screen->availableGeometry().width() - 8 : wanted;
    const int width = qMin(wanted, qMax(limit, dialog->width()));
    if (dialog->minimumWidth() == dialog->maximumWidth()) {
        dialog->setFixedWidth(width);
        return;
    }
    if (dialog->maximumWidth() < width)
        dialog->setMaximumWidth(width);
    dialog->resize(width, dialog->height());
}

void place(QWidget *dialog)
{
    const QScreen *screen = screenFor(dialog);
    if (!screen)
        return;
    const QMargins margins = frameMargins(dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr);
    const QRect available = screen->availableGeometry();
    QRect frame(dialog->pos(), dialog->size().grownBy(margins));
    if (dialog->property(kCentre).toBool() || !dialog->testAttribute(Qt::WA_Moved)) {
        // In the middle of the screen, or (as a dialog is shown by default) of the window it
        // belongs to.
        QRect over = available;
        if (!dialog->property(kCentre).toBool() && dialog->parentWidget()
            && dialog->parentWidget()->window()->isVisible())
            over = dialog->parentWidget()->window()->frameGeometry();
        frame.moveCenter(over.center());
    } else {
        frame.moveTopLeft(dialog->pos() - QPoint(margins.left(), margins.top()));
    }
    frame = fitInside(frame, available, dialog->minimumSize().grownBy(margins));
    const QSize inner = frame.size().shrunkBy(margins);
    if (inner != dialog->size())
        dialog->resize(inner);
    // Until the window manager has framed it, a window's position is that of its contents.
    dialog->move(frame.topLeft() + QPoint(margins.left(), margins.top()));
}

// True when no window has the X server's keyboard: the focus is on nothing, the root window, or
// the window manager's own window (where openbox puts it when it finds no window to give it to).
// False off X, and whenever some window (the program's or another program's) has it.
bool keyboardWithNoWindow()
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return false;
    xcb_connection_t *connection = x11->connection();
    xcb_get_input_focus_reply_t *focus =
        xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
    if (!focus)
        return false;
    const xcb_window_t focused = focus->focus;
    std::free(focus);
    if (focused == XCB_NONE || focused == XCB_INPUT_FOCUS_POINTER_ROOT)
        return true;
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (screen && focused == screen->root)
        return true;
    static const char name[] = "_NET_SUPPORTING_WM_CHECK";
    xcb_intern_atom_reply_t *atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, std::strlen(name), name), nullptr);
    if (!atom || !screen) {
        std::free(atom);
        return false;
    }
    xcb_get_property_reply_t *property = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, screen->root, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
    std::free(atom);
    bool manager = false;
    if (property && xcb_get_property_value_length(property) >= 4)
        manager = *static_cast<const xcb_window_t *>(xcb_get_property_value(property)) == focused;
    std::free(property);
    return manager;
}

// A dialog that had the keyboard gives it back to the window that opened it. Window managers
// hand the focus on by themselves when one window closes, but when two close at once (a question
// answered in a file dialog closes the file dialog too) openbox gives it to no window at all, and
// the program then takes no key until it is clicked. The keyboard goes to the nearest window the
// dialog belongs to that is still on screen, and only while no window at all has it: a dialog that
// closes while another program has the keyboard leaves it there. The window manager settles the
// focus a moment after the windows close, so this is looked at a few times over the next second.
void giveKeyboardBack(QWidget *dialog)
{
    if (!qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
        return; // only the X window managers leave the keyboard with no window
    // The dialog and the windows it belongs to may be gone by then (a message box asked from
    // inside another dialog's code lives only as long as that code).
    QList<QPointer<QWidget>> owners;
    for (QWidget *p = dialog->parentWidget(); p; p = p->window()->parentWidget())
        owners.append(p->window());
    for (const int ms : {0, 150, 400, 1000}) {
        QTimer::singleShot(ms, qApp, [owners] {
            if (!keyboardWithNoWindow())
                return;
            for (const QPointer<QWidget> &owner : owners) {
                if (owner && owner->isVisible() && !owner->isMinimized()) {
                    owner->activateWindow();
                    return;
                }
            }
        });
    }
}

class WindowRuleFilter : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Hide && !event->spontaneous() && watched->isWidgetType()) {
            auto *w = static_cast<QWidget *>(watched);
            if (w->isWindow() && w->windowType() == Qt::Dialog)
                giveKeyboardBack(w);
        }
        if (event->type() == QEvent::Show && !event->spontaneous() && watched->isWidgetType()) {
            auto *w = static_cast<QWidget *>(watched);
            if (w == mOwnShow)
                return false; // the box's own show handling, below
            if (w->isWindow() && w->windowType() == Qt::Dialog) {
                // A message box takes its size in its own show handling: that runs first, so that
                // the box is placed with the size it shows with.
                const bool ownShowFirst = qobject_cast<QMessageBox *>(w) != nullptr;
                if (ownShowFirst) {
                    mOwnShow = w;
                    QCoreApplication::sendEvent(w, event);
                    mOwnShow = nullptr;
                }
                applyFrame(w);
                fitCaption(w);
                fixFrameSize(w);
                if (!w->property(kKeepButtons).toBool())
                    writeFrameHints(w);
                if (!w->isMaximized() && !w->isFullScreen())
                    place(w);
                if (ownShowFirst)
                    return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QWidget> mOwnShow;
};

} // namespace

QIcon programIcon()
{
    return QIcon(QStringLiteral(":/quillmark/quillmark.xpm"));
}

void installWindowRules(QApplication &app)
{
    static QObject *installedFor = nullptr;
    if (installedFor == &app)
        return;
    installedFor = &app;
    QApplication::setWindowIcon(programIcon());
    app.installEventFilter(new WindowRuleFilter(&app));
}

void centreOnScreen(QWidget *dialog)
{
    if (dialog)
        dialog->setProperty(kCentre, true);
}

void keepFrameButtons(QWidget *dialog)
{
    if (dialog)
        dialog->setProperty(kKeepButtons, true);
}

int captionWidth(const QString &caption, const QFontMetrics &titleFont, int frameButtons)
{
    // The window's icon, each frame button and the frame's padding, beside the caption itself.
    const int button = qMax(22, titleFont.height() + 8);
    return titleFont.horizontalAdvance(caption) + button * (frameButtons + 1) + 40;
}

int hintPanelWidth(const QWidget *window, const QWidget *panel, int designed)
{
    if (!window || !panel)
        return designed;
    const QFontMetrics metrics = panel->fontMetrics();
    int widest = 0;
    for (const QAction *action : window->findChildren<QAction *>())
        widest = qMax(widest, metrics.horizontalAdvance(action->statusTip()));
    // The panel's frame and the text's margins either side.
    return qMax(designed, widest + 2 * (panel->contentsMargins().left() + 6));
}

QRect fitInside(const QRect &rect, const QRect &area, const QSize &minimum)
{
    if (area.isEmpty() || rect.isEmpty())
        return rect;
    QRect r = rect;
    if (r.width() > area.width())
        r.setWidth(qMax(area.width(), minimum.width()));
    if (r.height() > area.height())
        r.setHeight(qMax(area.height(), minimum.height()));
    if (r.right() > area.right())
        r.moveRight(area.right());
    if (r.bottom() > area.bottom())
        r.moveBottom(area.bottom());
    if (r.left() < area.left())
        r.moveLeft(area.left());
    if (r.top() < area.top())
        r.moveTop(area.top());
    return r;
}

} // namespace ui
