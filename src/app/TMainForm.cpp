/*
 * Builds and runs the program's main window: a splitter with the account-group tree beside the MDI
 * area, the menus and toolbar, a three-panel status bar and the inactivity check. Child windows go
 * through ChildWindows, and showSingleInstance checks menu access, then raises an open window of
 * the same object name or builds one through a factory. A run follows a fixed order. FormCreate
 * runs the start-up sequence, the first show queues FormShow for sign-in, placement and reopening
 * the last group, the first close runs FormClose to save settings and close tables, and the
 * destructor's FormDestroy saves the placement and carries out a requested repair and restart.
 * EndSession takes down dialogs and child windows when the inactivity warning runs out.
 */
#include "app/TMainForm.h"

#include "accounts/AccountGroupOps.h"
#include "accounts/TFrmAccountGroups.h"
#include "accounts/TFrmAccounts.h"
#include "accounts/TFrmAcctQueue.h"
#include "accounts/TFrmCarriers.h"
#include "accounts/TFrmDenialTypes.h"
#include "admin/TFrmAuditTrail.h"
#include "admin/TFrmBackup.h"
#include "admin/TFrmGovtInfo.h"
#include "admin/TFrmInactiveMsg.h"
#include "admin/TFrmLogin.h"
#include "admin/TFrmOptions.h"
#include "admin/TFrmSecurity.h"
#include "admin/TFrmUsers.h"
#include "app/ChildWindows.h"
#include "app/HelpPages.h"
#include "app/TFrmAbout.h"
#include "app/TFrmWelcome.h"
#include "core/AppState.h"
#include "core/Clock.h"
#include "core/Conversions.h"
#include "core/DateFormat.h"
#include "core/DialogRunner.h"
#include "core/EngineSettings.h"
#include "core/ForceClose.h"
#include "core/GlobalSettings.h"
#include "core/GroupFiles.h"
#include "core/HelpGateway.h"
#include "core/InactivityMonitor.h"
#include "core/InternetShortcut.h"
#include "core/MdiChildFrame.h"
#include "platform/ui/WindowRules.h"
#include "core/MenuAccess.h"
#include "core/ProgramFiles.h"
#include "core/ProgramLifecycle.h"
#include "core/QmkPaths.h"
#include "core/SessionTable.h"
#include "core/SharedTables.h"
#include "core/StartupMaintenance.h"
#include "core/TFrmOpenFile.h"
#include "core/TQMKPlace.h"
#include "core/TableRoutines.h"
#include "core/UpdateArchive.h"
#include "core/TextRoutines.h"
#include "core/WorkstationSettings.h"
#include "exchange/TFrmExport.h"
#include "exchange/TFrmImport.h"
#include "letters/TFrmBatchLetters.h"
#include "letters/TFrmForms.h"
#include "letters/TFrmMakeLetters.h"
#include "letters/TFrmMasterLetter.h"
#include "letters/TFrmPrintLabels.h"
#include "reports/TFrmAnalysisReport.h"
#include "reports/TFrmStatusReport.h"
#include "platform/dbf/FileResolver.h"
#include "platform/dbf/Table.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/Application.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/PdfFolder.h"

#include <QAction>
#include <QApplication>
#include <QChildEvent>
#include <QCloseEvent>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>

#include <utility>

namespace app {

// Only wiring happens here: tables, settings and sign-in wait for FormCreate and FormShow, so the
// window starts with its window commands and account buttons disabled.
TMainForm::TMainForm(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Quillmark"));

    // Help buttons and F1 in every window open the delivered help pages.
    qmk::HelpGateway::installHelpKey();
    // The print and save pickers remember the PDF folder in the workstation's settings.
    ui::PdfFolder::setSettingsFile(qmk::QmkPaths::iniFile());

    // Alt+F10: the letter-file tool of the people who keep the letter library; no menu leads there.
    auto *makeLetters = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_F10), this);
    makeLetters->setObjectName(QStringLiteral("MakeLettersKey"));
    // The shortcut belongs to the main window, so it fires wherever the focus is among its
    // children.
    connect(makeLetters, &QShortcut::activated, this, [this] { letters::TFrmMakeLetters::execute(this); });

    mMdi = new QMdiArea(this);
    mMdi->setObjectName(QStringLiteral("MdiArea"));
    mMdi->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mMdi->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // ChildWindows has to exist before buildMenus, which hands it the Window menu to list the open
    // windows in.
    mChildren = new ChildWindows(mMdi, this);

    mGroupTree = new QTreeWidget(this);
    mGroupTree->setObjectName(QStringLiteral("TreeView1"));
    mGroupTree->setHeaderHidden(true);
    mGroupTree->setToolTip(QStringLiteral("Double click to open an account group"));
    mGroupTree->setStatusTip(QStringLiteral("Double click to open an account group"));
    mGroupTree->setContextMenuPolicy(Qt::CustomContextMenu);
    mGroupTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // This single top-level item is the root that every group name hangs under; groupRoot() relies
    // on it being item 0.
    auto *root = new QTreeWidgetItem(mGroupTree, QStringList{QStringLiteral("Account Groups")});
    root->setExpanded(true);

    // The splitter lets the user drag the tree's width; the width is not saved.
    mSplitter = new QSplitter(Qt::Horizontal, this);
    mSplitter->setObjectName(QStringLiteral("GroupSplitter"));
    mSplitter->setHandleWidth(5);
    mSplitter->addWidget(mGroupTree);
    mSplitter->addWidget(mMdi);
    mSplitter->setStretchFactor(1, 1);
    // These are starting widths only, which FormCreate sets again from the workstation settings.
    // The stretch factor gives any extra width to the MDI area.
    mSplitter->setSizes({161, 800});
    setCentralWidget(mSplitter);

    connect(mGroupTree, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem *, int) { OpenSelectedGroup1Click(); });
    // Right-clicking an item selects it first, so the popup's commands act on that item; on empty
    // space the current item stays as it was.
    connect(mGroupTree, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        if (QTreeWidgetItem *item = mGroupTree->itemAt(pos))
            mGroupTree->setCurrentItem(item);
        PupMenuGroups->popup(mGroupTree->viewport()->mapToGlobal(pos));
    });

    // buildMenus has to run before buildToolBar, because the print button takes PupMenuPrint,
    // which buildMenus creates.
    buildMenus();
    buildToolBar();

    statusBar()->setObjectName(QStringLiteral("StatusBar"));
    mHintPanel = new QLabel(this);
    mHintPanel->setObjectName(QStringLiteral("StatusPanel0"));
    mHintPanel->setFixedWidth(ui::hintPanelWidth(this, mHintPanel, 300));
    mDatePanel = new QLabel(this);
    mDatePanel->setObjectName(QStringLiteral("StatusPanel1"));
    mDatePanel->setMinimumWidth(100);
    mUserPanel = new QLabel(this);
    mUserPanel->setObjectName(QStringLiteral("StatusPanel2"));
    mUserPanel->setMinimumWidth(50);
    // Three panels from the left: the hint, the date, the user. Hints are written into panel 0
    // (see event()), never shown as the status bar's own message, which would hide the panels
    // and move the date and the user about.
    statusBar()->addWidget(mHintPanel);
    statusBar()->addWidget(mDatePanel);
    // A stretch of 1 on the user panel keeps the hint and date panels at their widths and gives
    // all the remaining width to the last panel.
    statusBar()->addWidget(mUserPanel, 1);

    // Activation swaps the account-group window's merged menus in or out of the menu bar.
    connect(mChildren, &ChildWindows::activated, this, &TMainForm::mergeChildMenus);
    connect(mChildren, &ChildWindows::closed, this, &TMainForm::childWindowClosed);
    // Any open, close or activation works out both sets of enabled commands again from the frames
    // still open.
    connect(mChildren, &ChildWindows::changed, this, [this]() {
        UpdateMenuItems();
        updateAccountButtons();
    });

    mPlacement = new qmk::TQMKPlace(this);
    mPlacement->setObjectName(QStringLiteral("Placement1"));
    mPlacement->setEntry(qmk::WorkstationSettings::MainFormPlacement.keyName());

    // Every key and mouse input of the program stamps the time; the check runs once start-up is done.
    mInactivity = new qmk::InactivityMonitor(this);
    mInactivity->install();
    mInactivityTimer = new QTimer(this);
    mInactivityTimer->setObjectName(QStringLiteral("Timer1"));
    // By default the check runs every 30 s. setInactivityTimings can change this, and the timer
    // only starts in FormCreate after a successful start.
    mInactivityTimer->setInterval(30000);
    connect(mInactivityTimer, &QTimer::timeout, this, &TMainForm::Timer1Timer);

    // No child window is open yet, so both calls disable their commands.
    UpdateMenuItems();
    updateAccountButtons();
    resize(1024, 720);
}

