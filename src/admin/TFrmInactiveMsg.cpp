#include "admin/TFrmInactiveMsg.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTimer>

namespace admin {

namespace {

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
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(283, 170);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    Image1->setGeometry(8, 8, 32, 32);

    Label4 = new QLabel(this);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label4->setWordWrap(true);
    Label4->setText(
        QStringLiteral("Your session has been inactive for an extended period of time.  Unless you desire "
                       "to keep this session active, you will automatically be logged off.  "));
    Label4->setGeometry(48, 8, 227, 80);

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setText(countdownText(30));
    Label1->setGeometry(8, 96, 267, 20);

    BtnStayActive = new QPushButton(QStringLiteral("Stay Active"), this);
    BtnStayActive->setObjectName(QStringLiteral("BtnStayActive"));
    BtnStayActive->setGeometry(56, 128, 75, 25);
    BtnStayActive->setDefault(true);
    connect(BtnStayActive, &QPushButton::clicked, this, &TFrmInactiveMsg::BtnStayActiveClick);

    BtnTerminate = new QPushButton(QStringLiteral("Terminate"), this);
    BtnTerminate->setObjectName(QStringLiteral("BtnTerminate"));
    BtnTerminate->setGeometry(152, 128, 75, 25);
    connect(BtnTerminate, &QPushButton::clicked, this, &TFrmInactiveMsg::BtnTerminateClick);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    connect(Timer1, &QTimer::timeout, this, &TFrmInactiveMsg::Timer1Timer);

    if (parent) {
        const QPoint centre = parent->geometry().center();
        move(centre.x() - width() / 2, centre.y() - height() / 2);
    }
    FormCreate(tickMs);
}

void TFrmInactiveMsg::FormCreate(int tickMs)
{
    SecondsLeft = 30;
    Timer1->start(tickMs);
}

void TFrmInactiveMsg::Timer1Timer()
{
    if (SecondsLeft <= 0)
        return;
    --SecondsLeft;
    Label1->setText(countdownText(SecondsLeft));
    if (SecondsLeft >= 1)
        return;
    Timer1->stop();
    Label1->hide();
    Label4->setText(
        QStringLiteral("This session has been terminated due to being inactive for an extended period of time."));
    BtnTerminate->setText(QStringLiteral("Ok"));
    BtnTerminate->move(104, BtnTerminate->y());
    BtnTerminate->setDefault(true);
    BtnStayActive->hide();
    if (mEndSession)
        mEndSession(2);
}

void TFrmInactiveMsg::BtnStayActiveClick()
{
    Timer1->stop();
    accept();
}

void TFrmInactiveMsg::BtnTerminateClick()
{
    Timer1->stop();
    hide();
    if (mEndSession)
        mEndSession(1);
    reject();
}

void TFrmInactiveMsg::closeEvent(QCloseEvent *event)
{
    event->ignore();
}

void TFrmInactiveMsg::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace admin
