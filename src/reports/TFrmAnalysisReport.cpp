/*
 * Runs the options window of the account analysis report: it builds every control in code, fills
 * its lookup lists from shared tables and the config table, checks the user's choices, and hands
 * them to a TFrmReport runner that prints or previews. The constructor builds and connects the
 * widgets first, then opens the config table. If that open fails, it records the failure in the
 * shared app state, and the first show then closes the window. On the first show, FormShow sets
 * the dates to today, enables only the controls that the ticked radio buttons allow, picks the
 * first carrier and restores the saved placement. Preview and Print both go through runReport,
 * which runs every check in turn before FillReportParameters copies the controls into the runner
 * and execRunner runs it. The static SelectedCarrierKey is shared by every instance of the window.
 */
#include "reports/TFrmAnalysisReport.h"

#include "core/AppState.h"
#include "core/Clock.h"
#include "core/DateFormat.h"
#include "core/QmkPaths.h"
#include "core/SharedTables.h"
#include "core/TQMKPlace.h"
#include "core/TableRoutines.h"
#include "core/TextRoutines.h"
#include "core/WorkstationSettings.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/NamedWidget.h"
#include "reports/AnalysisColumns.h"
#include "reports/AnalysisReportBody.h"
#include "reports/OptionsScroll.h"
#include "reports/ReportCodes.h"
#include "reports/ReportFileNames.h"
#include "reports/TFrmReport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace reports {

// Shared by all instances of the window. It holds the trimmed key of the carrier last chosen in
// either carrier box, or of the first carrier when the window is shown. FillReportParameters falls
// back on it whenever the chosen carrier option has no box choice of its own.
QString TFrmAnalysisReport::SelectedCarrierKey;

namespace {

// Radio buttons made here with the same parent are auto-exclusive in Qt, so each group box's pair
// or trio acts as one choice.
QRadioButton *radio(QWidget *parent, const char *name, const QString &caption)
{
    return ui::named(new QRadioButton(caption, parent), name);
}

// A date typed in the workstation's short format; messages name it by its box and end. However
// narrow the window, the box keeps room for a whole date ("12/28/2026", not "2/28/2026") and for
// the format shown while it is empty.
qmk::DateBox *datePicker(QWidget *parent, const char *name, const QString &caption)
{
    // The caption set here is the name the box's own messages use.
    auto *d = ui::named(new qmk::DateBox(parent), name);
    d->setCaption(caption);
    const QFontMetrics metrics = d->fontMetrics();
    // Measures a sample date in the workstation format and the placeholder, and keeps the wider of
    // the two, so neither is clipped in the box.
    const int text = std::max(metrics.horizontalAdvance(qmk::DateFormat::formatDate(QDate(2026, 12, 28))),
                              metrics.horizontalAdvance(d->placeholderText()));
    QStyleOptionFrame frame;
    frame.initFrom(d);
    frame.lineWidth = d->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, d);
    const QMargins margins = d->textMargins();
    // The line edit's own inner margin is 2 pixels a side, besides its frame and text margins.
    const QSize inner(text + margins.left() + margins.right() + 2 * 2 + metrics.averageCharWidth(),
                      metrics.height());
    // sizeFromContents adds the style's frame, using the frame width put on the option above, to
    // the text area to give the whole box. Only the width becomes a minimum, so the height stays
    // the box's own.
    d->setMinimumWidth(d->style()->sizeFromContents(QStyle::CT_LineEdit, &frame, inner, d).width());
    return d;
}

// One column of a lookup list: the table field whose text fills it, its header title, and its
// width in average characters.
struct LookupColumn
{
    const char *field;
    const char *title;
    int characters; // width of the list column
};

// Fills a lookup box with the rows of a shared table in the order of tag (its current order for a
// null tag): the list shows the columns with their titles, the box the first column, and the
// item's data is the row's key. The cursor keeps its tag and row, since the main window and other
// windows stand on them.
void fillLookup(QComboBox *box, dbf::Table &t, const QString &tag, const QString &key,
                std::initializer_list<LookupColumn> columns, int listWidth = 0)
{
    // Parented to the box, so the model goes with it. There is one model column per LookupColumn,
    // in the order given.
    auto *model = new QStandardItemModel(0, int(columns.size()), box);
    int c = 0;
    for (const LookupColumn &col : columns)
        model->setHeaderData(c++, Qt::Horizontal, QString::fromLatin1(col.title));
    // A closed table leaves the list with headers and no rows.
    if (t.isOpen()) {
        // The tag and position are saved before the walk, because the loop below moves the cursor
        // to the end and may change the order.
        const QString previousTag = t.currentTag();
        const dbf::Bookmark previous = t.bookmark();
        // Only a non-null tag changes the order; fillLookup for users passes QString() to keep the
        // table's own order.
        if (!tag.isNull())
            t.setCurrentTag(tag);
        for (t.first(); !t.eof(); t.next()) {
            QList<QStandardItem *> row;
            for (const LookupColumn &col : columns)
                row << new QStandardItem(t.text(QLatin1String(col.field)));
            // The key goes on the first cell only. The combo's itemData and currentData read the
            // model column set below, which is column 0, so they return this key.
            row.first()->setData(t.value(key), Qt::UserRole);
            model->appendRow(row);
        }
        t.setCurrentTag(previousTag);
        // With no valid bookmark (a falsy previous) the cursor stays where the loop left it, at
        // the end.
        if (previous)
            t.gotoBookmark(previous);
    }
    // A table view lets the popup show several columns side by side. It is parented to the box,
    // which also takes it over through setView.
    auto *view = new QTableView(box);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->verticalHeader()->hide();
    // A one-column list shows neither header nor grid, so it looks like a plain drop-down.
    view->horizontalHeader()->setVisible(columns.size() > 1);
    view->setShowGrid(columns.size() > 1);
    box->setModel(model);
    box->setView(view);
    box->setModelColumn(0);
    // Widths are counted in characters. For example, 30 characters at an average width of 7 pixels
    // gives 210 pixels.
    const int charWidth = box->fontMetrics().averageCharWidth();
    c = 0;
    for (const LookupColumn &col : columns)
        view->setColumnWidth(c++, col.characters * charWidth);
    // For the carrier boxes, 350 pixels keeps the wide five-column popup from shrinking to the
    // box's own width.
    if (listWidth > 0)
        view->setMinimumWidth(listWidth);
}

