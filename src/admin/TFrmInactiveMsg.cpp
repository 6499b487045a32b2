/*
 * Builds the inactivity warning at fixed pixel positions and runs its 30-second countdown. The
 * constructor lays out the labels and buttons and centres the dialog on its parent; FormCreate
 * then resets the count and starts the timer. Each tick of Timer1Timer lowers the count. At zero
 * it turns the dialog into a notice with one "Ok" button and calls the end-session callback with
 * mode 2. Both buttons stop the timer before the dialog ends, so no tick can change the dialog
 * after a button has been pressed.
 */
#include "admin/TFrmInactiveMsg.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTimer>

namespace admin {

namespace {

// The constructor and each tick both use this, so the countdown line always has the same wording.
QString countdownText(int seconds)
{
    return QStringLiteral("Session will terminate in ") + QString::number(seconds) + QStringLiteral(" seconds.");
}

} // namespace

TFrmInactiveMsg::TFrmInactiveMsg(QWidget *parent, EndSessionFn endSession, int tickMs)
    : QDialog(parent)
    , mEndSession(std::move(endSession))
{
    setObjectName(QStringLiteral("FrmInactiveMsg"));
    setWindowTitle(QStringLiteral("Inactive Session"));
    // The title bar has no close or system buttons. Together with closeEvent and keyPressEvent,
    // this leaves the two buttons as the only way out.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(283, 170);

    mWarningIcon = new QLabel(this);
    mWarningIcon->setObjectName(QStringLiteral("Image1"));
    mWarningIcon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    mWarningIcon->setGeometry(8, 8, 32, 32);

    mMessage = new QLabel(this);
    mMessage->setObjectName(QStringLiteral("Label4"));
    mMessage->setWordWrap(true);
    mMessage->setText(
        QStringLiteral("Your session has been inactive for an extended period of time.  Unless you desire "
                       "to keep this session active, you will automatically be logged off.  "));
    mMessage->setGeometry(48, 8, 227, 80);

    mCountdown = new QLabel(this);
    mCountdown->setObjectName(QStringLiteral("Label1"));
    mCountdown->setAlignment(Qt::AlignCenter);
    mCountdown->setText(countdownText(30));
    mCountdown->setGeometry(8, 96, 267, 20);

    BtnStayActive = new QPushButton(QStringLiteral("Stay Active"), this);
    BtnStayActive->setObjectName(QStringLiteral("BtnStayActive"));
    BtnStayActive->setGeometry(56, 128, 75, 25);
    BtnStayActive->setDefault(true);
    connect(BtnStayActive, &QPushButton::clicked, this, &TFrmInactiveMsg::BtnStayActiveClick);

    BtnTerminate = new QPushButton(QStringLiteral("Terminate"), this);
    BtnTerminate->setObjectName(QStringLiteral("BtnTerminate"));
    BtnTerminate->setGeometry(152, 128, 75, 25);
    connect(BtnTerminate, &QPushButton::clicked, this, &TFrmInactiveMsg::BtnTerminateClick);

    mCountdownTimer = new QTimer(this);
    mCountdownTimer->setObjectName(QStringLiteral("Timer1"));
    connect(mCountdownTimer, &QTimer::timeout, this, &TFrmInactiveMsg::Timer1Timer);

    // The dialog is centred on the parent's geometry. With no parent, it keeps the position Qt
    // gives it.
    if (parent) {
        const QPoint centre = parent->geometry().center();
        move(centre.x() - width() / 2, centre.y() - height() / 2);
    }
    // FormCreate comes last because it starts the timer, whose tick writes into mCountdown and
    // mMessage. All of these must exist first.
    FormCreate(tickMs);
}

void TFrmInactiveMsg::FormCreate(int tickMs)
{
    SecondsLeft = 30;
    mCountdownTimer->start(tickMs);
}

void TFrmInactiveMsg::Timer1Timer()
{
    // A tick that arrives after the count has reached zero does nothing. The count never goes
    // below zero, and the code below runs once at most.
    if (SecondsLeft <= 0)
        return;
    --SecondsLeft;
    mCountdown->setText(countdownText(SecondsLeft));
    // Example: with 1 second left, a tick makes it 0 and the label reads "0 seconds". The code
    // below then ends the session.
    if (SecondsLeft >= 1)
        return;
    mCountdownTimer->stop();
    mCountdown->hide();
    mMessage->setText(
        QStringLiteral("This session has been terminated due to being inactive for an extended period of time."));
    // The Terminate button becomes the only "Ok" and moves to x = 104. Its centre, 104 + 75/2, is
    // about the middle of the 283-wide dialog. Pressing it still runs BtnTerminateClick, so mode 1
    // follows.
    BtnTerminate->setText(QStringLiteral("Ok"));
    BtnTerminate->move(104, BtnTerminate->y());
    BtnTerminate->setDefault(true);
    BtnStayActive->hide();
    if (mEndSession)
        mEndSession(2);
}

void TFrmInactiveMsg::BtnStayActiveClick()
{
    mCountdownTimer->stop();
    accept();
}

void TFrmInactiveMsg::BtnTerminateClick()
{
    mCountdownTimer->stop();
    // The dialog is hidden before the callback closes the windows. reject then ends the exec loop
    // with Rejected.
    hide();
    if (mEndSession)
        mEndSession(1);
    reject();
}

void TFrmInactiveMsg::closeEvent(QCloseEvent *event)
{
    // Close requests are ignored, so the system menu or the window manager cannot dismiss the
    // warning.
    event->ignore();
}

void TFrmInactiveMsg::keyPressEvent(QKeyEvent *event)
{
    // Escape is accepted and dropped here because QDialog::keyPressEvent would reject the dialog
    // on it.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace admin
