#pragma once

#include <QWidget>

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPrinter;
class QPushButton;
namespace qmk {
class TQMKPlace;
}

namespace reportkit {
class ReportCanvas;
}

namespace reports {

// "Account Status Report": the options of the status report of one account group (group,
// sort, sub-heading, status notes, status types), printed or previewed through the report
// runner. Freed when closed.
class TFrmStatusReport : public QWidget
{
    Q_OBJECT
public:
    explicit TFrmStatusReport(QWidget *parent = nullptr);
    ~TFrmStatusReport() override;

    // The report engines: the printer engine prints on Printer, the file engine writes the
    // user's report file for the viewer.
    std::unique_ptr<reportkit::ReportCanvas> VrnReportPrinter;
    std::unique_ptr<reportkit::ReportCanvas> VrnReportFiler;
    std::unique_ptr<QPrinter> Printer;

    // The status flags handed to the report: "1" or "0" for each status type in order.
    QString statusFlags() const;

public slots:
    void BtnSelectClick();
    void BtnClearClick();
    // Print... and Preview... both come here; the sender tells which.
    void BtnPrintClick();
    void BtnCloseClick();
    // Runs the report on the printer (preview false) or into the viewer (preview true).
    void RunReport(bool preview);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void FormCreate();
    void LoadGroupNames();
    bool CheckStatusSelection();
    void setAllTicks(bool on);

    QLabel *mGroupLabel = nullptr;
    QComboBox *LupAcctGroup = nullptr;
    QLabel *mSortLabel = nullptr;
    QComboBox *CmBxSort = nullptr;
    QLabel *mSubHeadLabel = nullptr;
    QLineEdit *EdSubHead = nullptr;
    QCheckBox *CkBxIncludeNotes = nullptr;
    QLabel *mTypesLabel = nullptr;
    QListWidget *LbTypes = nullptr;
    QPushButton *BtnSelect = nullptr;
    QPushButton *BtnClear = nullptr;
    QPushButton *BtnPrint = nullptr;
    QPushButton *BtnPreview = nullptr;
    QPushButton *BtnClose = nullptr;
    // Where the window stood when last closed, kept in the workstation's settings.
    qmk::TQMKPlace *mPlacement = nullptr;

    // A run holds the engines and the runner; the window stays until it is over.
    bool mRunning = false;
};

} // namespace reports
