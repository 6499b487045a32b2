#include "accounts/TFrmAccounts.h"

#include "accounts/AccountLetters.h"
#include "accounts/AccountOps.h"
#include "accounts/LabelQueue.h"
#include "accounts/TFrmAddLabel.h"
#include "accounts/TFrmNewAccount.h"
#include "core/MdiChildFrame.h"
#include "core/TFrmOpenFile.h"
#include "core/WorkstationSettings.h"
#include <QPushButton>
#include "core/TFrmStatus.h"
#include "platform/ui/BusyCursor.h"

#include "accounts/AccountFieldBinding.h"
#include "accounts/AccountFieldDefaults.h"
#include "accounts/AccountListLoader.h"
#include "accounts/AccountLists.h"
#include "accounts/AccountSearchKeys.h"
#include "accounts/AccountViewRecord.h"
#include "accounts/TFrmAcctLookup.h"
#include "core/AppState.h"
#include "core/CarrierOnTheFly.h"
#include "core/DateFormat.h"
#include "core/GroupFiles.h"
#include "core/MenuAccess.h"
#include "core/QmkPaths.h"
#include "core/SharedTables.h"
#include "core/TQMKPlace.h"
#include "core/TableRoutines.h"
#include "platform/dbf/TableModel.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/RecordGrid.h"
#include "platform/richtext/Memo.h"
#include "platform/richtext/RtfError.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QScrollArea>
#include <QSplitter>
#include <QTextEdit>
#include <QKeyEvent>
#include <QScopeGuard>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace accounts {

namespace {

const QString kLockedMessage = QStringLiteral(
    "This account is being changed at another workstation. Please try again when that workstation "
    "has finished with it.");
const QString kFieldsLockedMessage = QStringLiteral(
    "The custom fields of this account are being changed at another workstation. Please try again "
    "when that workstation has finished with them.");

bool isEditing(const dbf::Table &t)
{
    return t.isOpen() && (t.state() == dbf::Table::State::Edit || t.state() == dbf::Table::State::Append);
}

// A list that fills itself again each time it drops down, so names changed meanwhile show.
class RefillingCombo : public QComboBox
{
public:
    using QComboBox::QComboBox;
    std::function<void()> beforePopup;
    void showPopup() override
    {
        if (beforePopup)
            beforePopup();
        QComboBox::showPopup();
    }
};

// A list over several columns of a table: the drop-down shows them all, the box shows one.
void useTableView(QComboBox *box, int shownColumn)
{
    auto *view = new QTableView(box);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->verticalHeader()->hide();
    view->horizontalHeader()->setStretchLastSection(true);
    box->setView(view);
    box->setModelColumn(shownColumn);
}

QString fileOf(const QString &group, const QString &suffix)
{
    return group + suffix;
}

QLineEdit *lineFor(const QString &field, int maxLength = 0)
{
    auto *e = new QLineEdit;
    e->setObjectName(QStringLiteral("Ed") + field);
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    return e;
}

} // namespace

TFrmAccounts::TFrmAccounts(QWidget *parent) : QWidget(parent)
{
    setProperty("helpContext", 1047);
    setObjectName(QStringLiteral("FrmAccounts"));
    mTimerView = new QTimer(this);
    mTimerView->setObjectName(QStringLiteral("TimerView"));
    mTimerView->setSingleShot(true);
    mTimerView->setInterval(5000);
    connect(mTimerView, &QTimer::timeout, this, &TFrmAccounts::TimerViewTimer);
    mPlacement = new qmk::TQMKPlace(this);
    mPlacement->setObjectName(QStringLiteral("Placement1"));
    buildMenus();
    buildWidgets();
    FormCreate();
}

namespace {

// The group's tables close with the window, not when it is deleted later: a backup or restore
// that follows at once must find them free.
void closeGroupTables(TFrmAccounts &w)
{
    for (dbf::Table *t : {&w.TblAccount, &w.TblAccountShadow, &w.TblLetters, &w.TblNotes, &w.TblFields,
                          &w.TblConfig, &w.TblCarriers, &w.TblLabels})
        if (t->isOpen()) {
            try {
                t->close();
            } catch (const dbf::DbfError &e) {
                // The table is closed all the same, but what was posted may not have reached the
                // disk: the user must know, and the other tables still close.
                ui::dialogs().error(QString::fromUtf8(e.what()));
            }
        }
}

} // namespace

TFrmAccounts::~TFrmAccounts()
{
    saveSettings();
    // Closing the accounts table saves what is pending, as leaving the window does.
    if (!mTableOpenFailed && TblAccount.isOpen())
        PostPendingEdits();
    closeGroupTables(*this);
}

void TFrmAccounts::FormCreate()
{
    mGroup = qmk::appState().CurrentGroupName;
    setWindowTitle(mGroup);
    CreatingLetter = PrintingLetter = false;

    bool present = false;
    try {
        present = qmk::GroupFiles::isValidName(mGroup) && QFileInfo::exists(qmk::GroupFiles::path(mGroup, QStringLiteral("_Accounts.dbf")));
    } catch (const std::exception &) {
        present = false;
    }
    if (!present) {
        ui::dialogs().confirm(QStringLiteral("The necessary data files for this group are missing.  You should "
                                             "delete this group and add a new one."),
                              ui::Buttons::Ok);
        openFailed();
        return;
    }
    try {
        qmk::RepairGroupTables(mGroup, TblAccount, TblNotes, TblFields, TblLetters);
    } catch (const std::exception &e) {
        ui::dialogs().error(QString::fromUtf8(e.what()));
        openFailed();
        return;
    }
    qmk::LoadStatusTypes(mStatusList, true);
    qmk::LoadPriorityLevels(mPriorityList, true);
    loadCodeList(mStatusBox, mStatusList);
    loadCodeList(mPriorityBox, mPriorityList);

    if (!openTables()) {
        openFailed();
        return;
    }
    qmk::appState().TableOpenFailed = false;

    loadFieldCaptions();
    loadCarrierLists();
    loadUserList();
    loadDenialList();

    setUpDetailGrids();

    const int position = qmk::WorkstationSettings::AccountIndex.read(ini::IniFile(qmk::QmkPaths::iniFile()));
    {
        const QSignalBlocker block(mSortBox);
        mSortBox->setCurrentIndex(position >= 0 && position < AccountLists::SortOrderCount ? position : -1);
    }
    CmBxIndexChange(position);
    TblAccount.first();
    TblAccountAfterScroll();
    emit toolbarCommandsEnabled(true);
}

QList<QWidget *> TFrmAccounts::pageFields(QWidget *page) const
{
    QList<QWidget *> fields;
    if (!page)
        return fields;
    for (QWidget *w = page->nextInFocusChain(); w && w != page; w = w->nextInFocusChain())
        if (page->isAncestorOf(w) && w->isVisibleTo(page) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)
            && !w->focusProxy())
            fields << w;
    return fields;
}