void tickAll(QListWidget *list, bool on)
{
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

// Gives one character per item, '1' when ticked and '0' otherwise, in list order. Items ticked,
// unticked and ticked give "101". An empty list gives an empty string, which CheckStatusSelection
// rejects for the status list.
QString flagsOf(const QListWidget *list)
{
    QString flags;
    for (int i = 0; i < list->count(); ++i)
        flags += list->item(i)->checkState() == Qt::Checked ? QLatin1Char('1') : QLatin1Char('0');
    return flags;
}

void addCheckItem(QListWidget *list, const QString &text, bool ticked)
{
    // Handing the list to the item's constructor appends it at the end of the list.
    auto *item = new QListWidgetItem(text, list);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}

// Builds two stacked arrow buttons with no margin or gap between them. With auto-repeat, holding
// an arrow calls the member function again and again, passing true for the up arrow and false for
// the down arrow.
QWidget *upDown(QWidget *parent, const char *name, TFrmAnalysisReport *window,
                void (TFrmAnalysisReport::*click)(bool))
{
    auto *box = ui::named(new QWidget(parent), name);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (bool up : {true, false}) {
        auto *arrow = new QToolButton(box);
        arrow->setObjectName(QLatin1String(name) + (up ? QLatin1String("Up") : QLatin1String("Down")));
        arrow->setArrowType(up ? Qt::UpArrow : Qt::DownArrow);
        arrow->setAutoRepeat(true);
        arrow->setFixedSize(16, 11);
        // The window is the connection's context, so the connection ends when the window is
        // destroyed, and the captured pointer is never called after that.
        QObject::connect(arrow, &QToolButton::clicked, window, [window, click, up]() { (window->*click)(up); });
        layout->addWidget(arrow);
    }
    return box;
}

// A date box: "Include All Dates", "Include Date Range of:" with From and To pickers.
QGroupBox *dateBox(QWidget *parent, const QString &caption, QRadioButton *&all, const char *allName,
                   QRadioButton *&range, const char *rangeName, qmk::DateBox *&from, const char *fromName,
                   qmk::DateBox *&to, const char *toName)
{
    auto *box = new QGroupBox(caption, parent);
    all = radio(box, allName, QStringLiteral("Include All Dates"));
    range = radio(box, rangeName, QStringLiteral("Include Date Range of:"));
    // Drops a trailing colon, so the picker captions read, for example, "Range of Follow-up Dates
    // From".
    const QString named = caption.endsWith(QLatin1Char(':')) ? caption.chopped(1) : caption;
    from = datePicker(box, fromName, named + QStringLiteral(" From"));
    to = datePicker(box, toName, named + QStringLiteral(" To"));
    auto *grid = new QGridLayout(box);
    grid->addWidget(all, 0, 0, 1, 4);
    grid->addWidget(range, 1, 0, 1, 4);
    grid->addWidget(new QLabel(QStringLiteral("From:"), box), 2, 0);
    grid->addWidget(from, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("To:"), box), 2, 2);
    grid->addWidget(to, 2, 3);
    // The two radio buttons share the group box as parent and so exclude each other; "all dates"
    // starts ticked, and FormShow later disables the pickers to match.
    all->setChecked(true);
    return box;
}

} // namespace

