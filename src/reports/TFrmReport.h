#pragma once

#include "platform/dbf/Table.h"

#include <QDate>
#include <QDialog>
#include <QString>
#include <QStringList>

#include <memory>

class QCloseEvent;
class QLabel;
class QShowEvent;
class QPushButton;
class QTimer;

namespace reportkit {
class ReportCanvas;
class ReportMemoBuffer;
}

namespace reports {

class AnalysisReportBody;

// "Printing Report": runs one report through a report engine (the option window's printer or
// file engine) and closes itself when the run is over. The option window writes the public
// parameter fields and RptKind, then shows it modally. A field the caller does not write keeps
// the value of a new window.
class TFrmReport : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmReport(QWidget *parent = nullptr);
    ~TFrmReport() override;

    // --- parameters, written by the option window
    reportkit::ReportCanvas *RptEngine = nullptr;
    bool RptPreview = false;
    int RptKind = 0; // 1 status report, 2 analysis report
    bool RptIncludeNotes = false;
    QString RptGroup;
    QString RptSubHeading;
    QString RptSortBy;
    QString RptStatusFlags;
    QString RptColumnFlags; // 35 characters of "1"/"0"
    bool RptAllFollowup = false;
    bool RptAllTreatment = false;
    bool RptAllLastNote = false;
    QDate RptFollowupFrom, RptFollowupTo, RptLastNoteFrom, RptLastNoteTo, RptTreatFrom, RptTreatTo;
    bool RptAllUsers = false;
    int RptCarrierMode = 0; // 1 all, 2 primary carrier, 3 secondary carrier
    QString RptUser;
    QString RptCarrier;
    // Inclusive range of total charges, compared in cents; RptAllBalances: no balance filter.
    bool RptAllBalances = false;
    double RptBalanceFrom = 0;
    double RptBalanceTo = 0;
    bool RptSubtotals = false;
    bool RptAllPriorities = false;
    bool RptAllDenials = false;
    int RptPriority = 0;
    int RptDenialType = 0;

    // --- what the report bodies read
    QStringList RptStatusTypes; // status n is entry n-1
    QStringList RptPLevels;     // priority n is entry n-1
    dbf::Table TblAccount;
    dbf::Table TblNotes;
    dbf::Table TblFields;
    dbf::Table TblConfig;

    // --- state shared by the report bodies during one run
    QString ReportFontName = QStringLiteral("Arial");

    // The status report's buffer for status notes: made by its set-up step, released when
    // the runner closes.
    std::unique_ptr<reportkit::ReportMemoBuffer> StatusNoteBuffer;

    // Standard page set-up and page footer, used by both reports.
    void BeforePrintStandard(reportkit::ReportCanvas &engine);
    void PrintFooterStandard(reportkit::ReportCanvas &engine);

    // The status report (kind 1): set-up, page header and body.
    void BeforePrintReport1(reportkit::ReportCanvas &engine);
    void PrintHeaderReport1(reportkit::ReportCanvas &engine);
    void PrintReportReport1(reportkit::ReportCanvas &engine);

    // After the run: whether it ran to its end (false when cancelled or a table failed to open).
    bool RunCompleted() const { return mCompleted; }

public slots:
    // The run, once, when the window is first shown.
    void FormActivate();
    // "&Cancel" during the run asks the engine to stop; "&Ok" afterwards closes the window.
    void BtnAbortClick();
    void Timer1Timer();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void FormClose();
    bool running() const;

    // "Printing Report" while the run lasts.
    QLabel *mPrintingLabel = nullptr;
    // "&Cancel" while the run lasts, "&Ok" after it.
    QPushButton *BtnAbort = nullptr;
    // Closes the window once the run is over, should it still be shown.
    QTimer *mCloseTimer = nullptr;

    std::unique_ptr<AnalysisReportBody> mAnalysis;
    bool mStarted = false;
    bool mCompleted = false;
    bool mClosedOnce = false;
};

} // namespace reports