TMainForm::~TMainForm()
{
    // FormDestroy runs first, while the placement object and the window's members still exist to
    // be saved and used.
    FormDestroy();
    // A session end that left the dialog runner in its ending state is cleared, so the flag does
    // not outlive this window.
    if (qmk::DialogRunner::endingAll())
        qmk::DialogRunner::setEndingAll(false);
    // The MDI area outlives this part of the window while it is taken down; its last signals
    // must not reach it.
    disconnect(mMdi, nullptr, mChildren, nullptr);
    // Disconnecting both directions keeps late activations and closes from reaching a
    // half-destroyed window.
    disconnect(mChildren, nullptr, this, nullptr);
}

// An empty hint leaves the status tip unset, and a null slot leaves the action unconnected; the
// object name is what action() looks up later.
QAction *TMainForm::addMenuAction(QMenu *menu, const QString &name, const QString &caption, const QString &hint,
                                  void (TMainForm::*slot)())
{
    QAction *a = menu->addAction(caption);
    a->setObjectName(name);
    if (!hint.isEmpty())
        a->setStatusTip(hint);
    if (slot)
        connect(a, &QAction::triggered, this, slot);
    return a;
}

void TMainForm::buildMenus()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));

    QMenu *file = bar->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("File1"));
    file->menuAction()->setStatusTip(QStringLiteral("File related commands"));
    addMenuAction(file, "FileNewGroup", "&New Account Group...", "Create a new account group",
                  &TMainForm::FileNewGroupClick);
    addMenuAction(file, "FileOpenGroup", "&Open Account Group...", "Open an account group",
                  &TMainForm::FileOpenGroupClick);
    file->addSeparator();
    addMenuAction(file, "BackupRestore1", "Backup/Restore...", {}, &TMainForm::BackupRestore1Click);
    file->addSeparator();
    addMenuAction(file, "ImportData1", "&Import Wizard...", "Import Data into Quillmark",
                  &TMainForm::ImportData1Click);
    addMenuAction(file, "ExportData1", "&Export Wizard...", "Export Data from Quillmark",
                  &TMainForm::ExportData1Click);
    addMenuAction(file, "RepairDatabaseFiles1", "Repair Database Files...", {},
                  &TMainForm::RepairDatabaseFiles1Click);
    file->addSeparator();
    // The submenu is kept in mAdminMenu so that sign-in and user edits can switch it on only for
    // level 10; setAdministratorMenuEnabled toggles both the menu and its action.
    mAdminMenu = file->addMenu(QStringLiteral("Administrator Security"));
    mAdminMenu->setObjectName(QStringLiteral("AdministratorSecurity1"));
    mAdminMenu->menuAction()->setObjectName(QStringLiteral("AdministratorSecurity1Action"));
    addMenuAction(mAdminMenu, "MaintainUsers1", "Maintain Users...", {}, &TMainForm::MaintainUsers1Click);
    addMenuAction(mAdminMenu, "MaintainMenuSecurity1", "Maintain Menu Security...", {},
                  &TMainForm::MaintainMenuSecurity1Click);
    addMenuAction(mAdminMenu, "ViewAuditTrailLog1", "View Audit Trail Log...", {},
                  &TMainForm::ViewAuditTrailLog1Click);
    addMenuAction(file, "SystemConfiguration1", "&System Configuration...", "Configure Quillmark",
                  &TMainForm::SystemConfiguration1Click);
    file->addSeparator();
    addMenuAction(file, "FileExit", "E&xit", "Exit the application", &TMainForm::FileExitClick);

    QMenu *view = bar->addMenu(QStringLiteral("&View"));
    view->setObjectName(QStringLiteral("View1"));
    addMenuAction(view, "MasterAppealLetters1", "&Master Appeal Letters...", "View and Edit Master Letters",
                  &TMainForm::SpdBtnMasterLettersClick);
    addMenuAction(view, "InsuranceCarriers1", "Insurance Carriers...", "Maintain Insurance Carriers",
                  &TMainForm::InsuranceCarriers1Click);
    addMenuAction(view, "AccountGroups1", "Account Groups...", {}, &TMainForm::AccountGroups1Click);
    addMenuAction(view, "DenialTypes1", "Denial Types...", {}, &TMainForm::DenialTypes1Click);
    addMenuAction(view, "GovernmentAgencies1", "&Government Agencies...", "Government Agency & Other Contacts",
                  &TMainForm::SpdBtnGovtClick);
    addMenuAction(view, "WebResources1", "&Web Resources", "Internet Resources", &TMainForm::SpdBtnWebClick);
    view->addSeparator();
    addMenuAction(view, "ProcessBatchLetters1", "Process Batch Letters...", {},
                  &TMainForm::ProcessBatchLetters1Click);
    view->addSeparator();
    // The check state is the source of truth for visibility: the click handlers read it,
    // FormCreate loads it and FormClose saves it.
    mToolbarCheck =
        addMenuAction(view, "ToolbarMenu1", "&Toolbar", "Turn on/off Menu Toolbar", &TMainForm::ToolbarMenu1Click);
    mToolbarCheck->setCheckable(true);
    mToolbarCheck->setChecked(true);
    mGroupSelectorCheck = addMenuAction(view, "GroupSelector1", "Group &Selector",
                                        "Turn on/off account group selector", &TMainForm::GroupSelector1Click);
    mGroupSelectorCheck->setCheckable(true);
    mGroupSelectorCheck->setChecked(true);

    QMenu *reports = bar->addMenu(QStringLiteral("&Reports"));
    reports->setObjectName(QStringLiteral("Reports1"));
    addMenuAction(reports, "StatusReport1", "Account Status Report...", {}, &TMainForm::StatusReport1Click);
    addMenuAction(reports, "AccountAnalysisReport1", "Account Analysis Report...", {},
                  &TMainForm::AccountAnalysisReport1Click);
    reports->addSeparator();
    addMenuAction(reports, "BenefitsVerificationForm1", "Print Forms...", "Print Verification of Benefits Form",
                  &TMainForm::BenefitsVerificationForm1Click);
    addMenuAction(reports, "LabelsEnvelopes1", "Labels && Envelopes...", "Print Labels and Envelopes",
                  &TMainForm::LabelsEnvelopes1Click);

    QMenu *window = bar->addMenu(QStringLiteral("&Window"));
    window->setObjectName(QStringLiteral("Window1"));
    window->menuAction()->setStatusTip(QStringLiteral("Window related commands such as Tile and Cascade"));
    // These four are collected so that UpdateMenuItems can enable or disable them together.
    mWindowCommands << addMenuAction(window, "WindowCascadeItem", "&Cascade", "Arrange windows to overlap",
                                     &TMainForm::WindowCascadeItemClick);
    mWindowCommands << addMenuAction(window, "WindowTileItem", "&Tile", "Arrange windows without overlap",
                                     &TMainForm::WindowTileItemClick);
    mWindowCommands << addMenuAction(window, "WindowArrangeItem", "&Arrange Icons",
                                     "Arrange window icons at bottom of main window",
                                     &TMainForm::WindowArrangeItemClick);
    mWindowCommands << addMenuAction(window, "WindowMinimizeItem", "&Minimize All", "Minimize all windows",
                                     &TMainForm::WindowMinimizeItemClick);
    // The Window menu also lists the open child windows.
    mChildren->listInMenu(window);

    QMenu *help = bar->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("Help1"));
    help->menuAction()->setStatusTip(QStringLiteral("Help topics"));
    addMenuAction(help, "Contents1", "&Contents", "Contents help page", &TMainForm::Contents1Click);
    addMenuAction(help, "SearchForHelpOn1", "Search For Help On...", "Search for help on a specific subject",
                  &TMainForm::SearchForHelpOn1Click);
    addMenuAction(help, "QuickStartTutorial1", "Quick Start Tutorial...", {},
                  &TMainForm::QuickStartTutorial1Click);
    help->addSeparator();
    addMenuAction(help, "Services1", "Services...", "Other services of Brackenfold", &TMainForm::Services1Click);
    addMenuAction(help, "StepsforSuccess2", "Steps for Success...",
                  "Information on successfully appealing a denied claim", &TMainForm::StepsforSuccess2Click);
    addMenuAction(help, "BrackenfoldWebSite1", "Brackenfold Web Site", "Visit Brackenfold' web site",
                  &TMainForm::BrackenfoldWebSite1Click);
    addMenuAction(help, "ShowWelcomeScreen1", "Show Welcome Screen", {}, &TMainForm::ShowWelcomeScreen1Click);
    help->addSeparator();
    addMenuAction(help, "HelpAboutItem", "&About", "About Quillmark", &TMainForm::HelpAboutItemClick);

    // These popups are not on the menu bar, but action() still finds their actions by object name
    // because they are children of this window.
    PupMenuGroups = new QMenu(this);
    PupMenuGroups->setObjectName(QStringLiteral("PupMenuGroups"));
    addMenuAction(PupMenuGroups, "OpenSelectedGroup1", "&Open Selected Group", {},
                  &TMainForm::OpenSelectedGroup1Click);
    addMenuAction(PupMenuGroups, "RemoveGroup1", "&Delete Selected Group", {}, &TMainForm::RemoveGroup1Click);
    PupMenuGroups->addSeparator();
    addMenuAction(PupMenuGroups, "MaintainAccountGroups1", "Maintain Account Groups...", {},
                  &TMainForm::AccountGroups1Click);

    // This popup serves only as the menu of the toolbar's print button, which opens it on a single
    // press.
    PupMenuPrint = new QMenu(this);
    PupMenuPrint->setObjectName(QStringLiteral("PupMenuPrint"));
    addMenuAction(PupMenuPrint, "AccountStatusReport2", "Account Status Report", {},
                  &TMainForm::StatusReport1Click);
    addMenuAction(PupMenuPrint, "AccountAnalysisReport2", "Account Analysis Report", {},
                  &TMainForm::AccountAnalysisReport1Click);
    PupMenuPrint->addSeparator();
    addMenuAction(PupMenuPrint, "PrintForms2", "Print Forms", {}, &TMainForm::BenefitsVerificationForm1Click);
    addMenuAction(PupMenuPrint, "LabelsEnvelopes2", "Labels && Envelopes", {}, &TMainForm::LabelsEnvelopes1Click);
}