TFrmAnalysisReport::TFrmAnalysisReport(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmAnalysisReport"));
    setWindowTitle(QStringLiteral("Account Analysis Report"));
    setProperty("helpContext", 1200);
    // Closing the window deletes it, so the destructor runs right after close().
    setAttribute(Qt::WA_DeleteOnClose);
    setProperty("noMaximizeButton", true); // the main window gives its frame no maximise box
    // The default runner runs the report window with exec(). runReport copies this function before
    // calling it.
    execRunner = [](TFrmReport &runner) { runner.exec(); };
    // The widgets must exist before the lookups, lists and placement below refer to them.
    buildControls();
    mPlacement = new qmk::TQMKPlace(this);
    mPlacement->setObjectName(QStringLiteral("Placement1"));
    mPlacement->setEntry(qmk::WorkstationSettings::AnalysisReportPlacement.keyName());

    // The two engines as the report expects them: inches, half-inch margins until a run sets its own.
    mPrinter = std::make_unique<QPrinter>();
    // Both engines start in portrait with half-inch margins; runReport turns them to landscape
    // before each run.
    for (reportkit::ReportCanvas *engine : {&VrnReportPrinter, &VrnReportFiler}) {
        engine->setOrientation(reportkit::Orientation::Portrait);
        engine->setMarginLeft(0.5);
        engine->setMarginRight(0.5);
        engine->setMarginTop(0.5);
        engine->setMarginBottom(0.5);
        engine->setLinesPerInch(0);
        engine->setProcessEvents(true);
    }
    VrnReportPrinter.setTitle(QStringLiteral("Test Report"));
    // Only the printer engine draws on the printer that Printer Setup edits; the filer engine
    // writes to the file named below.
    VrnReportPrinter.setPrinter(mPrinter.get());
    VrnReportFiler.setTitle(QStringLiteral("VARNWICK Report"));

    auto &state = qmk::appState();
    // The flag lives in the shared app state. When it is set, the lookups stay empty, FormShow
    // closes the window, and the destructor skips saving the placement.
    state.ReportTableOpenFailed = !qmk::OpenDataTable(TblConfig, QStringLiteral("config.dbf"));
    if (state.ReportTableOpenFailed)
        return;
    auto &shared = qmk::SharedTables::instance();
    fillLookup(LupAcctGroup, shared.TblAccountGroups, QStringLiteral("ACTGRPNAME"), QStringLiteral("ACTGRPNAME"),
               {{"ACTGRPNAME", "Account Group", 30}});
    // findText gives -1 when the group is not found, which leaves the text empty. "Working" is
    // then tried, and if it is missing too the box stays blank.
    LupAcctGroup->setCurrentIndex(LupAcctGroup->findText(state.CurrentGroupName));
    if (LupAcctGroup->currentText().isEmpty())
        LupAcctGroup->setCurrentIndex(LupAcctGroup->findText(QStringLiteral("Working")));
    // connectControls already ran, so a change of index would fire CmBxSortChange. The direct call
    // covers the case where "Account Name" is already current and no signal comes.
    CmBxSort->setCurrentIndex(CmBxSort->findText(QStringLiteral("Account Name")));
    CmBxSortChange();
    QStringList names;
    qmk::LoadStatusTypes(names, false);
    for (const QString &name : names)
        addCheckItem(LbTypes, name, true);
    // Accounts whose status number has no name are chosen by this last entry.
    addCheckItem(LbTypes, ReportCodes::unnamedStatusEntry(), true);
    qmk::LoadPriorityLevels(names, false);
    CmBxPLevel->addItems(names);
    // No priority level starts chosen. CheckFilterChoices rejects "Include only:" until one is
    // picked, and FillReportParameters sends index + 1, so 0 for none.
    CmBxPLevel->setCurrentIndex(-1);
    // LoadColumnList reads the config record, so it must run before the table is closed.
    LoadColumnList();
    TblConfig.close();
    VrnReportFiler.setFileName(reportFileName());
    tickAll(LbTypes, true);

    fillLookup(LupUsers, shared.TblUsers, QString(), QStringLiteral("EMPMSNUM"),
               {{"EMPNAME", "Name", 20}, {"EMPMSNUM", "User", 5}});
    // Both carrier boxes get the same rows, ordered by NAME, with the CARRIER key on each row.
    for (QComboBox *box : {LupCarriers, LupCarriers2})
        fillLookup(box, shared.TblCarriers, QStringLiteral("NAME"), QStringLiteral("CARRIER"),
                   {{"NAME", "Carrier Name", 32},
                    {"CARRIER", "Unique Key", 28},
                    {"MISC1", "User Field 1", 20},
                    {"MISC2", "User Field 2", 20},
                    {"PHONE", "Phone", 15}},
                   350);
    fillLookup(LupDenial, shared.TblDenialTypes, QStringLiteral("DENIALNO"), QStringLiteral("DENIALNO"),
               {{"DENIALDESC", "Denial Type", 40}});
    // With no denial type chosen, FillReportParameters sends 0.
    LupDenial->setCurrentIndex(-1);
}

TFrmAnalysisReport::~TFrmAnalysisReport()
{
    // The ini file name is set only in FormShow, which returns early when the config table failed
    // to open, so the placement is saved only after a successful open.
    if (!qmk::appState().ReportTableOpenFailed)
        mPlacement->SavePlacement();
}

void TFrmAnalysisReport::buildControls()
{
    // All group boxes and layouts are built first, then placed on one grid. Their signals are
    // connected last, once every widget they use exists.
    QGridLayout *top = buildTopRow();
    QGroupBox *columns = buildColumnsBox();
    auto *followUp =
        dateBox(this, QStringLiteral("Range of Follow-up Dates:"), RdFollowupAll, "RdFollowupAll", RdFollowupRange,
                "RdFollowupRange", DtFollowup1, "DtFollowup1", DtFollowup2, "DtFollowup2");
    auto *notes = dateBox(this, QStringLiteral("Range of Last Note Entry Dates:"), RdNoteAll, "RdNoteAll",
                          RdNoteRange, "RdNoteRange", DtNote1, "DtNote1", DtNote2, "DtNote2");
    auto *treat = dateBox(this, QStringLiteral("Range of Treatment Dates:"), RdTreatAll, "RdTreatAll",
                          RdTreatRange, "RdTreatRange", DtTreat1, "DtTreat1", DtTreat2, "DtTreat2");
    QGroupBox *priority = buildPriorityBox();
    QGroupBox *types = buildTypesBox();
    QGroupBox *users = buildUsersBox();
    QGroupBox *carriers = buildCarriersBox();
    QGroupBox *balance = buildBalanceBox();
    QGroupBox *denials = buildDenialsBox();
    QHBoxLayout *buttons = buildButtons();

    auto *middle = new QGridLayout;
    // The column list fills the left column over three rows. Follow-up, note and treatment dates
    // stack in column 1, status types and priority share column 2, and users and carriers share
    // column 3. Balance and denials sit on the last row.
    middle->addWidget(columns, 0, 0, 3, 1);
    middle->addWidget(followUp, 0, 1);
    middle->addWidget(notes, 1, 1);
    middle->addWidget(treat, 2, 1);
    middle->addWidget(types, 0, 2, 2, 1);
    middle->addWidget(priority, 2, 2);
    middle->addWidget(users, 0, 3);
    middle->addWidget(carriers, 1, 3, 2, 1);
    middle->addWidget(balance, 3, 1);
    middle->addWidget(denials, 3, 2, 1, 2);

    OptionsScroll::place(this, {top, middle, buttons});

    connectControls();
}

