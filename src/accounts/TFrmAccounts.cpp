#include "accounts/TFrmAccounts.h"

#include "core/ErrorText.h"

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
#include "accounts/RefillingCombo.h"
#include "accounts/RowEditState.h"
#include "accounts/TFrmAcctLookup.h"
#include "core/AccountHold.h"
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

const QString kLockedMessage =
    QStringLiteral("This account is being changed at another workstation. Please try again when that workstation "
                   "has finished with it.");
const QString kFieldsLockedMessage =
    QStringLiteral("The custom fields of this account are being changed at another workstation. Please try again "
                   "when that workstation has finished with them.");

bool isEditing(const dbf::Table &t)
{
    return t.isOpen() && (t.state() == dbf::Table::State::Edit || t.state() == dbf::Table::State::Append);
}

// Shows a carrier key (or what was typed) in a policy's box, with the list's entry for it as the
// current one: a list dropped down and closed again must not bring another carrier's key into
// the box.
void showCarrier(QComboBox *box, const QString &text)
{
    box->setCurrentIndex(text.isEmpty() ? -1 : box->findText(text, Qt::MatchFixedString));
    box->setEditText(text);
}

QString fileOf(const QString &group, const QString &suffix)
{
    return group + suffix;
}

} // namespace

TFrmAccounts::TFrmAccounts(QWidget *parent)
    : QWidget(parent)
    , mDenialWatch(qmk::SharedTables::instance().TblDenialTypes)
    , mUserWatch(qmk::SharedTables::instance().TblUsers)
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
    mAccountEdit = std::make_unique<RowEditState>(&TblAccount);
    // Accounts from older imports may have no row of custom fields yet: the first change makes it.
    mFieldsEdit = std::make_unique<RowEditState>(&TblFields, [this](dbf::Table &fields) {
        fields.append();
        fields.setText(QStringLiteral("ACTNUMBER"), TblAccount.text(QStringLiteral("ACTNUMBER")));
        return true;
    });
    mAccountBinding = new AccountFieldBinding(
        mAccountEdit.get(), [this] { return EnsureAccountEditing(); }, this);
    mFieldsBinding = new AccountFieldBinding(
        mFieldsEdit.get(), [this] { return EnsureFieldsEditing(); }, this);
    connect(mAccountBinding, &AccountFieldBinding::fieldLeft, this, &TFrmAccounts::fieldLeft);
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
        present = qmk::GroupFiles::isValidName(mGroup)
            && QFileInfo::exists(qmk::GroupFiles::path(mGroup, QStringLiteral("_Accounts.dbf")));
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
    connect(mPages, &QTabWidget::currentChanged, this, [this] { catchUpWithOthers(); });

    const int position = qmk::WorkstationSettings::AccountIndex.read(ini::IniFile(qmk::QmkPaths::iniFile()));
    {
        const QSignalBlocker block(mSortBox);
        mSortBox->setCurrentIndex(position >= 0 && position < AccountLists::SortOrderCount ? position : -1);
    }
    CmBxIndexChange(position);
    TblAccount.first();
    mMaking = false;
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
    } letterColumns[] = {{"DATECREATE", "Date Created"},
                         {"DESC", "Description"},
                         {"LETTERNAME", "Letter Name"},
                         {"DATEFPRINT", "First Printed"},
                         {"DATELPRINT", "Last Printed"}},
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

void TFrmAccounts::refreshLists()
{
    if (mTableOpenFailed)
        return;
    if (mCarrierWatch.changed()) {
        loadCarrierLists();
        ShowPolicyCarrierInfo(4); // a carrier's phone or address may have changed too
    }
    if (mDenialWatch.changed())
        loadDenialList();
    if (mUserWatch.changed())
        loadUserList();
}

void TFrmAccounts::loadCarrierLists()
{
    mCarrierWatch.drawn();
    QList<QStringList> rows;
    try {
        rows = AccountListLoader::carrierRows(TblCarriers);
    } catch (const dbf::DbfError &e) {
        ui::dialogs().error(QString::fromUtf8(e.what()));
    }
    // The three lists share the rows: what each box shows (the stored key, or what is being
    // typed) stays while they are filled again.
    std::array<QString, 3> texts;
    std::array<bool, 3> blocked{};
    for (int i = 0; i < 3; ++i) {
        texts[i] = mCarrierBoxes[i]->currentText();
        blocked[i] = mCarrierBoxes[i]->blockSignals(true);
    }
    mCarrierModel->setRowCount(0);
    for (const QStringList &r : rows) {
        QList<QStandardItem *> items;
        for (const QString &v : r)
            items << new QStandardItem(v);
        items[1]->setData(r[1], Qt::UserRole);
        mCarrierModel->appendRow(items);
    }
    for (int i = 0; i < 3; ++i) {
        showCarrier(mCarrierBoxes[i], texts[i]);
        mCarrierBoxes[i]->blockSignals(blocked[i]);
    }
}

