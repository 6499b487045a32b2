#pragma once

#include <QWidget>

class QLabel;

namespace exchange {

// The one line a wizard shows about a running job (the record being imported, the account being
// exported). Its height is one line of text and its width is what its row gives it, whatever the
// text: a new text repaints the line and never re-lays out the wizard, whose pages hold many
// word-wrapped labels that are costly to measure.
class ProgressLine : public QWidget
{
public:
    // The label's object name is the one tests and the wizard know it by (LblStatus, ...).
    ProgressLine(const QString &labelName, QWidget *parent);

    QLabel *label() const { return mLabel; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    QLabel *mLabel;
};

} // namespace exchange
