#pragma once

#include <QRect>
#include <QSize>
#include <QString>

class QApplication;
class QFontMetrics;
class QIcon;
class QWidget;

namespace ui {

// The program's own icon, shown on every window and in the desktop's task list.
QIcon programIcon();

// The rules every top-level dialog of the program follows, applied as it is shown, so that no
// dialog has to repeat them:
//  - a close box only: no minimise or maximise button (a dialog that sets its own frame buttons
//    with Qt::CustomizeWindowHint keeps them, and one marked with keepFrameButtons() keeps all);
//  - wide enough to show its whole caption;
//  - wholly on its screen; one marked with centreOnScreen() in the middle of the screen.
// Installs them, and the program's icon, once for the application; further calls do nothing.
void installWindowRules(QApplication &app);

// Marks a dialog that opens in the middle of the screen, whatever window it belongs to.
void centreOnScreen(QWidget *dialog);
// Marks a dialog that keeps the frame buttons of an ordinary window (minimise, maximise).
void keepFrameButtons(QWidget *dialog);

// The width a window needs for its caption to show whole in a title bar with the given number of
// frame buttons, with the title font's metrics.
int captionWidth(const QString &caption, const QFontMetrics &titleFont, int frameButtons);

// The width of a status bar panel that shows hints: at least the designed width, and wide enough
// for the longest hint of the window's menus and tool buttons in the panel's font.
int hintPanelWidth(const QWidget *window, const QWidget *panel, int designed);

// A rectangle brought wholly inside an area: shrunk where it is larger than the area (never below
// its minimum), then moved in; where the minimum still does not fit, the top left corner stays in
// the area so the title bar stays reachable. An empty area leaves the rectangle as it is.
QRect fitInside(const QRect &rect, const QRect &area, const QSize &minimum = QSize());

} // namespace ui