void TMainForm::buildToolBar()
{
    mToolBar = addToolBar(QStringLiteral("Toolbar"));
    mToolBar->setObjectName(QStringLiteral("ToolBar1"));
    mToolBar->setMovable(false);
    mToolBar->setIconSize(QSize(20, 20));
    QStyle *st = style();
    // Each button shows its hint as both tooltip and status tip; the status tip reaches panel 0
    // through event().
    auto button = [this](const QString &name, const QString &hint, QStyle::StandardPixmap icon,
                         void (TMainForm::*slot)()) {
        QAction *a = mToolBar->addAction(style()->standardIcon(icon), hint);
        a->setObjectName(name);
        a->setToolTip(hint);
        a->setStatusTip(hint);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    button("TBOpenAccount", "Open Account Group", QStyle::SP_DirOpenIcon, &TMainForm::FileOpenGroupClick);
    button("ToolButton4", "New Account Group", QStyle::SP_FileDialogNewFolder, &TMainForm::FileNewGroupClick);
    button("ToolButton3", "Maintain Account Groups", QStyle::SP_FileDialogDetailedView,
           &TMainForm::AccountGroups1Click);
    mToolBar->addSeparator();
    button("TBMasterLetters", "Maintain Master Appeal Letters", QStyle::SP_FileDialogContentsView,
           &TMainForm::SpdBtnMasterLettersClick);
    button("TBGovtAgency", "Government Agency Rolodex", QStyle::SP_DirHomeIcon, &TMainForm::SpdBtnGovtClick);
    button("ToolButton2", "Insurance Carriers", QStyle::SP_DriveNetIcon, &TMainForm::InsuranceCarriers1Click);
    auto *print = new QToolButton(mToolBar);
    print->setObjectName(QStringLiteral("TBPrintForms"));
    print->setIcon(st->standardIcon(QStyle::SP_FileIcon));
    print->setToolTip(QStringLiteral("Print Reports, Forms, Labels & Envelopes"));
    print->setStatusTip(print->toolTip());
    print->setMenu(PupMenuPrint);
    // InstantPopup opens the menu on a press, and the button has no action of its own.
    print->setPopupMode(QToolButton::InstantPopup);
    mToolBar->addWidget(print);
    button("TBResources", "Internet Resources", QStyle::SP_DriveNetIcon, &TMainForm::SpdBtnWebClick);
    button("ToolButton1", "Print Labels & Envelopes", QStyle::SP_FileLinkIcon, &TMainForm::LabelsEnvelopes1Click);
    mToolBar->addSeparator();
    // The four account commands are kept together so that updateAccountButtons and the account
    // window's own signal can switch them as a set.
    mAccountButtons << button("TBNewAcct", "New Account", QStyle::SP_FileIcon, &TMainForm::TBNewAcctClick);
    mAccountButtons << button("TBNewLetter", "New Letter", QStyle::SP_FileDialogStart,
                              &TMainForm::TBNewLetterClick);
    mAccountButtons << button("TBNewNote", "New Note", QStyle::SP_FileDialogInfoView, &TMainForm::TBNewNoteClick);
    mAccountButtons << button("TBFindAcct", "Find an Account", QStyle::SP_FileDialogListView,
                              &TMainForm::TBFindAcctClick);
    mToolBar->addSeparator();
    button("TBConfig", "Configuration", QStyle::SP_ComputerIcon, &TMainForm::SystemConfiguration1Click);
    mToolBar->addSeparator();
    button("TBSteps", "Steps For Successful Claims Recovery", QStyle::SP_DialogApplyButton,
           &TMainForm::StepsforSuccess2Click);
    button("TBTutorial", "Quillmark Tutorial", QStyle::SP_DialogHelpButton, &TMainForm::QuickStartTutorial1Click);
    button("TBHelp", "Help", QStyle::SP_TitleBarContextHelpButton, &TMainForm::Contents1Click);
}

QAction *TMainForm::action(const QString &objectName) const
{
    // The search covers all children by object name, so menu, popup and toolbar actions are all
    // found the same way.
    return findChild<QAction *>(objectName);
}

void TMainForm::showStatusHint(const QString &hint)
{
    mHintPanel->setText(hint);
}

void TMainForm::setUserPanel(const QString &userName)
{
    mUserPanel->setText(QStringLiteral("User: ") + userName);
}

void TMainForm::setAdministratorMenuEnabled(bool enabled)
{
    mAdminMenu->setEnabled(enabled);
    mAdminMenu->menuAction()->setEnabled(enabled);
}

bool TMainForm::CheckMenuAccess(const QString &key)
{
    // Until FormCreate installs the check after a successful start, every key passes.
    if (!mAccessCheck)
        return true;
    return mAccessCheck(key);
}

QMdiSubWindow *TMainForm::addChildWindow(QWidget *child)
{
    return mChildren->add(child);
}

QList<QMdiSubWindow *> TMainForm::openChildFrames() const
{
    return mChildren->openFrames();
}

bool TMainForm::closeChildWindows(const std::function<bool(const QWidget *)> &which)
{
    return mChildren->close(which);
}

// The names are matched by prefix: closing any window whose name starts with FrmAccounts closes
// every window whose name starts with FrmAcctQueue.
void TMainForm::childWindowClosed(QWidget *child)
{
    // The follow-up queue belongs to the account-group window and closes with it.
    if (child && child->objectName().startsWith(QLatin1String("FrmAccounts")))
        closeChildWindows(
            [](const QWidget *w) { return w->objectName().startsWith(QLatin1String("FrmAcctQueue")); });
}

QWidget *TMainForm::showSingleInstance(const QString &name, const QString &key,
                                       const std::function<QWidget *()> &factory)
{
    // An empty key skips the access check. A denied key returns null without even raising a window
    // that is already open.
    if (!key.isEmpty() && !CheckMenuAccess(key))
        return nullptr;
    // A window that is found is returned even when there is no factory; with no factory and
    // nothing open, the result is null.
    if (QWidget *found = mChildren->raise(name); found || !factory)
        return found;
    QWidget *w = nullptr;
    {
        // The busy cursor covers only building the window, not adding it to the area.
        const ui::BusyCursor busy;
        w = factory();
    }
    // When the factory returns null, nothing is added and the caller gets null.
    if (w)
        addChildWindow(w);
    return w;
}

QTreeWidgetItem *TMainForm::groupRoot() const
{
    return mGroupTree->topLevelItem(0);
}

void TMainForm::LoadGroupTree(const QStringList &groupNames)
{
    QTreeWidgetItem *root = groupRoot();
    // Names are appended without any check for duplicates, so a caller that wants a fresh list
    // clears the root first, as ReloadGroupTree does.
    for (const QString &name : groupNames)
        new QTreeWidgetItem(root, QStringList{name});
    mGroupTree->expandAll();
}

void TMainForm::UpdateMenuItems()
{
    // A frame that has closed but is still waiting to be deleted is not in openChildFrames, so it
    // does not keep the commands enabled.
    const bool any = !openChildFrames().isEmpty();
    for (QAction *a : std::as_const(mWindowCommands))
        a->setEnabled(any);
}

void TMainForm::mergeChildMenus(QMdiSubWindow *active)
{
    // The account-group window's "&Edit" and "&Accounts" menus stand between
    // File and View while it is the active window.
    auto *accountsWindow = active ? qobject_cast<accounts::TFrmAccounts *>(active->widget()) : nullptr;
    // Activating the same account window again, or moving between two windows that are not account
    // windows, changes nothing.
    if (accountsWindow == mMergedFrom)
        return;
    if (mMergedFrom) {
        // The window that stops being active is told before its menus come off the bar.
        mMergedFrom->FormDeactivate();
    }
    for (QAction *a : std::as_const(mMergedActions))
        menuBar()->removeAction(a);
    mMergedActions.clear();
    mMergedFrom = accountsWindow;
    if (!accountsWindow)
        return;
    // The merged menus go in just before View, which places them after File; this relies on the
    // View1 menu that buildMenus creates.
    QAction *before = findChild<QMenu *>(QStringLiteral("View1"))->menuAction();
    for (QMenu *m : accountsWindow->mergedMenus()) {
        menuBar()->insertMenu(before, m);
        mMergedActions << m->menuAction();
    }
    // FormActivate runs only once the window's menus are on the bar.
    accountsWindow->FormActivate();
}

void TMainForm::updateAccountButtons()
{
    // Any open frame whose widget name starts with FrmAccounts enables the buttons.
    bool accounts = false;
    for (QMdiSubWindow *sub : openChildFrames()) {
        if (sub->widget() && sub->widget()->objectName().startsWith(QStringLiteral("FrmAccounts")))
            accounts = true;
    }
    for (QAction *a : std::as_const(mAccountButtons))
        a->setEnabled(accounts);
}

void TMainForm::openDataFolderDocument(const QString &fileName)
{
    // The office's own copy in the data folder comes first, else the one delivered with the program.
    const QString path = qmk::ProgramFiles::document(fileName);
    // An empty path means no copy was found in either place; the message names the file under the
    // data folder.
    if (path.isEmpty()) {
        qmk::showCannotOpen(qmk::appState().DataFolder + fileName);
        return;
    }
    // Internet shortcut files are opened through InternetShortcut rather than handed to the
    // desktop as documents.
    if (fileName.endsWith(QLatin1String(".url"), Qt::CaseInsensitive)) {
        qmk::InternetShortcut::open(path);
        return;
    }
    if (!ui::dialogs().openDocument(path))
        qmk::showCannotOpen(path);
}

void TMainForm::showHelpTopic(int topic)
{
    // Topic 0 gives the contents page; any other topic falls back to the contents page when it has
    // no page of its own.
    const QString page = HelpPages::pageFor(topic);
    if (page.isEmpty()) {
        // An empty folder means no help folder was found, so the message names the program's
        // folder in words instead of a path.
        ui::dialogs().information(
            QStringLiteral("Unable to open the help pages: they are not installed in ")
            + (HelpPages::folder().isEmpty() ? QStringLiteral("the program's folder") : HelpPages::folder())
            + QStringLiteral("."));
        return;
    }
    if (!ui::dialogs().openDocument(page))
        ui::dialogs().information(QStringLiteral("Unable to open the help page: ") + page);
}

void TMainForm::MaintainAccounts(bool newGroup)
{
    accounts::TFrmAccountGroups *made = nullptr;
    // The group window opens under access key 8. Its signals keep the tree in step: an added group
    // is appended, and a deleted one brings a full reload.
    QWidget *w = showSingleInstance(QStringLiteral("FrmAccountGroups"), QStringLiteral("8"), [&]() -> QWidget * {
        made = new accounts::TFrmAccountGroups;
        connect(made, &accounts::TFrmAccountGroups::groupAdded, this,
                [this](const QString &name) { LoadGroupTree({name}); });
        connect(made, &accounts::TFrmAccountGroups::groupDeleted, this,
                [this](const QString &) { ReloadGroupTree(); });
        return made;
    });
    // For File, New, the new-group command runs on whichever window came back, whether just built
    // or raised.
    if (w && newGroup) {
        if (auto *groups = qobject_cast<accounts::TFrmAccountGroups *>(w))
            groups->BtnNewClick();
    }
}

void TMainForm::ReloadGroupTree()
{
    QTreeWidgetItem *root = groupRoot();
    // The old items are deleted before the reload, so no name appears twice.
    qDeleteAll(root->takeChildren());
    dbf::Table &groups = qmk::SharedTables::instance().TblAccountGroups;
    // While the table is closed, the tree keeps only its root.
    if (!groups.isOpen())
        return;
    QStringList names;
    // Every record is read in the table's current order, and the tree shows them in that order.
    for (groups.first(); !groups.eof(); groups.next())
        names << groups.text(QStringLiteral("ACTGRPNAME"));
    LoadGroupTree(names);
}

void TMainForm::FileNewGroupClick()
{
    MaintainAccounts(true);
}
void TMainForm::FileOpenGroupClick()
{
    dbf::Table &groups = qmk::SharedTables::instance().TblAccountGroups;
    if (!groups.isOpen())
        return;
    QString chosen;
    // The picker lives in this inner scope, so its dialog is gone before the account window is
    // built.
    int result = QDialog::Rejected;
    {
        qmk::TFrmOpenFile picker(groups, this);
        result = qmk::DialogRunner::exec(picker);
        chosen = picker.chosenGroup();
    }
    if (result == QDialog::Accepted && !chosen.isEmpty()) {
        // Group names are cut to 50 characters, as in OpenSelectedGroup1Click and ReopenLastGroup:
        // a 60-character choice opens as its first 50.
        const QString name = chosen.left(50);
        qmk::appState().setCurrentGroupName(name);
        OpenAccountGroup(name);
    } else if (result == qmk::TFrmOpenFile::ResultNew) {
        FileNewGroupClick();
    }
}
void TMainForm::BackupRestore1Click()
{
    {
        // Every child window is asked to close first; the busy cursor lasts only while they close,
        // not while the dialog runs.
        ui::BusyCursor busy;
        closeChildWindows();
    }
    // The dialog closes the shared tables around its work and opens them again; after a restore
    // the group tree shows the groups the restored list holds.
    admin::TFrmBackup::execute(this, true);
    ReloadGroupTree();
}
void TMainForm::ImportData1Click()
{
    if (!CheckMenuAccess(QStringLiteral("3")))
        return;
    exchange::TFrmImport wizard(this);
    qmk::DialogRunner::exec(wizard);
}
void TMainForm::ExportData1Click()
{
    if (!CheckMenuAccess(QStringLiteral("4")))
        return;
    exchange::TFrmExport wizard(this);
    qmk::DialogRunner::exec(wizard);
}
void TMainForm::RepairDatabaseFiles1Click()
{
    if (!CheckMenuAccess(QStringLiteral("5")))
        return;
    dbf::Table &inUse = qmk::SharedTables::instance().TblInUse;
    // Any count above one row in the in-use table stops the repair before the question is even
    // asked.
    if (inUse.isOpen() && inUse.recordCount() > 1) {
        ui::dialogs().warning(QStringLiteral(
            "Another user is currently logged into Quillmark.  All users other than yourself must be logged out "
            "before this option can be performed."));
        return;
    }
    const auto answer = ui::dialogs().message(
        ui::BoxKind::Information,
        QStringLiteral("This option will repair any damage to the database files that may have been cause by a "
                       "system crash, or power outage.  Pressing Yes will repair the files, close the program and "
                       "then reload the program."),
        ui::Buttons::YesNoCancel);
    // Only Yes goes on; No and Cancel both return without changing anything.
    if (answer != ui::Answer::Yes)
        return;
    const QString globalIni =
        dbf::FileResolver::resolve(qmk::appState().DataFolder, qmk::GlobalSettings::fileName());
    // The pack counter in the global settings file is set to 0 before the window closes.
    ini::IniFile::update(globalIni,
                         [](ini::IniFile &ini) { qmk::GlobalSettings::TimesSinceLastPacked.write(ini, 0); });
    // This flag makes FormDestroy delete the index files and restart the program once the window
    // has been destroyed.
    RepairRequested = true;
    close();
}
void TMainForm::MaintainUsers1Click()
{
    showSingleInstance(QStringLiteral("FrmUsers"), QString(), [this]() -> QWidget * {
        auto *w = new admin::TFrmUsers;
        // When the signed-in user's own row changes, the administrator menu and the user panel
        // follow the new level and name.
        connect(w, &admin::TFrmUsers::signedInUserChanged, this, [this]() {
            setAdministratorMenuEnabled(qmk::appState().CurrentUserLevel == 10);
            setUserPanel(qmk::appState().CurrentUserName);
        });
        return w;
    });
}

void TMainForm::MaintainMenuSecurity1Click()
{
    showSingleInstance(QStringLiteral("FrmSecurity"), QString(),
                       []() -> QWidget * { return new admin::TFrmSecurity; });
}
void TMainForm::ViewAuditTrailLog1Click()
{
    showSingleInstance(QStringLiteral("FrmAuditTrail"), QString(),
                       []() -> QWidget * { return new admin::TFrmAuditTrail; });
}
void TMainForm::SystemConfiguration1Click()
{
    if (!CheckMenuAccess(QStringLiteral("1")))
        return;
    admin::TFrmOptions options(this);
    qmk::DialogRunner::exec(options);
}
void TMainForm::FileExitClick()
{
    close();
}
void TMainForm::SpdBtnMasterLettersClick()
{
    showSingleInstance(QStringLiteral("FrmMasterLetter"), QStringLiteral("7"), [this]() -> QWidget * {
        auto *w = new letters::TFrmMasterLetter;
        return w;
    });
}

void TMainForm::InsuranceCarriers1Click()
{
    showSingleInstance(QStringLiteral("FrmCarriers"), QStringLiteral("8"),
                       []() -> QWidget * { return new accounts::TFrmCarriers; });
}

void TMainForm::AccountGroups1Click()
{
    MaintainAccounts(false);
}

void TMainForm::DenialTypes1Click()
{
    showSingleInstance(QStringLiteral("FrmDenialTypes"), QStringLiteral("14"),
                       []() -> QWidget * { return new accounts::TFrmDenialTypes; });
}

void TMainForm::SpdBtnGovtClick()
{
    showSingleInstance(QStringLiteral("FrmGovtInfo"), QString(),
                       []() -> QWidget * { return new admin::TFrmGovtInfo; });
}
void TMainForm::SpdBtnWebClick()
{
    openDataFolderDocument(QStringLiteral("resources.url"));
}
void TMainForm::ProcessBatchLetters1Click()
{
    letters::TFrmBatchLetters batch(this);
    qmk::DialogRunner::exec(batch);
}

void TMainForm::ToolbarMenu1Click()
{
    // The menu check has already toggled when triggered fires, so it gives the new visibility.
    mToolBar->setVisible(mToolbarCheck->isChecked());
}

void TMainForm::GroupSelector1Click()
{
    mGroupTree->setVisible(mGroupSelectorCheck->isChecked());
}

void TMainForm::StatusReport1Click()
{
    showSingleInstance(QStringLiteral("FrmStatusReport"), QString(),
                       []() -> QWidget * { return new reports::TFrmStatusReport; });
}
void TMainForm::AccountAnalysisReport1Click()
{
    showSingleInstance(QStringLiteral("FrmAnalysisReport"), QString(), []() -> QWidget * {
        auto *w = new reports::TFrmAnalysisReport;
        w->setProperty("noMaximizeButton", true); // an options window: close and minimise boxes
        return w;
    });
}
void TMainForm::BenefitsVerificationForm1Click()
{
    showSingleInstance(QStringLiteral("FrmForms"), QString(), [this]() -> QWidget * {
        auto *w = new letters::TFrmForms;
        return w;
    });
}
void TMainForm::LabelsEnvelopes1Click()
{
    if (!CheckMenuAccess(QStringLiteral("9")))
        return;
    // Labels and envelopes run as a modal dialog rather than as a child window, after the access
    // check.
    letters::TFrmPrintLabels dlg(this);
    qmk::DialogRunner::exec(dlg);
}

void TMainForm::WindowCascadeItemClick()
{
    mChildren->cascade();
}
void TMainForm::WindowTileItemClick()
{
    mChildren->tile();
}
void TMainForm::WindowArrangeItemClick()
{
    mChildren->arrangeIcons();
}
void TMainForm::WindowMinimizeItemClick()
{
    mChildren->minimizeAll();
}

void TMainForm::Contents1Click()
{
    showHelpTopic(0);
}
void TMainForm::SearchForHelpOn1Click()
{
    // Search opens the same contents page as Contents.
    showHelpTopic(0);
}
void TMainForm::QuickStartTutorial1Click()
{
    openDataFolderDocument(QStringLiteral("QMKManual.pdf"));
}
void TMainForm::Services1Click()
{
    // These topic numbers are passed as they stand; pageFor falls back to the contents page when a
    // topic has no file.
    showHelpTopic(1168);
}
void TMainForm::StepsforSuccess2Click()
{
    showHelpTopic(1169);
}
void TMainForm::BrackenfoldWebSite1Click()
{
    openDataFolderDocument(QStringLiteral("website.url"));
}
void TMainForm::ShowWelcomeScreen1Click()
{
    ShowWelcomeScreen();
}

void TMainForm::HelpAboutItemClick()
{
    TFrmAbout about(this);
    qmk::DialogRunner::exec(about);
}

void TMainForm::OpenSelectedGroup1Click()
{
    QTreeWidgetItem *item = mGroupTree->currentItem();
    // The root item is not a group, so it, like an empty selection, does nothing here.
    if (!item || item == groupRoot())
        return;
    const QString name = item->text(0).left(50);
    qmk::appState().setCurrentGroupName(name);
    OpenAccountGroup(name);
}

void TMainForm::RemoveGroup1Click()
{
    QTreeWidgetItem *item = mGroupTree->currentItem();
    // When the root is selected or nothing is, an empty name goes to the delete routine, along
    // with the names of the group windows now open.
    const QString name = (item && item != groupRoot()) ? item->text(0) : QString();
    const auto outcome =
        accounts::AccountGroupOps::deleteGroup(name, qmk::SharedTables::instance().TblAccountGroups,
                                               accounts::TFrmAccountGroups::openGroupWindowNames(mMdi));
    // The tree reloads for every outcome except NotDeleted.
    if (outcome != accounts::AccountGroupOps::DeleteOutcome::NotDeleted)
        ReloadGroupTree();
}

accounts::TFrmAccounts *TMainForm::activeAccountWindow() const
{
    // The toolbar's account commands go to the active child when it is the
    // account-group window, else to the account-group window that is open.
    if (QMdiSubWindow *sub = mMdi->activeSubWindow())
        if (auto *w = qobject_cast<accounts::TFrmAccounts *>(sub->widget()))
            return w;
    // When the active child is not an account window, the first open frame holding one is used;
    // closed frames waiting for deletion are skipped.
    for (QMdiSubWindow *sub : openChildFrames())
        if (auto *w = qobject_cast<accounts::TFrmAccounts *>(sub->widget()))
            return w;
    return nullptr;
}

void TMainForm::TBNewAcctClick()
{
    if (accounts::TFrmAccounts *w = activeAccountWindow())
        w->NewAccount1Click();
}

void TMainForm::TBNewLetterClick()
{
    if (accounts::TFrmAccounts *w = activeAccountWindow())
        w->NewLetter1Click();
}

void TMainForm::TBNewNoteClick()
{
    if (accounts::TFrmAccounts *w = activeAccountWindow())
        w->NewNote1Click();
}

void TMainForm::TBFindAcctClick()
{
    if (accounts::TFrmAccounts *w = activeAccountWindow())
        w->ListAccounts2Click();
}

bool TMainForm::event(QEvent *event)
{
    // The hint of whatever is under the mouse, in this window or one of its children, goes to
    // panel 0.
    if (event->type() == QEvent::StatusTip) {
        showStatusHint(static_cast<QStatusTipEvent *>(event)->tip());
        // Returning true keeps QMainWindow from showing the tip as the status bar's own message.
        return true;
    }
    return QMainWindow::event(event);
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    // FormClose runs only on the first close. Later close events are accepted without it, and the
    // window never refuses to close.
    if (!mClosed) {
        mClosed = true;
        FormClose();
    }
    event->accept();
}

void TMainForm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Only the first show queues FormShow; later shows, after a minimise for example, do not sign
    // in again.
    if (!mShown) {
        mShown = true;
        // Sign-in and the rest run once the window is on screen.
        QMetaObject::invokeMethod(this, &TMainForm::FormShow, Qt::QueuedConnection);
    }
}