bool TFrmAccounts::focusNextPrevChild(bool next)
{
    // Tab goes round the fields of the page on screen: past the last it comes back to the first
    // rather than on to the search box, where stray typing would move to another account.
    QWidget *page = mPages ? mPages->currentWidget() : nullptr;
    QWidget *focus = QApplication::focusWidget();
    if (page && focus && page->isAncestorOf(focus)) {
        const QList<QWidget *> fields = pageFields(page);
        for (qsizetype i = 0; i < fields.size(); ++i) {
            if (fields[i] != focus && !fields[i]->isAncestorOf(focus))
                continue;
            const qsizetype n = fields.size();
            fields[(i + (next ? 1 : n - 1)) % n]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return QWidget::focusNextPrevChild(next);
}

void TFrmAccounts::openFailed()
{
    mTableOpenFailed = qmk::appState().TableOpenFailed = true;
    // A group that could not be opened is no current group for the commands that work on the
    // current one (batch letters, say): that becomes a group whose window is open, or none.
    if (qmk::appState().CurrentGroupName != mGroup)
        return;
    QString other;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        QList<TFrmAccounts *> windows = top->findChildren<TFrmAccounts *>();
        if (auto *self = qobject_cast<TFrmAccounts *>(top))
            windows << self;
        for (TFrmAccounts *w : windows)
            if (w != this && !w->mTableOpenFailed && other.isEmpty())
                other = w->mGroup;
    }
    qmk::appState().CurrentGroupName = other;
}

// The letters and notes grids show the account's rows; the selected row is the cursor's.
void TFrmAccounts::setUpDetailGrids()
{
    const auto shortDate = [](const QVariant &v) { return qmk::DateFormat::formatDate(v.toDate()); };
    const struct
    {
        const char *field;
        const char *caption;
    } letterColumns[] = {{"DATECREATE", "Date Created"},   {"DESC", "Description"},  {"LETTERNAME", "Letter Name"},
                         {"DATEFPRINT", "First Printed"}, {"DATELPRINT", "Last Printed"}},
      noteColumns[] = {{"DATE", "Date Created"}, {"NOTEDESC", "Note Description"}};
    mLettersModel = new dbf::TableModel(&TblLetters, this);
    for (const auto &c : letterColumns) {
        const int column = mLettersModel->addField(QLatin1String(c.field), QLatin1String(c.caption));
        if (QLatin1String(c.field).startsWith(QLatin1String("DATE")))
            mLettersModel->setFormatter(column, shortDate);
    }
    mLettersGrid->setModel(mLettersModel);
    mNotesModel = new dbf::TableModel(&TblNotes, this);
    for (const auto &c : noteColumns) {
        const int column = mNotesModel->addField(QLatin1String(c.field), QLatin1String(c.caption));
        if (QLatin1String(c.field) == QLatin1String("DATE"))
            mNotesModel->setFormatter(column, shortDate);
    }
    mNotesGrid->setModel(mNotesModel);
    const QString widestDate = qmk::DateFormat::formatDate(QDate(2000, 12, 28));
    for (int column : {0, 3, 4})
        ui::fitColumn(mLettersGrid, column, 10, widestDate);
    ui::fitColumn(mLettersGrid, 1, 30);
    ui::fitColumn(mLettersGrid, 2, 30);
    ui::fitColumn(mNotesGrid, 0, 10, widestDate);
    ui::fitColumn(mNotesGrid, 1, 42);
    for (QTableView *grid : {mLettersGrid, mNotesGrid})
        grid->horizontalHeader()->setStretchLastSection(true);
    auto follow = [this](QTableView *grid, dbf::TableModel *model) {
        connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, grid,
                [this, grid, model](const QModelIndex &current) {
                    if (current.isValid())
                        model->moveCursorTo(current.row());
                    if (grid == mNotesGrid)
                        showCurrentNote();
                });
    };
    follow(mLettersGrid, mLettersModel);
    follow(mNotesGrid, mNotesModel);
}

bool TFrmAccounts::openTables()
{
    const struct
    {
        dbf::Table *table;
        QString file;
    } opens[] = {
        {&TblCarriers, QStringLiteral("Carriers.dbf")},
        {&TblLetters, fileOf(mGroup, QStringLiteral("_Letters.dbf"))},
        {&TblNotes, fileOf(mGroup, QStringLiteral("_Notes.dbf"))},
        {&TblFields, fileOf(mGroup, QStringLiteral("_Fields.dbf"))},
        {&TblAccount, fileOf(mGroup, QStringLiteral("_Accounts.dbf"))},
        {&TblAccountShadow, fileOf(mGroup, QStringLiteral("_Accounts.dbf"))},
        {&TblLabels, QStringLiteral("Labels.dbf")},
        {&TblConfig, QStringLiteral("config.dbf")},
    };
    for (const auto &o : opens)
        if (!qmk::OpenDataTable(*o.table, o.file))
            return false;
    try {
        TblCarriers.setCurrentTag(QStringLiteral("CARRIER"));
        for (dbf::Table *detail : {&TblLetters, &TblNotes, &TblFields}) {
            detail->setCurrentTag(QStringLiteral("ACTNUMBER"));
            detail->setMasterLink(&TblAccount, QStringLiteral("ACTNUMBER"));
        }
        TblConfig.first();
    } catch (const dbf::DbfError &e) {
        ui::dialogs().error(QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}

// ----------------------------------------------------------------------------------------------
// Widgets

void TFrmAccounts::buildWidgets()
{
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(buildToolBar());
    layout->addLayout(buildAccountHeader());

    mAccountBinding = new AccountFieldBinding(&TblAccount, [this] { return EnsureAccountEditing(); }, this);
    mFieldsBinding = new AccountFieldBinding(&TblFields, [this] { return EnsureFieldsEditing(); }, this);
    connect(mAccountBinding, &AccountFieldBinding::fieldLeft, this, &TFrmAccounts::fieldLeft);

    mPages = new QTabWidget;
    mPages->setObjectName(QStringLiteral("PageControl1"));
    mPages->addTab(buildPatientTab(), QStringLiteral("Patient Info"));
    mPages->addTab(buildInsuranceTab(), QStringLiteral("Insurance Info"));
    mPages->addTab(buildLettersTab(), QStringLiteral("Letters"));
    mPages->addTab(buildNotesTab(), QStringLiteral("Notes"));
    mPages->addTab(buildStatusTab(), QStringLiteral("Status"));
    mPages->addTab(buildMiscTab(), QStringLiteral("Misc. Fields"));
    layout->addWidget(mPages, 1);
    // A page chosen with the mouse is one to type in: its first field takes the focus, so keys
    // meant for it never reach the search box or the sort order.
    connect(mPages->tabBar(), &QTabBar::tabBarClicked, this, [this](int index) {
        QTimer::singleShot(0, this, [this, index] {
            if (mPages->currentIndex() != index)
                return;
            const QList<QWidget *> fields = pageFields(mPages->currentWidget());
            if (!fields.isEmpty())
                fields.first()->setFocus(Qt::TabFocusReason);
        });
    });

    setContextMenuPolicy(Qt::CustomContextMenu);
    auto popup = [this](const QPoint &) {
        updateMenuState(false);
        mPopupMenu->popup(QCursor::pos());
    };
    connect(this, &QWidget::customContextMenuRequested, this, popup);
    connect(mLettersGrid, &QWidget::customContextMenuRequested, this, popup);
    connect(mNotesGrid, &QWidget::customContextMenuRequested, this, popup);
}

// The navigator, Find, the search box and the sort order.
QToolBar *TFrmAccounts::buildToolBar()
{
    auto *tools = new QToolBar(this);
    tools->setObjectName(QStringLiteral("ToolBar1"));
    const struct
    {
        const char *name;
        const char *caption;
        std::function<void()> move;
    } nav[] = {
        {"NavFirst", "First", [this] { TblAccount.first(); }},
        {"NavPrior", "Prior", [this] { TblAccount.prior(); }},
        {"NavNext", "Next", [this] {
             TblAccount.next();
             if (TblAccount.eof())
                 TblAccount.last();
         }},
        {"NavLast", "Last", [this] { TblAccount.last(); }},
    };
    for (const auto &n : nav) {
        QAction *a = tools->addAction(QString::fromLatin1(n.caption));
        a->setObjectName(QString::fromLatin1(n.name));
        auto move = n.move;
        connect(a, &QAction::triggered, this, [this, move] {
            mSearch->clear();
            moveAccount(move);
        });
    }
    QAction *find = tools->addAction(QStringLiteral("Find"));
    find->setObjectName(QStringLiteral("SBFindAccount"));
    find->setToolTip(QStringLiteral("Locate a Patient Account"));
    connect(find, &QAction::triggered, this, &TFrmAccounts::ListAccounts2Click);
    tools->addWidget(new QLabel(QStringLiteral("Search For:")));
    mSearch = new QLineEdit;
    mSearch->setObjectName(QStringLiteral("EdSearch"));
    tools->addWidget(mSearch);
    connect(mSearch, &QLineEdit::textEdited, this, &TFrmAccounts::EdSearchChange);
    tools->addWidget(new QLabel(QStringLiteral("Sort by:")));
    mSortBox = new QComboBox;
    mSortBox->setObjectName(QStringLiteral("CmBxIndex"));
    mSortBox->addItems(AccountLists::sortCaptions());
    tools->addWidget(mSortBox);
    connect(mSortBox, &QComboBox::currentIndexChanged, this, &TFrmAccounts::CmBxIndexChange);
    return tools;
}

QFormLayout *TFrmAccounts::buildAccountHeader()
{
    auto *head = new QFormLayout;
    mActName = new QLabel;
    mActName->setObjectName(QStringLiteral("LblACTNAME"));
    mActNumber = new QLabel;
    mActNumber->setObjectName(QStringLiteral("LblACTNUMBER"));
    head->addRow(QStringLiteral("Account Name"), mActName);
    head->addRow(QStringLiteral("Account Number:"), mActNumber);
    return head;
}

namespace {

QTableView *detailGrid(const QString &name, const QString &toolTip)
{
    auto *grid = new QTableView;
    grid->setObjectName(name);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    grid->setToolTip(toolTip);
    return grid;
}

} // namespace

QWidget *TFrmAccounts::buildLettersTab()
{
    mLettersGrid = detailGrid(QStringLiteral("DBGridLetters"), QStringLiteral("Double Click Letter to Edit or Print"));
    connect(mLettersGrid, &QTableView::doubleClicked, this, &TFrmAccounts::EditLetter1Click);
    return mLettersGrid;
}

// The notes: the grid, and under it the current note's text, read-only; a key typed or a
// double-click in the text opens the note for editing.
QWidget *TFrmAccounts::buildNotesTab()
{
    mNotesGrid = detailGrid(QStringLiteral("DBGridNotes"), QStringLiteral("Double Click Note to Edit"));
    connect(mNotesGrid, &QTableView::doubleClicked, this, &TFrmAccounts::EditNote1Click);
    auto *notesPage = new QSplitter(Qt::Vertical);
    notesPage->setObjectName(QStringLiteral("NotesPage"));
    notesPage->addWidget(mNotesGrid);
    mNoteText = new QTextEdit;
    mNoteText->setObjectName(QStringLiteral("DBRichEditNote"));
    mNoteText->setReadOnly(true);
    mNoteText->setTabChangesFocus(true);
    mNoteText->installEventFilter(this);
    mNoteText->viewport()->installEventFilter(this);
    notesPage->addWidget(mNoteText);
    notesPage->setStretchFactor(0, 1);
    notesPage->setStretchFactor(1, 2);
    return notesPage;
}

QWidget *TFrmAccounts::buildPatientTab()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);

    auto *patient = new QGroupBox(QStringLiteral("&Patient:"));
    auto *pf = new QFormLayout(patient);
    QLineEdit *name = lineFor(QStringLiteral("PATNAME"), 60);
    auto *address = new QPlainTextEdit;
    address->setObjectName(QStringLiteral("MemoPATADDRESS"));
    address->setTabChangesFocus(true); // Tab goes on to the phone, as in every other window
    address->setFixedHeight(4 * address->fontMetrics().lineSpacing() + 12);
    QLineEdit *phone = lineFor(QStringLiteral("PATPHONE"), 15);
    pf->addRow(QStringLiteral("Name:"), name);
    pf->addRow(QStringLiteral("Address:"), address);
    pf->addRow(QStringLiteral("Phone:"), phone);
    mAccountBinding->bindLine(name, QStringLiteral("PATNAME"));
    mAccountBinding->bindMemo(address, QStringLiteral("PATADDRESS"));
    mAccountBinding->bindLine(phone, QStringLiteral("PATPHONE"));
    layout->addWidget(patient);

    auto *resp = new QGroupBox(QStringLiteral("&Responsible Party/Insured:"));
    auto *rf = new QFormLayout(resp);
    QLineEdit *respName = lineFor(QStringLiteral("RESPPARTY"), 60);
    QLineEdit *respPhone = lineFor(QStringLiteral("RESPPHONE"), 15);
    rf->addRow(QStringLiteral("Name:"), respName);
    rf->addRow(QStringLiteral("Phone:"), respPhone);
    mAccountBinding->bindLine(respName, QStringLiteral("RESPPARTY"));
    mAccountBinding->bindLine(respPhone, QStringLiteral("RESPPHONE"));
    layout->addWidget(resp);

    auto *medical = new QGroupBox(QStringLiteral("&Medical Information:"));
    auto *mf = new QFormLayout(medical);
    const struct
    {
        const char *caption;
        const char *field;
        int length;
    } rows[] = {
        {"Total Charges:", "TOTALCHGS", 0},       {"Admission Date:", "ADMITDATE", 0},
        {"Discharge Date:", "DISCGDATE", 0},      {"Procedure Codes:", "PROCCODE", 50},
        {"Discharge Diagnosis:", "DISCGDIAG", 50}, {"Attending Physician:", "ATTENDPHY", 60},
    };
    for (const auto &r : rows) {
        QLineEdit *e = lineFor(QString::fromLatin1(r.field), r.length);
        mf->addRow(QString::fromLatin1(r.caption), e);
        mAccountBinding->bindLine(e, QString::fromLatin1(r.field));
    }
    layout->addWidget(medical);
    layout->addStretch();
    return page;
}

