/*
 * Computes where numbered labels fall on label sheets and draws labels sheet by sheet.
 */
#include "platform/reportkit/ReportLabelSheet.h"

#include "platform/reportkit/ReportCanvas.h"

namespace reportkit {

int ReportLabelSheet::perSheet() const
{
    return qMax(1, columns) * qMax(1, rows);
}

int ReportLabelSheet::sheetOf(int n) const
{
    // startPosition is clamped to 1..perSheet and shifts every label. On a 2×4 sheet with start 3,
    // label 5 is position 7 on sheet 0, and label 6 is position 8, on sheet 1.
    int position = n + qBound(1, startPosition, perSheet()) - 1;
    return position / perSheet();
}

QRectF ReportLabelSheet::labelRect(int n) const
{
    int position = (n + qBound(1, startPosition, perSheet()) - 1) % perSheet();
    int cols = qMax(1, columns);
    int c = position % cols;
    int r = position / cols;
    return QRectF(marginLeft + c * pitchH, marginTop + r * pitchV, labelWidth, labelHeight);
}

QRectF ReportLabelSheet::textArea(int n) const
{
    return labelRect(n).adjusted(border, border, -border, -border);
}

int ReportLabelSheet::printLabels(ReportCanvas &canvas, const std::function<bool()> &more,
                                  const std::function<void(ReportCanvas &, const QRectF &)> &draw) const
{
    int n = 0;
    while (more()) {
        // A new page starts only when this label falls on another sheet than the previous one,
        // never before the first label.
        if (n > 0 && sheetOf(n) != sheetOf(n - 1))
            canvas.newPage();
        QRectF area = textArea(n);
        canvas.setXPos(area.left());
        canvas.setLineTop(area.top());
        draw(canvas, area);
        ++n;
    }
    return n;
}

} // namespace reportkit
