#pragma once

#include "accounts/AccountOps.h"
#include "accounts/AccountViewRecord.h"
#include "accounts/TableWatch.h"
#include "core/AuditTrail.h"
#include "platform/dbf/Table.h"

#include <QStringList>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QStandardItemModel;
class QMenu;
class QKeyEvent;
class QTabWidget;
class QTextEdit;
class QTableView;
class QTimer;
class QToolBar;
namespace qmk {
class AccountHold;
class TQMKPlace;
}

namespace dbf {
class TableModel;
}

namespace accounts {

class AccountFieldBinding;
class RowEditState;

// The window in which the office works the accounts of one group (window name "FrmAccounts",
// caption the group name): one account at a time on six tabs, eight sort orders, a find dialog,
// the account's letters and notes, its user fields. Changes are saved, never thrown away, when
// the user moves to another account, leaves the window or opens the Accounts menu; each save of
// the account is written to the audit trail, and so is an account that stayed on screen.
//
// The main window makes it for appState().CurrentGroupName and shows it when
// tableOpenFailed() is false; while it is the active child the main window shows
// mergedMenus() ("&Edit", "&Accounts") between its File and View menus.
class TFrmAccounts : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmAccounts(QWidget *parent = nullptr);
    ~TFrmAccounts() override;

    bool tableOpenFailed() const { return mTableOpenFailed; }

    // The window's menus for the main window's menu bar: "&Edit" (object name "Edit1") and
    // "&Accounts" (object name "Accounts1"), in that order.
    QList<QMenu *> mergedMenus() const;
    QMenu *editMenu() const { return mEditMenu; }
    QMenu *accountsMenu() const { return mAccountsMenu; }

    // Saves the account, then its letters, notes and user fields, whichever is being changed;
    // a letter or note that the note dialog or the letter editor has open is left to it.
    // False when a save failed (the user was told; the row stays in edit state).
    bool PostPendingEdits();
    // Puts the account into edit state (taking its record lock); false, after a message, when
    // another workstation is changing it.
    bool EnsureAccountEditing();
    // Shows the carrier's phone, fax and address for policy n (1 to 3; 4: all three).
    void ShowPolicyCarrierInfo(int n);
    // An audit entry for this window's group (kind 1 compares with the account as it stood when
    // it became current).
    bool WriteAuditTrail(int kind, const QString &accountNumber, const QString &letterName = QString());

    QString LastViewedAccount() const { return mViewRecord.lastRecorded(); }
    QStringList statusList() const { return mStatusList; }

    dbf::Table TblAccount;
    dbf::Table TblAccountShadow;
    dbf::Table TblLetters;
    dbf::Table TblNotes;
    dbf::Table TblFields;
    dbf::Table TblConfig;
    dbf::Table TblCarriers;
    dbf::Table TblLabels;

signals:
    // The main window's New Account, New Letter, New Note and Find an Account buttons.
    void toolbarCommandsEnabled(bool enabled);
    // The follow-up queue window should be made (none exists yet when this is sent).
    void accountQueueRequested();

public slots:
    // Commands of the "&Accounts" menu and of the main window's toolbar.
    void NewAccount1Click();
    void DeleteAccount1Click();
    void ListAccounts2Click();
    void MoveAccount1Click();
    void NewLetter1Click();
    void EditLetter1Click();
    void PrintLetter1Click();
    void DeleteLetter1Click();
    void NewNote1Click();
    void EditNote1Click();
    void DeleteNote1Click();
    void AddLabeltoPrintQueue1Click();
    void ShowAccountQueue1Click();

    // The main window tells the child when it becomes and stops being the active one.
    void FormActivate();
    void FormDeactivate();

    // The follow-up queue's hooks: follow the queue's account; and also come to the front.
    void ProcessGridClick(const QString &accountNumber);
    void MakeActiveWindow(const QString &accountNumber);

    void CmBxIndexChange(int position);
    void TimerViewTimer();

