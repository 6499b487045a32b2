#pragma once

#include "exchange/ConfigSetFile.h"
#include "exchange/ImportGroupTables.h"
#include "exchange/ImportTextRun.h"
#include "platform/ui/ProgressPacer.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QGroupBox;
class QHBoxLayout;
class QVBoxLayout;
class QTableView;

namespace dbf {
class TableModel;
}

namespace exchange {

class ListPanel;
class TFrmConfigSet;
class TFrmFieldPosition;

// "Import Wizard": brings accounts or notes from a text file described by a configuration set,
// or the denied claims of the practice-management system, into an account group. Six pages;
// Finish runs one import, after which only Close is left. Cancel (and the session's forced end)
// stops an import before its next record and closes the wizard.
//
// The main window opens it after the access check of option key "3":
//     TFrmImport::execute(mainWindow);
class TFrmImport : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmImport(QWidget *parent = nullptr);
    ~TFrmImport() override;

    // Creates the wizard, records it as the active dialog and shows it modally.
    static int execute(QWidget *parent);

    int page() const { return mPage; }
    bool importRunning() const { return mRunning; }

public slots:
    void BtnNextClick();
    void BtnBackClick();
    void BtnCancelClick();
    void BtnSelectConfigSetClick();
    void BtnEditConfigSetClick();
    void ConfigSetChange();
    void Button1Click();
    void reject() override;

protected:
    bool event(QEvent *e) override;

private:
    // The heading above the pages, each page appended to the notebook in its order, and the row
    // of buttons below.
    QVBoxLayout *buildHeading();
    void buildSourcePage();
    void buildConfigSetPage();
    void buildGroupPage();
    void buildFilePage();
    void buildExistingRecordsPage();
    void buildFinishPage();
    QHBoxLayout *buildButtons();
    void ReadWizardSettings();
    void SaveWizardSettings();
    void LoadConfigSetSettings();
    void SaveConfigSetSettings();
    exchange::ConfigSetSettings currentConfigSetSettings() const;
    void ShowPage();
    bool CheckImportReady();
    void BeginImportDisplay();
    void FinishImportDisplay();
    void ImportTextFile();
    void ImportPracticeData();
    // Puts what a run that was not complete did into mOutcome and shows its refused lines.
    void reportTextImport(const exchange::ImportTextRun::Result &result);
    QString currentGroupName() const;
    void positionGroup(const QString &name);
    void showError(const std::exception &e);
    // An import that a failure stopped: the last page and a message say why.
    void importStopped(const std::exception &e);
    bool textSource() const;

    // The dialogs that edit the configuration set; the set dialog asks the field dialog for columns.
    TFrmConfigSet *FrmConfigSet = nullptr;
    TFrmFieldPosition *FrmFieldPosition = nullptr;

    // The six pages, one shown at a time.
    QStackedWidget *mPages = nullptr;
    QRadioButton *RdBtnTextFile = nullptr;
    QRadioButton *RdBtnMedisoft = nullptr;
    // What the second page asks for: the configuration set, or the first claim number.
    QLabel *mSetOrClaimIntro = nullptr;
    QGroupBox *GrpConfigSet = nullptr;
    // The path of the configuration set chosen.
    QLineEdit *ConfigSet = nullptr;
    QPushButton *BtnSelectConfigSet = nullptr;
    QPushButton *BtnEditConfigSet = nullptr;
    QGroupBox *GrpClaimNumber = nullptr;
    QLineEdit *EdStartClaimNumber = nullptr;
    // The account groups; the current row is the group imported into.
    QTableView *mGroupGrid = nullptr;
    // What the fourth page asks for: the file to import, or the practice system's folder.
    QLabel *mFileOrFolderIntro = nullptr;
    QGroupBox *GrpImportFile = nullptr;
    QLineEdit *ImportFile = nullptr;
    QPushButton *mBrowseButton = nullptr;
    QRadioButton *RdBtnAlways = nullptr;
    QRadioButton *RdBtnNever = nullptr;
    QRadioButton *RdBtnPrompt = nullptr;
    QLabel *LblFinish = nullptr;
    // The heading above the pages: what the page shown asks for.
    QLabel *LblPageTitle = nullptr;
    // Every line the import refused, to read and to save, once an import has refused some.
    ListPanel *Refusals = nullptr;
    QLabel *LblImporting = nullptr;
    QLabel *LblStatus = nullptr;
    QProgressBar *mImportProgress = nullptr;
    QPushButton *BtnBack = nullptr;
    QPushButton *BtnNext = nullptr;
    QPushButton *BtnCancel = nullptr;

    int mPage = 1;
    int mPageCount = 6;
    bool mCancel = false;
    bool mRunning = false;
    // Cancel was pressed during a run (not a forced end), so the counts are told once it stops.
    bool mRunCancelledByUser = false;
    int mLineCount = 0;
    QString mMedisoftFolder;
    int mLastClaimNumber = 0;
    // What the last page says after an import that was not complete; empty after a complete one.
    QString mOutcome;
    // The refused lines of that import, shown after its last page.
    QString mPendingWarning;
    // The session's TableOpenFailed when the wizard opened: a failure of the wizard's own tables
    // must not outlive it (it would keep the session's settings from being saved at exit).
    bool mTableOpenFailedBefore = false;
    exchange::ImportGroupTables mTables;
    dbf::TableModel *mGroupModel = nullptr;
    // Paces the progress display and the events an import lets run.
    ui::ProgressPacer mPacer;
};

} // namespace exchange