void TMainForm::FormCreate()
{
    // mCreated tells FormShow, FormClose and FormDestroy that the start-up sequence has run.
    mCreated = true;
    mDatePanel->setText(QStringLiteral("Date: ") + qmk::DateFormat::formatDate(qmk::CurrentDate()));
    RepairRequested = false;

    qmk::ProgramLifecycle::Hooks hooks;
    hooks.parent = this;
    hooks.loadGroupTree = [this](const QStringList &names) { LoadGroupTree(names); };
    // The lifecycle fills the group tree through the hook while it starts, and its settings stay
    // readable after start() returns, whatever the outcome.
    qmk::ProgramLifecycle lifecycle(std::move(hooks));
    const bool started = lifecycle.start();

    // The workstation's own settings, as the sequence read them.
    const qmk::ProgramLifecycle::WorkstationSettings &ws = lifecycle.settings();
    FirstRun = ws.firstRun;
    MaxInactiveMinutes = ws.maxInactiveMinutes;
    mInactivity->setMaxInactiveMinutes(MaxInactiveMinutes);
    // The tree gets its saved width and the MDI area the rest, never less than 400: with a
    // 1024-wide window and a saved width of 161, the sizes are 161 and 863.
    mSplitter->setSizes({ws.groupViewWidth, qMax(400, width() - ws.groupViewWidth)});
    mToolbarCheck->setChecked(ws.toolbar);
    mGroupSelectorCheck->setChecked(ws.groupList);
    NoSavedPlacement = ws.noSavedPlacement;
    mGroupTree->setVisible(mGroupSelectorCheck->isChecked());
    // The settings are applied even when the start fails, but the menu access check and the
    // inactivity timer only start after a successful one.
    if (!started)
        return;
    setMenuAccessCheck([](const QString &key) { return qmk::MenuAccess::CheckMenuAccess(key); });
    mInactivityTimer->start();
}