void TFrmAccounts::loadUserList()
{
    mUserWatch.drawn();
    const QString keep = mUserBox->currentData().toString();
    const QList<AccountListLoader::Choice> users = AccountListLoader::userChoices(
        qmk::SharedTables::instance().TblUsers, qmk::appState().DataFolder + QStringLiteral("users.dbf"));
    const QSignalBlocker block(mUserBox);
    // The box's own list is filled again in place: a new list would be set up in the box (and
    // its drop-down) all over again.
    mUserModel->setRowCount(0);
    for (const AccountListLoader::Choice &user : users) {
        auto *name = new QStandardItem(user.text);
        name->setData(user.value, Qt::UserRole);
        mUserModel->appendRow({name, new QStandardItem(user.value)});
    }
    mUserBox->setCurrentIndex(mUserBox->findData(keep));
    if (TblAccount.isOpen() && !mMaking) // the first account shows every field once the window is made
        mAccountBinding->loadField(QStringLiteral("USER"));
}

void TFrmAccounts::loadDenialList()
{
    mDenialWatch.drawn();
    const QSignalBlocker block(mDenialBox);
    mDenialBox->clear();
    fillChoices(mDenialBox,
                AccountListLoader::denialChoices(qmk::SharedTables::instance().TblDenialTypes,
                                                 qmk::appState().DataFolder + QStringLiteral("DenialTypes.dbf")));
    if (TblAccount.isOpen() && !mMaking) // the first account shows every field once the window is made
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
        showCarrier(mCarrierBoxes[n - 1],
                    hasRow ? TblAccount.text(QStringLiteral("POLICY%1CAR").arg(n)) : QString());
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
    refreshGrids();
}

void TFrmAccounts::refreshGrids()
{
    mLettersWatch.drawn();
    mNotesWatch.drawn();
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
    case Qt::Key_Meta: return false;
    default: break;
    }
    const Qt::KeyboardModifiers mods =
        key.modifiers() & (Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier);
    return !(mods == Qt::ShiftModifier || mods == Qt::AltModifier || mods == Qt::ControlModifier);
}

bool TFrmAccounts::startEditing(RowEditState &row, AccountFieldBinding *binding, const QString &heldMessage)
{
    QString reason;
    switch (row.start(&reason)) {
    case RowEditState::Start::AlreadyEditing: return true;
    case RowEditState::Start::Started:
        // The row was read again under its lock: what another workstation saved meanwhile shows.
        binding->catchUp();
        return true;
    case RowEditState::Start::NoRow: return false;
    case RowEditState::Start::HeldElsewhere: ui::dialogs().warning(heldMessage); return false;
    case RowEditState::Start::Gone:
        // The keystroke is not taken; the field then shows the account the window moved on to.
        leaveGoneAccount(true);
        return false;
    case RowEditState::Start::Failed: ui::dialogs().error(reason); return false;
    }
    return false;
}

bool TFrmAccounts::EnsureAccountEditing()
{
    return startEditing(*mAccountEdit, mAccountBinding, kLockedMessage);
}

bool TFrmAccounts::EnsureFieldsEditing()
{
    if (mFieldsEdit->isEditing())
        return true;
    if (!TblAccount.isOpen() || TblAccount.isEmpty())
        return false;
    // The custom fields belong to the account: their edit starts only while the account is held
    // (by this window's own edit of it, or for this moment).
    qmk::AccountHold hold;
    if (!holdAccount(hold, QStringLiteral("Your change was not made.")))
        return false;
    return startEditing(*mFieldsEdit, mFieldsBinding, kFieldsLockedMessage);
}

bool TFrmAccounts::holdAccount(qmk::AccountHold &hold, const QString &notDone)
{
    try {
        switch (hold.take(TblAccount, TblAccount.text(QStringLiteral("ACTNUMBER")))) {
        case qmk::AccountHold::Outcome::Held: return true;
        case qmk::AccountHold::Outcome::InUse: ui::dialogs().warning(hold.refusal(notDone)); return false;
        case qmk::AccountHold::Outcome::Gone:
            QTimer::singleShot(0, this, [this] { leaveGoneAccount(true); });
            return false;
        }
    } catch (const dbf::DbfError &e) {
        ui::dialogs().error(QString::fromUtf8(e.what()));
    }
    return false;
}

