/*
 * Builds the account window's widgets, tabs, toolbar and menus, and ties each field widget to a
 * column through mAccountBinding or mFieldsBinding, so both bindings must exist before
 * buildWidgets runs. buildWidgets stacks the toolbar, the account header and the tab control,
 * calling one builder per tab. The three carrier boxes share one five-column model, and the
 * drop-down lists refill themselves through their beforePopup hooks, most of them only when a
 * TableWatch reports that its table changed. buildMenus fills the Edit menu, the Accounts menu and
 * a popup twin of each Accounts item, collecting the letter, note and queue actions for
 * updateMenuState. mPopupMenu is read only when a context menu is requested, so buildMenus must
 * have run by then.
 */
#include "accounts/TFrmAccounts.h"

#include "accounts/AccountFieldBinding.h"
#include "accounts/AccountLists.h"
#include "accounts/RefillingCombo.h"
#include "core/DateFormat.h"
#include "core/SharedTables.h"
#include "core/TableRoutines.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

// The account window's layout: its widgets, tabs, toolbar and menus, each part in its own
// function, and what each widget is bound to.

namespace accounts {

namespace {

// A list over several columns of a table: the drop-down shows them all, the box shows one.
void useTableView(QComboBox *box, int shownColumn)
{
    // The view is parented to the box and handed to it by setView. Row selection makes a click
    // pick the whole row, whose item in the shown column the box then takes.
    auto *view = new QTableView(box);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->verticalHeader()->hide();
    view->horizontalHeader()->setStretchLastSection(true);
    box->setView(view);
    // Only this column shows in the closed box and in its edit text; the drop-down view still
    // shows every column of the model.
    box->setModelColumn(shownColumn);
}

// A page that scrolls when the window is shorter than its fields, rather than squeezing them
// over each other. The page goes into its scroll area while it is still empty: a page placed
// there once filled has its size worked out at once, before the style is applied, and again when
// shown.
QScrollArea *scrollingPage(const QString &name, QWidget *&page)
{
    auto *scroll = new QScrollArea;
    scroll->setObjectName(name);
    // The page is resized along with the scroll area, so it fills the width, and scroll bars
    // appear only when the area is smaller than the page needs.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // page is an out-parameter: the caller lays its fields out on it and uses the returned scroll
    // area as the tab.
    page = new QWidget;
    scroll->setWidget(page);
    return scroll;
}

// The carriers' drop-down is as wide as its columns, so no carrier's name is cut.
void fitPopupToColumns(QComboBox *box)
{
    auto *view = qobject_cast<QTableView *>(box->view());
    // A box still on its default list view is left as it is; beforePopup calls useTableView first,
    // so the carrier boxes always have a table here.
    if (!view)
        return;
    view->resizeColumnsToContents();
    // The width is both frames, plus the vertical scroll bar, plus every column's content width.
    // For example, a frame of 1, a scroll bar of 16 and columns of 120, 40, 60, 60 and 80 give 2 +
    // 16 + 360 = 378.
    int width = 2 * view->frameWidth() + view->verticalScrollBar()->sizeHint().width();
    for (int c = 0; c < view->model()->columnCount(); ++c)
        width += view->columnWidth(c);
    view->setMinimumWidth(width);
}

// The object name is "Ed" plus the field, e.g. "EdPATNAME". A maxLength of 0 or less leaves the
// line edit's own limit, as for the date and number fields.
QLineEdit *lineFor(const QString &field, int maxLength = 0)
{
    auto *e = new QLineEdit;
    e->setObjectName(QStringLiteral("Ed") + field);
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    return e;
}

} // namespace

void TFrmAccounts::buildWidgets()
{
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(buildToolBar());
    layout->addLayout(buildAccountHeader());

    mPages = new QTabWidget;
    mPages->setObjectName(QStringLiteral("PageControl1"));
    // The tabs are built in this order, so mLettersGrid and mNotesGrid exist by the time the
    // context-menu signals below are connected to them.
    mPages->addTab(buildPatientTab(), QStringLiteral("Patient Info"));
    mPages->addTab(buildInsuranceTab(), QStringLiteral("Insurance Info"));
    mPages->addTab(buildLettersTab(), QStringLiteral("Letters"));
    mPages->addTab(buildNotesTab(), QStringLiteral("Notes"));
    mPages->addTab(buildStatusTab(), QStringLiteral("Status"));
    mPages->addTab(buildMiscTab(), QStringLiteral("Misc. Fields"));
    // A stretch of 1 gives the tab control all spare height; the toolbar and the header keep their
    // natural size.
    layout->addWidget(mPages, 1);
    // A page chosen with the mouse is one to type in: its first field takes the focus, so keys
    // meant for it never reach the search box or the sort order.
    connect(mPages->tabBar(), &QTabBar::tabBarClicked, this, [this](int index) {
        // The handler is deferred until the click has been handled, because tabBarClicked comes
        // before the tab becomes current. The index check drops the focus move when the page did
        // not in fact change to the clicked tab.
        QTimer::singleShot(0, this, [this, index] {
            if (mPages->currentIndex() != index)
                return;
            const QList<QWidget *> fields = pageFields(mPages->currentWidget());
            if (!fields.isEmpty())
                fields.first()->setFocus(Qt::TabFocusReason);
        });
    });

    // With this policy, a right-click emits customContextMenuRequested instead of showing Qt's
    // default menu.
    setContextMenuPolicy(Qt::CustomContextMenu);
    auto popup = [this](const QPoint &) {
        // The popup passes false for post, where the Accounts menu's aboutToShow passes true.
        updateMenuState(false);
        // The menu is placed at the global cursor position, since the point the signal carries is
        // in the coordinates of whichever of the three widgets sent it.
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
        {"NavNext", "Next",
         [this] {
             // Stepping past the last account leaves the table at eof. Going back to the last
             // account keeps a record current, so Next on the last account stays on it.
             TblAccount.next();
             if (TblAccount.eof())
                 TblAccount.last();
         }},
        {"NavLast", "Last", [this] { TblAccount.last(); }},
    };
    for (const auto &n : nav) {
        QAction *a = tools->addAction(QString::fromLatin1(n.caption));
        a->setObjectName(QString::fromLatin1(n.name));
        // The move is copied out, because nav is a local array that is gone once the function
        // returns; the lambda holds its own copy.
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
    // textEdited fires only when the user types, not on clear() or setText(), so clearing the box
    // before a navigator move does not start a search.
    connect(mSearch, &QLineEdit::textEdited, this, &TFrmAccounts::EdSearchChange);
    tools->addWidget(new QLabel(QStringLiteral("Sort by:")));
    mSortBox = new QComboBox;
    mSortBox->setObjectName(QStringLiteral("CmBxIndex"));
    mSortBox->addItems(AccountLists::sortCaptions());
    tools->addWidget(mSortBox);
    // The signal is connected after the captions are added. Adding the first item makes it current
    // and emits currentIndexChanged, so that first change does not reach CmBxIndexChange.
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
    // The grid is read-only, with one whole row selected at a time; letters and notes are changed
    // only through the commands opened by double-click or the menus.
    auto *grid = new QTableView;
    grid->setObjectName(name);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The grid emits customContextMenuRequested, which buildWidgets ties to the window's popup
    // menu.
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    grid->setToolTip(toolTip);
    return grid;
}

} // namespace

QWidget *TFrmAccounts::buildLettersTab()
{
    mLettersGrid =
        detailGrid(QStringLiteral("DBGridLetters"), QStringLiteral("Double Click Letter to Edit or Print"));
    // EditLetter1Click takes no arguments, so the index carried by doubleClicked is dropped.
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
    // Key events go to the text edit itself and mouse events such as double-clicks go to its
    // viewport, so both are filtered for eventFilter to open the note.
    mNoteText->installEventFilter(this);
    mNoteText->viewport()->installEventFilter(this);
    notesPage->addWidget(mNoteText);
    // The note text gets two thirds of the splitter's spare height and the grid one third.
    notesPage->setStretchFactor(0, 1);
    notesPage->setStretchFactor(1, 2);
    return notesPage;
}

QWidget *TFrmAccounts::buildPatientTab()
{
    QWidget *page = nullptr;
    QScrollArea *scroll = scrollingPage(QStringLiteral("ScrollPatient"), page);
    auto *layout = new QVBoxLayout(page);

    auto *patient = new QGroupBox(QStringLiteral("&Patient:"));
    auto *pf = new QFormLayout(patient);
    QLineEdit *name = lineFor(QStringLiteral("PATNAME"), 60);
    auto *address = new QPlainTextEdit;
    address->setObjectName(QStringLiteral("MemoPATADDRESS"));
    address->setTabChangesFocus(true); // Tab goes on to the phone, as in every other window
    // The address box gets a fixed height of four lines plus 12; a line spacing of 16 gives 76
    // pixels, whatever the window's height.
    address->setFixedHeight(4 * address->fontMetrics().lineSpacing() + 12);
    QLineEdit *phone = lineFor(QStringLiteral("PATPHONE"), 15);
    pf->addRow(QStringLiteral("Name:"), name);
    pf->addRow(QStringLiteral("Address:"), address);
    pf->addRow(QStringLiteral("Phone:"), phone);
    // Each widget is tied to the account column it is named after; the length passed to lineFor
    // caps typing, e.g. 60 characters for PATNAME.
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
        {"Total Charges:", "TOTALCHGS", 0},        {"Admission Date:", "ADMITDATE", 0},
        {"Discharge Date:", "DISCGDATE", 0},       {"Procedure Codes:", "PROCCODE", 50},
        {"Discharge Diagnosis:", "DISCGDIAG", 50}, {"Attending Physician:", "ATTENDPHY", 60},
    };
    // A length of 0 in rows sets no cap, as for the charges and the dates.
    for (const auto &r : rows) {
        QLineEdit *e = lineFor(QString::fromLatin1(r.field), r.length);
        mf->addRow(QString::fromLatin1(r.caption), e);
        mAccountBinding->bindLine(e, QString::fromLatin1(r.field));
    }
    layout->addWidget(medical);
    layout->addStretch();
    return scroll;
}