// This lets a caller replace the 30 s check, the warning's countdown tick and the pause after the
// windows close at a session's end.
void TMainForm::setInactivityTimings(int checkMs, int countdownTickMs, int endSessionDelayMs)
{
    mInactivityTimer->setInterval(checkMs);
    mCountdownTickMs = countdownTickMs;
    mEndSessionDelayMs = endSessionDelayMs;
}

void TMainForm::Timer1Timer()
{
    // One warning at a time: the check goes on running while the warning waits for its "Ok".
    if (mWarningOpen || mTerminateRequested || !mInactivity->limitPassed())
        return;
    // The stamp comes before the warning, so the checks that run while it waits find the limit not
    // yet passed.
    mInactivity->stamp();
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
    // The result starts as Rejected: anything but an accepted warning ends the session in mode 1.
    int result = QDialog::Rejected;
    mWarningOpen = true;
    {
        admin::TFrmInactiveMsg warning(
            this, [this](int mode) { EndSession(mode); }, mCountdownTickMs);
        // The warning is the one dialog that EndSession leaves running.
        mWarning = &warning;
        result = warning.exec();
    }
    mWarningOpen = false;
    if (result != QDialog::Accepted)
        EndSession(1);
}

void TMainForm::EndSession(int mode)
{
    // A call that comes after termination has been requested does nothing; mode 2 never sets the
    // flag, so it can run again.
    if (mTerminateRequested)
        return;
    {
        ui::BusyCursor busy;
        // Every dialog ends first, without a question: the one opened from the menus as it says
        // itself (only when still on screen), every other one, whoever opened it, as Cancel. What
        // shows while the windows close (a question of a window's close handling) ends the same
        // way, and so does a dialog the code under an ended one opens once it resumes. The
        // warning that runs the session's end stays.
        qmk::DialogRunner::setEndingAll(true, mWarning);
        // Dialogs are ended twice, before the windows close and again after the delay, to catch
        // any that opened between the two.
        qmk::DialogRunner::endAll(mWarning);
        QApplication::processEvents();
        closeChildWindows();
        // Events are processed on both sides of the configured delay, before the second sweep.
        qmk::DelayMs(mEndSessionDelayMs);
        QApplication::processEvents();
        qmk::DialogRunner::endAll(mWarning);
    }
    // Mode 2 only closes everything and clears the ending state; the program and the inactivity
    // timer keep running.
    if (mode == 2) {
        qmk::DialogRunner::setEndingAll(false);
        return;
    }
    // The program ends without the main window's close handling: nothing is saved, no backup is
    // offered, and the session row is left for the next start's tidy.
    mTerminateRequested = true;
    mInactivityTimer->stop();
    // mTerminate lets a caller replace the exit; without it the event loop exits with 0.
    if (mTerminate)
        mTerminate();
    else
        QCoreApplication::exit(0);
}