bool TFrmAccounts::leaveGoneAccount(bool tell)
{
    if (!TblAccount.isOpen() || TblAccount.isEmpty() || isEditing(TblAccount) || mDetailCommands > 0)
        return false;
    const dbf::Bookmark here = TblAccount.bookmark();
    if (!here || TblAccount.gotoBookmark(here))
        return false;
    const QString number = mActNumber->text();
    // A custom-fields row never saved for it goes with it; a saved one could not have gone while
    // this window held it.
    mFieldsEdit->cancel();
    if (tell)
        ui::dialogs().warning(qmk::AccountHold::goneText(number));
    try {
        TblAccount.next();
        if (TblAccount.eof())
            TblAccount.last();
    } catch (const dbf::DbfError &) {
        // The window shows whatever row the cursor is left on.
    }
    mSearch->clear();
    TblAccountAfterScroll();
    return true;
}

bool TFrmAccounts::postAccount()
{
    if (!mAccountEdit->isEditing())
        return true;
    if (!mAccountBinding->commit())
        return false;
    QString reason;
    if (!mAccountEdit->post(&reason)) {
        // The row went back to what is stored: the window shows that, not a change that was lost.
        mAccountBinding->load();
        ui::dialogs().error(QStringLiteral("The changes to this account were not saved and the window shows "
                                           "the account as it is stored.\n\n")
                            + qmk::ErrorText::sentence(reason));
        return false;
    }
    WriteAuditTrail(qmk::AuditTrail::RecordChanged, TblAccount.text(QStringLiteral("ACTNUMBER")));
    return true;
}