QWidget *TFrmAccounts::buildInsuranceTab()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    for (int n = 1; n <= 3; ++n) {
        const QString p = QStringLiteral("POLICY%1").arg(n);
        auto *box = new QGroupBox(QStringLiteral("Insurance Policy &%1:").arg(n));
        box->setObjectName(QStringLiteral("GBPolicy%1").arg(n));
        auto *f = new QFormLayout(box);
        QLineEdit *number = lineFor(p, 80);
        f->addRow(QStringLiteral("Policy #:"), number);
        mAccountBinding->bindLine(number, p);

        auto *carrier = new QComboBox;
        carrier->setObjectName(QStringLiteral("Cmb") + p + QStringLiteral("CAR"));
        carrier->setEditable(true);
        carrier->setInsertPolicy(QComboBox::NoInsert);
        carrier->lineEdit()->setMaxLength(80);
        useTableView(carrier, 1);
        mCarrierBoxes[n - 1] = carrier;
        f->addRow(QStringLiteral("Carrier:"), carrier);
        connect(carrier, &QComboBox::activated, this, [this, n] { carrierEntered(n); });
        connect(carrier->lineEdit(), &QLineEdit::editingFinished, this, [this, n] { carrierEntered(n); });

        auto display = [&](const QString &caption, const QString &what) {
            auto *l = new QLabel;
            l->setObjectName(QStringLiteral("LblPolicy%1%2").arg(n).arg(what));
            l->setTextInteractionFlags(Qt::TextSelectableByMouse);
            f->addRow(caption, l);
            return l;
        };
        mCarrierPhone[n - 1] = display(QStringLiteral("Phone:"), QStringLiteral("Phone"));
        mCarrierFax[n - 1] = display(QStringLiteral("Fax:"), QStringLiteral("Fax"));
        mCarrierAddress[n - 1] = display(QStringLiteral("Address:"), QStringLiteral("Address"));
        // A carrier's address has up to three lines; each one always shows.
        mCarrierAddress[n - 1]->setMinimumHeight(3 * mCarrierAddress[n - 1]->fontMetrics().lineSpacing() + 4);
        mCarrierAddress[n - 1]->setAlignment(Qt::AlignLeft | Qt::AlignTop);

        const struct
        {
            const char *caption;
            const char *suffix;
            int length;
        } rows[] = {{"Employer:", "EMP", 60}, {"Effective Date:", "EFF", 0}, {"Claim Filing Date:", "DAT", 0}};
        for (const auto &r : rows) {
            QLineEdit *e = lineFor(p + QString::fromLatin1(r.suffix), r.length);
            f->addRow(QString::fromLatin1(r.caption), e);
            mAccountBinding->bindLine(e, p + QString::fromLatin1(r.suffix));
        }
        if (n == 2) {
            QLineEdit *insured = lineFor(QStringLiteral("MISC3"), 50);
            f->addRow(QStringLiteral("Insured:"), insured);
            mAccountBinding->bindLine(insured, QStringLiteral("MISC3"));
        }
        layout->addWidget(box);
    }
    layout->addStretch();
    // The three policies are taller than a small window: the tab scrolls rather than squeezing
    // the carrier details.
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("ScrollInsurance"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(page);
    return scroll;
}

