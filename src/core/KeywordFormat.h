#pragma once

#include <QDate>
#include <QString>
#include <QTime>

namespace qmk {

// How merge keywords show dates, times and plain numbers in a letter: the
// workstation's long date ("December 12, 2026"), long time ("3:07:13 PM") and the
// general number format ("12.5"). Short dates and money come from DateFormat.
//
// The long formats are the system locale's, without the weekday and the time zone
// that some locales add; under the C or POSIX locale they are "MMMM d, yyyy" and
// "h:mm:ss AP". Month names follow the system locale.
class KeywordFormat
{
public:
    // The long date format in QDate::toString() notation.
    static QString longDateFormat();
    // Pins the format (tests, or a workstation setting); an empty text goes back to
    // the locale's.
    static void setLongDateFormat(const QString &pattern);
    static QString longTimeFormat();
    static void setLongTimeFormat(const QString &pattern);

    // The date in the long format; an empty text for a null date.
    static QString formatLongDate(const QDate &date);
    // The time in the long format; an empty text for a null time.
    static QString formatLongTime(const QTime &time);
    // Up to 15 significant digits, no grouping, no trailing zeros: 12.5, 3, -0.25.
    static QString formatNumber(double value);

    // A locale's long date pattern without its weekday ("dddd, MMMM d, yyyy" gives
    // "MMMM d, yyyy"); a long time pattern without its time zone.
    static QString withoutWeekday(const QString &localePattern);
    static QString withoutTimeZone(const QString &localePattern);
};

} // namespace qmk
