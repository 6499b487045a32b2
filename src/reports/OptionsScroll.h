#pragma once

#include <QList>

class QLayout;
class QWidget;

namespace reports {

// A report window's options on a page that scrolls: in a work area narrower than all of them (the
// windows tiled side by side) the window still fits, frame and buttons in view, and no caption or
// date is cut; what does not fit scrolls into view. The rows are laid out top to bottom; the window
// opens at the size of all of them, and the work area brings it inside if it must.
class OptionsScroll
{
public:
    static QWidget *place(QWidget *window, const QList<QLayout *> &rows);
};

} // namespace reports
