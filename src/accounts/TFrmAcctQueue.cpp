#include "accounts/TFrmAcctQueue.h"

#include "accounts/RefillingCombo.h"

#include "core/AccountHold.h"
#include "core/AppState.h"
#include "core/DateBox.h"
#include "core/DateFormat.h"
#include "core/GroupFiles.h"
#include "core/QmkPaths.h"
#include "core/SharedTables.h"
#include "core/TQMKPlace.h"
#include "core/TableRoutines.h"
#include "core/WorkstationSettings.h"
#include "platform/dbf/TableModel.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/RecordGrid.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QSignalBlocker>
#include <QMdiSubWindow>
#include <QTimer>
#include <QVBoxLayout>

namespace accounts {

namespace {

using accounts::QueueChoices;
using accounts::QueueFilter;
using accounts::QueueSettings;

// value field -> shown field of every row of a shared table, in its current order.
QList<QPair<QString, QString>> entriesOf(dbf::Table &t, const QString &shown, const QString &value,
                                         const QString &tag)
{
    QList<QPair<QString, QString>> out;
    if (!t.isOpen())
        return out;
    const QString previousTag = t.currentTag();
    const dbf::Bookmark previous = t.bookmark();
    t.setCurrentTag(tag);
    for (t.first(); !t.eof(); t.next())
        out.append({t.text(shown), t.text(value).trimmed()});
    t.setCurrentTag(previousTag);
    if (previous)
        t.gotoBookmark(previous);
    return out;
}

QVariant nameAt(const QStringList &names, int number)
{
    if (number < 1)
        return QStringLiteral("Invalid or not set");
    return names.value(number - 1);
}

QRadioButton *radio(QWidget *parent, const char *name, const QString &caption)
{
    auto *r = new QRadioButton(caption, parent);
    r->setObjectName(QLatin1String(name));
    return r;
}

QComboBox *combo(QWidget *parent, const char *name)
{
    auto *c = new RefillingCombo(parent);
    c->setObjectName(QLatin1String(name));
    return c;
}

void select(QComboBox *c, const QString &text)
{
    c->setCurrentIndex(c->findText(text));
}

} // namespace

TFrmAcctQueue::TFrmAcctQueue(QWidget *parent)
    : QWidget(parent)
    , mUserWatch(qmk::SharedTables::instance().TblUsers)
    , mCarrierWatch(qmk::SharedTables::instance().TblCarriers)
    , mDenialWatch(qmk::SharedTables::instance().TblDenialTypes)
{
    setProperty("helpContext", 1019);
    setObjectName(QStringLiteral("FrmAcctQueue"));
    setWindowTitle(QStringLiteral("Patient Account Queue"));
    setWindowFlags(windowFlags() & ~Qt::WindowMaximizeButtonHint);
    mPages = new QTabWidget(this);
    mPages->setObjectName(QStringLiteral("PageControl1"));
    auto *queue = new QWidget;
    queue->setObjectName(QStringLiteral("TabQueue"));
    mQueueGrid = new QTableView(queue);
    mQueueGrid->setObjectName(QStringLiteral("DBGrid1"));
    mQueueGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    mQueueGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    mQueueGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    CkBxDisplayQueue = new QCheckBox(QStringLiteral("Display Queue when opening an Account Group"), queue);
    CkBxDisplayQueue->setObjectName(QStringLiteral("CkBxDisplayQueue"));
    auto *queueLayout = new QVBoxLayout(queue);
    queueLayout->addWidget(mQueueGrid);
    queueLayout->addWidget(CkBxDisplayQueue);
    auto *filters = new QWidget;
    filters->setObjectName(QStringLiteral("TabFilters"));
    buildFilters(filters);
    mPages->addTab(queue, QStringLiteral("Queue"));
    mPages->addTab(filters, QStringLiteral("Filters"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(mPages);
    mPlacement = new qmk::TQMKPlace(this);
    mPlacement->setObjectName(QStringLiteral("Placement1"));
    resize(720, 400);

    qmk::LoadStatusTypes(mStatusNames, false);
    qmk::LoadPriorityLevels(mPriorityNames, false);
    fillLists();
    const QString group = qmk::appState().CurrentGroupName;
    mOpenFailed = !qmk::GroupFiles::isValidName(group)
        || !qmk::OpenDataTable(TblAccount, group + QStringLiteral("_Accounts.dbf"));
    qmk::appState().TableOpenFailed = mOpenFailed;
    if (mOpenFailed)
        return;
    TblAccount.setCurrentTag(QStringLiteral("ACTNAME"));

    mModel = new dbf::TableModel(&TblAccount, this);
    mModel->addField(QStringLiteral("ACTNUMBER"), QStringLiteral("Account Number"));
    mModel->addField(QStringLiteral("ACTNAME"), QStringLiteral("Account Name"));
    const int charges = mModel->addField(QStringLiteral("TOTALCHGS"), QStringLiteral("Total Charges"));
    // An account with no charges entered shows none, as the account window does.
    mModel->setFormatter(charges, [](const QVariant &v) {
        return v.isValid() && !v.isNull() ? qmk::DateFormat::formatMoney(v.toDouble()) : QString();
    });
    mModel->addLookup(
        QStringLiteral("Denial Type"), QStringLiteral("DENIALTYPE"),
        [this](const QVariant &key) -> QVariant { return mDenialNames.value(QString::number(key.toInt())); });
    mModel->addCalculated(QStringLiteral("Priority Level"), [this](const dbf::Table &row) {
        return nameAt(mPriorityNames, row.integer(QStringLiteral("PRIORITY")));
    });
    const int fu = mModel->addField(QStringLiteral("FUDATE"), QStringLiteral("Follow-up Date"));
    mModel->setFormatter(fu, [](const QVariant &v) { return qmk::DateFormat::formatDate(v.toDate()); });
    mModel->addLookup(QStringLiteral("User"), QStringLiteral("USER"), [this](const QVariant &key) -> QVariant {
        return mUserNames.value(key.toString().trimmed());
    });
    mModel->addCalculated(QStringLiteral("Account Status"), [this](const dbf::Table &row) {
        return nameAt(mStatusNames, row.integer(QStringLiteral("STATTYPE")));
    });
    mQueueGrid->setModel(mModel);
    // Widths in characters, widened where a title or a value in its format needs more.
    const int widths[] = {15, 20, 10, 25, 25, 10, 15, 25};
    for (int i = 0; i < 8; ++i) {
        const QString widest = i == charges ? qmk::DateFormat::formatMoney(9999999.99)
            : i == fu                       ? qmk::DateFormat::formatDate(QDate(2000, 12, 28))
                                            : QString();
        ui::fitColumn(mQueueGrid, i, widths[i], widest);
    }
    connect(mQueueGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TFrmAcctQueue::rowChanged);
    // A double-click brings the account window to the row's account even when the row was
    // already the current one and the window has moved on since (by its search, say).
    connect(mQueueGrid, &QTableView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.isValid() && !followRow(index.row()))
            return;
        emit activateAccountWindow();
    });
    connect(mPages, &QTabWidget::currentChanged, this, &TFrmAcctQueue::PageControl1Change);
    LoadSettings();
    SetwwFilter();
}

TFrmAcctQueue::~TFrmAcctQueue()
{
    if (!mOpenFailed)
        mPlacement->SavePlacement();
}

void TFrmAcctQueue::buildFilters(QWidget *page)
{
    auto *grid = new QGridLayout(page);
    int row = 0;
    grid->addWidget(new QLabel(QStringLiteral("Show accounts with follow-up dates before"), page), row, 0);
    DateFUDate = new qmk::DateBox(page);
    DateFUDate->setObjectName(QStringLiteral("DateFUDate"));
    DateFUDate->setCaption(QStringLiteral("Follow-up Date"));
    grid->addWidget(DateFUDate, row++, 1);
    grid->addWidget(new QLabel(QStringLiteral("Show accounts with balances over "), page), row, 0);
    EdBalance = new QLineEdit(QStringLiteral("$0.00"), page);
    EdBalance->setObjectName(QStringLiteral("EdBalance"));
    grid->addWidget(EdBalance, row++, 1);
    const auto choice = [&](const QString &caption, QRadioButton *&all, const char *allName,
                            const QString &allText, QRadioButton *&only, const char *onlyName,
                            const QString &onlyText, QComboBox *&list, const char *listName) {
        grid->addWidget(new QLabel(caption, page), row++, 0, 1, 2);
        all = radio(page, allName, allText);
        only = radio(page, onlyName, onlyText);
        list = combo(page, listName);
        auto *group = new QButtonGroup(page);
        group->addButton(all);
        group->addButton(only);
        all->setChecked(true);
        grid->addWidget(all, row++, 0, 1, 2);
        grid->addWidget(only, row, 0);
        grid->addWidget(list, row++, 1);
        // A list is used only with its "Show only:": picking an entry means showing only that.
        QRadioButton *showOnly = only;
        connect(list, &QComboBox::activated, showOnly, [showOnly] { showOnly->setChecked(true); });
    };
    choice(QStringLiteral("User Assigned to Account:"), RbAllUsers, "RbAllUsers",
           QStringLiteral("Show accounts for all users"), RbOnlyUser, "RbOnlyUser", QStringLiteral("Show only: "),
           CbUsers, "CbUsers");
    choice(QStringLiteral("Insurance Carriers to Include:"), RbAllCarriers, "RbAllCarriers",
           QStringLiteral("Show accounts for all insurance carriers"), RbOnlyCarrier, "RbOnlyCarrier",
           QStringLiteral("Show only:"), CbCarriers, "CbCarriers");
    choice(QStringLiteral("Account Status:"), RbAllStatus, "RbAllStatus",
           QStringLiteral("Show accounts for all status types"), RbOnlyStatus, "RbOnlyStatus",
           QStringLiteral("Show only:"), CbStatus, "CbStatus");
    choice(QStringLiteral("Priority Levels"), RbAllPriority, "RbAllPriority",
           QStringLiteral("Show accounts for all priority levels"), RbOnlyPriority, "RbOnlyPriority",
           QStringLiteral("Show only:"), CbPriority, "CbPriority");
    choice(QStringLiteral("Denial Types"), RbAllDenial, "RbAllDenial",
           QStringLiteral("Show accounts for all denial types"), RbOnlyDenial, "RbOnlyDenial",
           QStringLiteral("Show only:"), LupDenial, "LupDenial");
    grid->setRowStretch(row, 1);
}

void TFrmAcctQueue::fillLists()
{
    for (QComboBox *list : {CbUsers, CbCarriers, LupDenial})
        static_cast<RefillingCombo *>(list)->beforePopup = [this] { refreshLists(); };
    fillUsers();
    fillCarriers();
    CbStatus->addItems(mStatusNames);
    CbStatus->setCurrentIndex(mStatusNames.isEmpty() ? -1 : 0);
    CbPriority->addItems(mPriorityNames);
    fillDenials();
}

void TFrmAcctQueue::refreshLists()
{
    if (mUserWatch.changed())
        fillUsers();
    if (mCarrierWatch.changed())
        fillCarriers();
    if (mDenialWatch.changed())
        fillDenials();
}

namespace {

// Fills a list again; the entry chosen (by its value) stays chosen, or the first when none was.
void refill(QComboBox *list, const QList<QPair<QString, QString>> &entries, bool numericValues)
{
    const QVariant chosen = list->currentIndex() >= 0 ? list->currentData() : QVariant();
    const QSignalBlocker block(list);
    list->clear();
    for (const auto &e : entries)
        list->addItem(e.first, numericValues ? QVariant(e.second.toInt()) : QVariant(e.second));
    list->setCurrentIndex(!chosen.isValid() ? (list->count() ? 0 : -1) : list->findData(chosen));
}

} // namespace

void TFrmAcctQueue::fillUsers()
{
    mUserWatch.drawn();
    auto &users = qmk::SharedTables::instance().TblUsers;
    const auto entries =
        entriesOf(users, QStringLiteral("EMPNAME"), QStringLiteral("EMPMSNUM"), QStringLiteral("EMPNAME"));
    mUserNames.clear();
    for (const auto &e : entries)
        mUserNames.insert(e.second, e.first);
    refill(CbUsers, entries, false);
}

void TFrmAcctQueue::fillCarriers()
{
    // Carriers in name order, so that a name several carriers share selects the first of them.
    mCarrierWatch.drawn();
    refill(CbCarriers,
           entriesOf(qmk::SharedTables::instance().TblCarriers, QStringLiteral("NAME"), QStringLiteral("CARRIER"),
                     QStringLiteral("NAME")),
           false);
}

void TFrmAcctQueue::fillDenials()
{
    mDenialWatch.drawn();
    const auto entries = entriesOf(qmk::SharedTables::instance().TblDenialTypes, QStringLiteral("DENIALDESC"),
                                   QStringLiteral("DENIALNO"), QStringLiteral("DENIALNO"));
    mDenialNames.clear();
    for (const auto &e : entries)
        mDenialNames.insert(e.second, e.first);
    refill(LupDenial, entries, true);
}

QueueChoices TFrmAcctQueue::choices() const
{
    QueueChoices c;
    c.before = DateFUDate->date();
    c.balance = EdBalance->text();
    // A "Show only" choice with nothing selected in its list filters on nothing.
    if (RbOnlyUser->isChecked() && CbUsers->currentIndex() >= 0)
        c.userNo = CbUsers->currentData().toString();
    if (RbOnlyCarrier->isChecked() && CbCarriers->currentIndex() >= 0)
        c.carrier = CbCarriers->currentData().toString();
    if (RbOnlyStatus->isChecked() && CbStatus->currentIndex() >= 0)
        c.status = CbStatus->currentIndex() + 1;
    if (RbOnlyPriority->isChecked() && CbPriority->currentIndex() >= 0)
        c.priority = CbPriority->currentIndex() + 1;
    if (RbOnlyDenial->isChecked() && LupDenial->currentIndex() >= 0)
        c.denialNo = LupDenial->currentData().toInt();
    return c;
}

QueueSettings TFrmAcctQueue::settings() const
{
    QueueSettings s;
    s.fuDate = DateFUDate->date();
    s.balance = EdBalance->text();
    s.allUsers = RbAllUsers->isChecked();
    s.usersFilter = CbUsers->currentText();
    s.allCarriers = RbAllCarriers->isChecked();
    s.carriersFilter = CbCarriers->currentText();
    s.allStatus = RbAllStatus->isChecked();
    s.statusFilter = CbStatus->currentText();
    s.allPriority = RbAllPriority->isChecked();
    s.pLevelFilter = CbPriority->currentText();
    s.allDenial = RbAllDenial->isChecked();
    s.denialFilter = LupDenial->currentText();
    s.displayQueue = CkBxDisplayQueue->isChecked();
    return s;
}

void TFrmAcctQueue::LoadSettings()
{
    const QueueSettings s = QueueSettings::load(qmk::QmkPaths::iniFile(), mStatusNames, mPriorityNames);
    DateFUDate->setDate(s.fuDate);
    EdBalance->setText(s.balance);
    (s.allUsers ? RbAllUsers : RbOnlyUser)->setChecked(true);
    select(CbUsers, s.usersFilter);
    (s.allCarriers ? RbAllCarriers : RbOnlyCarrier)->setChecked(true);
    select(CbCarriers, s.carriersFilter);
    (s.allStatus ? RbAllStatus : RbOnlyStatus)->setChecked(true);
    select(CbStatus, s.statusFilter);
    (s.allPriority ? RbAllPriority : RbOnlyPriority)->setChecked(true);
    select(CbPriority, s.pLevelFilter);
    (s.allDenial ? RbAllDenial : RbOnlyDenial)->setChecked(true);
    select(LupDenial, s.denialFilter);
    CkBxDisplayQueue->setChecked(s.displayQueue);
}

void TFrmAcctQueue::SaveSettings()
{
    settings().save(qmk::QmkPaths::iniFile());
}

void TFrmAcctQueue::SetwwFilter()
{
    if (mOpenFailed)
        return;
    ui::BusyCursor busy;
    refreshLists();
    QueueFilter::apply(TblAccount, choices());
    TblAccount.first();
    mAccountsWatch.drawn();
    mModel->refresh();
    if (mModel->canFetchMore())
        mModel->fetchMore();
}

void TFrmAcctQueue::PageControl1Change(int index)
{
    if (index == 1)
        refreshLists();
    if (index != 0)
        return;
    // A filter date that cannot be read keeps the user on the filters, at the date.
    if (!DateFUDate->date().isValid()) {
        mPages->setCurrentIndex(1);
        DateFUDate->check();
        return;
    }
    SetwwFilter();
    // Filtering again starts the queue at its first account; that row is highlighted and the
    // account window follows it. Left without a current row, the grid would show no account (or
    // one of its own at the next focus) while the window kept the account of the old queue.
    const int row = mModel->rowOfCursor();
    if (row >= 0)
        mQueueGrid->selectionModel()->setCurrentIndex(
            mModel->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TFrmAcctQueue::rowChanged()
{
    const QModelIndex current = mQueueGrid->currentIndex();
    if (current.isValid())
        followRow(current.row());
}

bool TFrmAcctQueue::followRow(int row)
{
    if (mModel->moveCursorTo(row)) {
        emit accountSelected(TblAccount.text(QStringLiteral("ACTNUMBER")));
        return true;
    }
    // The row's account was deleted or moved at another workstation since the queue was drawn.
    const QString number = mModel->index(row, 0).data().toString();
    showRowsAgain();
    ui::dialogs().warning(qmk::AccountHold::goneText(number));
    return false;
}

void TFrmAcctQueue::showRowsAgain()
{
    if (mOpenFailed || !mModel)
        return;
    mAccountsWatch.drawn();
    // The highlight stays on the account it was on; when that account has gone nothing is
    // highlighted, rather than a row the account window does not show.
    const QModelIndex current = mQueueGrid->currentIndex();
    const QString number = current.isValid() ? mModel->index(current.row(), 0).data().toString() : QString();
    const QSignalBlocker block(mQueueGrid->selectionModel());
    mModel->refresh();
    for (int row = 0; row < mModel->rowCount(); ++row)
        if (!number.isEmpty() && mModel->index(row, 0).data().toString() == number) {
            mQueueGrid->selectionModel()->setCurrentIndex(
                mModel->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            return;
        }
    mQueueGrid->selectionModel()->clear();
}

void TFrmAcctQueue::lookedAtAgain()
{
    // Looked at once the events of the switch are through: the window the user leaves saves what
    // was typed in it as it loses the focus, and that change shows here at once.
    QTimer::singleShot(0, this, [this] {
        if (!mOpenFailed && mModel && mAccountsWatch.changed())
            showRowsAgain();
    });
}

void TFrmAcctQueue::frameStateChanged(Qt::WindowStates before, Qt::WindowStates now)
{
    if (now.testFlag(Qt::WindowActive) && !before.testFlag(Qt::WindowActive))
        lookedAtAgain();
}

bool TFrmAcctQueue::event(QEvent *event)
{
    // Accounts deleted or changed, here or at other workstations, while the queue was not looked
    // at leave the queue when it is looked at again: when the program comes back to the front,
    // and when the user comes to the queue from another of the program's windows.
    if (event->type() == QEvent::WindowActivate)
        lookedAtAgain();
    if (event->type() == QEvent::ParentChange) {
        if (auto *frame = qobject_cast<QMdiSubWindow *>(parentWidget()))
            connect(frame, &QMdiSubWindow::windowStateChanged, this, &TFrmAcctQueue::frameStateChanged,
                    Qt::UniqueConnection);
    }
    return QWidget::event(event);
}

void TFrmAcctQueue::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (mOpenFailed) {
        showMinimized();
        QTimer::singleShot(0, this, &QWidget::close);
        return;
    }
    mPages->setCurrentIndex(0);
    mPlacement->setIniFileName(qmk::QmkPaths::iniFile());
    mPlacement->setEntry(qmk::WorkstationSettings::AccountQueuePlacement.keyName());
    mPlacement->RestorePlacement();
}

void TFrmAcctQueue::closeEvent(QCloseEvent *event)
{
    if (!mOpenFailed)
        SaveSettings();
    // The group's accounts table closes with the window, not when it is deleted later.
    if (mQueueGrid->selectionModel())
        mQueueGrid->selectionModel()->disconnect(this);
    mQueueGrid->setModel(nullptr);
    if (TblAccount.isOpen()) {
        try {
            TblAccount.close();
        } catch (const dbf::DbfError &) {
            // Closing fails only when it writes back what was changed; the queue only reads the
            // accounts, and the file is let go all the same, so nothing is lost.
        }
    }
    QWidget::closeEvent(event);
}

} // namespace accounts