void TMainForm::FormShow()
{
    // A window that never ran the start-up sequence, or is already closing, signs nobody in.
    if (!mCreated || mClosed)
        return;
    qmk::AppState &st = qmk::appState();
    // splashDone is emitted even after a failed start, just before the failed start closes the
    // window.
    emit splashDone();
    if (st.TableOpenFailed) {
        close();
        return;
    }

    {
        // Declining sign-in counts as a failed start, so FormDestroy will not save the placement.
        admin::TFrmLogin login(this);
        if (login.exec() != QDialog::Accepted) {
            st.TableOpenFailed = true;
            close();
            return;
        }
    }
    setUserPanel(st.CurrentUserName);
    // As in MaintainUsers1Click, the administrator menu is enabled only for level 10.
    setAdministratorMenuEnabled(st.CurrentUserLevel == 10);

    mPlacement->setIniFileName(qmk::QmkPaths::iniFile());
    // With no saved placement the window opens maximised; otherwise the saved one is restored from
    // the workstation's settings file.
    if (NoSavedPlacement)
        showMaximized();
    else
        mPlacement->RestorePlacement();

    // Pending events are handled so that the new size is in effect before the group window and the
    // welcome window open.
    QApplication::processEvents();
    ReopenLastGroup();
    mToolBar->setVisible(mToolbarCheck->isChecked());
    if (FirstRun)
        ShowWelcomeScreen();

    ini::IniFile qmkIni(qmk::QmkPaths::iniFile());
    st.AuditTrailDisabled = qmk::WorkstationSettings::AuditTrailDisabled.read(qmkIni);
    // The size warning goes only to user 000, and only while the trail is on and warning is set.
    // With a threshold of 100, 101 records warn and 100 do not.
    if (st.CurrentUserNo == QLatin1String("000") && !st.AuditTrailDisabled
        && qmk::WorkstationSettings::AuditTrailWarn.read(qmkIni)) {
        const int warnSize = qmk::TextToInt(qmk::WorkstationSettings::AuditTrailWarnSize.read(qmkIni));
        if (warnSize < qmk::SharedTables::instance().TblAuditTrail.recordCount())
            ui::dialogs().information(QStringLiteral(
                "The Audit Trail database has exceeded the maximum threshold of allowed records that you have "
                "specified.  The file can be purged or the threshold can be increased via the Administrator "
                "Security menu."));
    }
}