QWidget *TFrmAccounts::buildStatusTab()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    auto *box = new QGroupBox(QStringLiteral("Status "));
    auto *f = new QFormLayout(box);

    auto *status = new RefillingCombo;
    status->beforePopup = [this, status] {
        qmk::LoadStatusTypes(mStatusList, true);
        loadCodeList(status, mStatusList);
        mAccountBinding->loadField(QStringLiteral("STATTYPE"));
    };
    mStatusBox = status;
    auto *priority = new RefillingCombo;
    priority->beforePopup = [this, priority] {
        qmk::LoadPriorityLevels(mPriorityList, true);
        loadCodeList(priority, mPriorityList);
        mAccountBinding->loadField(QStringLiteral("PRIORITY"));
    };
    mPriorityBox = priority;
    auto *denial = new RefillingCombo;
    denial->beforePopup = [this] { loadDenialList(); };
    mDenialBox = denial;
    auto *user = new RefillingCombo;
    user->beforePopup = [this] { loadUserList(); };
    mUserBox = user;
    QLineEdit *fudate = lineFor(QStringLiteral("FUDATE"));
    QLineEdit *placedate = lineFor(QStringLiteral("PLACEDATE"));

    const struct
    {
        const char *caption;
        QWidget *widget;
        const char *field;
    } rows[] = {
        {"Account Status", status, "STATTYPE"},     {"Priority Level:", priority, "PRIORITY"},
        {"Denial Type:", denial, "DENIALTYPE"},     {"Follow-up Date", fudate, "FUDATE"},
        {"Assigned To", user, "USER"},              {"Placement Date", placedate, "PLACEDATE"},
    };
    for (const auto &r : rows) {
        const QString field = QString::fromLatin1(r.field);
        f->addRow(QString::fromLatin1(r.caption), r.widget);
        if (auto *combo = qobject_cast<QComboBox *>(r.widget)) {
            combo->setObjectName(QStringLiteral("Cmb") + field);
            mAccountBinding->bindCombo(combo, field);
        } else {
            mAccountBinding->bindLine(static_cast<QLineEdit *>(r.widget), field);
        }
    }
    useTableView(mUserBox, 0);
    layout->addWidget(box);

    auto *noteLabel = new QLabel(QStringLiteral("Status Note:"));
    layout->addWidget(noteLabel);
    auto *note = new QPlainTextEdit;
    noteLabel->setBuddy(note);
    note->setObjectName(QStringLiteral("MemoSTATNOTE"));
    note->setTabChangesFocus(true);
    mAccountBinding->bindMemo(note, QStringLiteral("STATNOTE"));
    layout->addWidget(note, 1);
    return page;
}

QWidget *TFrmAccounts::buildMiscTab()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    auto *custom = new QGroupBox(QStringLiteral("Custom Fields:"));
    auto *grid = new QGridLayout(custom);
    int row = 0;
    auto addField = [&](const QString &field, QWidget *widget) {
        auto *caption = new QLabel;
        caption->setObjectName(QStringLiteral("Lbl") + field);
        caption->setBuddy(widget); // messages about the field name it by its caption
        grid->addWidget(caption, row, 0);
        grid->addWidget(widget, row, 1);
        ++row;
    };
    for (int n = 1; n <= 5; ++n) {
        const QString f = QStringLiteral("STRING%1").arg(n);
        QLineEdit *e = lineFor(f, 50);
        addField(f, e);
        mFieldsBinding->bindLine(e, f);
    }
    for (int n = 1; n <= 5; ++n) {
        const QString f = QStringLiteral("BOOL%1").arg(n);
        auto *c = new QCheckBox;
        c->setObjectName(QStringLiteral("Chk") + f);
        addField(f, c);
        mFieldsBinding->bindCheck(c, f);
    }
    for (int n = 1; n <= 3; ++n) {
        const QString f = QStringLiteral("LONG%1").arg(n);
        QLineEdit *e = lineFor(f, 100);
        addField(f, e);
        mFieldsBinding->bindLine(e, f);
    }
    for (int n = 1; n <= 5; ++n) {
        const QString f = QStringLiteral("NUM%1").arg(n);
        QLineEdit *e = lineFor(f);
        addField(f, e);
        mFieldsBinding->bindLine(e, f);
    }
    layout->addWidget(custom);

    auto *recovery = new QGroupBox(QStringLiteral("Recovery Summary:"));
    auto *rf = new QFormLayout(recovery);
    QLineEdit *amount = lineFor(QStringLiteral("MISCNUM1"));
    QLineEdit *date = lineFor(QStringLiteral("MISCDATE"));
    rf->addRow(QStringLiteral("Amount Recovered:"), amount);
    rf->addRow(QStringLiteral("Date Recovered:"), date);
    mAccountBinding->bindLine(amount, QStringLiteral("MISCNUM1"));
    mAccountBinding->bindLine(date, QStringLiteral("MISCDATE"));
    layout->addWidget(recovery);
    layout->addStretch();
    return page;
}

void TFrmAccounts::buildMenus()
{
    mEditMenu = new QMenu(QStringLiteral("&Edit"), this);
    mEditMenu->setObjectName(QStringLiteral("Edit1"));
    const struct
    {
        const char *name;
        const char *caption;
        QKeySequence key;
        void (*act)(QWidget *);
    } edits[] = {
        {"Cut1", "Cu&t", QKeySequence::Cut, [](QWidget *w) { QMetaObject::invokeMethod(w, "cut"); }},
        {"Copy1", "&Copy", QKeySequence::Copy, [](QWidget *w) { QMetaObject::invokeMethod(w, "copy"); }},
        {"Paste1", "&Paste", QKeySequence::Paste, [](QWidget *w) { QMetaObject::invokeMethod(w, "paste"); }},
    };
    for (const auto &e : edits) {
        QAction *a = mEditMenu->addAction(QString::fromLatin1(e.caption));
        a->setObjectName(QString::fromLatin1(e.name));
        a->setShortcut(e.key);
        auto act = e.act;
        connect(a, &QAction::triggered, this, [act] {
            if (QWidget *w = QApplication::focusWidget())
                act(w);
        });
    }

    mAccountsMenu = new QMenu(QStringLiteral("&Accounts"), this);
    mAccountsMenu->setObjectName(QStringLiteral("Accounts1"));
    mPopupMenu = new QMenu(this);
    mPopupMenu->setObjectName(QStringLiteral("PopupMenu1"));
    using Slot = void (TFrmAccounts::*)();
    const struct
    {
        const char *name;
        const char *popupName;
        const char *caption;
        const char *popupCaption;
        const char *hint;
        Slot slot;
        int kind; // 1 letter item, 2 note item, 3 queue item
        bool separatorAfter;
    } items[] = {
        {"NewAccount1", "NewAccount2", "&New Account...", nullptr, "Create a new patient account",
         &TFrmAccounts::NewAccount1Click, 0, false},
        {"DeleteAccount1", "DeleteAccount2", "&Delete Account", nullptr, "Delete patient account",
         &TFrmAccounts::DeleteAccount1Click, 0, false},
        {"ListAccounts2", "ListAccounts1", "&Find Account...", nullptr, "Search for a patient's account",
         &TFrmAccounts::ListAccounts2Click, 0, false},
        {"MoveAccount1", "MoveAccount2", "&Move Account...", nullptr, "Move patient account to another group",
         &TFrmAccounts::MoveAccount1Click, 0, true},
        {"NewLetter1", "NewLetter2", "Ne&w Letter...", nullptr, "Create a new letter for this patient",
         &TFrmAccounts::NewLetter1Click, 0, false},
        {"EditLetter1", "EditLetter2", "Edit &Letter", "Edit &Letter...", "Edit the selected patient letter",
         &TFrmAccounts::EditLetter1Click, 1, false},
        {"PrintLetter1", "PrintLetter2", "&Print Letter...", nullptr, nullptr, &TFrmAccounts::PrintLetter1Click, 1,
         false},
        {"DeleteLetter1", "DeleteLetter2", "Delete Letter", nullptr, "Delete the selected patient letter",
         &TFrmAccounts::DeleteLetter1Click, 1, true},
        {"NewNote1", "NewNote2", "New N&ote...", nullptr, "Create a new note for this patient",
         &TFrmAccounts::NewNote1Click, 0, false},
        {"EditNote1", "EditNote2", "&Edit Note...", nullptr, "Edit the selected patient note",
         &TFrmAccounts::EditNote1Click, 2, false},
        {"DeleteNote1", "DeleteNote2", "Delete Note", nullptr, "Delete the selected patient note",
         &TFrmAccounts::DeleteNote1Click, 2, true},
        {"AddLabeltoPrintQueue1", "AddLabeltoPrintQueue2", "Add Label to Print Queue...", nullptr, nullptr,
         &TFrmAccounts::AddLabeltoPrintQueue1Click, 0, true},
        {"ShowAccountQueue1", "ShowAccountQueue2", "Show Account Queue", nullptr, nullptr,
         &TFrmAccounts::ShowAccountQueue1Click, 3, false},
    };
    for (const auto &it : items) {
        for (int popup = 0; popup < 2; ++popup) {
            QMenu *menu = popup ? mPopupMenu : mAccountsMenu;
            const char *caption = popup && it.popupCaption ? it.popupCaption : it.caption;
            QAction *a = menu->addAction(QString::fromLatin1(caption));
            a->setObjectName(QString::fromLatin1(popup ? it.popupName : it.name));
            if (it.hint)
                a->setStatusTip(QString::fromLatin1(it.hint));
            connect(a, &QAction::triggered, this, it.slot);
            if (it.kind == 1)
                mLetterItems << a;
            else if (it.kind == 2)
                mNoteItems << a;
            else if (it.kind == 3)
                mShowQueueItems << a;
            if (it.separatorAfter)
                menu->addSeparator();
        }
    }
    connect(mAccountsMenu, &QMenu::aboutToShow, this, [this] { updateMenuState(true); });
}

