#pragma once

#include "platform/ui/ProgressPacer.h"

#include <QDialog>

class QLabel;
class QProgressBar;

namespace qmk {

// Progress window for long operations: a centred line of text and a bar from
// 0 to 100 until the caller changes the range. Callers show it without
// waiting and report as often as they like: the window repaints and lets
// pending events run on a clock (ui::ProgressPacer), and at once when the
// line of text changes.
class TFrmStatus : public QDialog
{
    Q_OBJECT
public:
    // A gauge has no close box (the account move); the status window has one.
    explicit TFrmStatus(QWidget *parent = nullptr, bool gauge = false);

    void setStatus(const QString &text);
    void setMaximum(int maximum);
    void setPosition(int position);
    // The line of text and the bar at once, without a repaint: for a job that paces its own
    // figures and calls refresh().
    void setFigures(const QString &text, int position, int maximum);
    // Repaints while the caller keeps the event loop busy, when the pacer's clock is due.
    void refresh();
    // Repaints and lets events run now: the last figure of a job, a new phase.
    void refreshNow();

private:
    void fitLine();

    QLabel *LblStatus = nullptr;
    QProgressBar *mBar = nullptr;
    ui::ProgressPacer mPacer;
};

// The gauge variant: same contents, its bar named Gauge, no border icons.
class TFrmGauge : public TFrmStatus
{
    Q_OBJECT
public:
    explicit TFrmGauge(QWidget *parent = nullptr);
};

} // namespace qmk
