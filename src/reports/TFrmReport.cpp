/*
 * Runs one report through the engine in RptEngine and shows how the run ended. The first show
 * queues FormActivate once. It installs the standard footer and the chosen kind's set-up, header
 * and body handlers (the status report's own members, or AnalysisReportBody for kind 2), executes
 * the engine, and shows the preview viewer after a completed preview run. It then relabels the
 * button Ok, closes the window and starts a timer that closes it again if it is still visible.
 * While the engine runs, closing the window, Escape and Cancel only ask the engine to abort;
 * FormClose releases the note buffer and the four tables once, whether it is reached from closing
 * or from the destructor.
 */
#include "reports/TFrmReport.h"

#include "core/AppState.h"
#include "core/Clock.h"
#include "core/DateFormat.h"
#include "core/GroupFiles.h"
#include "core/TableRoutines.h"
#include "platform/dbf/DbfError.h"
#include "platform/reportkit/ReportCanvas.h"
#include "platform/reportkit/ReportError.h"
#include "platform/reportkit/ReportMemoBuffer.h"
#include "platform/ui/Dialogs.h"
#include "reports/AnalysisReportBody.h"
#include "reports/ReportCells.h"
#include "reports/ReportCodes.h"
#include "reports/StatusReportRules.h"
#include "reports/TPreviewForm.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>

namespace reports {

namespace {

// Page geometry of both reports, in inches.
constexpr double kMarginLeft = 0.45;
// Set by BeforePrintStandard. kMarginBottom is also the floor the footer restores afterwards.
constexpr double kMarginRight = 0.25;
constexpr double kMarginTop = 0.5;
constexpr double kMarginBottom = 0.5;
// Height kept between the printer's unprintable bottom strip and the footer line.
constexpr double kFooterLift = 0.15;

// The status report's columns: account number, account name, status, balance.
struct Column
{
    double position;
    double width;
    reportkit::Justify justify;
};
// Each column ends where the next one starts less a small gap: 0.45+1.9=2.35, 2.45+2.45=4.9,
// 5.0+2.05=7.05, 7.15+0.9=8.05, the same right edge as the heading rules.
constexpr Column kStatusColumns[] = {
    {0.45, 1.9, reportkit::Justify::Left},
    {2.45, 2.45, reportkit::Justify::Left},
    {5.0, 2.05, reportkit::Justify::Left},
    {7.15, 0.9, reportkit::Justify::Right},
};
constexpr double kCellMargin = 0.02;
constexpr double kNoteStart = 2.47;
constexpr double kNoteEnd = 4.9;

// Turns the exception the run threw into message text: a ReportError's message, a standard
// exception's what() in the local 8-bit encoding, and fixed text for anything else.
QString errorText(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const reportkit::ReportError &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("The report stopped with an unknown error.");
    }
}

} // namespace

