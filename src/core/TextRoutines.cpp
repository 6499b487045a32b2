/*
 * Offers 1-based text helpers (position, length, substrings, padding), number and amount
 * conversions that read as much as they can instead of failing, and a delay that keeps the Qt
 * event loop running. Each function is independent and shares no state.
 */
#include "core/TextRoutines.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <climits>
#include <thread>

namespace qmk {

int TextPos(const QString &text, const QString &sub)
{
    // Without this check indexOf would return 0 for an empty sub, which would become position 1.
    if (sub.isEmpty())
        return 0;
    // indexOf gives -1 when sub is absent, so adding 1 turns "not found" into 0.
    return int(text.indexOf(sub)) + 1;
}

int TextLen(const QString &text)
{
    return int(text.size());
}

QString TextMid(const QString &text, int start, int count)
{
    if (count <= 0 || start > text.size())
        return QString();
    // A start before the text uses up part of count. For example, start -1 with count 5 gives
    // count 3 and start 1, so the first three characters.
    if (start < 1) {
        count += start - 1;
        start = 1;
        if (count <= 0)
            return QString();
    }
    return text.mid(start - 1, count);
}

QString TextLeft(const QString &text, int n)
{
    return n <= 0 ? QString() : text.left(n);
}

QString TextRight(const QString &text, int n)
{
    return n <= 0 ? QString() : text.right(n);
}

QString Spaces(int n)
{
    return n <= 0 ? QString() : QString(n, QLatin1Char(' '));
}

QString FitToLength(const QString &text, const QString &templateText)
{
    const int length = int(templateText.size());
    if (text.size() >= length)
        return text.left(length);
    return text + Spaces(length - int(text.size()));
}

QString IntToText(int value)
{
    return QString::number(value);
}

QString LongToText(qint64 value)
{
    return QString::number(value);
}

int TextToInt(const QString &text)
{
    int i = 0;
    const int n = int(text.size());
    while (i < n && text[i] == QLatin1Char(' '))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    // The negative limit is one larger than INT_MAX, so "-2147483648" reaches INT_MIN.
    // "2147483650" stops at 214748365, because the next digit would pass the limit.
    const qint64 limit = negative ? -qint64(INT_MIN) : INT_MAX;
    qint64 value = 0;
    for (; i < n && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i) {
        const qint64 next = value * 10 + (text[i].unicode() - '0');
        if (next > limit)
            break;
        value = next;
    }
    return int(negative ? -value : value);
}

QString ReplaceAllText(const QString &find, const QString &replacement, const QString &text)
{
    if (find.isEmpty())
        return text;
    QString result = text;
    return result.replace(find, replacement);
}

QString ParseAmount(const QString &text)
{
    const QString t = text.trimmed();
    QString kept;
    bool negative = false;
    for (const QChar c : t) {
        // Commas, currency signs and letters are dropped. A sign anywhere counts, so "1-2" gives
        // "-12".
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.'))
            kept += c;
        else if (c == QLatin1Char('(') || c == QLatin1Char(')') || c == QLatin1Char('-'))
            negative = true;
    }
    if (negative)
        kept.prepend(QLatin1Char('-'));
    return kept.isEmpty() ? QStringLiteral("0") : kept;
}

QString ItemSegment(const QString &text, int n)
{
    if (n < 1)
        return QString();
    // split keeps empty pieces, so in "a\t\tb" piece 2 is empty and piece 3 is "b".
    const QStringList pieces = text.split(QLatin1Char('\t'));
    if (n > pieces.size())
        return QString();
    return pieces[n - 1].left(255);
}

void DelayMs(int ms)
{
    // With no application object there is no event loop to serve, so the thread just sleeps.
    if (!QCoreApplication::instance()) {
        if (ms > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return;
    }
    QElapsedTimer elapsed;
    elapsed.start();
    // Pending events are handled once even when ms is 0 or less.
    QCoreApplication::processEvents();
    // If the nested loop returns before the time is up, the wait repeats with the time still left.
    while (elapsed.elapsed() < ms) {
        QEventLoop loop;
        QTimer::singleShot(int(ms - elapsed.elapsed()), &loop, &QEventLoop::quit);
        loop.exec();
    }
}

} // namespace qmk
