#pragma once

#include <QString>
#include <QStringList>

namespace reportkit {

class ReportCanvas;

// Memo text printed word-wrapped between printStart and printEnd (inches from
// the left edge of the paper) in the canvas's current font. It can be printed
// in parts: what one call leaves is printed by the next, so a long note can
// continue on the following page.
class ReportMemoBuffer
{
public:
    void setText(const QString &text);
    QString text() const { return mText; }
    void setPrintStart(double x);
    void setPrintEnd(double x);
    double printStart() const { return mStart; }
    double printEnd() const { return mEnd; }

    // Lines the whole text needs in the canvas's current font.
    int lineCount(const ReportCanvas &canvas);
    // Lines not printed yet.
    int linesRemaining(const ReportCanvas &canvas);
    bool empty(const ReportCanvas &canvas) { return linesRemaining(canvas) == 0; }
    // Prints up to maxLines lines (all when negative) from the print position,
    // each followed by a new line; returns how many were printed.
    int printLines(ReportCanvas &canvas, int maxLines = -1);
    // Prints what is left, starting a new page whenever the page is full.
    void printAll(ReportCanvas &canvas);
    // Starts over at the first line.
    void rewind() { mNext = 0; }

private:
    const QStringList &lines(const ReportCanvas &canvas);

    QString mText;
    double mStart = 0;
    double mEnd = 0;
    QStringList mLines;
    bool mWrapped = false;
    QString mWrapKey;
    int mNext = 0;
};

} // namespace reportkit
