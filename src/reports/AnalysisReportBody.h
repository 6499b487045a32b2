#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <vector>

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
    // Sums are kept in whole cents, so they add up to exactly what the rows show.
    qint64 SubTotalCharges = 0;
    qint64 SubTotalRecovered = 0;
    double SubTotalARDays = 0;
    // Whether the first group of the run has begun (a group value may legitimately be any text).
    bool GroupStarted = false;

    // The group value of accounts that have no value for the sort's key.
    static QString EmptyGroupValue(const QString &sortBy);
    // An amount in whole cents, as the report prints and adds it.
    static qint64 Cents(double amount);

    // The printed form of a code that no name can be found for.
    static QString invalidName() { return QStringLiteral("[Invalid or Not Set]"); }

    // Where the ticked columns stand on a page whose printable width ends at `right` inches:
    // laid out at their own widths from the left margin, and scaled down as a whole (print
    // size with them) when they would pass the right margin.
    struct ColumnLayout
    {
        std::vector<int> columns; // the ticked columns, in order
        std::vector<double> positions;
        std::vector<double> widths;
        double scale = 1;
        double naturalRight = 0; // where the last cell would end at full size
    };
    static ColumnLayout LayoutColumns(const QString &columnFlags, double right);
    // The right end of the printable width of the report's landscape page.
    static double PrintableRight();
    // The smallest scale the report is still readable at (8-point print down to 5 points).
    static constexpr double MinimumScale = 0.625;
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
    void printTotalsCells(reportkit::ReportCanvas &engine, const QString &label, qint64 chargeCents,
                          qint64 recoveredCents, double arDays);

    TFrmReport &mRunner;
    QStringList mUserCaptions; // columns 17 to 34
    ColumnLayout mLayout;
    double mFontSize = 8;
    qint64 mReportCharges = 0;
    qint64 mReportRecovered = 0;
    double mReportARDays = 0;
};

} // namespace reports
