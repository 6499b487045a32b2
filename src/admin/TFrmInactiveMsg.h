#pragma once

#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;
class QTimer;

namespace admin {

// The warning shown when the workstation has been left alone past the limit: it counts down 30
// seconds, then ends the session (the windows close; the dialog stays up until "Ok" is pressed).
// "Stay Active" ends it with Accepted; "Terminate" and "Ok" end the program and the dialog ends
// with Rejected. The session's end is the main window's: it arrives as the callback, with mode 1
// (close the windows and end the program) or 2 (close the windows only).
class TFrmInactiveMsg : public QDialog
{
    Q_OBJECT
public:
    using EndSessionFn = std::function<void(int mode)>;

    // tickMs: the countdown's step, one second but for tests.
    explicit TFrmInactiveMsg(QWidget *parent, EndSessionFn endSession, int tickMs = 1000);

    int secondsLeft() const { return SecondsLeft; }

public slots:
    void Timer1Timer();
    void BtnStayActiveClick();
    void BtnTerminateClick();

protected:
    // Only the two buttons end the warning: no close box, and Escape does nothing.
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void FormCreate(int tickMs);

    QLabel *mWarningIcon = nullptr;
    // Why the session ends; once it has ended, that it has.
    QLabel *mMessage = nullptr;
    // The seconds left before the session ends.
    QLabel *mCountdown = nullptr;
    QPushButton *BtnStayActive = nullptr;
    QPushButton *BtnTerminate = nullptr;
    // Counts the seconds down, one a tick.
    QTimer *mCountdownTimer = nullptr;

    EndSessionFn mEndSession;
    int SecondsLeft = 30;
};

} // namespace admin
