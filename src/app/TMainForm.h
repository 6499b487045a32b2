#pragma once

#include <QMainWindow>
#include <QPointer>

#include <functional>

class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QSplitter;
class QTimer;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
namespace qmk {
class TQMKPlace;
class InactivityMonitor;
}
namespace accounts {
class TFrmAccounts;
}

namespace app {

class ChildWindows;

// The program's MDI frame: menus, toolbar, group tree and status bar open every
// other window. Menu actions and toolbar buttons carry their component names as
// object names (File1, FileNewGroup, TBOpenAccount...), by which tests find them.
class TMainForm : public QMainWindow
{
    Q_OBJECT
public:
    explicit TMainForm(QWidget *parent = nullptr);
    ~TMainForm() override;

    // The start-up sequence: workstation and engine settings, the data folder,
    // the session tidy, index rebuild and pack, the system groups, the group
    // tree, the library merge, the carrier build and the shared tables. Leaves
    // TableOpenFailed set when the program cannot go on.
    void FormCreate();
    // Runs once when the window is first shown: sign-in, placement, the last
    // group, the welcome window and the audit-trail size warning.
    void FormShow();

    bool firstRun() const { return FirstRun; }
    bool noSavedPlacement() const { return NoSavedPlacement; }
    bool repairRequested() const { return RepairRequested; }

    // Closes every account-group window, then opens CurrentGroupName's.
    void OpenAccountGroup(const QString &name);
    void ShowWelcomeScreen();
    // The account groups window, for a new group or the list alone.
    void MaintainAccounts(bool newGroup);
    // Fills the group tree again from the groups table.
    void ReloadGroupTree();
    // Builds the program's executable to run again after a repair (tests replace it).
    void setRestartCommand(std::function<void()> restart) { mRestart = std::move(restart); }
    // Makes the account-group window in place of the program's own (tests open a stand-in).
    void setGroupWindowFactory(std::function<QWidget *(const QString &)> factory)
    {
        mGroupWindowFactory = std::move(factory);
    }

    QMdiArea *mdiArea() const { return mMdi; }

    // Shows an MDI child that exists at most once: raises the child with this
    // object name, or makes one with the factory. The key, when given, is checked first.
    QWidget *showSingleInstance(const QString &name, const QString &key,
                                const std::function<QWidget *()> &factory);
    QMdiSubWindow *addChildWindow(QWidget *child);
    // The child frames still open (a closed frame may live on until it is deleted).
    QList<QMdiSubWindow *> openChildFrames() const;
    // Closes the child windows (those `which` picks, else all), last to first, each by its one
    // close path; false when a window refused.
    bool closeChildWindows(const std::function<bool(const QWidget *)> &which = {});

    // The group tree: one root "Account Groups" whose children are group names.
    void LoadGroupTree(const QStringList &groupNames);
    QTreeWidgetItem *groupRoot() const;

    // The inactivity logout: the 30-second check against QMK.INI [Settings] MaxInactiveTime, and
    // the session's end (mode 1 closes the windows and ends the program, mode 2 closes them only).
    void Timer1Timer();
    void EndSession(int mode);
    qmk::InactivityMonitor *inactivity() const { return mInactivity; }
    // How the program ends after an inactivity logout (tests record it instead).
    void setTerminateAction(std::function<void()> terminate) { mTerminate = std::move(terminate); }
    // The check interval, the warning's countdown step and the pause of the session's end, in ms.
    void setInactivityTimings(int checkMs, int countdownTickMs, int endSessionDelayMs);

    // Option-key check before a guarded command runs; refusals are reported to the user.
    bool CheckMenuAccess(const QString &key);
    void setMenuAccessCheck(std::function<bool(const QString &)> check) { mAccessCheck = std::move(check); }

