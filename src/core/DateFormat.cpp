/*
 * Formats and reads dates in the workstation's short numeric form, and formats money amounts.
 * shortFormat derives one numeric pattern from the system locale once, unless setShortFormat has
 * pinned another. formatDate writes with that pattern, and parseDate reads text back using its
 * order of day, month and year, windowing two-digit years around the current year. formatMoney
 * rounds to cents on a decimal digit string rather than on the double.
 */
#include "core/DateFormat.h"

#include "core/Clock.h"

#include <QLocale>
#include <QStringList>

#include <cmath>

namespace qmk {

namespace {

// Empty means nothing is pinned; setShortFormat with an empty pattern goes back to the system
// format.
QString gPinnedFormat;

bool isPatternLetter(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

// Adds one to a string of decimal digits.
QString incremented(QString digits)
{
    // Nines become zeros until a digit can be raised, and a leading "1" is added when none can:
    // "129" becomes "130", "99" becomes "100".
    for (int i = digits.size() - 1; i >= 0; --i) {
        if (digits[i] != QLatin1Char('9')) {
            digits[i] = QChar(digits[i].unicode() + 1);
            return digits;
        }
        digits[i] = QLatin1Char('0');
    }
    return QLatin1Char('1') + digits;
}

// The amount in whole cents as a digit string, rounded half away from zero after
// reading the amount to 15 significant digits (the precision the amounts are typed in).
QString centsDigits(double amount)
{
    // For 1234.565 this gives digits "123456500000000" and exponent 3, so keep is 6: "123456",
    // which the next digit 5 raises to "123457". For 0.005 keep is 0 and the first digit 5 gives
    // "1"; for 0.0004 keep is -1, giving "0".
    const QString sci = QString::number(std::fabs(amount), 'e', 14); // d.dddddddddddddde+XX
    const int ePos = sci.indexOf(QLatin1Char('e'));
    const QString digits = sci.left(ePos).remove(QLatin1Char('.'));
    const int exponent = sci.mid(ePos + 1).toInt();
    const int keep = exponent + 1 + 2; // digits that make up the whole cents
    if (keep < 0)
        return QStringLiteral("0");
    if (keep == 0)
        return digits[0] >= QLatin1Char('5') ? QStringLiteral("1") : QStringLiteral("0");
    if (keep >= digits.size())
        return digits + QString(keep - digits.size(), QLatin1Char('0'));
    QString cents = digits.left(keep);
    if (digits[keep] >= QLatin1Char('5'))
        cents = incremented(cents);
    return cents;
}

} // namespace

QString DateFormat::numericPattern(const QString &localePattern)
{
    QString out;
    const int n = localePattern.size();
    // Example: "dddd, d MMMM yyyy" becomes "d MM yyyy". The weekday and its ", " are dropped, the
    // month name becomes MM, and any quoted text is skipped.
    for (int i = 0; i < n;) {
        const QChar c = localePattern[i];
        if (c == QLatin1Char('\'')) {
            const int close = localePattern.indexOf(QLatin1Char('\''), i + 1);
            i = close < 0 ? n : close + 1;
            continue;
        }
        if (!isPatternLetter(c)) {
            out += c;
            ++i;
            continue;
        }
        int run = 1;
        while (i + run < n && localePattern[i + run] == c)
            ++run;
        i += run;
        if (c == QLatin1Char('d')) {
            if (run <= 2) {
                out += QString(run, c);
            } else {
                // A weekday name, with the punctuation that follows it.
                while (i < n && !isPatternLetter(localePattern[i]) && localePattern[i] != QLatin1Char('\''))
                    ++i;
            }
        } else if (c == QLatin1Char('M')) {
            out += run <= 2 ? QString(run, c) : QStringLiteral("MM");
        } else if (c == QLatin1Char('y')) {
            // Any year pattern becomes four digits, so "yy" is written out in full; other letters,
            // such as an era, are dropped.
            out += QStringLiteral("yyyy");
        }
    }
    // Punctuation left at either end by a dropped part.
    while (!out.isEmpty() && !isPatternLetter(out.front()))
        out.remove(0, 1);
    while (!out.isEmpty() && !isPatternLetter(out.back()))
        out.chop(1);
    return out;
}

QString DateFormat::shortFormat()
{
    if (!gPinnedFormat.isEmpty())
        return gPinnedFormat;
    // Computed once per run; a locale whose reduced pattern lacks the day, month or year falls
    // back to MM/dd/yyyy.
    static const QString systemFormat = [] {
        const QLocale locale = QLocale::system();
        if (locale.language() == QLocale::C)
            return QStringLiteral("MM/dd/yyyy");
        const QString numeric = numericPattern(locale.dateFormat(QLocale::ShortFormat));
        const bool complete = numeric.contains(QLatin1Char('d')) && numeric.contains(QLatin1Char('M'))
            && numeric.contains(QLatin1Char('y'));
        return complete ? numeric : QStringLiteral("MM/dd/yyyy");
    }();
    return systemFormat;
}

void DateFormat::setShortFormat(const QString &pattern)
{
    gPinnedFormat = pattern;
}

QString DateFormat::formatDate(const QDate &date)
{
    if (!date.isValid())
        return QString();
    return date.toString(shortFormat());
}

int DateFormat::windowYear(int shortYear)
{
    // The window runs from 50 years before this year to 49 after. With start 1976, 30 gives 1930,
    // which is before start, so 2030; 80 gives 1980.
    const int start = Clock::today().year() - 50;
    int year = start - start % 100 + shortYear;
    if (year < start)
        year += 100;
    return year;
}

QDate DateFormat::parseDate(const QString &text)
{
    // The order of day, month and year in the short format.
    QString order;
    for (const QChar c : shortFormat()) {
        const QChar f = c == QLatin1Char('d') ? QLatin1Char('d')
            : c == QLatin1Char('M')           ? QLatin1Char('M')
            : c == QLatin1Char('y')           ? QLatin1Char('y')
                                              : QChar();
        if (!f.isNull() && !order.contains(f))
            order += f;
    }
    if (order.size() != 3)
        return QDate();

    QStringList parts;
    QString current;
    for (const QChar c : text.trimmed()) {
        // Only ASCII digits count. Any other letter or digit refuses the text, and any other
        // character ends a part, so "2-28-26", "2/28/2026" and "2 28 26" split alike.
        if (c.isDigit() && c.unicode() < 128) {
            current += c;
        } else if (c.isLetter() || c.isDigit()) {
            return QDate();
        } else if (!current.isEmpty()) {
            parts << current;
            current.clear();
        }
    }
    if (!current.isEmpty())
        parts << current;

    // Digits typed without separators are split by the format's order: two for the day and
    // the month, the rest (two or four, or none at all) for the year.
    if (parts.size() == 1) {
        const QString digits = parts.takeFirst();
        // Only 4, 6 or 8 digits are accepted. With order M, d, y, "02282026" gives 02, 28 and
        // 2026, while "0228" gives only month and day and takes this year.
        const int yearDigits = digits.size() - 4;
        if (yearDigits != 0 && yearDigits != 2 && yearDigits != 4)
            return QDate();
        qsizetype at = 0;
        for (const QChar f : order) {
            if (f == QLatin1Char('y')) {
                if (yearDigits)
                    parts << digits.mid(at, yearDigits);
                at += yearDigits;
            } else {
                parts << digits.mid(at, 2);
                at += 2;
            }
        }
    }

    int day = 0, month = 0, year = Clock::today().year();
    if (parts.size() == 2)
        order.remove(QLatin1Char('y'));
    else if (parts.size() != 3)
        return QDate();
    for (int i = 0; i < order.size(); ++i) {
        const QString &p = parts[i];
        const int value = p.toInt();
        if (order[i] == QLatin1Char('y')) {
            if (p.size() <= 2)
                year = windowYear(value);
            else if (p.size() == 4)
                year = value;
            else
                return QDate();
        } else {
            // Three or more digits in a day or month refuse the text; an out-of-range value such
            // as month 13 yields an invalid QDate.
            if (p.size() > 2)
                return QDate();
            (order[i] == QLatin1Char('d') ? day : month) = value;
        }
    }
    return QDate(year, month, day);
}

QString DateFormat::formatMoney(double amount)
{
    if (!std::isfinite(amount))
        return QString();
    QString cents = centsDigits(amount);
    // Padding to three digits keeps at least one whole digit: "7" becomes "007", shown as $0.07.
    if (cents.size() < 3)
        cents = QString(3 - cents.size(), QLatin1Char('0')) + cents;
    const QString whole = cents.left(cents.size() - 2);
    QString grouped;
    for (int i = 0; i < whole.size(); ++i) {
        // A comma goes before each digit that has a multiple of three digits after it: "1234567"
        // becomes "1,234,567".
        if (i > 0 && (whole.size() - i) % 3 == 0)
            grouped += QLatin1Char(',');
        grouped += whole[i];
    }
    // An amount that rounds to zero cents, such as -0.001, is shown without the minus sign.
    const bool negative = amount < 0 && cents != QString(cents.size(), QLatin1Char('0'));
    return (negative ? QStringLiteral("-$") : QStringLiteral("$")) + grouped + QLatin1Char('.') + cents.right(2);
}

} // namespace qmk
