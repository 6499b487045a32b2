#include "reports/TFrmReport.h"

#include "reports/AnalysisReportBody.h"

namespace reports {

TFrmReport::TFrmReport(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmReport"));
    setWindowTitle(QStringLiteral("Printing Report"));
}

TFrmReport::~TFrmReport() = default;

void TFrmReport::BeforePrintStandard(reportkit::ReportCanvas &) {}
void TFrmReport::PrintFooterStandard(reportkit::ReportCanvas &) {}

} // namespace reports
