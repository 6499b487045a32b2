#pragma once

namespace reportkit {
class ReportCanvas;
}

namespace reports {

class TFrmReport;

// The pages of the account analysis report (kind 2 of the report runner): set-up, page header,
// body with subtotals and report totals. Reads the runner's parameter fields and tables.
class AnalysisReportBody
{
public:
    explicit AnalysisReportBody(TFrmReport &runner);

    void BeforePrintReport2(reportkit::ReportCanvas &engine);
    void PrintHeaderReport2(reportkit::ReportCanvas &engine);
    void PrintReportReport2(reportkit::ReportCanvas &engine);

private:
    TFrmReport &mRunner;
};

} // namespace reports
