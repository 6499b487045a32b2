// Runs the account status report and the account analysis report of a group of 20,000 accounts
// with three notes each (2,000 with QMK_BENCH_SIZE=small): each report is recorded as a preview
// run records it, written to the user's report file and then to a PDF file. The reference is one
// full scan of the same tables with the engine (every field of every row of the accounts, notes
// and user-field tables), which is what a report must at least read. Each report also runs as the
// report windows run it, modally in its "Printing Report" box, which lets window messages through
// while the report runs; that figure is given against the bare run.
// Prints: figure status_report_vs_scan <ratio>x goal <= 10x met|missed
//         figure analysis_report_vs_scan <ratio>x goal <= 10x met|missed
//         figure status_report_windowed_vs_bare <ratio>x goal <= 1.3x met|missed
//         figure analysis_report_windowed_vs_bare <ratio>x goal <= 1.3x met|missed
#include "core/AppState.h"
#include "core/SharedTables.h"
#include "platform/dbf/Table.h"
#include "platform/reportkit/ReportCanvas.h"
#include "platform/reportkit/ReportRenderer.h"
#include "platform/ui/ScriptedDialogs.h"
#include "reports/AnalysisReportBody.h"
#include "reports/TFrmReport.h"
#include "support/BenchDataFolder.h"
#include "support/BenchSupport.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>

namespace {

// Set before measuring: a report may cost ten full scans of what it reads, layout and PDF included.
constexpr double Goal = 10;
// Set before measuring: the window a report runs in may cost it no more than 30%.
constexpr double WindowedGoal = 1.3;

// The accounts of the group, three notes each.
void addAccounts(const qmkbench::BenchDataFolder &data, int count)
{
    const QDate base(2025, 1, 1);
    qmkbench::AccountRows rows;
    rows.account = [&](int i, dbf::Table &accounts) {
        accounts.setNumber(QStringLiteral("TOTALCHGS"), (i % 997) * 10.57 - 500);
        accounts.setNumber(QStringLiteral("MISCNUM1"), (i % 13) * 3.25);
        accounts.setDate(QStringLiteral("FUDATE"), i % 7 == 0 ? QDate() : base.addDays(i % 365));
        accounts.setDate(QStringLiteral("DISCGDATE"), base.addDays(-(i % 200)));
        accounts.setDate(QStringLiteral("PLACEDATE"), base.addDays(-(i % 90)));
        accounts.setText(QStringLiteral("POLICY1CAR"), QStringLiteral("CAR%1").arg(i % 50));
        accounts.setInteger(QStringLiteral("STATTYPE"), i % 14);
        accounts.setInteger(QStringLiteral("PRIORITY"), i % 5);
        accounts.setInteger(QStringLiteral("DENIALTYPE"), i % 6);
        accounts.setText(QStringLiteral("USER"), QStringLiteral("00%1").arg(i % 3));
    };
    rows.fields = [](int i, dbf::Table &fields) {
        fields.setText(QStringLiteral("STRING1"), QStringLiteral("CLM-%1").arg(i));
    };
    rows.noteDates = [&](int i) {
        const QDate first = base.addDays(i % 300);
        return QList<QDate>{first, first.addDays(1), first.addDays(2)};
    };
    data.addAccounts(count, rows);
}

double gRecordNs = 0, gPdfNs = 0;

// One report as a preview run makes it: recorded into the user's report file, then that
// recording written as PDF (what Save As and e-mail do). windowed: run through its "Printing
// Report" box, as the report windows run it. Returns the page count; 0 on failure.
int runReport(int kind, const QString &pdf, bool windowed)
{
    reports::TFrmReport runner;
    reportkit::ReportCanvas engine;
    engine.setFileName(qmk::appState().DataFolder + QStringLiteral("000RP.RPT"));
    runner.RptEngine = &engine;
    runner.RptKind = kind;
    runner.RptGroup = QStringLiteral("Working");
    runner.RptSubHeading = QStringLiteral("Benchmark");
    runner.RptStatusFlags = QString(12, QLatin1Char('1'));
    reports::AnalysisReportBody analysis(runner);
    if (kind == 1) {
        runner.RptSortBy = QStringLiteral("Account Name");
        engine.setOnBeforePrint([&](reportkit::ReportCanvas &e) { runner.BeforePrintReport1(e); });
        engine.setOnPrintHeader([&](reportkit::ReportCanvas &e) { runner.PrintHeaderReport1(e); });
        engine.setOnPrint([&](reportkit::ReportCanvas &e) { runner.PrintReportReport1(e); });
    } else {
        runner.RptSortBy = QStringLiteral("Follow-up Date");
        runner.RptSubtotals = true;
        runner.RptColumnFlags = QStringLiteral("11111001011100000000000000000000001");
        runner.RptAllFollowup = runner.RptAllTreatment = runner.RptAllLastNote = true;
        runner.RptAllUsers = runner.RptAllPriorities = runner.RptAllDenials = runner.RptAllBalances = true;
        runner.RptCarrierMode = 1;
        engine.setOrientation(reportkit::Orientation::Landscape);
        engine.setOnBeforePrint([&](reportkit::ReportCanvas &e) { analysis.BeforePrintReport2(e); });
        engine.setOnPrintHeader([&](reportkit::ReportCanvas &e) { analysis.PrintHeaderReport2(e); });
        engine.setOnPrint([&](reportkit::ReportCanvas &e) { analysis.PrintReportReport2(e); });
    }
    engine.setOnPrintFooter([&](reportkit::ReportCanvas &e) { runner.PrintFooterStandard(e); });
    QElapsedTimer t;
    t.start();
    if (windowed) {
        // The box sets the same handlers as above and runs the engine when it shows.
        runner.exec();
        if (!runner.RunCompleted())
            return 0;
    } else if (!engine.execute()) {
        return 0;
    }
    gRecordNs = double(t.nsecsElapsed());
    t.restart();
    reportkit::ReportRenderer::savePdf(engine.recording(), pdf);
    gPdfNs = double(t.nsecsElapsed());
    return engine.recording().pageCount();
}

} // namespace