QGridLayout *TFrmAnalysisReport::buildTopRow()
{
    LupAcctGroup = ui::named(new QComboBox(this), "LupAcctGroup");
    CmBxSort = ui::named(new QComboBox(this), "CmBxSort");
    CmBxSort->addItems(AnalysisColumns::sortEntries());
    // The subtotal box starts with the caption for no subtotal and ticked; CmBxSortChange then
    // gives it the caption for the current sort.
    CkBxSubtotal = ui::named(new QCheckBox(AnalysisColumns::noSubTotalCaption(), this), "CkBxSubtotal");
    CkBxSubtotal->setChecked(true);
    EdSubHead = ui::named(new QLineEdit(this), "EdSubHead");

    auto *top = new QGridLayout;
    top->addWidget(new QLabel(QStringLiteral("Account Group"), this), 0, 0);
    top->addWidget(LupAcctGroup, 0, 1);
    top->addWidget(new QLabel(QStringLiteral("Sort Accounts by:"), this), 0, 2);
    top->addWidget(CmBxSort, 0, 3);
    top->addWidget(CkBxSubtotal, 0, 4);
    top->addWidget(new QLabel(QStringLiteral("Sub-Heading"), this), 1, 0);
    top->addWidget(EdSubHead, 1, 1, 1, 4);
    return top;
}

QGroupBox *TFrmAnalysisReport::buildColumnsBox()
{
    auto *columns = new QGroupBox(QStringLiteral("Columns to Print:"), this);
    LbColumns = ui::named(new QListWidget(columns), "LbColumns");
    (new QVBoxLayout(columns))->addWidget(LbColumns);
    return columns;
}

QGroupBox *TFrmAnalysisReport::buildPriorityBox()
{
    auto *priority = new QGroupBox(QStringLiteral("Priority Levels"), this);
    RdPriorityAll = radio(priority, "RdPriorityAll", QStringLiteral("Include accounts for all priority levels"));
    RdPriorityFilter = radio(priority, "RdPriorityFilter", QStringLiteral("Include only:"));
    CmBxPLevel = ui::named(new QComboBox(priority), "CmBxPLevel");
    RdPriorityAll->setChecked(true);
    auto *priorityLayout = new QGridLayout(priority);
    priorityLayout->addWidget(RdPriorityAll, 0, 0, 1, 2);
    priorityLayout->addWidget(RdPriorityFilter, 1, 0);
    priorityLayout->addWidget(CmBxPLevel, 1, 1);
    return priority;
}

QGroupBox *TFrmAnalysisReport::buildTypesBox()
{
    auto *types = new QGroupBox(QStringLiteral("Account Status Types to Include:"), this);
    LbTypes = ui::named(new QListWidget(types), "LbTypes");
    BtnSelect = ui::named(new QPushButton(QStringLiteral("Select All"), types), "BtnSelect");
    BtnClear = ui::named(new QPushButton(QStringLiteral("Clear All"), types), "BtnClear");
    auto *typesLayout = new QGridLayout(types);
    typesLayout->addWidget(LbTypes, 0, 0, 1, 2);
    typesLayout->addWidget(BtnSelect, 1, 0);
    typesLayout->addWidget(BtnClear, 1, 1);
    return types;
}

QGroupBox *TFrmAnalysisReport::buildUsersBox()
{
    auto *users = new QGroupBox(QStringLiteral("User Assigned to Account:"), this);
    RdUsersAll = radio(users, "RdUsersAll", QStringLiteral("Include All Users"));
    RdUsersSelect = radio(users, "RdUsersSelect", QStringLiteral("Include Only Selected User"));
    LupUsers = ui::named(new QComboBox(users), "LupUsers");
    RdUsersAll->setChecked(true);
    auto *usersLayout = new QVBoxLayout(users);
    usersLayout->addWidget(RdUsersAll);
    usersLayout->addWidget(RdUsersSelect);
    usersLayout->addWidget(LupUsers);
    return users;
}

QGroupBox *TFrmAnalysisReport::buildCarriersBox()
{
    auto *carriers = new QGroupBox(QStringLiteral("Insurance Carriers to Include:"), this);
    RdCarriersAll = radio(carriers, "RdCarriersAll", QStringLiteral("Include All Carriers"));
    RdCarriersSelectPrimary =
        radio(carriers, "RdCarriersSelectPrimary", QStringLiteral("Include Only Selected Primary Carrier"));
    LupCarriers = ui::named(new QComboBox(carriers), "LupCarriers");
    RdCarriersSelectSecondary =
        radio(carriers, "RdCarriersSelectSecondary", QStringLiteral("Include Only Selected Secondary Carrier"));
    LupCarriers2 = ui::named(new QComboBox(carriers), "LupCarriers2");
    RdCarriersAll->setChecked(true);
    auto *carriersLayout = new QVBoxLayout(carriers);
    // Each carrier box sits right under the radio button that enables it.
    for (QWidget *w : std::initializer_list<QWidget *>{RdCarriersAll, RdCarriersSelectPrimary, LupCarriers,
                                                       RdCarriersSelectSecondary, LupCarriers2})
        carriersLayout->addWidget(w);
    return carriers;
}

