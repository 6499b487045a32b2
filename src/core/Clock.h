#pragma once

#include <QDateTime>

namespace qmk {

// The program's "today" and "now". Tests pin them; everything that stamps or
// compares dates asks here rather than the system clock.
class Clock
{
public:
    static QDate today();
    static QDateTime now();
    // Pins today; the time of day keeps running.
    static void setToday(const QDate &date);
    // Pins date and time of day.
    static void setNow(const QDateTime &moment);
    // Back to the system clock.
    static void reset();
};

// Today's date without time.
QDate CurrentDate();
// The current time of day.
QTime CurrentTime();

} // namespace qmk
