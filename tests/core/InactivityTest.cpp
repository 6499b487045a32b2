/*
 * Tests inactivity handling. InactivityMonitor stamps the time of the last key or mouse input from
 * Clock and reports when the idle time passes a limit in minutes. TFrmInactiveMsg is the warning
 * dialog: it counts down and reports a mode through its callback. The fixture pins Clock at 9:00
 * on 4 May 2026, so every stamped time is exact and reset releases it afterwards.
 */
#include "admin/TFrmInactiveMsg.h"
#include "core/Clock.h"
#include "core/InactivityMonitor.h"
#include "support/NamedWidget.h"
#include "support/QtPrinters.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

const QDateTime kStart(QDate(2026, 5, 4), QTime(9, 0, 0));

class InactivityClock : public ::testing::Test
{
protected:
    void SetUp() override { qmk::Clock::setNow(kStart); }
    void TearDown() override { qmk::Clock::reset(); }
};

struct IdleCase
{
    int limit;
    qint64 idleSeconds; // from the last input to the check; negative when the clock went back
    bool warns;
};

// Idle time counts in whole minutes and must exceed the limit. With a limit of 15, 15:59 gives 15
// and no warning, while 16:00 warns. A limit of 1 with 1:59 idle does not warn, and a limit of 0
// warns from 60 seconds. A clock set 17 minutes back also warns.
TEST_F(InactivityClock, TheLimitIsComparedInWholeMinutes)
{
    const IdleCase cases[] = {
        {15, 15 * 60 + 59, false},
        {15, 16 * 60 - 1, false},
        {15, 16 * 60, true},
        {15, 16 * 60 + 30, true},
        {0, 59, false},
        {0, 60, true},
        {15, 0, false},
        {15, -17 * 60, true},
        {1, 2 * 60 - 1, false},
    };
    for (const IdleCase &c : cases) {
        qmk::Clock::setNow(kStart);
        qmk::InactivityMonitor monitor;
        monitor.setMaxInactiveMinutes(c.limit);
        // stamp records the pinned start as the last input, before the clock moves on.
        monitor.stamp();
        qmk::Clock::setNow(kStart.addSecs(c.idleSeconds));
        EXPECT_EQ(c.warns, monitor.limitPassed()) << "limit " << c.limit << ", idle " << c.idleSeconds << " s";
    }
}

// After install, input to any window counts: children of a modal dialog and an unrelated top-level
// window alike.
TEST_F(InactivityClock, KeyAndMouseInputInAnyWindowCountsOtherEventsDoNot)
{
    qmk::InactivityMonitor monitor;
    monitor.install();
    QDialog modal;
    auto *edit = new QLineEdit(&modal);
    modal.show();
    QWidget other;
    other.show();

    const struct
    {
        const char *what;
        std::function<void()> send;
        bool counts;
    } inputs[] = {
        {"key press in a dialog", [&] { QTest::keyClick(edit, Qt::Key_A); }, true},
        {"mouse press on another window", [&] { QTest::mouseClick(&other, Qt::LeftButton); }, true},
        // A move to where the pointer already is moves nothing (the pointer stays where the last
        // run left it): of two moves to different points, at least one is a real move.
        {"mouse move",
         [&] {
             QTest::mouseMove(&other, QPoint(5, 5));
             QTest::mouseMove(&other, QPoint(6, 6));
         },
         true},
        {"wheel",
         [&] {
             QWheelEvent wheel(QPointF(3, 3), QPointF(3, 3), QPoint(), QPoint(0, 120), Qt::NoButton,
                               Qt::NoModifier, Qt::NoScrollPhase, false);
             QApplication::sendEvent(&other, &wheel);
         },
         true},
        {"repaint", [&] { other.repaint(); }, false},
        {"timer", [&] { QTest::qWait(1); }, false},
    };
    // Each input moves the pinned clock five more minutes. A counted input therefore stamps a time
    // no earlier input had, and an ignored one leaves lastActivity equal to before.
    int minutes = 0;
    for (const auto &input : inputs) {
        minutes += 5;
        const QDateTime before = monitor.lastActivity();
        qmk::Clock::setNow(kStart.addSecs(minutes * 60));
        input.send();
        EXPECT_EQ(input.counts ? qmk::Clock::now() : before, monitor.lastActivity()) << input.what;
    }
}

