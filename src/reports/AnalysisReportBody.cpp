#include "reports/AnalysisReportBody.h"

#include "reports/TFrmReport.h"

namespace reports {

AnalysisReportBody::AnalysisReportBody(TFrmReport &runner) : mRunner(runner) {}

void AnalysisReportBody::BeforePrintReport2(reportkit::ReportCanvas &) {}
void AnalysisReportBody::PrintHeaderReport2(reportkit::ReportCanvas &) {}
void AnalysisReportBody::PrintReportReport2(reportkit::ReportCanvas &) {}

} // namespace reports
