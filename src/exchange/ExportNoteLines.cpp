#include "exchange/ExportNoteLines.h"

#include <QFontMetrics>
#include <QRegularExpression>

namespace exchange {

namespace {

// The frame and inner margins of a multi-line text box take this much of its width.
constexpr int BoxMargins = 8;

} // namespace

ExportNoteLines::ExportNoteLines(int width, Measure measure)
    : mWidth(width)
    , mMeasure(std::move(measure))
{
}

ExportNoteLines ExportNoteLines::forFont(const QFont &font, int boxWidth)
{
    const QFontMetrics metrics(font);
    return ExportNoteLines(boxWidth - BoxMargins,
                           [metrics](const QString &text) { return metrics.horizontalAdvance(text); });
}

QStringList ExportNoteLines::lines(const QString &text) const
{
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n|\u2029|\u2028"));
    QStringList pieces = text.split(breaks);
    if (!pieces.isEmpty() && pieces.last().isEmpty())
        pieces.removeLast();
    QStringList out;
    for (const QString &piece : pieces)
        wrap(piece, out);
    return out;
}

void ExportNoteLines::wrap(const QString &line, QStringList &out) const
{
    QString rest = line;
    while (mMeasure(rest) > mWidth) {
        // The longest start of the rest that fits.
        int fits = 0;
        int low = 1, high = rest.size();
        while (low <= high) {
            const int mid = (low + high) / 2;
            if (mMeasure(rest.left(mid)) <= mWidth) {
                fits = mid;
                low = mid + 1;
            } else {
                high = mid - 1;
            }
        }
        if (fits == 0)
            fits = 1; // not even one character fits: take one anyway, or the loop would never end
        int cut = fits;
        if (rest.at(fits) != QLatin1Char(' ')) {
            const int blank = rest.lastIndexOf(QLatin1Char(' '), fits - 1);
            if (blank > 0)
                cut = blank;
        }
        out << rest.left(cut);
        // The blank where the line was wrapped belongs to neither line.
        rest = rest.mid(cut);
        if (rest.startsWith(QLatin1Char(' ')))
            rest.remove(0, 1);
        if (rest.isEmpty())
            return;
    }
    out << rest;
}

} // namespace exchange