QGroupBox *TFrmAnalysisReport::buildBalanceBox()
{
    auto *balance = new QGroupBox(QStringLiteral("Account Balance Range:"), this);
    // Every balance at first, credit balances and amounts over a million included; the range
    // is the user's choice.
    RdBalanceAll = radio(balance, "RdBalanceAll", QStringLiteral("Include All Balances"));
    RdBalanceRange = radio(balance, "RdBalanceRange", QStringLiteral("Include Balance Range of:"));
    RdBalanceAll->setChecked(true);
    // The starting range, $0.00 to $1,000,000.00, applies only once "Include Balance Range of:" is
    // chosen.
    EdBal1 = ui::named(new QLineEdit(QStringLiteral("$0.00"), balance), "EdBal1");
    EdBal2 = ui::named(new QLineEdit(QStringLiteral("$1,000,000.00"), balance), "EdBal2");
    // The arrows step the amount in their own line edit through UpDown1Click and UpDown2Click.
    mBalanceFromArrows = upDown(balance, "UpDown1", this, &TFrmAnalysisReport::UpDown1Click);
    mBalanceToArrows = upDown(balance, "UpDown2", this, &TFrmAnalysisReport::UpDown2Click);
    auto *balanceLayout = new QGridLayout(balance);
    balanceLayout->addWidget(RdBalanceAll, 0, 0, 1, 5);
    balanceLayout->addWidget(RdBalanceRange, 1, 0, 1, 5);
    balanceLayout->addWidget(EdBal1, 2, 0);
    balanceLayout->addWidget(mBalanceFromArrows, 2, 1);
    balanceLayout->addWidget(new QLabel(QStringLiteral("To"), balance), 2, 2);
    balanceLayout->addWidget(EdBal2, 2, 3);
    balanceLayout->addWidget(mBalanceToArrows, 2, 4);
    return balance;
}

QGroupBox *TFrmAnalysisReport::buildDenialsBox()
{
    auto *denials = new QGroupBox(QStringLiteral("Denial Types"), this);
    RdDenialAll = radio(denials, "RdDenialAll", QStringLiteral("Include accounts for all denial types"));
    RdDenialFilter = radio(denials, "RdDenialFilter", QStringLiteral("Include only:"));
    LupDenial = ui::named(new QComboBox(denials), "LupDenial");
    RdDenialAll->setChecked(true);
    auto *denialLayout = new QGridLayout(denials);
    denialLayout->addWidget(RdDenialAll, 0, 0, 1, 2);
    denialLayout->addWidget(RdDenialFilter, 1, 0);
    denialLayout->addWidget(LupDenial, 1, 1);
    return denials;
}

QHBoxLayout *TFrmAnalysisReport::buildButtons()
{
    mPrinterSetupButton = ui::named(new QPushButton(QStringLiteral("Printer &Setup..."), this), "Button1");
    BtnPreview = ui::named(new QPushButton(QStringLiteral("Preview..."), this), "BtnPreview");
    BtnPrint = ui::named(new QPushButton(QStringLiteral("Print..."), this), "BtnPrint");
    BtnClose = ui::named(new QPushButton(QStringLiteral("Close"), this), "BtnClose");
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(mPrinterSetupButton);
    // The stretch holds Printer Setup at the left and pushes the other three buttons to the right.
    buttons->addStretch();
    for (QPushButton *b : {BtnPreview, BtnPrint, BtnClose})
        buttons->addWidget(b);
    return buttons;
}

void TFrmAnalysisReport::connectControls()
{
    connect(BtnSelect, &QPushButton::clicked, this, &TFrmAnalysisReport::BtnSelectClick);
    connect(BtnClear, &QPushButton::clicked, this, &TFrmAnalysisReport::BtnClearClick);
    // Both buttons of a pair fire toggled on one click, one turning off and one on. The slot reads
    // isChecked, so running it twice gives the same result.
    for (QRadioButton *r : {RdFollowupAll, RdFollowupRange})
        connect(r, &QRadioButton::toggled, this, &TFrmAnalysisReport::ClickFollowupDates);
    for (QRadioButton *r : {RdNoteAll, RdNoteRange})
        connect(r, &QRadioButton::toggled, this, &TFrmAnalysisReport::ClickLastNoteDate);
    for (QRadioButton *r : {RdTreatAll, RdTreatRange})
        connect(r, &QRadioButton::toggled, this, &TFrmAnalysisReport::ClickTreatDate);
    for (QRadioButton *r : {RdUsersAll, RdUsersSelect})
        connect(r, &QRadioButton::toggled, this, &TFrmAnalysisReport::ClickUsers);
    for (QRadioButton *r : {RdCarriersAll, RdCarriersSelectPrimary, RdCarriersSelectSecondary})
        connect(r, &QRadioButton::toggled, this, &TFrmAnalysisReport::ClickCarriers);
    // currentIndexChanged passes the new index, and LupCarriersChange uses sender() to tell which
    // box sent it.
    for (QComboBox *box : {LupCarriers, LupCarriers2})
        connect(box, &QComboBox::currentIndexChanged, this, &TFrmAnalysisReport::LupCarriersChange);
    for (QRadioButton *r : {RdBalanceAll, RdBalanceRange})
        connect(r, &QRadioButton::toggled, this, &TFrmAnalysisReport::ClickBalances);
    connect(EdBal1, &QLineEdit::editingFinished, this, &TFrmAnalysisReport::EdBal1Exit);
    connect(EdBal2, &QLineEdit::editingFinished, this, &TFrmAnalysisReport::EdBal2Exit);
    connect(CmBxSort, &QComboBox::currentIndexChanged, this, &TFrmAnalysisReport::CmBxSortChange);
    connect(mPrinterSetupButton, &QPushButton::clicked, this, &TFrmAnalysisReport::Button1Click);
    connect(BtnPreview, &QPushButton::clicked, this, &TFrmAnalysisReport::BtnPreviewClick);
    connect(BtnPrint, &QPushButton::clicked, this, &TFrmAnalysisReport::BtnPrintClick);
    connect(BtnClose, &QPushButton::clicked, this, &TFrmAnalysisReport::BtnCloseClick);
}