QWidget *TFrmAccounts::buildInsuranceTab()
{
    QWidget *page = nullptr;
    QScrollArea *scroll = scrollingPage(QStringLiteral("ScrollInsurance"), page);
    auto *layout = new QVBoxLayout(page);
    // One model, owned by the window, feeds all three carrier boxes, so a single reload refreshes
    // every policy's list.
    mCarrierModel = new QStandardItemModel(0, 5, this);
    mCarrierModel->setHorizontalHeaderLabels({QStringLiteral("Carrier Name"), QStringLiteral("Unique Key"),
                                              QStringLiteral("User Field 1"), QStringLiteral("User Field 2"),
                                              QStringLiteral("PHONE")});
    for (int n = 1; n <= 3; ++n) {
        // p is POLICY1 to POLICY3. It names the policy-number column and prefixes the policy's
        // other columns, e.g. POLICY2EMP.
        const QString p = QStringLiteral("POLICY%1").arg(n);
        auto *box = new QGroupBox(QStringLiteral("Insurance Policy &%1:").arg(n));
        box->setObjectName(QStringLiteral("GBPolicy%1").arg(n));
        auto *f = new QFormLayout(box);
        QLineEdit *number = lineFor(p, 80);
        f->addRow(QStringLiteral("Policy #:"), number);
        mAccountBinding->bindLine(number, p);

        auto *carrier = new RefillingCombo;
        carrier->setObjectName(QStringLiteral("Cmb") + p + QStringLiteral("CAR"));
        // The shared list first, then the edit: the box's completer and list are made on it
        // once, rather than on the box's own empty list and then moved over.
        carrier->setModel(mCarrierModel);
        // Column 1 (Unique Key) is what the closed box shows and what typed text is matched
        // against, not the carrier's name.
        carrier->setModelColumn(1);
        carrier->setEditable(true);
        // NoInsert keeps a key typed by the user out of the shared model, where it would otherwise
        // appear in all three boxes.
        carrier->setInsertPolicy(QComboBox::NoInsert);
        carrier->lineEdit()->setMaxLength(80);
        // The table of columns is made the first time the list drops down: most accounts are
        // worked without it, and the window opens sooner.
        carrier->beforePopup = [this, carrier] {
            // The carrier list is reloaded only when the carriers table changed since it was last
            // drawn.
            if (mCarrierWatch.changed())
                loadCarrierLists();
            if (!qobject_cast<QTableView *>(carrier->view()))
                useTableView(carrier, 1);
            fitPopupToColumns(carrier);
        };
        mCarrierBoxes[n - 1] = carrier;
        f->addRow(QStringLiteral("Carrier:"), carrier);
        // Both a pick from the list and finishing typing in the box report the policy number n, 1
        // to 3, to carrierEntered.
        connect(carrier, &QComboBox::activated, this, [this, n] { carrierEntered(n); });
        connect(carrier->lineEdit(), &QLineEdit::editingFinished, this, [this, n] { carrierEntered(n); });

        // display captures n and f by reference and is used only within this iteration. It names
        // its label e.g. "LblPolicy2Fax" and makes it selectable so the text can be copied.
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
        // Only the second policy's box carries the MISC3 "Insured" row.
        if (n == 2) {
            QLineEdit *insured = lineFor(QStringLiteral("MISC3"), 50);
            f->addRow(QStringLiteral("Insured:"), insured);
            mAccountBinding->bindLine(insured, QStringLiteral("MISC3"));
        }
        layout->addWidget(box);
    }
    layout->addStretch();
    return scroll;
}

