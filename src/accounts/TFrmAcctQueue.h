#pragma once

#include "accounts/QueueFilter.h"
#include "accounts/TableWatch.h"
#include "platform/dbf/Table.h"

#include <QHash>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QTabWidget;
class QTableView;
namespace qmk {
class DateBox;
class TQMKPlace;
}

namespace dbf {
class TableModel;
}

namespace accounts {

// The follow-up queue of the open account group (window "FrmAcctQueue"): the accounts due for
// work, filtered by the choices of its Filters tab, which the workstation keeps in QMK.INI
// [Queue]. It only filters and shows; the account window follows it through its signals.
class TFrmAcctQueue : public QWidget
{
    Q_OBJECT
public:
    explicit TFrmAcctQueue(QWidget *parent = nullptr);
    ~TFrmAcctQueue() override;

    dbf::Table TblAccount;

    bool openFailed() const { return mOpenFailed; }
    dbf::TableModel *model() const { return mModel; }
    // The choices of the Filters tab as they stand.
    accounts::QueueChoices choices() const;
    accounts::QueueSettings settings() const;

signals:
    // The queue moved to an account (the account window follows).
    void accountSelected(const QString &accountNumber);
    // A row was double-clicked: the account window comes to the front.
    void activateAccountWindow();

public slots:
    void SetwwFilter();
    void LoadSettings();
    void SaveSettings();
    void PageControl1Change(int index);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool event(QEvent *event) override;

private:
    void buildFilters(QWidget *page);
    void fillLists();
    // Fills again each list (and the names the grid shows) whose table changed since it was
    // drawn: users, carriers and denial types change in other windows while the queue is open.
    void refreshLists();
    // The queue is looked at again: rows changed since it was drawn are shown as they are now.
    void lookedAtAgain();
    void frameStateChanged(Qt::WindowStates before, Qt::WindowStates now);
    void fillUsers();
    void fillCarriers();
    void fillDenials();
    void rowChanged();
    // Moves the queue's cursor to the row and tells the account window; when the row's account
    // has gone, says so and shows the queue's rows as they now are. False then.
    bool followRow(int row);
    void showRowsAgain();

    QTabWidget *mPages = nullptr;     // "Queue", then "Filters"
    QTableView *mQueueGrid = nullptr; // the accounts due
    QCheckBox *CkBxDisplayQueue = nullptr;
    qmk::DateBox *DateFUDate = nullptr;
    QLineEdit *EdBalance = nullptr;
    QRadioButton *RbAllUsers = nullptr, *RbOnlyUser = nullptr;
    QComboBox *CbUsers = nullptr;
    QRadioButton *RbAllCarriers = nullptr, *RbOnlyCarrier = nullptr;
    QComboBox *CbCarriers = nullptr;
    QRadioButton *RbAllStatus = nullptr, *RbOnlyStatus = nullptr;
    QComboBox *CbStatus = nullptr;
    QRadioButton *RbAllPriority = nullptr, *RbOnlyPriority = nullptr;
    QComboBox *CbPriority = nullptr;
    QRadioButton *RbAllDenial = nullptr, *RbOnlyDenial = nullptr;
    QComboBox *LupDenial = nullptr;
    qmk::TQMKPlace *mPlacement = nullptr;

    dbf::TableModel *mModel = nullptr;
    TableWatch mUserWatch;
    TableWatch mCarrierWatch;
    TableWatch mDenialWatch;
    TableWatch mAccountsWatch{TblAccount};
    QHash<QString, QString> mUserNames;   // EMPMSNUM -> name, for the User column
    QHash<QString, QString> mDenialNames; // DENIALNO -> description, for the Denial Type column
    QStringList mStatusNames;
    QStringList mPriorityNames;
    bool mOpenFailed = false;
};

} // namespace accounts