QList<QMenu *> TFrmAccounts::mergedMenus() const
{
    return {mEditMenu, mAccountsMenu};
}

// ----------------------------------------------------------------------------------------------
// Lists

namespace {

// Fills a list whose item data is the stored value; nothing is chosen until the account's value
// is shown.
void fillChoices(QComboBox *box, const QList<AccountListLoader::Choice> &choices)
{
    for (const AccountListLoader::Choice &c : choices)
        box->addItem(c.text, c.value);
}

} // namespace

void TFrmAccounts::loadCodeList(QComboBox *box, const QStringList &entries)
{
    const QSignalBlocker block(box);
    box->clear();
    fillChoices(box, AccountListLoader::codeChoices(entries));
    box->setCurrentIndex(-1);
}

void TFrmAccounts::loadCarrierLists()
{
    QList<QStringList> rows;
    try {
        rows = AccountListLoader::carrierRows(TblCarriers);
    } catch (const dbf::DbfError &e) {
        ui::dialogs().error(QString::fromUtf8(e.what()));
    }
    for (QComboBox *box : mCarrierBoxes) {
        const QSignalBlocker block(box);
        const QString text = box->currentText();
        auto *model = new QStandardItemModel(0, 5, box);
        model->setHorizontalHeaderLabels({QStringLiteral("Carrier Name"), QStringLiteral("Unique Key"),
                                          QStringLiteral("User Field 1"), QStringLiteral("User Field 2"),
                                          QStringLiteral("PHONE")});
        for (const QStringList &r : rows) {
            QList<QStandardItem *> items;
            for (const QString &v : r)
                items << new QStandardItem(v);
            items[1]->setData(r[1], Qt::UserRole);
            model->appendRow(items);
        }
        box->setModel(model); // the list's previous model goes with it
        box->setModelColumn(1);
        box->setEditText(text);
    }
}

void TFrmAccounts::loadUserList()
{
    const QString keep = mUserBox->currentData().toString();
    auto *model = new QStandardItemModel(0, 2, mUserBox);
    model->setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("User")});
    for (const AccountListLoader::Choice &user : AccountListLoader::userChoices(
             qmk::SharedTables::instance().TblUsers, qmk::appState().DataFolder + QStringLiteral("users.dbf"))) {
        auto *name = new QStandardItem(user.text);
        name->setData(user.value, Qt::UserRole);
        model->appendRow({name, new QStandardItem(user.value)});
    }
    const QSignalBlocker block(mUserBox);
    mUserBox->setModel(model);
    mUserBox->setModelColumn(0);
    mUserBox->setCurrentIndex(mUserBox->findData(keep));
    if (TblAccount.isOpen())
        mAccountBinding->loadField(QStringLiteral("USER"));
}

void TFrmAccounts::loadDenialList()
{
    const QSignalBlocker block(mDenialBox);
    mDenialBox->clear();
    fillChoices(mDenialBox, AccountListLoader::denialChoices(qmk::SharedTables::instance().TblDenialTypes,
                                                             qmk::appState().DataFolder
                                                                 + QStringLiteral("DenialTypes.dbf")));
    if (TblAccount.isOpen())
        mAccountBinding->loadField(QStringLiteral("DENIALTYPE"));
}

void TFrmAccounts::loadFieldCaptions()
{
    for (const QString &field : AccountListLoader::customFields())
        if (auto *caption = findChild<QLabel *>(QStringLiteral("Lbl") + field))
            caption->setText(AccountListLoader::customFieldCaption(TblConfig, field));
}

// ----------------------------------------------------------------------------------------------
// Moving and saving

void TFrmAccounts::moveAccount(const std::function<void()> &move)
{
    if (!TblAccount.isOpen() || !PostPendingEdits())
        return;
    try {
        move();
    } catch (const dbf::DbfError &e) {
        ui::dialogs().error(QString::fromUtf8(e.what()));
    }
    TblAccountAfterScroll();
}

void TFrmAccounts::TblAccountAfterScroll()
{
    if (!TblAccount.isOpen())
        return;
    mLoading = true;
    const bool hasRow = !TblAccount.isEmpty();
    mActName->setText(hasRow ? TblAccount.text(QStringLiteral("ACTNAME")) : QString());
    mActNumber->setText(hasRow ? TblAccount.text(QStringLiteral("ACTNUMBER")) : QString());
    ShowPolicyCarrierInfo(4);
    mFieldSnapshot = hasRow ? qmk::FieldSnapshot::of(TblAccount) : qmk::FieldSnapshot();
    mAccountBinding->load();
    for (int n = 1; n <= 3; ++n)
        mCarrierBoxes[n - 1]->setEditText(hasRow ? TblAccount.text(QStringLiteral("POLICY%1CAR").arg(n)) : QString());
    refreshDetails();
    mLoading = false;
    if (hasRow && AccountViewRecord::counts(TblAccount.text(QStringLiteral("ACTNAME"))) && !mTimerView->isActive())
        mTimerView->start();
}

void TFrmAccounts::refreshDetails()
{
    try {
        TblFields.first();
    } catch (const dbf::DbfError &e) {
        ui::dialogs().error(QString::fromUtf8(e.what()));
    }
    mFieldsBinding->load();
    // Each grid shows the row its cursor stands on, so a letter or note just made is current.
    const auto refreshGrid = [](QTableView *grid, dbf::TableModel *model) {
        if (!model)
            return;
        const QSignalBlocker block(grid->selectionModel());
        model->refresh();
        while (model->canFetchMore())
            model->fetchMore();
        const int row = model->rowOfCursor();
        if (row >= 0)
            grid->setCurrentIndex(model->index(row, 0));
    };
    refreshGrid(mLettersGrid, mLettersModel);
    refreshGrid(mNotesGrid, mNotesModel);
    showCurrentNote();
}

void TFrmAccounts::showCurrentNote()
{
    if (!mNoteText)
        return;
    mNoteText->clear();
    if (!TblAccount.isOpen() || TblAccount.isEmpty() || !TblNotes.isOpen() || TblNotes.isEmpty() || TblNotes.eof()
        || TblNotes.text(QStringLiteral("ACTNUMBER")) != TblAccount.text(QStringLiteral("ACTNUMBER")))
        return;
    try {
        richtext::Memo::load(TblNotes.memoBytes(QStringLiteral("NOTE")), mNoteText->document());
    } catch (const richtext::RtfError &) {
        // A note that is not rich text is shown as it was stored.
        mNoteText->setPlainText(TblNotes.memo(QStringLiteral("NOTE")));
    }
}