void TFrmAnalysisReport::LoadColumnList()
{
    QStringList captions;
    // Column captions come from the first config record; all user fields read from that one
    // record.
    TblConfig.first();
    for (int n = AnalysisColumns::FirstUserField; n <= AnalysisColumns::LastUserField; ++n) {
        const QString field = AnalysisColumns::userField(n);
        QString caption =
            !TblConfig.eof() && TblConfig.hasField(field) ? TblConfig.text(field).trimmed() : QString();
        // A user field the office has not named still needs a label to be told apart in the list.
        if (caption.isEmpty())
            caption = QStringLiteral("User Field %1").arg(n - AnalysisColumns::FirstUserField + 1);
        captions << caption;
    }
    LbColumns->clear();
    const QStringList entries = AnalysisColumns::listEntries(captions);
    // Entries are counted from 1, so tickedAtFirst and AnalysisColumns::columnOf share 1-based
    // positions, while list item n - 1 holds entry n.
    for (int n = 1; n <= entries.size(); ++n)
        addCheckItem(LbColumns, entries.at(n - 1), AnalysisColumns::tickedAtFirst(n));
}

QString TFrmAnalysisReport::reportFileName()
{
    return ReportFileNames::reportFile();
}

qint64 TFrmAnalysisReport::BalanceCentsOf(const QString &text)
{
    // The parsed amount is read as an optional leading minus, whole digits, a point and fraction
    // digits.
    const QString amount = qmk::ParseAmount(text);
    const bool negative = amount.startsWith(QLatin1Char('-'));
    const QString digits = negative ? amount.mid(1) : amount;
    const qsizetype point = digits.indexOf(QLatin1Char('.'));
    const QString whole = point < 0 ? digits : digits.left(point);
    QString fraction = point < 0 ? QString() : digits.mid(point + 1);
    // Any further points are dropped, so only the digits after the first point count as the
    // fraction.
    fraction.remove(QLatin1Char('.'));
    // Beyond any balance a practice keeps; the limit keeps the sums far from overflowing.
    constexpr qint64 kLimit = 100000000000000; // one trillion dollars, in cents
    qint64 cents = 0;
    for (QChar c : whole) {
        cents = cents * 10 + (c.unicode() - '0');
        // Whole dollars stop at kLimit / 100; after the multiply by 100 the cents stop at kLimit.
        if (cents > kLimit / 100) {
            cents = kLimit / 100;
            break;
        }
    }
    cents *= 100;
    const int first = fraction.size() > 0 ? fraction.at(0).unicode() - '0' : 0;
    const int second = fraction.size() > 1 ? fraction.at(1).unicode() - '0' : 0;
    const int third = fraction.size() > 2 ? fraction.at(2).unicode() - '0' : 0;
    // Only the first two fraction digits are kept, and the third rounds half up. For example,
    // "1234.567" gives 123400 + 50 + 6 + 1 = 123457 cents, and "-0.50" gives -50.
    cents += first * 10 + second + (third >= 5 ? 1 : 0);
    return negative ? -cents : cents;
}

QString TFrmAnalysisReport::BalanceText(qint64 cents)
{
    // The cents are turned back into dollars only for formatting.
    return qmk::DateFormat::formatMoney(double(cents) / 100.0);
}

void TFrmAnalysisReport::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // FormShow runs only on the first show; later shows, such as after a restore from minimised,
    // leave the choices as the user left them.
    if (!mShown) {
        mShown = true;
        FormShow();
    }
}

void TFrmAnalysisReport::FormShow()
{
    if (qmk::appState().ReportTableOpenFailed) {
        showMinimized();
        // The close is queued with a zero-delay timer, so it runs after the show event has
        // returned.
        QTimer::singleShot(0, this, &QWidget::close);
        return;
    }
    const QDate today = qmk::Clock::today();
    for (qmk::DateBox *d : {DtFollowup1, DtFollowup2, DtNote1, DtNote2, DtTreat1, DtTreat2})
        d->setDate(today);
    // These calls bring the enabled state in line with the starting radio choices. Every "All"
    // option starts ticked, so the pickers, the user box, both carrier boxes and the balance
    // fields start disabled.
    ClickFollowupDates();
    ClickLastNoteDate();
    ClickTreatDate();
    ClickUsers();
    ClickCarriers();
    ClickBalances();
    // The first carrier stands in both carrier boxes and is the one taken until another is picked.
    for (QComboBox *box : {LupCarriers, LupCarriers2}) {
        // The blocker keeps LupCarriersChange from firing while the index is set; the key is then
        // taken from the first carrier directly below.
        QSignalBlocker quiet(box);
        box->setCurrentIndex(box->count() > 0 ? 0 : -1);
    }
    if (LupCarriers->count() > 0)
        SelectedCarrierKey = LupCarriers->itemData(0).toString().trimmed();
    LupUsers->setCurrentIndex(LupUsers->count() > 0 ? 0 : -1);
    mPlacement->setIniFileName(qmk::QmkPaths::iniFile());
    // The ini file name must be set before the placement is restored.
    mPlacement->RestorePlacement();
    unsetCursor();
}

void TFrmAnalysisReport::BtnSelectClick()
{
    tickAll(LbTypes, true);
}

void TFrmAnalysisReport::BtnClearClick()
{
    tickAll(LbTypes, false);
}

void TFrmAnalysisReport::ClickFollowupDates()
{
    DtFollowup1->setEnabled(RdFollowupRange->isChecked());
    DtFollowup2->setEnabled(RdFollowupRange->isChecked());
}

void TFrmAnalysisReport::ClickLastNoteDate()
{
    DtNote1->setEnabled(RdNoteRange->isChecked());
    DtNote2->setEnabled(RdNoteRange->isChecked());
}

void TFrmAnalysisReport::ClickTreatDate()
{
    DtTreat1->setEnabled(RdTreatRange->isChecked());
    DtTreat2->setEnabled(RdTreatRange->isChecked());
}