QWidget *TFrmAccounts::buildStatusTab()
{
    QWidget *page = nullptr;
    QScrollArea *scroll = scrollingPage(QStringLiteral("ScrollStatus"), page);
    auto *layout = new QVBoxLayout(page);
    auto *box = new QGroupBox(QStringLiteral("Status "));
    auto *f = new QFormLayout(box);

    auto *status = new RefillingCombo;
    // Status types are reloaded on every drop-down, with no watch. Replacing the items loses the
    // box's selection, so the binding then shows the account's STATTYPE again; the priority box
    // below works the same way.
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
    // Denial types are reloaded only when their table changed.
    denial->beforePopup = [this] {
        if (mDenialWatch.changed())
            loadDenialList();
    };
    mDenialBox = denial;
    auto *user = new RefillingCombo;
    user->beforePopup = [this, user] {
        if (mUserWatch.changed())
            loadUserList();
        // As for the carriers: the table of columns is made the first time the list drops down.
        if (!qobject_cast<QTableView *>(user->view()))
            useTableView(user, 0);
    };
    mUserBox = user;
    // A list box keeps its items in a list of this kind unless given another: the box's own is
    // used, rather than one more set up in the box.
    mUserModel = qobject_cast<QStandardItemModel *>(user->model());
    if (!mUserModel) {
        mUserModel = new QStandardItemModel(user);
        user->setModel(mUserModel);
    }
    // Two columns, name then user code. useTableView(user, 0) makes the closed box show the name.
    mUserModel->setColumnCount(2);
    mUserModel->setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("User")});
    QLineEdit *fudate = lineFor(QStringLiteral("FUDATE"));
    QLineEdit *placedate = lineFor(QStringLiteral("PLACEDATE"));

    const struct
    {
        const char *caption;
        QWidget *widget;
        const char *field;
    } rows[] = {
        {"Account Status", status, "STATTYPE"}, {"Priority Level:", priority, "PRIORITY"},
        {"Denial Type:", denial, "DENIALTYPE"}, {"Follow-up Date", fudate, "FUDATE"},
        {"Assigned To", user, "USER"},          {"Placement Date", placedate, "PLACEDATE"},
    };
    for (const auto &r : rows) {
        const QString field = QString::fromLatin1(r.field);
        f->addRow(QString::fromLatin1(r.caption), r.widget);
        // Combo boxes are named "Cmb" plus the field. Every other widget in rows is a QLineEdit
        // from lineFor, already named "Ed" plus the field, which is why the static_cast applies.
        if (auto *combo = qobject_cast<QComboBox *>(r.widget)) {
            combo->setObjectName(QStringLiteral("Cmb") + field);
            mAccountBinding->bindCombo(combo, field);
        } else {
            mAccountBinding->bindLine(static_cast<QLineEdit *>(r.widget), field);
        }
    }
    layout->addWidget(box);

    auto *noteLabel = new QLabel(QStringLiteral("Status Note:"));
    layout->addWidget(noteLabel);
    auto *note = new QPlainTextEdit;
    noteLabel->setBuddy(note);
    note->setObjectName(QStringLiteral("MemoSTATNOTE"));
    note->setTabChangesFocus(true);
    mAccountBinding->bindMemo(note, QStringLiteral("STATNOTE"));
    // The status note is at least three lines plus 12 pixels tall, and its stretch of 1 gives it
    // the page's spare height.
    note->setMinimumHeight(3 * note->fontMetrics().lineSpacing() + 12);
    layout->addWidget(note, 1);
    return scroll;
}

