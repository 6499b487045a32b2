#pragma once

#include <QRectF>

#include <functional>

namespace reportkit {

class ReportCanvas;

// Where the labels of a sheet of label stock lie (inches from the top-left
// corner of the page). Positions are filled row by row; the label in column c
// and row r (from 1) has its top-left corner at (marginLeft + (c - 1) *
// pitchH, marginTop + (r - 1) * pitchV), and its text area is the label less
// the border on each side. startPosition skips used positions of the first sheet.
class ReportLabelSheet
{
public:
    int columns = 2;
    int rows = 4;
    double labelWidth = 3.375;
    double labelHeight = 2.5;
    double pitchH = 4.125;
    double pitchV = 2.5;
    double marginLeft = 1;
    double marginTop = 0.5;
    double border = 0.08;
    int startPosition = 1;

    int perSheet() const;
    // Sheet (from 0) and label rectangle of the n-th printed label (from 0).
    int sheetOf(int n) const;
    QRectF labelRect(int n) const;
    QRectF textArea(int n) const;

    // Draws labels while more() says another one follows: draw() gets the
    // canvas placed at the top-left of the label's text area, and a new page
    // starts when a sheet is full. Call it inside a run; returns the count drawn.
    int printLabels(ReportCanvas &canvas, const std::function<bool()> &more,
                    const std::function<void(ReportCanvas &, const QRectF &)> &draw) const;
};

} // namespace reportkit
