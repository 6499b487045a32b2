#pragma once

#include <QDate>
#include <QString>

namespace qmk {

// The one place that turns dates and money into text and typed or imported dates back
// into dates, so every window, report, import and export agrees.
//
// Dates follow the workstation's short date format: the system locale's numeric
// short date with a four-digit year (MM/dd/yyyy under the C or POSIX locale). A one-
// or two-digit year falls within the hundred years that start 50 years before the
// current year (Clock::today()). Money is written "$#,###,##0.00".
class DateFormat
{
public:
    // The short date format in QDate::toString() notation, e.g. "M/d/yyyy".
    static QString shortFormat();
    // Pins the format (tests, or a workstation setting); an empty text goes back to
    // the locale's.
    static void setShortFormat(const QString &pattern);
    // A locale pattern made numeric: names of months become numbers, weekday names
    // and quoted text are left out, and the year gets four digits.
    static QString numericPattern(const QString &localePattern);

    // The date in the short format; an empty text for a null date.
    static QString formatDate(const QDate &date);
    // A typed or imported date in the short format's order of day, month and year.
    // Day and month take one or two digits, the year one, two or four; any blanks
    // and punctuation separate them; without a year the current year is meant. Digits
    // typed without separators take two each for the day and month and two or four (or
    // none) for the year, in the format's order: "12162026" is 12/16/2026 in M/d/yyyy.
    // An invalid QDate when the text is no such date.
    static QDate parseDate(const QString &text);
    // The full year for a year typed with one or two digits.
    static int windowYear(int shortYear);

    // "$#,###,##0.00": 1234.5 gives "$1,234.50", -1234.5 gives "-$1,234.50". Halves
    // of a cent round away from zero, reading the amount to 15 significant digits.
    static QString formatMoney(double amount);
};

} // namespace qmk
