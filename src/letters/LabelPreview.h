#pragma once

#include "platform/reportkit/ReportRecording.h"

#include <QDialog>

class QLabel;
class QPushButton;

namespace reportkit {
class ReportPreview;
}

namespace letters {

// "Report Preview": the labels or envelopes just drawn, shown maximized at their
// real size one page at a time. Print sends the same pages to a printer chosen
// in the print dialog, so what is printed is what was looked at.
class LabelPreview : public QDialog
{
    Q_OBJECT
public:
    explicit LabelPreview(reportkit::ReportRecording recording, QWidget *parent = nullptr);

    reportkit::ReportPreview *preview() const { return mPreview; }

public slots:
    void BtnPrintClick();

private:
    void showPageNumber(int current, int count);

    reportkit::ReportPreview *mPreview = nullptr;
    QLabel *mPageNumber = nullptr;
    QPushButton *mFirst = nullptr;
    QPushButton *mPrior = nullptr;
    QPushButton *mNext = nullptr;
    QPushButton *mLast = nullptr;
};

} // namespace letters
