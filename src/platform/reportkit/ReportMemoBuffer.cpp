/*
 * Holds a note's text and the horizontal band it prints in. It wraps the text through the canvas
 * on demand and tracks the next unprinted line in mNext. lines() caches the wrap until the text,
 * the band or the font changes. printLines and printAll advance mNext, so each call continues
 * where the last one stopped.
 */
#include "platform/reportkit/ReportMemoBuffer.h"

#include "platform/reportkit/ReportCanvas.h"

namespace reportkit {

void ReportMemoBuffer::setText(const QString &text)
{
    mText = text;
    mWrapped = false;
    // New text starts unprinted. Changing the band keeps mNext instead, and lines() clamps it
    // after rewrapping.
    mNext = 0;
}

void ReportMemoBuffer::setPrintStart(double x)
{
    mStart = x;
    mWrapped = false;
}

void ReportMemoBuffer::setPrintEnd(double x)
{
    mEnd = x;
    mWrapped = false;
}

const QStringList &ReportMemoBuffer::lines(const ReportCanvas &canvas)
{
    // The wrap depends on the font; a font change between calls wraps again.
    const ReportFont &f = canvas.font();
    QString key = QStringLiteral("%1|%2|%3|%4").arg(f.name).arg(f.size).arg(f.bold).arg(f.italic);
    if (!mWrapped || key != mWrapKey) {
        mLines = canvas.wrapText(mText, mEnd - mStart);
        mWrapKey = key;
        mWrapped = true;
        // Rewrapping can yield fewer lines than were already printed. For example, 10 lines with 7
        // printed may rewrap to 5, so mNext becomes 5 and nothing remains.
        mNext = qMin(mNext, int(mLines.size()));
    }
    return mLines;
}

int ReportMemoBuffer::lineCount(const ReportCanvas &canvas)
{
    return int(lines(canvas).size());
}

int ReportMemoBuffer::linesRemaining(const ReportCanvas &canvas)
{
    return int(lines(canvas).size()) - mNext;
}

int ReportMemoBuffer::printLines(ReportCanvas &canvas, int maxLines)
{
    const QStringList &all = lines(canvas);
    int printed = 0;
    while (mNext < all.size() && (maxLines < 0 || printed < maxLines)) {
        canvas.printLeft(all[mNext], mStart);
        canvas.newLine();
        ++mNext;
        ++printed;
    }
    return printed;
}

void ReportMemoBuffer::printAll(ReportCanvas &canvas)
{
    while (linesRemaining(canvas) > 0) {
        int room = canvas.linesLeft();
        if (room <= 0) {
            canvas.newPage();
            room = canvas.linesLeft();
            // A page whose header leaves no room still gets one line, so the
            // note always moves on.
            room = qMax(room, 1);
        }
        printLines(canvas, room);
    }
}

} // namespace reportkit
