#include "accounts/TFrmAcctQueue.h"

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
#include "platform/ui/RecordGrid.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QSignalBlocker>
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
    auto *c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    return c;
}

void select(QComboBox *c, const QString &text)
{
    c->setCurrentIndex(c->findText(text));
}

} // namespace

TFrmAcctQueue::TFrmAcctQueue(QWidget *parent) : QWidget(parent)
{
    setProperty("helpContext", 1019);
    setObjectName(QStringLiteral("FrmAcctQueue"));
    setWindowTitle(QStringLiteral("Patient Account Queue"));
    setWindowFlags(windowFlags() & ~Qt::WindowMaximizeButtonHint);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    auto *queue = new QWidget;
    queue->setObjectName(QStringLiteral("TabQueue"));
    DBGrid1 = new QTableView(queue);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    CkBxDisplayQueue = new QCheckBox(QStringLiteral("Display Queue when opening an Account Group"), queue);
    CkBxDisplayQueue->setObjectName(QStringLiteral("CkBxDisplayQueue"));
    auto *queueLayout = new QVBoxLayout(queue);
    queueLayout->addWidget(DBGrid1);
    queueLayout->addWidget(CkBxDisplayQueue);
    auto *filters = new QWidget;
    filters->setObjectName(QStringLiteral("TabFilters"));
    buildFilters(filters);
    PageControl1->addTab(queue, QStringLiteral("Queue"));
    PageControl1->addTab(filters, QStringLiteral("Filters"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1);
    Placement1 = new qmk::TQMKPlace(this);
    Placement1->setObjectName(QStringLiteral("Placement1"));
    resize(720, 400);

    qmk::LoadStatusTypes(mStatusNames, false);
    qmk::LoadPriorityLevels(mPriorityNames, false);
    fillLists();
    const QString group = qmk::appState().CurrentGroupName;
    mOpenFailed = !qmk::GroupFiles::isValidName(group) ||
                  !qmk::OpenDataTable(TblAccount, group + QStringLiteral("_Accounts.dbf"));
    qmk::appState().TableOpenFailed = mOpenFailed;
    if (mOpenFailed)
        return;
    TblAccount.setCurrentTag(QStringLiteral("ACTNAME"));

    // Names are looked up once: the queue shows the users and denial types of this session.
    QHash<QString, QString> users, denials;
    auto &shared = qmk::SharedTables::instance();
    for (const auto &e : entriesOf(shared.TblUsers, QStringLiteral("EMPNAME"), QStringLiteral("EMPMSNUM"), QString()))
        users.insert(e.second, e.first);
    for (const auto &e :
         entriesOf(shared.TblDenialTypes, QStringLiteral("DENIALDESC"), QStringLiteral("DENIALNO"), QString()))
        denials.insert(e.second, e.first);
    mModel = new dbf::TableModel(&TblAccount, this);
    mModel->addField(QStringLiteral("ACTNUMBER"), QStringLiteral("Account Number"));
    mModel->addField(QStringLiteral("ACTNAME"), QStringLiteral("Account Name"));
    const int charges = mModel->addField(QStringLiteral("TOTALCHGS"), QStringLiteral("Total Charges"));
    mModel->setFormatter(charges, [](const QVariant &v) { return qmk::DateFormat::formatMoney(v.toDouble()); });
    mModel->addLookup(QStringLiteral("Denial Type"), QStringLiteral("DENIALTYPE"),
                      [denials](const QVariant &key) -> QVariant { return denials.value(QString::number(key.toInt())); });
    mModel->addCalculated(QStringLiteral("Priority Level"), [this](const dbf::Table &row) {
        return nameAt(mPriorityNames, row.integer(QStringLiteral("PRIORITY")));
    });
    const int fu = mModel->addField(QStringLiteral("FUDATE"), QStringLiteral("Follow-up Date"));
    mModel->setFormatter(fu, [](const QVariant &v) { return qmk::DateFormat::formatDate(v.toDate()); });
    mModel->addLookup(QStringLiteral("User"), QStringLiteral("USER"),
                      [users](const QVariant &key) -> QVariant { return users.value(key.toString().trimmed()); });
    mModel->addCalculated(QStringLiteral("Account Status"), [this](const dbf::Table &row) {
        return nameAt(mStatusNames, row.integer(QStringLiteral("STATTYPE")));
    });
    DBGrid1->setModel(mModel);
    // Widths in characters, widened where a title or a value in its format needs more.
    const int widths[] = {15, 20, 10, 25, 25, 10, 15, 25};
    for (int i = 0; i < 8; ++i) {
        const QString widest = i == charges ? qmk::DateFormat::formatMoney(9999999.99)
                               : i == fu    ? qmk::DateFormat::formatDate(QDate(2000, 12, 28))
                                            : QString();
        ui::fitColumn(DBGrid1, i, widths[i], widest);
    }
    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &TFrmAcctQueue::rowChanged);
    connect(DBGrid1, &QTableView::doubleClicked, this, &TFrmAcctQueue::activateAccountWindow);
    connect(PageControl1, &QTabWidget::currentChanged, this, &TFrmAcctQueue::PageControl1Change);
    LoadSettings();
    SetwwFilter();
}