class InactiveMsgTest : public ::testing::Test
{
protected:
    QList<int> modes;
    admin::TFrmInactiveMsg dialog{nullptr, [this](int mode) { modes << mode; }, 60000};
};

// The label starts at 30 seconds, and 29 ticks bring it to 1. The next tick ends the session. It
// reports mode 2, stops the timer, hides the label and the stay button, shows the closing text,
// relabels BtnTerminate "Ok" and moves it to x 104. Clicking it then reports mode 1 and rejects.
TEST_F(InactiveMsgTest, CountsDownThenEndsTheSessionAndWaitsForOk)
{
    EXPECT_EQ("Inactive Session", dialog.windowTitle());
    EXPECT_EQ("Session will terminate in 30 seconds.", qmktest::named<QLabel>(dialog, "Label1")->text());
    EXPECT_TRUE(qmktest::named<QTimer>(dialog, "Timer1")->isActive());
    for (int i = 0; i < 29; ++i)
        dialog.Timer1Timer();
    EXPECT_EQ("Session will terminate in 1 seconds.", qmktest::named<QLabel>(dialog, "Label1")->text());
    EXPECT_TRUE(modes.isEmpty());

    // The dialog is shown before the last tick because children of a hidden dialog are never
    // visible, which would make the isVisible checks pass regardless.
    dialog.show();
    dialog.Timer1Timer();
    EXPECT_EQ(QList<int>{2}, modes);
    EXPECT_FALSE(qmktest::named<QTimer>(dialog, "Timer1")->isActive());
    EXPECT_FALSE(qmktest::named<QLabel>(dialog, "Label1")->isVisible());
    EXPECT_FALSE(qmktest::named<QPushButton>(dialog, "BtnStayActive")->isVisible());
    EXPECT_EQ("This session has been terminated due to being inactive for an extended period of time.",
              qmktest::named<QLabel>(dialog, "Label4")->text());
    EXPECT_EQ("Ok", qmktest::named<QPushButton>(dialog, "BtnTerminate")->text());
    EXPECT_EQ(104, qmktest::named<QPushButton>(dialog, "BtnTerminate")->x());
    // A late tick changes nothing.
    dialog.Timer1Timer();
    EXPECT_EQ(QList<int>{2}, modes);

    qmktest::named<QPushButton>(dialog, "BtnTerminate")->click();
    EXPECT_EQ((QList<int>{2, 1}), modes);
    EXPECT_EQ(QDialog::Rejected, dialog.result());
}

TEST_F(InactiveMsgTest, ButtonsEndTheWarningAsTheySay)
{
    dialog.show();
    // Neither Escape nor close() shuts the dialog.
    QTest::keyClick(&dialog, Qt::Key_Escape); // only the buttons decide
    EXPECT_TRUE(dialog.isVisible());
    dialog.close();
    EXPECT_TRUE(dialog.isVisible());

    qmktest::named<QPushButton>(dialog, "BtnStayActive")->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(QDialog::Accepted, dialog.result());
    EXPECT_FALSE(qmktest::named<QTimer>(dialog, "Timer1")->isActive());
    EXPECT_TRUE(modes.isEmpty());

    // A second dialog shows that BtnTerminate, pressed during the countdown, reports mode 1 at
    // once and rejects.
    admin::TFrmInactiveMsg other(
        nullptr, [this](int mode) { modes << mode; }, 60000);
    other.show();
    qmktest::named<QPushButton>(other, "BtnTerminate")->click();
    EXPECT_EQ(QList<int>{1}, modes);
    EXPECT_FALSE(other.isVisible());
    EXPECT_EQ(QDialog::Rejected, other.result());
}

} // namespace
