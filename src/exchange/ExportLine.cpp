/*
 * Builds one export line in either of two layouts. In fixed width, each value is fit to its column
 * and its line breaks are turned into blanks. In delimited layout, each value is followed by a
 * comma and is enclosed where needed. Every append first passes the value through check, which
 * keeps the line's first unwritable character as its problem and, in fixed width only, records the
 * column of each cut value. text drops the comma left by the last delimited value.
 */
#include "exchange/ExportLine.h"

#include "core/TextRoutines.h"
#include "exchange/ExchangeText.h"

namespace exchange {

namespace {

// Each CR and each LF becomes one blank, so a CR LF pair becomes two blanks and the value keeps
// its length and its fixed column.
QString breaksToBlanks(QString value)
{
    value.replace(QLatin1Char('\r'), QLatin1Char(' '));
    value.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return value;
}

} // namespace

ExportLine::ExportLine(ExportSettings::Layout layout, const QString &delimiter)
    : mLayout(layout)
    , mDelimiter(delimiter)
{
}

// Example with the delimiter ": a"b becomes "a""b", so a reader that pairs delimiters takes the
// doubled one as part of the value.
QString ExportLine::enclose(const QString &value, const QString &delimiter)
{
    if (delimiter.isEmpty())
        return value;
    QString inner = value;
    inner.replace(delimiter, delimiter + delimiter);
    return delimiter + inner + delimiter;
}

QString ExportLine::fit(const QString &value, int width)
{
    return qmk::FitToLength(value, qmk::Spaces(width));
}

void ExportLine::check(const QString &value, int width)
{
    // A value of 12 characters in a column of 10 records this column. A width of -1, which is what
    // the delimited calls pass, never records a cut.
    if (width >= 0 && value.size() > width)
        mCutColumns << mColumn.trimmed();
    // Only the line's first problem is kept, but cuts of later values are still recorded.
    if (!mProblem.isEmpty())
        return;
    const QString unheld = exchange::ExchangeText::firstUnheld(value);
    if (!unheld.isEmpty()) {
        mProblem =
            QStringLiteral("%1 holds the character %2, which the export file's Windows-1252 text cannot hold.")
                .arg(mColumn.trimmed(), exchange::ExchangeText::describe(unheld));
        return;
    }
}

void ExportLine::appendAccountValue(const QString &value, int width)
{
    if (mLayout == ExportSettings::Layout::FixedWidth) {
        check(value, width);
        mLine += breaksToBlanks(fit(value, width));
        return;
    }
    check(value, -1);
    // With an empty delimiter an account value follows the note rule: it goes out bare unless it
    // holds a comma, a line break or a double quote.
    if (mDelimiter.isEmpty())
        appendBare(value);
    else
        mLine += enclose(value, mDelimiter) + QLatin1Char(',');
}

void ExportLine::appendAddress(const QString &value)
{
    if (mLayout == ExportSettings::Layout::FixedWidth) {
        check(value, CarrierWidth);
        mLine += breaksToBlanks(fit(value, CarrierWidth));
    } else
        appendAccountValue(breaksToBlanks(value), CarrierWidth);
}

void ExportLine::appendNoteValue(const QString &value, int width)
{
    if (mLayout == ExportSettings::Layout::FixedWidth) {
        check(value, width);
        mLine += breaksToBlanks(fit(value, width));
    } else {
        check(value, -1);
        appendBare(value);
    }
}

void ExportLine::appendNoteText(const QString &line)
{
    check(line, -1);
    if (mLayout == ExportSettings::Layout::FixedWidth)
        mLine += line;
    else
        appendBare(line);
}

void ExportLine::appendBare(const QString &value)
{
    const QString quote = mDelimiter.isEmpty() ? QStringLiteral("\"") : mDelimiter;
    const bool needsEnclosing = value.contains(QLatin1Char(',')) || value.contains(QLatin1Char('\r'))
        || value.contains(QLatin1Char('\n')) || value.contains(quote);
    mLine += (needsEnclosing ? enclose(value, quote) : value) + QLatin1Char(',');
}

QString ExportLine::text() const
{
    // Only a delimited line has its last comma removed. A fixed-width line is returned whole, even
    // when its last value ends in a comma.
    if (mLayout == ExportSettings::Layout::Delimited && mLine.endsWith(QLatin1Char(',')))
        return mLine.left(mLine.size() - 1);
    return mLine;
}

} // namespace exchange
