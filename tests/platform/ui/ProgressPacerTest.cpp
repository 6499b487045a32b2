#include "platform/ui/ProgressPacer.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

// A job that reports a million times within one interval updates its screen once, and events
// run once; a reset (a new phase) shows and runs at once again.
TEST(ProgressPacer, ReportsWithinOneIntervalUpdateTheScreenOnceAndAResetShowsAtOnce)
{
    ui::ProgressPacer pacer(3600 * 1000, 3600 * 1000);
    int shown = 0;
    int ran = 0;
    for (int i = 0; i < 1000000; ++i) {
        shown += pacer.screenDue() ? 1 : 0;
        ran += pacer.runEvents() ? 1 : 0;
    }
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(ran, 1);
    pacer.reset();
    EXPECT_TRUE(pacer.screenDue());
    EXPECT_TRUE(pacer.runEvents());
    EXPECT_FALSE(pacer.screenDue());
}

// With no interval every report is shown and every call lets a pending event (a Cancel) run.
TEST(ProgressPacer, AZeroIntervalRunsPendingEventsAtEveryCall)
{
    ui::ProgressPacer pacer(0, 0);
    int fired = 0;
    for (int i = 0; i < 3; ++i) {
        QTimer::singleShot(0, [&] { ++fired; });
        EXPECT_TRUE(pacer.screenDue());
        EXPECT_TRUE(pacer.runEvents());
        EXPECT_EQ(fired, i + 1);
    }
}
