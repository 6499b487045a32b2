#include "exchange/ProgressLine.h"

#include <QLabel>
#include <QResizeEvent>

namespace exchange {

ProgressLine::ProgressLine(const QString &labelName, QWidget *parent)
    : QWidget(parent)
    , mLabel(new QLabel(this))
{
    mLabel->setObjectName(labelName);
    mLabel->setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // A label whose least and greatest sizes are equal tells nobody when its text changes.
    mLabel->setFixedSize(sizeHint());
}

QSize ProgressLine::sizeHint() const
{
    return {200, fontMetrics().height() + 2};
}

QSize ProgressLine::minimumSizeHint() const
{
    return {0, sizeHint().height()};
}

void ProgressLine::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    mLabel->setFixedSize(e->size());
}

} // namespace exchange