    void setUserPanel(const QString &userName);
    void setAdministratorMenuEnabled(bool enabled);
    QAction *action(const QString &objectName) const;

signals:
    // The splash window goes once the main window is shown.
    void splashDone();

public slots:
    void FileNewGroupClick();
    void FileOpenGroupClick();
    void BackupRestore1Click();
    void ImportData1Click();
    void ExportData1Click();
    void RepairDatabaseFiles1Click();
    void MaintainUsers1Click();
    void MaintainMenuSecurity1Click();
    void ViewAuditTrailLog1Click();
    void SystemConfiguration1Click();
    void FileExitClick();
    void SpdBtnMasterLettersClick();
    void InsuranceCarriers1Click();
    void AccountGroups1Click();
    void DenialTypes1Click();
    void SpdBtnGovtClick();
    void SpdBtnWebClick();
    void ProcessBatchLetters1Click();
    void ToolbarMenu1Click();
    void GroupSelector1Click();
    void StatusReport1Click();
    void AccountAnalysisReport1Click();
    void BenefitsVerificationForm1Click();
    void LabelsEnvelopes1Click();
    void WindowCascadeItemClick();
    void WindowTileItemClick();
    void WindowArrangeItemClick();
    void WindowMinimizeItemClick();
    void Contents1Click();
    void SearchForHelpOn1Click();
    void QuickStartTutorial1Click();
    void Services1Click();
    void StepsforSuccess2Click();
    void BrackenfoldWebSite1Click();
    void ShowWelcomeScreen1Click();
    void HelpAboutItemClick();
    void OpenSelectedGroup1Click();
    void RemoveGroup1Click();
    void TBNewAcctClick();
    void TBNewLetterClick();
    void TBNewNoteClick();
    void TBFindAcctClick();
    void UpdateMenuItems();

    // Opens the help page of a topic number, or the contents for 0.
    static void showHelpTopic(int topic);

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void ReopenLastGroup();
    void FormClose();
    void FormDestroy();

    QAction *addMenuAction(QMenu *menu, const QString &name, const QString &caption, const QString &hint,
                           void (TMainForm::*slot)());
    void buildMenus();
    void buildToolBar();
    void showStatusHint(const QString &hint);
    void openDataFolderDocument(const QString &fileName);
    void updateAccountButtons();
    accounts::TFrmAccounts *activeAccountWindow() const;
    void mergeChildMenus(QMdiSubWindow *active);
    void childWindowClosed(QWidget *child);

    QMdiArea *mMdi = nullptr;
    ChildWindows *mChildren = nullptr;
    QSplitter *mSplitter = nullptr;
    QTreeWidget *mGroupTree = nullptr;
    QToolBar *mToolBar = nullptr;
    QLabel *mHintPanel = nullptr;
    QLabel *mDatePanel = nullptr;
    QLabel *mUserPanel = nullptr;
    QMenu *mAdminMenu = nullptr;
    QMenu *PupMenuGroups = nullptr;
    QMenu *PupMenuPrint = nullptr;
    QAction *mToolbarCheck = nullptr;
    QAction *mGroupSelectorCheck = nullptr;
    QList<QAction *> mWindowCommands;
    QList<QAction *> mAccountButtons;
    QList<QAction *> mMergedActions;
    QPointer<accounts::TFrmAccounts> mMergedFrom;
    std::function<bool(const QString &)> mAccessCheck;
    qmk::TQMKPlace *mPlacement = nullptr;
    bool FirstRun = false;
    bool NoSavedPlacement = false;
    bool RepairRequested = false;
    int MaxInactiveMinutes = 15;
    bool mShown = false;
    bool mCreated = false;
    bool mClosed = false;
    std::function<void()> mRestart;
    std::function<QWidget *(const QString &)> mGroupWindowFactory;
    qmk::InactivityMonitor *mInactivity = nullptr;
    QTimer *mInactivityTimer = nullptr;
    std::function<void()> mTerminate;
    int mCountdownTickMs = 1000;
    int mEndSessionDelayMs = 1000;
    bool mWarningOpen = false;
    bool mTerminateRequested = false;
    QPointer<QWidget> mWarning;
};

} // namespace app
