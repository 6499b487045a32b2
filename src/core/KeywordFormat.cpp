/*
 * Derives long date and time patterns from the system locale by cutting the weekday or time zone
 * runs out of its long formats. Each derived pattern is made once per process, and it falls back
 * to a fixed pattern when the result lacks year and month, or minutes. A pattern set through a
 * setter overrides the locale's until an empty one is set. The formatters give an empty text for
 * invalid dates and times and for non-finite numbers.
 */
#include "core/KeywordFormat.h"

#include <QLocale>

#include <cmath>

namespace qmk {

namespace {

QString gLongDate;
QString gLongTime;

bool isPatternLetter(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

// Blanks and punctuation left at either end once a part was dropped.
QString trimmedPattern(QString out)
{
    // Quote characters are kept at the ends so that a quoted literal is not cut open.
    while (!out.isEmpty() && !isPatternLetter(out.front()) && out.front() != QLatin1Char('\''))
        out.remove(0, 1);
    while (!out.isEmpty() && !isPatternLetter(out.back()) && out.back() != QLatin1Char('\''))
        out.chop(1);
    return out;
}

// The pattern with every run of the letter `drop` removed (quoted text kept as it is).
// When skipFollowing is set, the blanks and punctuation after a dropped run go too.
QString withoutField(const QString &pattern, QChar drop, int minRun, bool skipFollowing)
{
    QString out;
    const int n = int(pattern.size());
    for (int i = 0; i < n;) {
        const QChar c = pattern[i];
        if (c == QLatin1Char('\'')) {
            // An unclosed quote runs to the end of the pattern and is copied whole.
            const int close = int(pattern.indexOf(QLatin1Char('\''), i + 1));
            const int end = close < 0 ? n : close + 1;
            out += pattern.mid(i, end - i);
            i = end;
            continue;
        }
        int run = 1;
        if (isPatternLetter(c))
            while (i + run < n && pattern[i + run] == c)
                ++run;
        // For "dddd, MMMM d, yyyy" the run "dddd" (4, at least 3) is dropped and skipFollowing
        // removes ", ", leaving "MMMM d, yyyy"; the lone "d" has a run of 1 and stays.
        if (c == drop && run >= minRun) {
            i += run;
            if (skipFollowing)
                while (i < n && !isPatternLetter(pattern[i]) && pattern[i] != QLatin1Char('\''))
                    ++i;
            else
                while (!out.isEmpty() && out.back().isSpace())
                    out.chop(1);
            continue;
        }
        out += pattern.mid(i, run);
        i += run;
    }
    // A weekday at the end, as in "d MMMM yyyy, dddd", leaves "d MMMM yyyy, ", whose trailing ", "
    // is trimmed here.
    return trimmedPattern(out);
}

} // namespace

QString KeywordFormat::withoutWeekday(const QString &localePattern)
{
    return withoutField(localePattern, QLatin1Char('d'), 3, true);
}

QString KeywordFormat::withoutTimeZone(const QString &localePattern)
{
    return withoutField(localePattern, QLatin1Char('t'), 1, false);
}

QString KeywordFormat::longDateFormat()
{
    if (!gLongDate.isEmpty())
        return gLongDate;
    // Computed on first use only, so a change of the system locale while the program runs is not
    // seen.
    static const QString systemFormat = [] {
        const QLocale locale = QLocale::system();
        const QString fallback = QStringLiteral("MMMM d, yyyy");
        if (locale.language() == QLocale::C)
            return fallback;
        const QString pattern = withoutWeekday(locale.dateFormat(QLocale::LongFormat));
        return pattern.contains(QLatin1Char('y')) && pattern.contains(QLatin1Char('M')) ? pattern : fallback;
    }();
    return systemFormat;
}

void KeywordFormat::setLongDateFormat(const QString &pattern)
{
    gLongDate = pattern;
}

QString KeywordFormat::longTimeFormat()
{
    if (!gLongTime.isEmpty())
        return gLongTime;
    static const QString systemFormat = [] {
        const QLocale locale = QLocale::system();
        const QString fallback = QStringLiteral("h:mm:ss AP");
        if (locale.language() == QLocale::C)
            return fallback;
        const QString pattern = withoutTimeZone(locale.timeFormat(QLocale::LongFormat));
        return pattern.contains(QLatin1Char('m')) ? pattern : fallback;
    }();
    return systemFormat;
}

void KeywordFormat::setLongTimeFormat(const QString &pattern)
{
    gLongTime = pattern;
}

QString KeywordFormat::formatLongDate(const QDate &date)
{
    if (!date.isValid())
        return QString();
    return QLocale::system().toString(date, longDateFormat());
}

QString KeywordFormat::formatLongTime(const QTime &time)
{
    if (!time.isValid())
        return QString();
    return QLocale::system().toString(time, longTimeFormat());
}

QString KeywordFormat::formatNumber(double value)
{
    if (!std::isfinite(value))
        return QString();
    // The comparison is true for -0.0 as well, and assigning 0 clears its sign.
    if (value == 0)
        value = 0; // no "-0"
    QLocale locale = QLocale::system();
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    // With 'g' and 15 significant digits, trailing zeros are dropped, and very large or very small
    // values come out in exponent form.
    return locale.toString(value, 'g', 15);
}

} // namespace qmk