TFrmAcctQueue::~TFrmAcctQueue()
{
    if (!mOpenFailed)
        Placement1->SavePlacement();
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
    const auto choice = [&](const QString &caption, QRadioButton *&all, const char *allName, const QString &allText,
                            QRadioButton *&only, const char *onlyName, const QString &onlyText, QComboBox *&list,
                            const char *listName) {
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
    auto &shared = qmk::SharedTables::instance();
    for (const auto &e : entriesOf(shared.TblUsers, QStringLiteral("EMPNAME"), QStringLiteral("EMPMSNUM"),
                                   QStringLiteral("EMPNAME")))
        CbUsers->addItem(e.first, e.second);
    fillCarriers();
    CbStatus->addItems(mStatusNames);
    CbStatus->setCurrentIndex(mStatusNames.isEmpty() ? -1 : 0);
    CbPriority->addItems(mPriorityNames);
    for (const auto &e : entriesOf(shared.TblDenialTypes, QStringLiteral("DENIALDESC"), QStringLiteral("DENIALNO"),
                                   QStringLiteral("DENIALNO")))
        LupDenial->addItem(e.first, e.second.toInt());
}

void TFrmAcctQueue::fillCarriers()
{
    // Carriers in name order, so that a name several carriers share selects the first of them.
    // Filled afresh each time the filters show, so a carrier added or renamed meanwhile (here or
    // at another workstation) is there; the one chosen stays chosen.
    const QString chosen = CbCarriers->currentIndex() >= 0 ? CbCarriers->currentData().toString() : QString();
    const QSignalBlocker block(CbCarriers);
    CbCarriers->clear();
    for (const auto &e : entriesOf(qmk::SharedTables::instance().TblCarriers, QStringLiteral("NAME"),
                                   QStringLiteral("CARRIER"), QStringLiteral("NAME")))
        CbCarriers->addItem(e.first, e.second);
    CbCarriers->setCurrentIndex(chosen.isEmpty() ? (CbCarriers->count() ? 0 : -1) : CbCarriers->findData(chosen));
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
    QueueFilter::apply(TblAccount, choices());
    TblAccount.first();
    mModel->refresh();
    if (mModel->canFetchMore())
        mModel->fetchMore();
}

void TFrmAcctQueue::PageControl1Change(int index)
{
    if (index == 1)
        fillCarriers();
    if (index != 0)
        return;
    // A filter date that cannot be read keeps the user on the filters, at the date.
    if (!DateFUDate->date().isValid()) {
        PageControl1->setCurrentIndex(1);
        DateFUDate->check();
        return;
    }
    SetwwFilter();
}

void TFrmAcctQueue::rowChanged()
{
    const QModelIndex current = DBGrid1->currentIndex();
    if (current.isValid() && mModel->moveCursorTo(current.row()))
        emit accountSelected(TblAccount.text(QStringLiteral("ACTNUMBER")));
}

void TFrmAcctQueue::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (mOpenFailed) {
        showMinimized();
        QTimer::singleShot(0, this, &QWidget::close);
        return;
    }
    PageControl1->setCurrentIndex(0);
    Placement1->setIniFileName(qmk::QmkPaths::iniFile());
    Placement1->setEntry(qmk::WorkstationSettings::AccountQueuePlacement.keyName());
    Placement1->RestorePlacement();
}

void TFrmAcctQueue::closeEvent(QCloseEvent *event)
{
    if (!mOpenFailed)
        SaveSettings();
    // The group's accounts table closes with the window, not when it is deleted later.
    if (DBGrid1->selectionModel())
        DBGrid1->selectionModel()->disconnect(this);
    DBGrid1->setModel(nullptr);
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
