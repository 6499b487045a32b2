#pragma once

#include "platform/reportkit/ReportTab.h"

#include <QString>

namespace reportkit {
class ReportCanvas;
}

namespace reports {

// Keeps what a report prints inside its cells, so no text runs into the next column or off the
// paper. A text wider than its cell is printed a little smaller; a figure (an amount, a
// percentage, a count) may shrink further and is never cut, since a cut figure reads as another
// figure; any other text that still does not fit is cut with "...".
class ReportCells
{
public:
    // Label: the name of a subtotal's group, which may shrink as far as a figure before it is cut.
    enum class Kind { Text, Figure, Label };

    struct Fitted
    {
        QString text;
        double points = 0;
    };

    // The text and font size that fit `room` inches in the canvas's current font.
    static Fitted fit(const reportkit::ReportCanvas &engine, const QString &text, double room, Kind kind);
    // The room for text in a cell: its width less the inner margin on both sides.
    static double room(const reportkit::ReportTab &cell);
    // Moves onto the next tab cell of the canvas and prints text there, fitted to the cell.
    // cell must be that next tab stop. The font size is back as it was afterwards.
    static void printTab(reportkit::ReportCanvas &engine, const reportkit::ReportTab &cell, const QString &text,
                         Kind kind = Kind::Text);
};

} // namespace reports