void TFrmAnalysisReport::ClickUsers()
{
    // The user box is enabled only while "Include Only Selected User" is ticked.
    LupUsers->setEnabled(RdUsersSelect->isChecked());
}

void TFrmAnalysisReport::ClickCarriers()
{
    LupCarriers->setEnabled(RdCarriersSelectPrimary->isChecked());
    // Each carrier box is enabled only while its own option is ticked.
    LupCarriers2->setEnabled(RdCarriersSelectSecondary->isChecked());
}

void TFrmAnalysisReport::ClickBalances()
{
    for (QWidget *w :
         {static_cast<QWidget *>(EdBal1), static_cast<QWidget *>(EdBal2), mBalanceFromArrows, mBalanceToArrows})
        w->setEnabled(RdBalanceRange->isChecked());
}

void TFrmAnalysisReport::LupCarriersChange(int index)
{
    auto *box = qobject_cast<QComboBox *>(sender());
    // A cleared box (index -1) keeps the key from before. Whichever box changed last sets the
    // shared key, but FillReportParameters prefers the box of the chosen option.
    if (box && index >= 0)
        SelectedCarrierKey = box->itemData(index).toString().trimmed();
}

// The boxes keep the cents typed: the range is compared in cents, so what the box shows is
// exactly what the report compares with.
void TFrmAnalysisReport::EdBal1Exit()
{
    // The text is rewritten from its cents. For example, "12.345" is shown again as 1235 cents,
    // which is the value the range check uses.
    EdBal1->setText(BalanceText(BalanceCentsOf(EdBal1->text())));
}

void TFrmAnalysisReport::EdBal2Exit()
{
    EdBal2->setText(BalanceText(BalanceCentsOf(EdBal2->text())));
}

void TFrmAnalysisReport::UpDown1Click(bool up)
{
    // Each click moves the amount by 10000 cents, which is $100. For example, $250.00 up becomes
    // $350.00.
    EdBal1->setText(BalanceText(BalanceCentsOf(EdBal1->text()) + (up ? 10000 : -10000)));
}

void TFrmAnalysisReport::UpDown2Click(bool up)
{
    EdBal2->setText(BalanceText(BalanceCentsOf(EdBal2->text()) + (up ? 10000 : -10000)));
}

void TFrmAnalysisReport::CmBxSortChange()
{
    const QString caption = AnalysisColumns::subTotalCaption(CmBxSort->currentText());
    CkBxSubtotal->setText(caption);
    CkBxSubtotal->setEnabled(caption != AnalysisColumns::noSubTotalCaption());
}

void TFrmAnalysisReport::Button1Click()
{
    // This edits the printer that VrnReportPrinter draws on, so the chosen settings last for later
    // prints from this window.
    ui::dialogs().printSetup(*mPrinter);
}

void TFrmAnalysisReport::BtnPrintClick()
{
    runReport(false);
}

void TFrmAnalysisReport::BtnPreviewClick()
{
    runReport(true);
}

void TFrmAnalysisReport::BtnCloseClick()
{
    close();
}

bool TFrmAnalysisReport::CheckStatusSelection()
{
    // At least one '1' means at least one status type is ticked; the unnamed-status entry counts
    // as well.
    if (flagsOf(LbTypes).contains(QLatin1Char('1')))
        return true;
    ui::dialogs().information(
        QStringLiteral("At least one status type must be selected in order to print this report."));
    return false;
}

bool TFrmAnalysisReport::CheckFilterChoices()
{
    // "Include only:" with nothing chosen would keep no account at all.
    if (RdPriorityFilter->isChecked() && CmBxPLevel->currentIndex() < 0) {
        ui::dialogs().information(QStringLiteral("Choose the priority level to include under \"Priority Levels\", "
                                                 "or choose \"Include accounts for all priority levels\"."));
        CmBxPLevel->setFocus();
        return false;
    }
    if (RdDenialFilter->isChecked() && LupDenial->currentIndex() < 0) {
        ui::dialogs().information(QStringLiteral("Choose the denial type to include under \"Denial Types\", "
                                                 "or choose \"Include accounts for all denial types\"."));
        LupDenial->setFocus();
        return false;
    }
    // Both ends are compared in cents, and an equal pair passes. For example, $500.00 to $499.99
    // is rejected.
    if (RdBalanceRange->isChecked() && BalanceCentsOf(EdBal1->text()) > BalanceCentsOf(EdBal2->text())) {
        ui::dialogs().information(
            QStringLiteral("The first amount of the balance range is larger than the second, "
                           "so no account would be included. Correct the range, or choose "
                           "\"Include All Balances\"."));
        EdBal1->setFocus();
        return false;
    }
    return true;
}

bool TFrmAnalysisReport::CheckColumnsFit()
{
    const AnalysisReportBody::ColumnLayout layout =
        AnalysisReportBody::LayoutColumns(flagsOf(LbColumns), AnalysisReportBody::PrintableRight());
    // The small tolerance lets a scale equal to MinimumScale pass despite floating-point rounding.
    if (layout.scale >= AnalysisReportBody::MinimumScale - 1e-9)
        return true;
    ui::dialogs().information(
        QStringLiteral("The ticked columns need %1 inches across, but a landscape page has room for %2 inches, "
                       "even with the print made smaller. Untick some columns under \"Columns to Print:\" and "
                       "try again.")
            .arg(layout.naturalRight - 0.45, 0, 'f', 2)
            .arg((AnalysisReportBody::PrintableRight() - 0.45) / AnalysisReportBody::MinimumScale, 0, 'f', 2));
    LbColumns->setFocus();
    return false;
}