bool TFrmAccounts::postDetail(dbf::Table &table)
{
    if (&table == &TblFields && mFieldsEdit->isEditing() && !mFieldsBinding->commit())
        return false;
    RowEditState plain(&table); // letters and notes: their dialogs did the editing
    RowEditState &row = &table == &TblFields ? *mFieldsEdit : plain;
    // A row not yet stored (an account's first custom fields) is added only under the account's
    // hold; a stored row in edit state holds its own lock.
    qmk::AccountHold hold;
    if (table.isOpen() && table.state() == dbf::Table::State::Append
        && !holdAccount(hold, QStringLiteral("The custom fields were not saved.")))
        return false;
    QString reason;
    if (!row.post(&reason)) {
        if (&table == &TblFields) {
            mFieldsBinding->load();
            reason = QStringLiteral("The changes to the custom fields were not saved and the window shows "
                                    "them as they are stored.\n\n")
                + qmk::ErrorText::sentence(reason);
        }
        ui::dialogs().error(reason);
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
    if (!copy || !AccountFieldDefaults::applies(TblAccount, *copy))
        return;
    // The field may be left after the account was saved (opening the Accounts menu saves, then
    // takes the focus): the default is then saved at once, so the edit ends with it and no lock
    // stays behind on a window nobody is typing in.
    const bool saved = !mAccountEdit->isEditing();
    if (!EnsureAccountEditing())
        return;
    TblAccount.setValue(copy->target, TblAccount.value(copy->source));
    mAccountBinding->loadField(copy->target);
    if (saved)
        postAccount();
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
        mCarrierAddress[p - 1]->setText(
            TblCarriers.memo(QStringLiteral("ADDRESS")).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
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
        showCarrier(box, TblAccount.text(field));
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
            showCarrier(box, editing ? QString() : TblAccount.text(field));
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
        showCarrier(box, TblAccount.text(field));
        return;
    }
    TblAccount.setText(field, added.key);
    {
        const QSignalBlocker block(box);
        showCarrier(box, added.key);
    }
    ShowPolicyCarrierInfo(policy);
}

// ----------------------------------------------------------------------------------------------
// Menus and commands

void TFrmAccounts::updateMenuState(bool post)
{
    if (post)
        PostPendingEdits();
    const QString number =
        TblAccount.isOpen() && !TblAccount.isEmpty() ? TblAccount.text(QStringLiteral("ACTNUMBER")) : QString();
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

void TFrmAccounts::NewAccount1Click()
{
    if (!TblAccount.isOpen() || !PostPendingEdits())
        return;
    for (;;) {
        TFrmNewAccount dialog(this);
        if (dialog.exec() != QDialog::Accepted)
            return;
        const QString number = dialog.accountNumber();
        const QString name = dialog.accountName();
        bool duplicate = accounts::AccountOps::numberExists(TblAccountShadow, number);
        if (!duplicate && accounts::AccountOps::nameExists(TblAccountShadow, name))
            duplicate =
                ui::dialogs().confirm(QStringLiteral("A patient account named ") + name
                                          + QStringLiteral(" already exists.  Do you want to create another "
                                                           "account with this name?"),
                                      ui::Buttons::YesNo)
                != ui::Answer::Yes;
        if (duplicate) {
            ui::dialogs().message(
                ui::BoxKind::Confirmation,
                QStringLiteral("An Account with the same Account Name or Number already exists.  "
                               "Please select another Account Name/Number."),
                ui::Buttons::Ok);
            continue;
        }
        const QString source = dialog.copyData() ? TblAccount.text(QStringLiteral("ACTNUMBER")) : QString();
        if (accounts::AccountOps::createAccount(mGroup, number, name, source)
            != accounts::AccountOps::Outcome::Done)
            return;
        ProcessGridClick(number);
        // A new account's entry lists every field it was given, each against an empty value.
        const qmk::FieldSnapshot nothingBefore;
        qmk::AuditTrail::WriteAuditTrail(qmk::AuditTrail::RecordChanged, number, QString(), &nothingBefore,
                                         &TblAccount);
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
        ui::dialogs().message(
            ui::BoxKind::Confirmation,
            QStringLiteral("The last account cannot be deleted.  Please add a new account before "
                           "deleting this one."),
            ui::Buttons::Ok);
        return;
    }
    const QString number = TblAccount.text(QStringLiteral("ACTNUMBER"));
    if (ui::dialogs().confirm(QStringLiteral("Delete Account #") + number + QStringLiteral("?"),
                              ui::Buttons::YesNoCancel)
        != ui::Answer::Yes)
        return;
    const dbf::Bookmark after = neighbour();
    accounts::AccountOps::Outcome outcome = accounts::AccountOps::Outcome::Refused;
    try {
        ui::BusyCursor busy;
        outcome = accounts::AccountOps::deleteAccount(mGroup, number);
    } catch (const std::exception &e) {
        ui::dialogs().error(QString::fromUtf8(e.what()));
    }
    showAfter(outcome, number, after);
}

dbf::Bookmark TFrmAccounts::neighbour()
{
    // The account after this one in the window's order (the one before it when it is the last).
    try {
        const dbf::Bookmark here = TblAccount.bookmark();
        TblAccount.next();
        if (TblAccount.eof()) {
            TblAccount.gotoBookmark(here);
            TblAccount.prior();
        }
        const dbf::Bookmark after = TblAccount.bookmark();
        TblAccount.gotoBookmark(here);
        return after;
    } catch (const dbf::DbfError &) {
        return 0; // the window then starts again from the first account
    }
}

void TFrmAccounts::showAfter(accounts::AccountOps::Outcome outcome, const QString &number, dbf::Bookmark after)
{
    if (outcome != accounts::AccountOps::Outcome::Done && outcome != accounts::AccountOps::Outcome::Gone) {
        // A refused or failed command leaves the account where it was, and the window on it.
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
        picker.setNewGroupOffered(false);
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
    // The account after this one in the window's order becomes current once it has gone.
    const dbf::Bookmark after = neighbour();
    accounts::AccountOps::Outcome outcome = accounts::AccountOps::Outcome::Refused;
    try {
        ui::BusyCursor busy;
        // The progress window appears only once the checks have passed and rows start to move.
        qmk::TFrmGauge gauge(this);
        outcome = accounts::AccountOps::moveAccount(mGroup, number, destination, &gauge);
    } catch (const std::exception &e) {
        ui::dialogs().error(QString::fromUtf8(e.what()));
    }
    showAfter(outcome, number, after);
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
    // A command refused because the account had gone said so; the window moves on from it.
    if (!leaveGoneAccount(false))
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
    if (mTableOpenFailed)
        return;
    emit toolbarCommandsEnabled(true);
    catchUpWithOthers();
}

void TFrmAccounts::catchUpWithOthers()
{
    if (mTableOpenFailed || !TblAccount.isOpen() || mDetailCommands > 0)
        return;
    // Carriers, denial types and users may have been changed in another window meanwhile.
    refreshLists();
    if (leaveGoneAccount(true))
        return;
    // Letters and notes added meanwhile (by a batch, at another workstation) show in the grids.
    const bool letters = mLettersWatch.changed();
    const bool notes = mNotesWatch.changed();
    if ((letters || notes) && !isEditing(TblLetters) && !isEditing(TblNotes))
        refreshGrids();
}

bool TFrmAccounts::event(QEvent *event)
{
    // The main window becomes active again when a dialog or another program is left: whatever
    // happened meanwhile shows.
    if (event->type() == QEvent::WindowActivate)
        QTimer::singleShot(0, this, &TFrmAccounts::catchUpWithOthers);
    return QWidget::event(event);
}

void TFrmAccounts::FormDeactivate()
{
    PostPendingEdits();
}

} // namespace accounts
