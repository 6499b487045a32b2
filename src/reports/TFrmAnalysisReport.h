#pragma once

#include "core/DateBox.h"

#include "platform/dbf/Table.h"
#include "platform/reportkit/ReportCanvas.h"

#include <QWidget>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLineEdit;
class QListWidget;
class QPrinter;
class QPushButton;
class QRadioButton;
class QToolButton;
namespace qmk {
class TQMKPlace;
}

namespace reports {

class TFrmReport;

// "Account Analysis Report": the choices of the analysis report (group, sort, columns, filters on
// dates, priority, status, user, carrier, balance and denial type) and the commands that print it
// or write the report file for the viewer. An MDI child, one at a time; freed when closed.
class TFrmAnalysisReport : public QWidget
{
    Q_OBJECT
public:
    explicit TFrmAnalysisReport(QWidget *parent = nullptr);
    ~TFrmAnalysisReport() override;

    // The carrier last taken from either carrier box; it outlives the window.
    static QString SelectedCarrierKey;

    // The amount of a balance box's text in whole cents: "$1,234.56" gives 123456, "-$5" -500.
    static qint64 BalanceCentsOf(const QString &text);
    // A box's text shown again as an amount, "$1,234.56".
    static QString BalanceText(qint64 cents);
    // The per-user report file the preview writes and the viewer reads.
    static QString reportFileName();

    // Writes the window's choices into the runner's parameters for an analysis report run.
    void FillReportParameters(TFrmReport &runner, bool preview);
    // Shows the runner modally; tests replace it to look at the parameters instead.
    std::function<void(TFrmReport &)> execRunner;

    reportkit::ReportCanvas VrnReportPrinter;
    reportkit::ReportCanvas VrnReportFiler;
    dbf::Table TblConfig;

public slots:
    void BtnSelectClick();
    void BtnClearClick();
    void ClickFollowupDates();
    void ClickLastNoteDate();
    void ClickTreatDate();
    void ClickUsers();
    void ClickCarriers();
    void ClickBalances();
    void LupCarriersChange(int index);
    void EdBal1Exit();
    void EdBal2Exit();
    void UpDown1Click(bool up);
    void UpDown2Click(bool up);
    void CmBxSortChange();
    void Button1Click();
    void BtnPrintClick();
    void BtnPreviewClick();
    void BtnCloseClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildControls();
    // The groups of options, in the order they take the focus, and the row of buttons.
    QGridLayout *buildTopRow();
    QGroupBox *buildColumnsBox();
    QGroupBox *buildPriorityBox();
    QGroupBox *buildTypesBox();
    QGroupBox *buildUsersBox();
    QGroupBox *buildCarriersBox();
    QGroupBox *buildBalanceBox();
    QGroupBox *buildDenialsBox();
    QHBoxLayout *buildButtons();
    void connectControls();
    void LoadColumnList();
    void FormShow();
    bool CheckStatusSelection();
    bool CheckFilterChoices();
    bool CheckColumnsFit();
    void runReport(bool preview);

    QComboBox *LupAcctGroup = nullptr;
    QComboBox *CmBxSort = nullptr;
    QCheckBox *CkBxSubtotal = nullptr;
    QLineEdit *EdSubHead = nullptr;
    QListWidget *LbColumns = nullptr;
    QRadioButton *RdFollowupAll = nullptr, *RdFollowupRange = nullptr;
    qmk::DateBox *DtFollowup1 = nullptr, *DtFollowup2 = nullptr;
    QRadioButton *RdNoteAll = nullptr, *RdNoteRange = nullptr;
    qmk::DateBox *DtNote1 = nullptr, *DtNote2 = nullptr;
    QRadioButton *RdTreatAll = nullptr, *RdTreatRange = nullptr;
    qmk::DateBox *DtTreat1 = nullptr, *DtTreat2 = nullptr;
    QRadioButton *RdPriorityAll = nullptr, *RdPriorityFilter = nullptr;
    QComboBox *CmBxPLevel = nullptr;
    QListWidget *LbTypes = nullptr;
    QPushButton *BtnSelect = nullptr, *BtnClear = nullptr;
    QRadioButton *RdUsersAll = nullptr, *RdUsersSelect = nullptr;
    QComboBox *LupUsers = nullptr;
    QRadioButton *RdCarriersAll = nullptr, *RdCarriersSelectPrimary = nullptr,
                 *RdCarriersSelectSecondary = nullptr;
    QComboBox *LupCarriers = nullptr, *LupCarriers2 = nullptr;
    QRadioButton *RdBalanceAll = nullptr, *RdBalanceRange = nullptr;
    QLineEdit *EdBal1 = nullptr, *EdBal2 = nullptr;
    // The up and down arrows beside each balance box, a hundred dollars a click.
    QWidget *mBalanceFromArrows = nullptr, *mBalanceToArrows = nullptr;
    QRadioButton *RdDenialAll = nullptr, *RdDenialFilter = nullptr;
    QComboBox *LupDenial = nullptr;
    // "Printer &Setup...": the printer the report is printed on.
    QPushButton *mPrinterSetupButton = nullptr;
    QPushButton *BtnPreview = nullptr, *BtnPrint = nullptr, *BtnClose = nullptr;
    // Where the window stood when last closed, kept in the workstation's settings.
    qmk::TQMKPlace *mPlacement = nullptr;

    std::unique_ptr<QPrinter> mPrinter;
    bool mShown = false;
};

} // namespace reports