void TMainForm::ReopenLastGroup()
{
    // Only the first open-account entry is reopened, and only when its name is still found through
    // the ACTGRPNAME index.
    const QString name = qmk::WorkstationSettings::openAccount(1).read(ini::IniFile(qmk::QmkPaths::iniFile()));
    if (name.isEmpty())
        return;
    dbf::Table &groups = qmk::SharedTables::instance().TblAccountGroups;
    if (!groups.isOpen())
        return;
    groups.setCurrentTag(QStringLiteral("ACTGRPNAME"));
    if (!groups.findKey({name}))
        return;
    // The name is taken from the table rather than from the settings and is cut to 50 characters,
    // like the other ways of opening a group.
    const QString found = groups.text(QStringLiteral("ACTGRPNAME")).left(50);
    qmk::appState().CurrentGroupName = found;
    OpenAccountGroup(found);
}

// Only a window named exactly FrmAccounts is closed here; if it refuses, the new group does not
// open.
void TMainForm::OpenAccountGroup(const QString &name)
{
    // Only one account-group window: the open one closes, with its queue, before the next opens.
    if (!closeChildWindows([](const QWidget *w) { return w->objectName() == QLatin1String("FrmAccounts"); }))
        return;
    ui::BusyCursor busy;
    // A factory set by a caller replaces the stock window and skips all of the wiring below.
    if (mGroupWindowFactory) {
        if (QWidget *w = mGroupWindowFactory(name))
            addChildWindow(w);
        return;
    }
    auto *w = new accounts::TFrmAccounts;
    // A window whose tables failed to open is deleted without ever being shown or added.
    if (w->tableOpenFailed()) {
        delete w;
        return;
    }
    // The window can switch the account buttons itself; that holds until the next open, close or
    // activation runs updateAccountButtons again.
    connect(w, &accounts::TFrmAccounts::toolbarCommandsEnabled, this, [this](bool on) {
        for (QAction *a : std::as_const(mAccountButtons))
            a->setEnabled(on);
    });
    connect(w, &accounts::TFrmAccounts::accountQueueRequested, this, [this, w]() {
        // The owner is held through a QPointer, so that once the account window is deleted the
        // queue's connections and the activation lambda skip it.
        QPointer<accounts::TFrmAccounts> owner(w);
        showSingleInstance(QStringLiteral("FrmAcctQueue"), QString(), [this, owner]() -> QWidget * {
            auto *queue = new accounts::TFrmAcctQueue;
            queue->setProperty("noMaximizeButton", true); // the queue is never maximised
            if (owner) {
                connect(queue, &accounts::TFrmAcctQueue::accountSelected, owner,
                        &accounts::TFrmAccounts::ProcessGridClick);
                connect(queue, &accounts::TFrmAcctQueue::activateAccountWindow, owner, [owner]() {
                    if (owner)
                        owner->MakeActiveWindow(QString());
                });
            }
            return queue;
        });
    });
    addChildWindow(w);
}

