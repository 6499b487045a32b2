#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

namespace reportkit {
class ReportCanvas;
}

namespace reports {

class TFrmReport;

// The pages of the account analysis report (kind 2 of the report runner): set-up, page header,
// body with subtotals and report totals. Reads the runner's parameter fields and tables, and the
// main window's carrier and denial-type tables for the names of codes.
class AnalysisReportBody
{
public:
    explicit AnalysisReportBody(TFrmReport &runner);

    void BeforePrintReport2(reportkit::ReportCanvas &engine);
    void PrintHeaderReport2(reportkit::ReportCanvas &engine);
    void PrintReportReport2(reportkit::ReportCanvas &engine);
    // Prints the subtotal line of the group just finished when the group value has changed.
    void CheckPrintSubTotal(reportkit::ReportCanvas &engine);

    // Subtotal state of a run; the body sets it up afresh at its start.
    QString CurrentGroupValue;
    QString PreviousGroupValue;
    QString SubTotalLabel;
    double SubTotalCharges = 0;
    double SubTotalRecovered = 0;
    double SubTotalARDays = 0;

    // The printed form of a code that no name can be found for.
    static QString invalidName() { return QStringLiteral("[Invalid or Not Set]"); }
    // Recovered amount as a percentage of the charges, "25.00%"; "0.00%" when there are no charges.
    static QString RecoveredPercentage(double recovered, double charges);
    // Days from placement to recovery (to today while not recovered); 0 without a placement date.
    static int ARDays(const QDate &placed, const QDate &recovered, const QDate &today);
    // Whether status flags select an account of this status type (a type of 0 or less reads the
    // first flag; a type beyond the flags is never selected).
    static bool StatusSelected(const QString &flags, int statType);

private:
    bool ticked(int column) const;
    bool openTables();
    QString groupValue(const QStringList &cells) const;
    void printTotalsCells(reportkit::ReportCanvas &engine, const QString &label, double charges,
                          double recovered, double arDays);

    TFrmReport &mRunner;
    QStringList mUserCaptions; // columns 17 to 34
    double mReportCharges = 0;
    double mReportRecovered = 0;
    double mReportARDays = 0;
};

} // namespace reports
