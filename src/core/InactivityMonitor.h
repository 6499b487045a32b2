#pragma once

#include <QDateTime>
#include <QObject>

class QEvent;

namespace qmk {

// Keeps the moment of the user's last keyboard or mouse input in any window of the program, and
// tells whether the workstation has been left alone longer than the limit of QMK.INI [Settings]
// MaxInactiveTime. Installed on the application, it sees every event and lets each go on; "now"
// comes from Clock, so tests move time on without waiting.
class InactivityMonitor : public QObject
{
    Q_OBJECT
public:
    explicit InactivityMonitor(QObject *parent = nullptr);
    ~InactivityMonitor() override;

    // Starts watching the application's input (once); stamps the time.
    void install();

    // The time of the last input: now.
    void stamp();
    QDateTime lastActivity() const { return mLastActivity; }

    void setMaxInactiveMinutes(int minutes) { mMaxInactiveMinutes = minutes; }
    int maxInactiveMinutes() const { return mMaxInactiveMinutes; }

    // Whole minutes between the last input and now, without sign (a clock set back counts too).
    qint64 idleMinutes() const;
    // True once the idle minutes are more than the limit.
    bool limitPassed() const { return idleMinutes() > mMaxInactiveMinutes; }

    // Keyboard and mouse input: key presses and releases, mouse buttons, moves and the wheel.
    static bool isInput(const QEvent *event);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QDateTime mLastActivity;
    int mMaxInactiveMinutes = 15;
    bool mInstalled = false;
};

} // namespace qmk