void TMainForm::ShowWelcomeScreen()
{
    // made tells a newly built window from a raised one; only a new one is centred.
    bool made = false;
    QWidget *w = showSingleInstance(QStringLiteral("FrmWelcome"), QString(), [this, &made]() -> QWidget * {
        auto *w = new TFrmWelcome;
        w->setProperty("noMaximizeButton", true); // a dialog frame with close and minimise boxes
        made = true;
        connect(w, &TFrmWelcome::learnRequested, this, &TMainForm::QuickStartTutorial1Click);
        connect(w, &TFrmWelcome::startRequested, this, [this]() {
            qmk::appState().CurrentGroupName = QStringLiteral("Working");
            OpenAccountGroup(QStringLiteral("Working"));
        });
        return w;
    });
    // A new welcome window stands in the middle of the free work area, frame and all.
    if (made && w) {
        if (auto *frame = qobject_cast<QMdiSubWindow *>(w->parentWidget())) {
            // adjustSize comes first so that the frame's size takes in its decorations before it
            // is centred.
            frame->adjustSize();
            frame->move(TFrmWelcome::centredPosition(mMdi->viewport()->size(), frame->size()));
        }
    }
}

void TMainForm::FormClose()
{
    // Without a completed FormCreate there are no settings to save, but the child windows still
    // close.
    if (!mCreated) {
        closeChildWindows();
        return;
    }
    QStringList openGroups;
    {
        const auto subs = openChildFrames();
        // The titles of open group windows are collected last to first, the same order in which
        // ChildWindows closes them.
        for (auto it = subs.crbegin(); it != subs.crend(); ++it) {
            QWidget *w = (*it)->widget();
            if (w && w->objectName().startsWith(QLatin1String("FrmAccounts")))
                openGroups << w->windowTitle();
        }
    }
    // The order is: save the settings, close the shared tables, close the child windows, offer a
    // backup using the value the save returned, and close the audit trail last.
    const int lastBackup = qmk::ProgramLifecycle::saveWorkstationSettings(
        mToolbarCheck->isChecked(), mGroupSelectorCheck->isChecked(), openGroups);
    qmk::ProgramLifecycle::closeSharedTables();
    closeChildWindows();
    qmk::ProgramLifecycle::offerBackup(lastBackup, [this] { admin::TFrmBackup::execute(this, false); });
    qmk::ProgramLifecycle::closeAuditTrail();
}

void TMainForm::FormDestroy()
{
    // Runs while the window is destroyed, where an exception would end the program unexplained.
    try {
        qmk::AppState &st = qmk::appState();
        // The placement is saved only after a start that signed in and showed the window.
        if (!st.TableOpenFailed && mShown && mCreated)
            mPlacement->SavePlacement();
    } catch (...) {
        ui::Application::showCurrentException();
    }
    if (!RepairRequested)
        return;
    try {
        qmk::AppState &st = qmk::appState();
        // The shared tables close before the .mdx files are deleted; the extension is matched
        // without regard to case.
        qmk::SharedTables::instance().closeAll();
        const QDir dir(st.DataFolder);
        for (const QString &f : dir.entryList(QDir::Files)) {
            if (f.endsWith(QLatin1String(".mdx"), Qt::CaseInsensitive))
                QFile::remove(dir.filePath(f));
        }
        // After a one-second pause the window hides before the restart.
        qmk::DelayMs(1000);
        hide();
        // mRestart lets a caller replace starting a new copy of the executable with no arguments.
        if (mRestart)
            mRestart();
        else
            ui::dialogs().startProcess(QCoreApplication::applicationFilePath(), {});
    } catch (...) {
        ui::Application::showCurrentException();
    }
}

} // namespace app