bool TFrmAccounts::eventFilter(QObject *watched, QEvent *event)
{
    if (mNoteText && (watched == mNoteText || watched == mNoteText->viewport())) {
        if (event->type() == QEvent::MouseButtonDblClick) {
            EditNote1Click();
            return true;
        }
        if (event->type() == QEvent::KeyPress && watched == mNoteText
            && opensNote(*static_cast<QKeyEvent *>(event))) {
            EditNote1Click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool TFrmAccounts::opensNote(const QKeyEvent &key)
{
    // Up and Down scroll the text, and a key with just Shift, Alt or Ctrl (copying, say, or
    // the modifier itself) does what it does elsewhere; any other key means "edit this note".
    switch (key.key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    // Pressing a modifier on its own is the start of a shortcut, whatever state the platform
    // reports with it.
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
        return false;
    default:
        break;
    }
    const Qt::KeyboardModifiers mods = key.modifiers() & (Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier);
    return !(mods == Qt::ShiftModifier || mods == Qt::AltModifier || mods == Qt::ControlModifier);
}

bool TFrmAccounts::EnsureAccountEditing()
{
    if (isEditing(TblAccount))
        return true;
    if (!TblAccount.isOpen() || TblAccount.isEmpty())
        return false;
    try {
        TblAccount.edit();
    } catch (const dbf::DbfError &e) {
        // Only a lock held elsewhere is "another workstation"; any other fault says what it is.
        if (e.isLockConflict())
            ui::dialogs().warning(kLockedMessage);
        else
            ui::dialogs().error(QString::fromUtf8(e.what()));
        return false;
    }
    // The row was read again under its lock: what another workstation saved meanwhile shows.
    mAccountBinding->catchUp();
    return true;
}

bool TFrmAccounts::EnsureFieldsEditing()
{
    if (isEditing(TblFields))
        return true;
    if (!TblFields.isOpen() || !TblAccount.isOpen() || TblAccount.isEmpty())
        return false;
    try {
        if (TblFields.isEmpty()) {
            // Accounts from older imports may have no row of user fields yet.
            TblFields.append();
            TblFields.setText(QStringLiteral("ACTNUMBER"), TblAccount.text(QStringLiteral("ACTNUMBER")));
        } else {
            TblFields.edit();
        }
    } catch (const dbf::DbfError &e) {
        if (e.isLockConflict())
            ui::dialogs().warning(kFieldsLockedMessage);
        else
            ui::dialogs().error(QString::fromUtf8(e.what()));
        return false;
    }
    mFieldsBinding->catchUp();
    return true;
}

bool TFrmAccounts::postAccount()
{
    if (!isEditing(TblAccount))
        return true;
    if (!mAccountBinding->commit())
        return false;
    try {
        TblAccount.post();
        TblAccount.flush();
    } catch (const dbf::DbfError &e) {
        ui::dialogs().error(QString::fromUtf8(e.what()));
        return false;
    }
    WriteAuditTrail(qmk::AuditTrail::RecordChanged, TblAccount.text(QStringLiteral("ACTNUMBER")));
    return true;
}

bool TFrmAccounts::postDetail(dbf::Table &table)
{
    if (!isEditing(table))
        return true;
    if (&table == &TblFields && !mFieldsBinding->commit())
        return false;
    try {
        table.post();
        table.flush();
    } catch (const dbf::DbfError &e) {
        ui::dialogs().error(QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}

bool TFrmAccounts::PostPendingEdits()
{
    if (mTableOpenFailed)
        return true;
    // A change typed but not yet left still counts as pending: a field being typed in holds its
    // row in edit state, and posting the row takes in its binding's fields first.
    // A letter or note row that the note dialog or the letter editor is working on belongs to
    // that dialog: it posts or cancels the row when it closes. Posting it underneath (when the
    // window loses the focus to another program, say) would release its lock and leave the
    // dialog with a row it can no longer save.
    const bool detailsFree = mDetailCommands == 0;
    const bool lettersOrNotes = detailsFree && (isEditing(TblLetters) || isEditing(TblNotes));
    bool ok = postAccount();
    if (detailsFree) {
        ok = postDetail(TblLetters) && ok;
        ok = postDetail(TblNotes) && ok;
    }
    ok = postDetail(TblFields) && ok;
    if (mLettersModel && ok && lettersOrNotes) {
        mLettersModel->refresh();
        mNotesModel->refresh();
    }
    return ok;
}

bool TFrmAccounts::WriteAuditTrail(int kind, const QString &accountNumber, const QString &letterName)
{
    // Entries name the group of this window even while another window's group is current.
    const QString current = qmk::appState().CurrentGroupName;
    qmk::appState().CurrentGroupName = mGroup;
    const bool ok = kind == qmk::AuditTrail::RecordChanged
        ? qmk::AuditTrail::WriteAuditTrail(kind, accountNumber, letterName, &mFieldSnapshot, &TblAccount)
        : qmk::AuditTrail::WriteAuditTrail(kind, accountNumber, letterName);
    qmk::appState().CurrentGroupName = current;
    return ok;
}

void TFrmAccounts::TimerViewTimer()
{
    mTimerView->stop();
    if (!TblAccount.isOpen() || TblAccount.isEmpty())
        return;
    const QString number = TblAccount.text(QStringLiteral("ACTNUMBER"));
    if (!mViewRecord.isNewView(TblAccount.text(QStringLiteral("ACTNAME")), number))
        return;
    mViewRecord.recorded(number);
    WriteAuditTrail(qmk::AuditTrail::RecordViewed, number);
}

// ----------------------------------------------------------------------------------------------
// Field defaults, search, sort, find

void TFrmAccounts::fieldLeft(const QString &field)
{
    if (mLoading || TblAccount.isEmpty())
        return;
    const std::optional<AccountFieldDefaults::Copy> copy = AccountFieldDefaults::copyOnLeaving(field);
    if (!copy || !AccountFieldDefaults::applies(TblAccount, *copy) || !EnsureAccountEditing())
        return;
    TblAccount.setValue(copy->target, TblAccount.value(copy->source));
    mAccountBinding->loadField(copy->target);
}

void TFrmAccounts::EdSearchChange(const QString &text)
{
    if (text.isEmpty() || !TblAccount.isOpen())
        return;
    // Text that is no key of the order (a bad date) leaves the account where it is.
    moveAccount([this, text] { AccountSearchKeys::seekNearest(TblAccount, text); });
}

void TFrmAccounts::CmBxIndexChange(int position)
{
    const QString tag = AccountLists::sortTag(position);
    if (!TblAccount.isOpen() || tag.isEmpty())
        return;
    mSearch->clear();
    if (!PostPendingEdits())
        return;
    try {
        const dbf::Bookmark mark = TblAccount.bookmark();
        TblAccount.setCurrentTag(tag);
        if (mark)
            TblAccount.gotoBookmark(mark);
    } catch (const dbf::DbfError &e) {
        ui::dialogs().error(QString::fromUtf8(e.what()));
    }
}

void TFrmAccounts::ListAccounts2Click()
{
    if (!TblAccount.isOpen() || !PostPendingEdits())
        return;
    try {
        TblAccountShadow.setCurrentTag(TblAccount.currentTag());
        TblAccountShadow.gotoCursor(TblAccount);
    } catch (const dbf::DbfError &e) {
        ui::dialogs().error(QString::fromUtf8(e.what()));
        return;
    }
    TFrmAcctLookup lookup(&TblAccountShadow, mStatusList, this);
    if (lookup.exec() != QDialog::Accepted)
        return;
    moveAccount([this] {
        TblAccount.setCurrentTag(TblAccountShadow.currentTag());
        TblAccount.gotoCursor(TblAccountShadow);
    });
    mSearch->clear();
    const QSignalBlocker block(mSortBox);
    mSortBox->setCurrentIndex(AccountLists::sortPosition(TblAccount.currentTag()));
}

void TFrmAccounts::ProcessGridClick(const QString &accountNumber)
{
    if (!TblAccount.isOpen())
        return;
    moveAccount([this, accountNumber] {
        const dbf::Bookmark mark = TblAccount.bookmark();
        const QString tag = TblAccount.currentTag();
        TblAccount.setCurrentTag(QStringLiteral("ACTNUMBER"));
        const bool found = TblAccount.findKey({accountNumber});
        const dbf::Bookmark target = found ? TblAccount.bookmark() : mark;
        TblAccount.setCurrentTag(tag);
        if (target)
            TblAccount.gotoBookmark(target);
    });
}

void TFrmAccounts::MakeActiveWindow(const QString &accountNumber)
{
    ProcessGridClick(accountNumber);
    QWidget *frame = qmk::MdiChildFrame::frameOf(this);
    frame->raise();
    frame->activateWindow();
    if (auto *sub = qobject_cast<QMdiSubWindow *>(frame))
        sub->setFocus();
}

// ----------------------------------------------------------------------------------------------
// Carriers

void TFrmAccounts::ShowPolicyCarrierInfo(int n)
{
    const int from = n == 4 ? 1 : n;
    const int to = n == 4 ? 3 : n;
    if (from < 1 || to > 3)
        return;
    try {
        TblCarriers.setCurrentTag(QStringLiteral("CARRIER"));
    } catch (const dbf::DbfError &) {
        // Without its key tag no carrier is found below, so the details simply stay empty.
    }
    for (int p = from; p <= to; ++p) {
        mCarrierPhone[p - 1]->clear();
        mCarrierFax[p - 1]->clear();
        mCarrierAddress[p - 1]->clear();
        if (!TblAccount.isOpen() || TblAccount.isEmpty() || !TblCarriers.isOpen())
            continue;
        const QString key = TblAccount.text(QStringLiteral("POLICY%1CAR").arg(p));
        if (key.isEmpty() || !carrierExists(key))
            continue;
        mCarrierPhone[p - 1]->setText(TblCarriers.text(QStringLiteral("PHONE")));
        mCarrierFax[p - 1]->setText(TblCarriers.text(QStringLiteral("FAX")));
        mCarrierAddress[p - 1]->setText(TblCarriers.memo(QStringLiteral("ADDRESS")).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    }
}

bool TFrmAccounts::carrierExists(const QString &key)
{
    try {
        TblCarriers.setCurrentTag(QStringLiteral("CARRIER"));
        return TblCarriers.findKey({key});
    } catch (const dbf::DbfError &) {
        // A carrier list that cannot be searched shows no details, as for an unknown key.
        return false;
    }
}

void TFrmAccounts::carrierEntered(int policy)
{
    if (mLoading || !TblAccount.isOpen() || TblAccount.isEmpty())
        return;
    QComboBox *box = mCarrierBoxes[policy - 1];
    const QString field = QStringLiteral("POLICY%1CAR").arg(policy);
    const QString typed = box->currentText().trimmed();
    if (typed == TblAccount.text(field)) {
        // The carrier's details may have been cleared by a refused entry in between.
        ShowPolicyCarrierInfo(policy);
        return;
    }
    if (!typed.isEmpty() && !carrierExists(typed)) {
        Carrier1NotInList(policy, typed);
        return;
    }
    if (!EnsureAccountEditing()) {
        const QSignalBlocker block(box);
        box->setEditText(TblAccount.text(field));
        return;
    }
    TblAccount.setText(field, typed);
    ShowPolicyCarrierInfo(policy);
}

void TFrmAccounts::Carrier1NotInList(int policy, const QString &typed)
{
    QComboBox *box = mCarrierBoxes[policy - 1];
    const QString field = QStringLiteral("POLICY%1CAR").arg(policy);
    const qmk::CarrierOnTheFly::Result added = qmk::CarrierOnTheFly::AddCarrier(TblCarriers, typed, this);
    if (added.outcome != qmk::CarrierOnTheFly::Outcome::Added) {
        // The text is refused: the list is emptied and keeps the focus, and the details of the
        // carrier it showed go with it, so the screen never shows a carrier the list does not.
        // The account follows the screen: the policy's carrier is emptied too, or, when another
        // workstation holds the account, the list shows the carrier still stored.
        const bool editing = EnsureAccountEditing();
        if (editing)
            TblAccount.setText(field, QString());
        {
            const QSignalBlocker block(box);
            box->setEditText(editing ? QString() : TblAccount.text(field));
        }
        if (!editing) {
            ShowPolicyCarrierInfo(policy);
            return;
        }
        mCarrierPhone[policy - 1]->clear();
        mCarrierFax[policy - 1]->clear();
        mCarrierAddress[policy - 1]->clear();
        box->setFocus();
        return;
    }
    loadCarrierLists();
    if (!EnsureAccountEditing()) {
        const QSignalBlocker block(box);
        box->setEditText(TblAccount.text(field));
        return;
    }
    TblAccount.setText(field, added.key);
    {
        const QSignalBlocker block(box);
        box->setEditText(added.key);
    }
    ShowPolicyCarrierInfo(policy);
}

// ----------------------------------------------------------------------------------------------
// Menus and commands

void TFrmAccounts::updateMenuState(bool post)
{
    if (post)
        PostPendingEdits();
    const QString number = TblAccount.isOpen() && !TblAccount.isEmpty() ? TblAccount.text(QStringLiteral("ACTNUMBER"))
                                                                         : QString();
    auto belongs = [&](dbf::Table &t) {
        return !number.isEmpty() && t.isOpen() && !t.isEmpty() && !t.eof()
            && t.text(QStringLiteral("ACTNUMBER")) == number;
    };
    const bool letter = belongs(TblLetters);
    const bool note = belongs(TblNotes);
    // The menu bar's items when the menu opens, the pop-up's when it pops up.
    for (QAction *a : mLetterItems)
        if (mAccountsMenu->actions().contains(a) == post)
            a->setEnabled(letter);
    for (QAction *a : mNoteItems)
        if (mAccountsMenu->actions().contains(a) == post)
            a->setEnabled(note);
}

// The account, letter, note and label commands are added with their dialogs; until then each
// only checks the user's access where the command is guarded.
void TFrmAccounts::NewAccount1Click()
{
    if (!TblAccount.isOpen() || !PostPendingEdits())
        return;
    for (;;) {
        TFrmNewAccount dialog(this);
        if (dialog.exec() != QDialog::Accepted)
            return;
        const QString number = dialog.EdNumber->text();
        const QString name = dialog.EdName->text();
        bool duplicate = accounts::AccountOps::numberExists(TblAccountShadow, number);
        if (!duplicate && accounts::AccountOps::nameExists(TblAccountShadow, name))
            duplicate = ui::dialogs().confirm(QStringLiteral("A patient account named ") + name
                                                  + QStringLiteral(" already exists.  Do you want to create another "
                                                                   "account with this name?"),
                                              ui::Buttons::YesNo)
                        != ui::Answer::Yes;
        if (duplicate) {
            ui::dialogs().message(ui::BoxKind::Confirmation,
                                  QStringLiteral("An Account with the same Account Name or Number already exists.  "
                                                 "Please select another Account Name/Number."),
                                  ui::Buttons::Ok);
            continue;
        }
        const QString source = dialog.CkBxCopyData->isChecked() ? TblAccount.text(QStringLiteral("ACTNUMBER")) : QString();
        if (accounts::AccountOps::createAccount(mGroup, number, name, source) != accounts::AccountOps::Outcome::Done)
            return;
        ProcessGridClick(number);
        // A new account's entry lists every field it was given, each against an empty value.
        const qmk::FieldSnapshot nothingBefore;
        qmk::AuditTrail::WriteAuditTrail(qmk::AuditTrail::RecordChanged, number, QString(), &nothingBefore, &TblAccount);
        // The patient's name is what the user types next.
        mPages->setCurrentIndex(0);
        if (auto *name = findChild<QLineEdit *>(QStringLiteral("EdPATNAME")))
            name->setFocus(Qt::OtherFocusReason);
        return;
    }
}

void TFrmAccounts::DeleteAccount1Click()
{
    if (!qmk::MenuAccess::CheckMenuAccess(QStringLiteral("10")))
        return;
    if (!TblAccount.isOpen() || !PostPendingEdits())
        return;
    if (TblAccount.recordCount() <= 1) {
        ui::dialogs().message(ui::BoxKind::Confirmation,
                              QStringLiteral("The last account cannot be deleted.  Please add a new account before "
                                             "deleting this one."),
                              ui::Buttons::Ok);
        return;
    }
    const QString number = TblAccount.text(QStringLiteral("ACTNUMBER"));
    if (ui::dialogs().confirm(QStringLiteral("Delete Account #") + number + QStringLiteral("?"), ui::Buttons::YesNoCancel)
        != ui::Answer::Yes)
        return;
    try {
        ui::BusyCursor busy;
        accounts::AccountOps::deleteAccount(mGroup, number);
    } catch (const std::exception &e) {
        ui::dialogs().error(QString::fromUtf8(e.what()));
    }
    moveAccount([this] { TblAccount.first(); });
    refreshDetails();
}

void TFrmAccounts::MoveAccount1Click()
{
    if (!TblAccount.isOpen() || !PostPendingEdits())
        return;
    if (TblAccount.recordCount() <= 1) {
        ui::dialogs().message(ui::BoxKind::Confirmation,
                              QStringLiteral("The last account cannot be moved.  Please add a new account before "
                                             "moving this one."),
                              ui::Buttons::Ok);
        return;
    }
    dbf::Table &groups = qmk::SharedTables::instance().TblAccountGroups;
    if (!groups.isOpen())
        return;
    QString destination;
    {
        qmk::TFrmOpenFile picker(groups, this);
        picker.setWindowTitle(QStringLiteral("Select Group to Move Account to"));
        picker.BtnNew->hide();
        if (picker.exec() != QDialog::Accepted)
            return;
        destination = picker.chosenGroup();
    }
    if (destination.isEmpty())
        return;
    const QString number = TblAccount.text(QStringLiteral("ACTNUMBER"));
    if (ui::dialogs().confirm(QStringLiteral("Move Account #") + number + QStringLiteral(" to the ") + destination
                                  + QStringLiteral(" Account Group?"),
                              ui::Buttons::YesNoCancel)
        != ui::Answer::Yes)
        return;
    // The account after this one in the window's order becomes current once it has gone (the
    // one before it when it was the last).
    dbf::Bookmark after = 0;
    try {
        const dbf::Bookmark here = TblAccount.bookmark();
        TblAccount.next();
        if (TblAccount.eof()) {
            TblAccount.gotoBookmark(here);
            TblAccount.prior();
        }
        after = TblAccount.bookmark();
        TblAccount.gotoBookmark(here);
    } catch (const dbf::DbfError &) {
        after = 0; // the window then starts again from the first account
    }
    accounts::AccountOps::Outcome outcome = accounts::AccountOps::Outcome::Refused;
    try {
        ui::BusyCursor busy;
        // The progress window appears only once the checks have passed and rows start to move.
        qmk::TFrmGauge gauge(this);
        outcome = accounts::AccountOps::moveAccount(mGroup, number, destination, &gauge);
    } catch (const std::exception &e) {
        ui::dialogs().error(QString::fromUtf8(e.what()));
    }
    if (outcome != accounts::AccountOps::Outcome::Done) {
        // A refused or failed move leaves the account where it was, and the window on it.
        ProcessGridClick(number);
        refreshDetails();
        return;
    }
    moveAccount([this, after] {
        if (!after || !TblAccount.gotoBookmark(after))
            TblAccount.first();
    });
    refreshDetails();
}

// The letter and note commands save the account first, then work on its rows. What the command
// left in edit state (the editor leaves a letter holding its merged text) is saved when it ends,
// so the grids, which read only saved rows, show it at once.
void TFrmAccounts::runDetailCommand(bool (*command)(dbf::Table &, dbf::Table &, QWidget *), dbf::Table &detail)
{
    if (!TblAccount.isOpen() || !PostPendingEdits())
        return;
    bool changed = false;
    {
        ++mDetailCommands;
        const auto done = qScopeGuard([this] { --mDetailCommands; });
        changed = command(TblAccount, detail, this);
    }
    // The session's end may have closed the window while its command waited in a dialog: its
    // tables are closed then, and nothing of it is to be shown again.
    if (!TblAccount.isOpen())
        return;
    if (changed)
        PostPendingEdits();
    refreshDetails();
}

void TFrmAccounts::NewLetter1Click()
{
    runDetailCommand(&accounts::AccountLetters::NewLetter, TblLetters);
}

void TFrmAccounts::EditLetter1Click()
{
    runDetailCommand(&accounts::AccountLetters::EditLetter, TblLetters);
}

void TFrmAccounts::PrintLetter1Click()
{
    runDetailCommand(&accounts::AccountLetters::PrintLetter, TblLetters);
}

void TFrmAccounts::DeleteLetter1Click()
{
    runDetailCommand(&accounts::AccountLetters::DeleteLetter, TblLetters);
}

void TFrmAccounts::NewNote1Click()
{
    runDetailCommand(&accounts::AccountLetters::NewNote, TblNotes);
}

void TFrmAccounts::EditNote1Click()
{
    runDetailCommand(&accounts::AccountLetters::EditNote, TblNotes);
}

void TFrmAccounts::DeleteNote1Click()
{
    runDetailCommand(&accounts::AccountLetters::DeleteNote, TblNotes);
}

void TFrmAccounts::AddLabeltoPrintQueue1Click()
{
    // What was typed into the account shows in the dialog, so it is saved first.
    if (!TblAccount.isOpen() || TblAccount.isEmpty() || !PostPendingEdits())
        return;
    QList<accounts::LabelEntry> chosen;
    {
        accounts::TFrmAddLabel dialog(TblAccount, TblCarriers, this);
        if (dialog.exec() != QDialog::Accepted)
            return;
        chosen = dialog.chosenLabels();
    }
    for (const accounts::LabelEntry &entry : chosen)
        if (!accounts::LabelQueue::add(TblLabels, entry))
            break; // the user was told; the labels before it are queued
}

void TFrmAccounts::ShowAccountQueue1Click()
{
    auto *action = qobject_cast<QAction *>(sender());
    const bool fromMenu = action && mShowQueueItems.contains(action);
    const bool display = qmk::WorkstationSettings::QueueDisplay.read(ini::IniFile(qmk::QmkPaths::iniFile()));
    if (display || fromMenu)
        emit accountQueueRequested();
}

// ----------------------------------------------------------------------------------------------
// Window life

void TFrmAccounts::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    if (mTableOpenFailed) {
        QTimer::singleShot(0, this, &TFrmAccounts::closeWindow);
        return;
    }
    mPages->setCurrentIndex(0);
    mSearch->setFocus();
    mPlacement->setIniFileName(qmk::QmkPaths::iniFile());
    mPlacement->setEntry(qmk::WorkstationSettings::accountsPlacement(windowTitle()).keyName());
    mPlacement->RestorePlacement();
    ShowAccountQueue1Click();
}

void TFrmAccounts::closeWindow()
{
    QWidget *frame = qmk::MdiChildFrame::frameOf(this);
    frame->showMinimized();
    frame->close();
}

void TFrmAccounts::closeEvent(QCloseEvent *event)
{
    if (!mTableOpenFailed && !PostPendingEdits()) {
        // Nothing typed is thrown away: the user sees why and may try again.
        event->ignore();
        return;
    }
    mTimerView->stop();
    emit toolbarCommandsEnabled(false);
    saveSettings();
    closeGroupTables(*this);
    QWidget::closeEvent(event);
}

void TFrmAccounts::saveSettings()
{
    if (mTableOpenFailed || mSettingsSaved)
        return;
    mSettingsSaved = true;
    try {
        if (!mPlacement->entry().isEmpty())
            mPlacement->SavePlacement();
        ini::IniFile::update(qmk::QmkPaths::iniFile(), [this](ini::IniFile &ini) {
            qmk::WorkstationSettings::AccountIndex.write(ini, mSortBox->currentIndex());
        });
    } catch (const std::exception &) {
        // A settings file that cannot be written costs only the remembered layout.
    }
}

void TFrmAccounts::FormActivate()
{
    if (!mTableOpenFailed)
        emit toolbarCommandsEnabled(true);
}

void TFrmAccounts::FormDeactivate()
{
    PostPendingEdits();
}

} // namespace accounts