QWidget *TFrmAccounts::buildMiscTab()
{
    QWidget *page = nullptr;
    QScrollArea *scroll = scrollingPage(QStringLiteral("ScrollMisc"), page);
    auto *layout = new QVBoxLayout(page);
    auto *custom = new QGroupBox(QStringLiteral("Custom Fields:"));
    auto *grid = new QGridLayout(custom);
    int row = 0;
    // row is captured by reference: each call puts the caption in column 0 and the widget in
    // column 1, then moves down. STRING1-5 take rows 0-4, BOOL1-5 rows 5-9, LONG1-3 rows 10-12 and
    // NUM1-5 rows 13-17. Each caption label starts with no text.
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
        // The custom fields go through mFieldsBinding; the recovery fields below are account
        // columns and go through mAccountBinding, although they sit on the same tab.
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
    return scroll;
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
        // act is a plain function pointer; the captureless lambdas in edits convert to it.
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
            // focusWidget is null when no widget of the application has focus; the action then
            // does nothing.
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
        // kind 0 marks an item that is not put in any of the three lists.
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
        // Each item is added twice: first to the Accounts menu under name, then to the popup under
        // popupName.
        for (int popup = 0; popup < 2; ++popup) {
            QMenu *menu = popup ? mPopupMenu : mAccountsMenu;
            // Only Edit Letter has a popupCaption: the popup shows "Edit &Letter..." while the
            // Accounts menu shows "Edit &Letter".
            const char *caption = popup && it.popupCaption ? it.popupCaption : it.caption;
            QAction *a = menu->addAction(QString::fromLatin1(caption));
            a->setObjectName(QString::fromLatin1(popup ? it.popupName : it.name));
            if (it.hint)
                a->setStatusTip(QString::fromLatin1(it.hint));
            connect(a, &QAction::triggered, this, it.slot);
            // Both copies of an item go into its list, so mLetterItems ends with six actions,
            // mNoteItems with four and mShowQueueItems with two.
            if (it.kind == 1)
                mLetterItems << a;
            else if (it.kind == 2)
                mNoteItems << a;
            else if (it.kind == 3)
                mShowQueueItems << a;
            // Separators follow Move Account, Delete Letter, Delete Note and Add Label in both
            // menus.
            if (it.separatorAfter)
                menu->addSeparator();
        }
    }
    // Opening the Accounts menu refreshes its items with post set to true.
    connect(mAccountsMenu, &QMenu::aboutToShow, this, [this] { updateMenuState(true); });
}

QList<QMenu *> TFrmAccounts::mergedMenus() const
{
    // The Edit menu comes first, then the Accounts menu.
    return {mEditMenu, mAccountsMenu};
}

} // namespace accounts
