#pragma once

#include "platform/dbf/Table.h"

#include <QDate>
#include <QDialog>
#include <QString>
#include <QStringList>

#include <memory>

class QLabel;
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
    double RptBalanceFrom = 0;
    double RptBalanceTo = 0;
    bool RptSubtotals = false;
    bool RptAllPriorities = false;
    bool RptAllDenials = false;
    int RptPriority = 0;
    int RptDenialType = 0;

    // --- components the report bodies read
    QLabel *Label1 = nullptr;
    QPushButton *BtnAbort = nullptr;
    QTimer *Timer1 = nullptr;
    QStringList RptStatusTypes; // status n is entry n-1
    QStringList RptPLevels;     // priority n is entry n-1
    dbf::Table TblAccount;
    dbf::Table TblNotes;
    dbf::Table TblFields;
    dbf::Table TblConfig;

    // --- state shared by the report bodies during one run
    QString ReportFontName = QStringLiteral("Arial");

    // Standard page set-up and page footer, used by both reports.
    void BeforePrintStandard(reportkit::ReportCanvas &engine);
    void PrintFooterStandard(reportkit::ReportCanvas &engine);

private:
    std::unique_ptr<AnalysisReportBody> mAnalysis;
};

} // namespace reports