void TFrmAnalysisReport::runReport(bool preview)
{
    // The checks run in order, and the first failure stops the run with its own message and focus.
    // Only after all pass is the printer dialog shown or the runner created.
    if (!CheckStatusSelection())
        return;
    const QString sort = CmBxSort->currentText();
    // A sort with no column, which gives 0 or a number beyond the list, skips this check.
    const int column = AnalysisColumns::columnOf(sort);
    if (column > 0 && column <= LbColumns->count() && LbColumns->item(column - 1)->checkState() != Qt::Checked) {
        ui::dialogs().warning(QStringLiteral("This report will be sorted by ") + sort
                              + QStringLiteral(", but this column is not selected in the list of columns to be "
                                               "printed. ")
                              + QStringLiteral(" Please add this column to the list before printing."));
        LbColumns->setFocus();
        return;
    }
    if (!CheckFilterChoices() || !CheckColumnsFit())
        return;
    // A date range that is chosen must hold dates that can be read; each box says so itself.
    const struct
    {
        QRadioButton *range;
        qmk::DateBox *from, *to;
    } ranges[] = {{RdFollowupRange, DtFollowup1, DtFollowup2},
                  {RdNoteRange, DtNote1, DtNote2},
                  {RdTreatRange, DtTreat1, DtTreat2}};
    for (const auto &r : ranges)
        if (r.range->isChecked() && (!r.from->check() || !r.to->check()))
            return;
    // Only a preview checks the report file, since the preview goes through the filer engine.
    if (preview && !ReportFileNames::checkReportFile())
        return;
    // The file name is set again on every run, not only in the constructor.
    VrnReportFiler.setFileName(reportFileName());
    VrnReportPrinter.setOrientation(reportkit::Orientation::Landscape);
    VrnReportFiler.setOrientation(reportkit::Orientation::Landscape);
    // Printing shows the printer dialog first, and cancelling it stops the run before any runner
    // exists.
    if (!preview && !ui::dialogs().printSetup(*mPrinter))
        return;
    // This window, and the runner with it, may go while the runner is up (the session ends and
    // every child window is closed): nothing of the window is touched after the run.
    QPointer<TFrmReport> runner = new TFrmReport(this);
    FillReportParameters(*runner, preview);
    // The runner function is copied, so the copy being called does not depend on the window's
    // member while the run is up.
    const std::function<void(TFrmReport &)> exec = execRunner;
    exec(*runner);
    // If the runner is deleted during the run, the QPointer is null by now, and deleting null does
    // nothing.
    delete runner.data();
}

void TFrmAnalysisReport::FillReportParameters(TFrmReport &runner, bool preview)
{
    // A preview goes through the filer engine and a print through the printer engine.
    runner.RptEngine = preview ? &VrnReportFiler : &VrnReportPrinter;
    runner.RptPreview = preview;
    runner.RptGroup = LupAcctGroup->currentText();
    runner.RptSortBy = CmBxSort->currentText();
    runner.RptSubHeading = EdSubHead->text();
    runner.RptAllFollowup = RdFollowupAll->isChecked();
    runner.RptAllTreatment = RdTreatAll->isChecked();
    runner.RptAllLastNote = RdNoteAll->isChecked();
    // The dates are sent even when "All" is ticked; the all flags above tell the runner whether
    // they apply.
    runner.RptFollowupFrom = DtFollowup1->date();
    runner.RptFollowupTo = DtFollowup2->date();
    runner.RptLastNoteFrom = DtNote1->date();
    runner.RptLastNoteTo = DtNote2->date();
    runner.RptTreatFrom = DtTreat1->date();
    runner.RptTreatTo = DtTreat2->date();
    runner.RptAllUsers = RdUsersAll->isChecked();
    runner.RptUser = LupUsers->currentData().toString().trimmed();
    runner.RptAllPriorities = RdPriorityAll->isChecked();
    // Priority index n is sent as level n + 1, and no choice (index -1) is sent as 0.
    runner.RptPriority = CmBxPLevel->currentIndex() + 1;
    runner.RptAllDenials = RdDenialAll->isChecked();
    // Without a chosen denial type the filter keeps only accounts without one.
    runner.RptDenialType = LupDenial->currentIndex() >= 0 ? LupDenial->currentData().toInt() : 0;
    // The carrier mode is 1 for all carriers, 2 for the chosen primary carrier and 3 for the
    // chosen secondary carrier.
    runner.RptCarrierMode = RdCarriersSelectPrimary->isChecked() ? 2
        : RdCarriersSelectSecondary->isChecked()                 ? 3
                                                                 : 1;
    // Each carrier option filters by the carrier in its own box.
    if (runner.RptCarrierMode == 2 && LupCarriers->currentIndex() >= 0)
        runner.RptCarrier = LupCarriers->currentData().toString().trimmed();
    else if (runner.RptCarrierMode == 3 && LupCarriers2->currentIndex() >= 0)
        runner.RptCarrier = LupCarriers2->currentData().toString().trimmed();
    else
        runner.RptCarrier = SelectedCarrierKey;
    runner.RptAllBalances = RdBalanceAll->isChecked();
    // The range is sent in dollars, from the same rounded cents the range check compared.
    runner.RptBalanceFrom = double(BalanceCentsOf(EdBal1->text())) / 100.0;
    runner.RptBalanceTo = double(BalanceCentsOf(EdBal2->text())) / 100.0;
    runner.RptSubtotals = CkBxSubtotal->isEnabled() && CkBxSubtotal->isChecked();
    // Both flag strings follow list order, so the status flags end with the unnamed-status entry.
    runner.RptStatusFlags = flagsOf(LbTypes);
    runner.RptColumnFlags = flagsOf(LbColumns);
    runner.RptKind = 2;
}

} // namespace reports