    // Whether a key pressed in the note text opens the note for editing.
    static bool opensNote(const QKeyEvent &key);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool event(QEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void FormCreate();
    bool openTables();
    void openFailed();
    // The fields of a page that Tab stops at, in Tab order.
    QList<QWidget *> pageFields(QWidget *page) const;
    void setUpDetailGrids();
    // Layout: the window's widgets, each part in its own function.
    void buildWidgets();
    QToolBar *buildToolBar();
    QFormLayout *buildAccountHeader();
    void buildMenus();
    QWidget *buildPatientTab();
    QWidget *buildInsuranceTab();
    QWidget *buildStatusTab();
    QWidget *buildLettersTab();
    QWidget *buildNotesTab();
    QWidget *buildMiscTab();
    // Fills again the lists whose table changed since they were drawn.
    void refreshLists();
    void loadCarrierLists();
    void loadUserList();
    void loadDenialList();
    void loadCodeList(QComboBox *box, const QStringList &entries);
    void loadFieldCaptions();
    void TblAccountAfterScroll();
    void moveAccount(const std::function<void()> &move);
    void EdSearchChange(const QString &text);
    void fieldLeft(const QString &field);
    bool EnsureFieldsEditing();
    // Starts an edit of the row (see EnsureAccountEditing), telling the user why it cannot.
    bool startEditing(RowEditState &row, AccountFieldBinding *binding, const QString &heldMessage);
    bool postAccount();
    bool postDetail(dbf::Table &table);
    void carrierEntered(int policy);
    void Carrier1NotInList(int policy, const QString &typed);
    bool carrierExists(const QString &key);
    void updateMenuState(bool post);
    void refreshDetails();
    void refreshGrids();
    // What other workstations did while the user looked elsewhere: an account deleted under the
    // user's eyes is left, letters and notes added to it show.
    void catchUpWithOthers();
    // When the account on screen is no longer in the group (deleted or moved at another
    // workstation), moves on to the next account, after saying so when `tell`; true then.
    bool leaveGoneAccount(bool tell);
    // Holds the account on screen (see qmk::AccountHold) so a row of it may be added or start
    // being changed; tells the user, naming the account, when it cannot.
    bool holdAccount(qmk::AccountHold &hold, const QString &notDone);
    // The account that becomes current when the one on screen leaves the group; and showing it
    // after a delete or move, or staying on the account when the command did not happen.
    dbf::Bookmark neighbour();
    void showAfter(AccountOps::Outcome outcome, const QString &number, dbf::Bookmark after);
    void runDetailCommand(bool (*command)(dbf::Table &, dbf::Table &, QWidget *), dbf::Table &detail);
    void showCurrentNote();
    void closeWindow();
    void saveSettings();

    bool mTableOpenFailed = false;
    bool mLoading = false;
    bool mMaking = true; // until the first account is shown
    bool mSettingsSaved = false;
    QString mGroup;
    QStringList mStatusList;
    QStringList mPriorityList;
    qmk::FieldSnapshot mFieldSnapshot;
    AccountViewRecord mViewRecord;
    // Letter and note commands running: their dialog owns the letter or note row meanwhile.
    int mDetailCommands = 0;
    bool CreatingLetter = false;
    bool PrintingLetter = false;

    // The lists drawn from the carriers, denial types and users: other windows and workstations
    // change those tables while this window stays open.
    TableWatch mCarrierWatch{TblCarriers};
    TableWatch mDenialWatch;
    TableWatch mUserWatch;
    TableWatch mLettersWatch{TblLetters};
    TableWatch mNotesWatch{TblNotes};
    QStandardItemModel *mCarrierModel = nullptr; // one list for the three policies

    // The account's and its custom fields' edit and save rules; the bindings show them.
    std::unique_ptr<RowEditState> mAccountEdit;
    std::unique_ptr<RowEditState> mFieldsEdit;
    AccountFieldBinding *mAccountBinding = nullptr;
    AccountFieldBinding *mFieldsBinding = nullptr;
    dbf::TableModel *mLettersModel = nullptr;
    dbf::TableModel *mNotesModel = nullptr;

    QTabWidget *mPages = nullptr;
    QLineEdit *mSearch = nullptr;
    QComboBox *mSortBox = nullptr;
    QLabel *mActName = nullptr;
    QLabel *mActNumber = nullptr;
    std::array<QComboBox *, 3> mCarrierBoxes{};
    std::array<QLabel *, 3> mCarrierPhone{}, mCarrierFax{}, mCarrierAddress{};
    QComboBox *mStatusBox = nullptr;
    QComboBox *mPriorityBox = nullptr;
    QComboBox *mDenialBox = nullptr;
    QComboBox *mUserBox = nullptr;
    QStandardItemModel *mUserModel = nullptr; // the user box's own list: name, then user code
    QTableView *mLettersGrid = nullptr;
    QTableView *mNotesGrid = nullptr;
    QTextEdit *mNoteText = nullptr;
    QTimer *mTimerView = nullptr;
    qmk::TQMKPlace *mPlacement = nullptr;

    QMenu *mEditMenu = nullptr;
    QMenu *mAccountsMenu = nullptr;
    QMenu *mPopupMenu = nullptr;
    QList<QAction *> mLetterItems; // enabled only while a letter of the account is current
    QList<QAction *> mNoteItems;
    QList<QAction *> mShowQueueItems;
};

} // namespace accounts