int main(int argc, char **argv)
{
    qmkbench::useOffscreenUnlessSet();
    QApplication app(argc, argv);
    const bool small = qmkbench::sizeIs("small");
    const int count = small ? 2000 : 20000;
    const int runs = small ? 3 : 2;

    qmkbench::BenchDataFolder data;
    const QString folder = data.folder();
    if (!data.install("bench_reports", [&] { addAccounts(data, count); }))
        return 1;
    ui::ScriptedDialogs dialogs;
    // The main window keeps these open for every window.
    auto &shared = qmk::SharedTables::instance();
    shared.TblCarriers.open(folder + QStringLiteral("Carriers.dbf"));
    shared.TblDenialTypes.open(folder + QStringLiteral("DenialTypes.dbf"));

    volatile qint64 sink = 0;
    const double scan = qmkbench::bestOf(runs, [&] {
        for (const char *name : {"Working_Accounts.dbf", "Working_Notes.dbf", "Working_Fields.dbf"}) {
            dbf::Table t;
            t.open(folder + QLatin1String(name));
            const int fields = t.fieldCount();
            for (t.first(); !t.eof(); t.next())
                for (int f = 0; f < fields; ++f)
                    sink = sink + t.value(f).toString().size();
        }
    });
    int statusPages = 0, analysisPages = 0;
    const QString pdf = data.root() + QStringLiteral("/report.pdf");
    double status = 0, analysis = 0, statusWindowed = 0, analysisWindowed = 0;
    int statusWindowedPages = 0, analysisWindowedPages = 0;
    const bool ran = qmkbench::attempt("bench_reports", [&] {
        status = qmkbench::bestOf(runs, [&] { statusPages = runReport(1, pdf, false); });
        std::printf("# status report: last run recorded in %.1f ms, PDF in %.1f ms\n", gRecordNs / 1e6,
                    gPdfNs / 1e6);
        statusWindowed = qmkbench::bestOf(runs, [&] { statusWindowedPages = runReport(1, pdf, true); });
        std::printf("# status report in its window: last run recorded in %.1f ms\n", gRecordNs / 1e6);
        analysis = qmkbench::bestOf(runs, [&] { analysisPages = runReport(2, pdf, false); });
        std::printf("# analysis report: last run recorded in %.1f ms, PDF in %.1f ms\n", gRecordNs / 1e6,
                    gPdfNs / 1e6);
        analysisWindowed = qmkbench::bestOf(runs, [&] { analysisWindowedPages = runReport(2, pdf, true); });
        std::printf("# analysis report in its window: last run recorded in %.1f ms\n", gRecordNs / 1e6);
    });
    if (!ran)
        return 1;
    if (statusPages == 0 || analysisPages == 0 || statusWindowedPages != statusPages
        || analysisWindowedPages != analysisPages || !dialogs.messageTexts().isEmpty()) {
        std::fprintf(stderr, "bench_reports: a report did not run: %s\n",
                     qPrintable(dialogs.messageTexts().join(QLatin1Char('\n'))));
        return 1;
    }
    shared.closeAll();
    std::printf("# %d accounts, %d notes: scan %.1f ms; status report %d pages %.1f ms; analysis report %d pages "
                "%.1f ms\n",
                count, count * 3, scan / 1e6, statusPages, status / 1e6, analysisPages, analysis / 1e6);
    const double s = status / scan;
    const double a = analysis / scan;
    qmkbench::figure("status_report_vs_scan", s, "<=", Goal);
    qmkbench::figure("analysis_report_vs_scan", a, "<=", Goal);
    qmkbench::figure("status_report_windowed_vs_bare", statusWindowed / status, "<=", WindowedGoal);
    qmkbench::figure("analysis_report_windowed_vs_bare", analysisWindowed / analysis, "<=", WindowedGoal);
    return 0;
}
