/*
 * Pins the program's clock with two file-local values. A pinned moment wins over a pinned day, and
 * each setter clears the other, so only one pin holds at a time.
 */
#include "core/Clock.h"

namespace qmk {

namespace {
QDate gToday;
QDateTime gNow;
} // namespace

QDate Clock::today()
{
    if (gNow.isValid())
        return gNow.date();
    return gToday.isValid() ? gToday : QDate::currentDate();
}

QDateTime Clock::now()
{
    if (gNow.isValid())
        return gNow;
    // A pinned day is joined with the running time of day.
    if (gToday.isValid())
        return QDateTime(gToday, QTime::currentTime());
    return QDateTime::currentDateTime();
}

void Clock::setToday(const QDate &date)
{
    gNow = QDateTime();
    gToday = date;
}

void Clock::setNow(const QDateTime &moment)
{
    gToday = QDate();
    gNow = moment;
}

void Clock::reset()
{
    gToday = QDate();
    gNow = QDateTime();
}

QDate CurrentDate()
{
    return Clock::today();
}

QTime CurrentTime()
{
    return Clock::now().time();
}

} // namespace qmk