TFrmReport::TFrmReport(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmReport"));
    setWindowTitle(QStringLiteral("Printing Report"));
    setModal(true);

    mPrintingLabel = new QLabel(QStringLiteral("Printing Report"), this);
    mPrintingLabel->setObjectName(QStringLiteral("Label1"));
    mPrintingLabel->setAlignment(Qt::AlignCenter);
    mPrintingLabel->setWordWrap(true);
    mPrintingLabel->setFixedSize(209, 87);
    BtnAbort = new QPushButton(QStringLiteral("&Cancel"), this);
    BtnAbort->setObjectName(QStringLiteral("BtnAbort"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(mPrintingLabel, 0, Qt::AlignHCenter);
    layout->addWidget(BtnAbort, 0, Qt::AlignHCenter);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    mCloseTimer = new QTimer(this);
    mCloseTimer->setObjectName(QStringLiteral("Timer1"));
    // The timer only starts once the run is over, in FormActivate.
    mCloseTimer->setInterval(10);

    // The analysis body gets a reference to this window and reads its parameters and tables; the
    // handlers capture a raw pointer to it, which is valid only as long as this window lives.
    mAnalysis = std::make_unique<AnalysisReportBody>(*this);

    connect(BtnAbort, &QPushButton::clicked, this, &TFrmReport::BtnAbortClick);
    connect(mCloseTimer, &QTimer::timeout, this, &TFrmReport::Timer1Timer);
}

TFrmReport::~TFrmReport()
{
    // Covers a window that is destroyed without being closed; mClosedOnce makes a second call do
    // nothing.
    FormClose();
}

bool TFrmReport::running() const
{
    // False when no engine was given, so the close paths then close normally.
    return RptEngine && RptEngine->running();
}

void TFrmReport::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // FormShow
    ReportFontName = QStringLiteral("Arial");
    // Queued rather than called, so the engine starts only after the show has finished and the box
    // can be seen.
    if (!mStarted)
        QTimer::singleShot(0, this, &TFrmReport::FormActivate);
}

void TFrmReport::FormActivate()
{
    if (mStarted)
        return;
    mStarted = true;
    std::exception_ptr error;
    bool aborted = true;
    if (RptEngine) {
        try {
            // The engine belongs to the option window and may have served an earlier run, so its
            // old handlers are removed first. For any kind other than 1 or 2, only the footer
            // handler is installed.
            RptEngine->clearHandlers();
            RptEngine->setOnPrintFooter([this](reportkit::ReportCanvas &e) { PrintFooterStandard(e); });
            if (RptKind == 1) {
                RptEngine->setOnBeforePrint([this](reportkit::ReportCanvas &e) { BeforePrintReport1(e); });
                RptEngine->setOnPrint([this](reportkit::ReportCanvas &e) { PrintReportReport1(e); });
                RptEngine->setOnPrintHeader([this](reportkit::ReportCanvas &e) { PrintHeaderReport1(e); });
            } else if (RptKind == 2) {
                AnalysisReportBody *body = mAnalysis.get();
                RptEngine->setOnBeforePrint([body](reportkit::ReportCanvas &e) { body->BeforePrintReport2(e); });
                RptEngine->setOnPrint([body](reportkit::ReportCanvas &e) { body->PrintReportReport2(e); });
                RptEngine->setOnPrintHeader([body](reportkit::ReportCanvas &e) { body->PrintHeaderReport2(e); });
            }
            // Window messages pass while the engine prints, so Cancel can be pressed.
            RptEngine->setProcessEvents(true);
            // execute() returns whether the run reached its end.
            mCompleted = RptEngine->execute();
            aborted = !mCompleted;
            if (RptPreview && mCompleted) {
                // The run is over: its "Printing Report" box does not linger under the viewer.
                hide();
                TPreviewForm viewer(this);
                viewer.setReportTitle(RptKind == 1       ? QStringLiteral("Account Status Report")
                                          : RptKind == 2 ? QStringLiteral("Account Analysis Report")
                                                         : QString());
                viewer.exec();
            }
        } catch (...) {
            error = std::current_exception();
            // After a throw, the run counts as cancelled only if the engine was asked to abort;
            // otherwise the status line reports it as completed.
            aborted = RptEngine->aborted();
        }
        // The final status line is set and shown whether or not the run threw.
        RptEngine->setStatusFormat(aborted ? QStringLiteral("\rReport Canceled!")
                                           : QStringLiteral("\rReport Completed!"));
        RptEngine->refreshStatus();
        RptEngine->setProcessEvents(false);
    }
    // Once the label reads Ok, BtnAbortClick closes the window, because the engine is no longer
    // running.
    BtnAbort->setText(QStringLiteral("&Ok"));
    // The engine has stopped, so closeEvent now goes on to FormClose.
    close();
    // The report's window below takes the keyboard again, rather than whichever window the
    // desktop picks once the viewer and this box are gone.
    if (QWidget *below = parentWidget()) {
        below->window()->activateWindow();
        below->setFocus(Qt::ActiveWindowFocusReason);
    }
    // A second attempt at closing: if the window is still visible when the timer fires,
    // Timer1Timer closes it.
    mCloseTimer->start();
    // The error is shown only after the window has closed, so the message does not sit above the
    // runner.
    if (error)
        ui::dialogs().error(errorText(error));
}

void TFrmReport::BtnAbortClick()
{
    if (running())
        RptEngine->abort();
    else
        close();
}

void TFrmReport::Timer1Timer()
{
    // Stopped first, so the timer fires only once per run.
    mCloseTimer->stop();
    if (isVisible())
        close();
}

void TFrmReport::closeEvent(QCloseEvent *event)
{
    // Closing the window while the report runs means stopping the report; the run
    // closes the window itself once the engine has stopped.
    if (running()) {
        RptEngine->abort();
        // The close is refused while the engine runs; FormActivate closes the window after
        // execute() returns.
        event->ignore();
        return;
    }
    FormClose();
    QDialog::closeEvent(event);
}

void TFrmReport::reject()
{
    // Escape while the report runs stops the engine instead of dismissing the dialog.
    if (running()) {
        RptEngine->abort();
        return;
    }
    QDialog::reject();
}

void TFrmReport::FormClose()
{
    if (mClosedOnce)
        return;
    mClosedOnce = true;
    // Only the status report's set-up creates the note buffer.
    if (RptKind == 1)
        StatusNoteBuffer.reset();
    // Each table is closed on its own, so that one failure does not leave the others open.
    for (dbf::Table *table : {&TblAccount, &TblNotes, &TblFields, &TblConfig}) {
        try {
            table->close();
        } catch (const dbf::DbfError &) {
            // close() fails only in writing out rows posted through this cursor, and the report
            // posts none: its files are released all the same and nothing is lost.
        }
    }
}

void TFrmReport::BeforePrintStandard(reportkit::ReportCanvas &engine)
{
    engine.setStatusFormat(QStringLiteral("Printing\rDocument\ron the\r%d\ron %t\rpage %p"));
    engine.setMarginLeft(kMarginLeft);
    engine.setMarginRight(kMarginRight);
    engine.setMarginTop(kMarginTop);
    engine.setMarginBottom(kMarginBottom);
    // Shows the new status text at once, before the first page is printed.
    engine.refreshStatus();
}

void TFrmReport::PrintFooterStandard(reportkit::ReportCanvas &engine)
{
    engine.setFont(ReportFontName, 8);
    // The footer line sits just above the strip the printer cannot reach.
    engine.setMarginBottom(engine.bottomWaste() + kFooterLift);
    engine.printFooter(QStringLiteral("Page ") + QString::number(engine.currentPage()), reportkit::Justify::Right);
    engine.printFooter(QStringLiteral("Date: ") + qmk::DateFormat::formatDate(qmk::Clock::today()),
                       reportkit::Justify::Left);
    if (engine.marginBottom() < kMarginBottom)
        engine.setMarginBottom(kMarginBottom);
}

void TFrmReport::BeforePrintReport1(reportkit::ReportCanvas &engine)
{
    BeforePrintStandard(engine);

    // Three tab sets are saved by number: 1 for the column titles with a line under each cell, 2
    // for the body rows, and 3 a single wide tab starting at the name column for notes. The header
    // and body restore them as needed.
    engine.clearTabs();
    for (const Column &c : kStatusColumns)
        engine.setTab(c.position, c.justify, c.width, kCellMargin, reportkit::BoxLineBottom);
    engine.saveTabs(1);
    engine.clearTabs();
    for (const Column &c : kStatusColumns)
        engine.setTab(c.position, c.justify, c.width, kCellMargin);
    engine.saveTabs(2);
    engine.clearTabs();
    engine.setTab(2.45, reportkit::Justify::Left, 8.05, kCellMargin);
    engine.saveTabs(3);

    auto &state = qmk::appState();
    // The group name becomes part of a file name: only a group's own name may.
    if (!qmk::GroupFiles::isValidName(RptGroup)) {
        qmk::showCannotOpen(state.DataFolder + RptGroup + QStringLiteral("_Accounts.dbf"));
        state.ReportTableOpenFailed = true;
        engine.abort();
        return;
    }
    try {
        qmk::RebuildAccountsIndexes(RptGroup, TblAccount);
    } catch (const std::exception &) {
        // A table that cannot be repaired cannot be opened either: the open below says so.
    }
    if (!qmk::OpenDataTable(TblAccount, RptGroup + QStringLiteral("_Accounts.dbf"))) {
        state.ReportTableOpenFailed = true;
        engine.abort();
        return;
    }
    // Cleared here, so a failure left over from an earlier run is not reported again.
    state.ReportTableOpenFailed = false;
    // The index tag comes from RptSortBy, and that sets the order of rows in the body.
    TblAccount.setCurrentTag(StatusReportRules::sortTag(RptSortBy));
    TblAccount.first();
    qmk::LoadStatusTypes(RptStatusTypes, false);
    // A new buffer on every run; FormClose releases it.
    StatusNoteBuffer = std::make_unique<reportkit::ReportMemoBuffer>();
}

void TFrmReport::PrintHeaderReport1(reportkit::ReportCanvas &engine)
{
    // The heading is printed from a top margin of 0.5. The margin then moves to 1.4 for the column
    // titles and to 1.6 for the body, so the body rows start below both.
    engine.setMarginTop(0.5);
    engine.home();
    engine.clearTabs();
    engine.setFontColor(Qt::black);
    engine.setTab(0.45, reportkit::Justify::Center, 8.05, 0.05);
    // The heading tab reaches the paper's edge: a long group name or sub-heading is fitted
    // between the margins instead.
    reportkit::ReportTab title = engine.tabs().front();
    // Example: a tab at 0.45 with width 8.05 has its centre at 4.475. On a page 8.5 wide with a
    // 0.25 right margin, the width becomes 2*(8.25-4.475)=7.55 and the position 0.7, so the title
    // ends at 8.25.
    const double centre = title.position + title.width / 2;
    title.width = qMin(title.width, 2 * (engine.pageWidth() - engine.marginRight() - centre));
    title.position = centre - title.width / 2;

    engine.setFont(ReportFontName, 11);
    engine.setBold(true);
    ReportCells::printTab(engine, title, RptGroup);
    engine.setFont(ReportFontName, 16);
    engine.newLine();
    engine.printTab(QStringLiteral("Status Report"));
    engine.newLine();
    engine.setFont(ReportFontName, 11);
    ReportCells::printTab(engine, title, RptSubHeading);
    engine.newLine();
    engine.setBold(false);
    // The rule is drawn 0.03 below the line position the sub-heading left, across the 0.45..8.05
    // width of the columns.
    engine.drawLine(0.45, engine.yPos() + 0.03, 8.05, engine.yPos() + 0.03);

    engine.setFont(ReportFontName, 9);
    engine.setMarginTop(1.4);
    engine.home();
    engine.restoreTabs(1);
    engine.setBold(true);
    engine.printTab(QStringLiteral("Account Number"));
    engine.printTab(QStringLiteral("Account Name"));
    engine.printTab(QStringLiteral("Status"));
    engine.printTab(QStringLiteral("Balance"));
    engine.newLine();

    engine.setFont(ReportFontName, 9);
    engine.setMarginTop(1.6);
    engine.home();
    engine.setBold(false);
}

void TFrmReport::PrintReportReport1(reportkit::ReportCanvas &engine)
{
    // Kept in whole cents, so the total is exactly the sum of the balances shown.
    qint64 totalCents = 0;
    const int namedStatuses = int(RptStatusTypes.size());
    using Kind = ReportCells::Kind;
    for (TblAccount.first(); !TblAccount.eof(); TblAccount.next()) {
        // Restored on every row, because printing a note switches to tab set 3.
        engine.restoreTabs(2);
        const int status = TblAccount.integer(QStringLiteral("STATTYPE"));
        // Rows that are left out are neither printed nor added to the total.
        if (!ReportCodes::statusSelected(RptStatusFlags, status, namedStatuses))
            continue;
        const qint64 cents = AnalysisReportBody::Cents(TblAccount.number(QStringLiteral("TOTALCHGS")));
        const auto &cells = engine.tabs();
        ReportCells::printTab(engine, cells[0], TblAccount.text(QStringLiteral("ACTNUMBER")));
        ReportCells::printTab(engine, cells[1], TblAccount.text(QStringLiteral("ACTNAME")));
        ReportCells::printTab(engine, cells[2], ReportCodes::nameAt(RptStatusTypes, status));
        // The shown amount is derived from the same cents that are added to the total, so the two
        // agree.
        ReportCells::printTab(engine, cells[3], qmk::DateFormat::formatMoney(cents / 100.0), Kind::Figure);
        engine.newLine();
        totalCents += cents;

        if (RptIncludeNotes && StatusNoteBuffer) {
            engine.restoreTabs(3);
            StatusNoteBuffer->setText(TblAccount.memo(QStringLiteral("STATNOTE")));
            StatusNoteBuffer->setPrintStart(kNoteStart);
            StatusNoteBuffer->setPrintEnd(kNoteEnd);
            StatusNoteBuffer->rewind();
            const int lines = StatusNoteBuffer->lineCount(engine);
            // The note is kept with its row when possible: if the lines remaining, less 3, are
            // fewer than the note's lines, a new page starts first.
            if (engine.linesLeft() - 3 < lines)
                engine.newPage();
            // A note longer than a page goes on over the next pages instead of running
            // past the bottom of this one.
            if (lines > 0)
                StatusNoteBuffer->printAll(engine);
            engine.newLine();
        }
        // A row never starts with 2 or fewer lines left on the page.
        if (engine.linesLeft() <= 2)
            engine.newPage();
    }
    engine.restoreTabs(2);
    engine.newLine();
    engine.setBold(true);
    // Skipping two tabs puts the label in the status column and the amount in the balance column.
    engine.tab();
    engine.tab();
    engine.printTab(QStringLiteral("Total Balance"));
    engine.setBold(false);
    ReportCells::printTab(engine, engine.tabs()[3], qmk::DateFormat::formatMoney(totalCents / 100.0),
                          Kind::Figure);
    engine.newLine();
    // A short rule over the balance column, drawn 0.1 above the line position after the total.
    engine.drawLine(6.95, engine.yPos() - 0.1, 8.05, engine.yPos() - 0.1);
}

} // namespace reports
