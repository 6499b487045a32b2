#include "core/TFrmStatus.h"

#include "platform/ui/WindowRules.h"

#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

namespace qmk {

TFrmStatus::TFrmStatus(QWidget *parent, bool gauge)
    : QDialog(parent)
{
    setObjectName(gauge ? QStringLiteral("FrmGauge") : QStringLiteral("FrmStatus"));
    setWindowTitle(QStringLiteral("Status"));
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (!gauge)
        flags |= Qt::WindowCloseButtonHint;
    setWindowFlags(flags);
    setModal(false);
    ui::centreOnScreen(this);
    auto *layout = new QVBoxLayout(this);
    LblStatus = new QLabel(this);
    LblStatus->setObjectName(QStringLiteral("LblStatus"));
    LblStatus->setAlignment(Qt::AlignCenter);
    LblStatus->setMinimumWidth(320);
    mBar = new QProgressBar(this);
    mBar->setObjectName(gauge ? QStringLiteral("Gauge") : QStringLiteral("ProgressBar1"));
    mBar->setRange(0, 100);
    mBar->setValue(0);
    layout->addWidget(LblStatus);
    layout->addWidget(mBar);
}

void TFrmStatus::setStatus(const QString &text)
{
    if (text == LblStatus->text()) {
        refresh();
        return;
    }
    // A new line of text is a new phase of the job: the user sees it at once.
    LblStatus->setText(text);
    fitLine();
    refreshNow();
}

void TFrmStatus::fitLine()
{
    // Once on screen the window keeps its size: a longer line widens it about its centre, as far
    // as the screen allows, so that the line shows whole.
    const int extra = LblStatus->sizeHint().width() - LblStatus->width();
    if (!isVisible() || extra <= 0)
        return;
    int wanted = width() + extra;
    if (const QScreen *s = screen())
        wanted = qMin(wanted, s->availableGeometry().width() - 16);
    const int grow = wanted - width();
    if (grow <= 0)
        return;
    const QPoint at = pos() - QPoint(grow / 2, 0);
    if (minimumWidth() == maximumWidth())
        setFixedWidth(wanted);
    else
        resize(wanted, height());
    move(at);
}

void TFrmStatus::setMaximum(int maximum)
{
    mBar->setMaximum(maximum);
    refresh();
}

void TFrmStatus::setPosition(int position)
{
    mBar->setValue(position);
    refresh();
}

void TFrmStatus::setFigures(const QString &text, int position, int maximum)
{
    LblStatus->setText(text);
    fitLine();
    mBar->setMaximum(maximum);
    mBar->setValue(position);
}

void TFrmStatus::refresh()
{
    if (mPacer.screenDue() && isVisible())
        repaint();
    mPacer.runEvents(QEventLoop::ExcludeUserInputEvents);
}

void TFrmStatus::refreshNow()
{
    mPacer.reset();
    refresh();
}

TFrmGauge::TFrmGauge(QWidget *parent)
    : TFrmStatus(parent, true)
{
}

} // namespace qmk
