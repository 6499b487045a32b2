#pragma once

#include "exchange/ExportRun.h"
#include "exchange/ExportSettings.h"
#include "platform/dbf/Table.h"
#include "platform/ui/ProgressPacer.h"

#include <QDialog>

class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTableView;

namespace dbf {
class TableModel;
}

namespace exchange {

class ListPanel;

// The export wizard: six pages that choose a group, accounts or notes, the columns, the records
// and the layout, and the output file, then write the file (ExportRun does the writing). The
// choices persist in QMKExport.CFG in the data folder once an export completes.
//
// Opened modally from the main window; a ForceCloseEvent does what "&Cancel" does. An export
// under way is stopped by it without leaving a file or marking anything.
class TFrmExport : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmExport(QWidget *parent = nullptr);
    ~TFrmExport() override;

    // Creates the wizard, records it as the main window's active dialog, shows it modally and
    // frees it; returns its result.
    static int execute(QWidget *parent);

    // The page shown, 1 to 6.
    int page() const { return WizardPage; }

    // The choices on the pages as they stand.
    ExportSettings choices() const;
    // The group whose row is current in the group grid.
    QString chosenGroup() const;

public slots:
    void BtnNextClick();
    void BtnBackClick();
    void BtnCancelClick();
    void BtnNoneClick();
    void BtnAllClick();
    void BtnResetClick();
    void Button1Click();
    void WMForceClose();

protected:
    bool event(QEvent *e) override;
    void reject() override;
    void closeEvent(QCloseEvent *e) override;

private:
    // A page whose first widget is a label of text; `label`, when given, receives that label,
    // named `labelName`.
    QWidget *makePage(const QString &text, QLabel **label = nullptr, const QString &labelName = QString());
    // The heading above the pages, the six pages in their order, and the row of buttons below.
    QHBoxLayout *buildHeading();
    QWidget *buildWelcomePage();
    QWidget *buildGroupPage();
    QWidget *buildFieldsPage();
    QWidget *buildRecordsPage();
    QWidget *buildOutputPage();
    QWidget *buildFinishPage();
    QHBoxLayout *buildButtons();
    void LoadExportSettings();
    void SaveExportSettings();
    void ShowPage();
    void BeginExportDisplay();
    void EndExportDisplay();
    void runExport();
    bool showProgress(const ExportRun::Progress &progress);

    int WizardPage = 1;
    int WizardPageCount = 6;

    // The six pages, one shown at a time.
    QStackedWidget *Pages = nullptr;
    // The heading above the pages: what the page shown asks for.
    QLabel *LblPageTitle = nullptr;
    // What the first page says the wizard does.
    QLabel *mWelcomeText = nullptr;
    // The account groups; the current row is the group exported.
    QTableView *mGroupGrid = nullptr;
    QRadioButton *RBAccounts = nullptr;
    QRadioButton *RBNotes = nullptr;
    QGroupBox *GBFields = nullptr;
    QListWidget *CkLstAccount = nullptr;
    QListWidget *CkLstNotes = nullptr;
    QPushButton *BtnNone = nullptr;
    QPushButton *BtnAll = nullptr;
    QRadioButton *RBAllRecords = nullptr;
    QRadioButton *RBExported = nullptr;
    QRadioButton *RBNotExported = nullptr;
    QPushButton *BtnReset = nullptr;
    QGroupBox *ExportType = nullptr;
    QRadioButton *RBDelimited = nullptr;
    QRadioButton *RBFixed = nullptr;
    QLineEdit *EdFileName = nullptr;
    QPushButton *mBrowseButton = nullptr;
    QLabel *LblFinish = nullptr;
    // Fixed width: how many values of which fields were cut to their column, to read and to save.
    ListPanel *Cuts = nullptr;
    QLabel *LblExporting = nullptr;
    QLabel *LblAccountName = nullptr;
    QProgressBar *mExportProgress = nullptr;
    QPushButton *BtnBack = nullptr;
    QPushButton *BtnNext = nullptr;
    QPushButton *BtnCancel = nullptr;
    // Hidden: a note's text is laid out in it to find the lines the notes window shows.
    QPlainTextEdit *NoteMemo = nullptr;

    dbf::Table TblCarriers;

    dbf::TableModel *mGroupModel = nullptr;
    QString mExportDelimiter = QStringLiteral("\"");
    bool mBusy = false;
    bool mTableOpenFailedBefore = false;
    bool mCloseRequested = false;
    // Paces the export's progress display and the events it lets run.
    ui::ProgressPacer mPacer;
    ExportRun::Progress::Phase mShownPhase = ExportRun::Progress::Phase::Writing;
};

} // namespace exchange
