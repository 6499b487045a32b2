/*
 * Runs the dialog that picks which fields an import file holds, in what order, and how they are
 * laid out. The constructor's four builders create the controls and set the member pointers, and
 * only then are the signals connected. The chosen fields live in mLists: they are read from the
 * set file at mPath for the checked database when the dialog is shown or the user clicks a
 * database button. Each list action changes mLists and then calls fillWidgets, which rebuilds both
 * lists from it and updates the buttons. Start and end columns can be edited, through the
 * field-position dialog, only in fixed-length mode.
 */
#include "exchange/TFrmConfigSet.h"

#include "exchange/ConfigSetFile.h"
#include "exchange/ImportLabels.h"
#include "exchange/TFrmFieldPosition.h"
#include "platform/ui/NamedButton.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace exchange {

namespace {

// Sets the object name too, so each radio can be found by name like the other controls.
QRadioButton *makeRadio(QWidget *parent, const QString &caption, const char *name)
{
    auto *b = new QRadioButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

} // namespace

// The field-position dialog may be passed in. When it is null, the dialog makes its own as a
// child, so it is deleted along with this dialog.
TFrmConfigSet::TFrmConfigSet(QWidget *parent, TFrmFieldPosition *fieldPosition)
    : QDialog(parent)
    , mFieldPosition(fieldPosition)
{
    setProperty("helpContext", 1126);
    setObjectName(QStringLiteral("FrmConfigSet"));
    setWindowTitle(QStringLiteral("Import Configuration Set"));
    if (!mFieldPosition)
        mFieldPosition = new TFrmFieldPosition(this);

    auto *layout = new QVBoxLayout(this);
    auto *intro =
        new QLabel(QStringLiteral("Choose the fields that each line of the import file holds, in the order "
                                  "in which they appear, and describe how the fields are laid out."),
                   this);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    auto *top = new QHBoxLayout;
    top->addWidget(buildStructureGroup());
    top->addWidget(buildDatabaseGroup());
    layout->addLayout(top);

    layout->addLayout(buildFieldLists());
    layout->addLayout(buildButtons());

    // These connections must come after the builders, because they read the pointers the builders
    // set; before that the pointers are null.
    connect(BtnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Both database buttons reach the same slot, which reloads the fields for whichever one is now
    // checked. clicked fires only on a user click, so setDatabase alone does not reload; the next
    // show does.
    connect(RdBtnAccount, &QRadioButton::clicked, this, &TFrmConfigSet::RdBtnAccountClick);
    connect(RdBtnNotes, &QRadioButton::clicked, this, &TFrmConfigSet::RdBtnAccountClick);
    // toggled fires both when Variable becomes checked and when it becomes unchecked, so this one
    // connection covers both layouts. It also fires for setChecked, so setFixedLength refreshes
    // the columns.
    connect(RdBtnVariable, &QRadioButton::toggled, this, &TFrmConfigSet::ImportTypeClick);
    connect(BtnRight, &QPushButton::clicked, this, &TFrmConfigSet::BtnRightClick);
    connect(LBAvailable, &QListWidget::itemDoubleClicked, this, &TFrmConfigSet::BtnRightClick);
    connect(BtnLeft, &QPushButton::clicked, this, &TFrmConfigSet::BtnLeftClick);
    // Delete and "<" share one slot: both take the selected field back out of the selection.
    connect(BtnDelete, &QPushButton::clicked, this, &TFrmConfigSet::BtnLeftClick);
    connect(BtnUp, &QPushButton::clicked, this, &TFrmConfigSet::BtnUpClick);
    connect(BtnDown, &QPushButton::clicked, this, &TFrmConfigSet::BtnDownClick);
    connect(BtnEdit, &QPushButton::clicked, this, &TFrmConfigSet::LBSelectedDblClick);
    connect(LBSelected, &QTreeWidget::itemDoubleClicked, this, &TFrmConfigSet::LBSelectedDblClick);
    connect(LBAvailable, &QListWidget::itemSelectionChanged, this, &TFrmConfigSet::LBAvailableClick);
    connect(LBSelected, &QTreeWidget::itemSelectionChanged, this, &TFrmConfigSet::LBSelectedClick);
    // Variable was checked before any connection existed, so no toggled signal has run yet. This
    // call sets the first enabled state of the separator boxes and fills the lists.
    ImportTypeClick();
}

QGroupBox *TFrmConfigSet::buildStructureGroup()
{
    auto *structure = new QGroupBox(QStringLiteral("Field Structure of Import File:"), this);
    auto *sl = new QGridLayout(structure);
    RdBtnVariable = makeRadio(structure, QStringLiteral("Variable length"), "RdBtnVariable");
    RdBtnFixed = makeRadio(structure, QStringLiteral("Fixed length"), "RdBtnFixed");
    RdBtnVariable->setChecked(true);
    EdSeparator = new QLineEdit(QStringLiteral(","), structure);
    EdSeparator->setObjectName(QStringLiteral("EdSeparator"));
    EdDelimiter = new QLineEdit(QStringLiteral("\""), structure);
    EdDelimiter->setObjectName(QStringLiteral("EdDelimiter"));
    // One character, or the word Tab for a tab (the Tab key moves to the next box).
    for (QLineEdit *box : {EdSeparator, EdDelimiter}) {
        // Three characters leave room for the word Tab. The validator matches the whole text, so
        // it accepts one character or Tab in any case; a partial "Ta" counts as intermediate while
        // it is typed. The validator is parented to its box and is deleted with it.
        box->setMaxLength(3);
        box->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("[Tt][Aa][Bb]|."), QRegularExpression::DotMatchesEverythingOption),
            box));
        box->setToolTip(QStringLiteral("One character; type Tab for a tab character."));
    }
    sl->addWidget(RdBtnVariable, 0, 0);
    sl->addWidget(RdBtnFixed, 1, 0);
    sl->addWidget(new QLabel(QStringLiteral("Character separating fields:"), structure), 0, 1);
    sl->addWidget(EdSeparator, 0, 2);
    sl->addWidget(new QLabel(QStringLiteral("Character delimiting strings:"), structure), 1, 1);
    sl->addWidget(EdDelimiter, 1, 2);
    // The separate button group keeps the two layout radios exclusive as a pair, apart from any
    // other buttons in the box.
    auto *layoutGroup = new QButtonGroup(this);
    layoutGroup->addButton(RdBtnVariable);
    layoutGroup->addButton(RdBtnFixed);
    return structure;
}

QGroupBox *TFrmConfigSet::buildDatabaseGroup()
{
    auto *db = new QGroupBox(QStringLiteral("Import into this &Database:"), this);
    auto *dl = new QVBoxLayout(db);
    RdBtnAccount = makeRadio(db, QStringLiteral("Patient &Account Information"), "RdBtnAccount");
    RdBtnNotes = makeRadio(db, QStringLiteral("&Patient Notes"), "RdBtnNotes");
    RdBtnAccount->setChecked(true);
    dl->addWidget(RdBtnAccount);
    dl->addWidget(RdBtnNotes);
    auto *dbGroup = new QButtonGroup(this);
    dbGroup->addButton(RdBtnAccount);
    dbGroup->addButton(RdBtnNotes);
    return db;
}

QHBoxLayout *TFrmConfigSet::buildFieldLists()
{
    auto *lists = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("Available Field Listing"), this));
    LBAvailable = new QListWidget(this);
    LBAvailable->setObjectName(QStringLiteral("LBAvailable"));
    // Several available fields can be picked at once; BtnRightClick moves every selected row.
    LBAvailable->setSelectionMode(QAbstractItemView::ExtendedSelection);
    left->addWidget(LBAvailable);
    lists->addLayout(left, 2);

    auto *middle = new QVBoxLayout;
    middle->addStretch();
    BtnRight = ui::namedButton(QStringLiteral(">"), QStringLiteral("BtnRight"), this);
    BtnLeft = ui::namedButton(QStringLiteral("<"), QStringLiteral("BtnLeft"), this);
    middle->addWidget(BtnRight);
    middle->addWidget(BtnLeft);
    middle->addStretch();
    lists->addLayout(middle);

    auto *right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("Selected Field Listing"), this));
    LBSelected = new QTreeWidget(this);
    LBSelected->setObjectName(QStringLiteral("LBSelected"));
    LBSelected->setColumnCount(3);
    // Column 0 holds the label and has an empty heading; columns 1 and 2 hold the start and end
    // positions.
    LBSelected->setHeaderLabels({QString(), QStringLiteral("Starts At"), QStringLiteral("Ends At")});
    LBSelected->setRootIsDecorated(false);
    // Only one selected field at a time: selectedIndex, the moves and Edit all act on a single
    // row.
    LBSelected->setSelectionMode(QAbstractItemView::SingleSelection);
    mSelectedHeader = LBSelected->header();
    mSelectedHeader->setObjectName(QStringLiteral("HeaderControl1"));
    // Column 0 takes the leftover width, and the last section does not stretch, so the two number
    // columns keep their size.
    mSelectedHeader->setStretchLastSection(false);
    mSelectedHeader->setSectionResizeMode(0, QHeaderView::Stretch);
    // This must run after mSelectedHeader is set, because it sets that header's minimum section
    // size.
    fitListsToLabels();
    right->addWidget(LBSelected);
    lists->addLayout(right, 3);

    auto *side = new QVBoxLayout;
    BtnUp = ui::namedButton(QStringLiteral("Move &Up"), QStringLiteral("BtnUp"), this);
    BtnDown = ui::namedButton(QStringLiteral("&Move Down"), QStringLiteral("BtnDown"), this);
    BtnDelete = ui::namedButton(QStringLiteral("&Delete"), QStringLiteral("BtnDelete"), this);
    BtnEdit = ui::namedButton(QStringLiteral("&Edit..."), QStringLiteral("BtnEdit"), this);
    side->addWidget(BtnUp);
    side->addWidget(BtnDown);
    side->addWidget(BtnDelete);
    side->addWidget(BtnEdit);
    side->addStretch();
    lists->addLayout(side);
    return lists;
}

void TFrmConfigSet::fitListsToLabels()
{
    // Wide enough for the longest label whole: labels cut at their ends ("Patient Add...") cannot
    // be told apart. Should the window be narrowed, the middle of a label goes, not its end.
    int widest = 0;
    // Measures the labels of both databases, so the lists keep the same minimum width when the
    // user switches between them.
    for (const QStringList *labels :
         {&exchange::ImportLabels::accountLabels(), &exchange::ImportLabels::noteLabels()})
        for (const QString &label : *labels)
            widest = std::max(widest, LBSelected->fontMetrics().horizontalAdvance(label));
    // Each number column is at least the "Starts At" heading plus 24 px. If the heading measures
    // 60 px, a column is at least 84 px and the tree at least widest + 168 + 40 px.
    const int numbers = LBSelected->fontMetrics().horizontalAdvance(QStringLiteral("Starts At")) + 24;
    LBSelected->setTextElideMode(Qt::ElideMiddle);
    mSelectedHeader->setMinimumSectionSize(numbers);
    LBSelected->setMinimumWidth(widest + 2 * numbers + 40);
    LBAvailable->setTextElideMode(Qt::ElideMiddle);
    LBAvailable->setMinimumWidth(widest + 40);
}

QHBoxLayout *TFrmConfigSet::buildButtons()
{
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    BtnOK = ui::namedButton(QStringLiteral("OK"), QStringLiteral("BtnOK"), this);
    BtnOK->setDefault(true);
    BtnCancel = ui::namedButton(QStringLiteral("Cancel"), QStringLiteral("BtnCancel"), this);
    bottom->addWidget(BtnOK);
    bottom->addWidget(BtnCancel);
    return bottom;
}

exchange::ImportLabels::Database TFrmConfigSet::database() const
{
    // Any state other than Notes checked is reported as Accounts.
    return RdBtnNotes->isChecked() ? exchange::ImportLabels::Database::Notes
                                   : exchange::ImportLabels::Database::Accounts;
}

void TFrmConfigSet::setDatabase(exchange::ImportLabels::Database database)
{
    (database == exchange::ImportLabels::Database::Notes ? RdBtnNotes : RdBtnAccount)->setChecked(true);
}

bool TFrmConfigSet::isFixedLength() const
{
    return RdBtnFixed->isChecked();
}

void TFrmConfigSet::setFixedLength(bool fixed)
{
    (fixed ? RdBtnFixed : RdBtnVariable)->setChecked(true);
}

namespace {

// The box shows a tab as the word Tab.
QString fromBox(const QString &text)
{
    // "tab", "TAB" and "Tab" all become a tab character; any other text gives its first character.
    // An empty box gives an empty string.
    return text.compare(QLatin1String("Tab"), Qt::CaseInsensitive) == 0 ? QStringLiteral("\t") : text.left(1);
}

QString toBox(const QString &character)
{
    // Only the first character counts: "\tX" shows as Tab, "ab" shows as "a", and an empty string
    // leaves the box empty.
    return character.left(1) == QLatin1String("\t") ? QStringLiteral("Tab") : character.left(1);
}

} // namespace

QString TFrmConfigSet::separator() const
{
    return fromBox(EdSeparator->text());
}
QString TFrmConfigSet::delimiter() const
{
    return fromBox(EdDelimiter->text());
}
void TFrmConfigSet::setSeparator(const QString &text)
{
    EdSeparator->setText(toBox(text));
}
void TFrmConfigSet::setDelimiter(const QString &text)
{
    EdDelimiter->setText(toBox(text));
}

void TFrmConfigSet::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous shows come from the window system, such as restoring a minimized window. Only
    // the program's own show reloads the fields, so a restore does not throw away edits made in
    // the dialog.
    if (!event->spontaneous())
        FormShow();
}

void TFrmConfigSet::FormShow()
{
    RdBtnAccountClick();
    UpdateListButtons();
}

void TFrmConfigSet::RdBtnAccountClick()
{
    // Reads the file again for the database now checked. fillWidgets(-1) then leaves no field
    // current.
    LoadSelectedFields();
    fillWidgets(-1);
}

void TFrmConfigSet::LoadSelectedFields()
{
    // mPath is read on every call, so changes made in the dialog but not yet saved are replaced by
    // what the file holds.
    mLists.load(database(), exchange::ConfigSetFile::readSelectedFields(mPath));
}

void TFrmConfigSet::fillWidgets(int selected)
{
    // Clearing and refilling would emit itemSelectionChanged for each change. The blockers hold
    // those signals until the function ends, and the buttons are updated once at the end instead.
    const QSignalBlocker b1(LBAvailable);
    const QSignalBlocker b2(LBSelected);
    LBAvailable->clear();
    for (const QString &item : mLists.available()) {
        auto *it = new QListWidgetItem(exchange::ConfigSetFile::itemLabel(item), LBAvailable);
        // The display text is only the label; the item's full string is kept in UserRole.
        it->setData(Qt::UserRole, item);
        it->setToolTip(it->text());
    }
    LBSelected->clear();
    const bool fixed = isFixedLength();
    for (const QString &item : mLists.selected()) {
        // In variable-length mode the positions have no meaning, so both columns show N/A.
        const QString na = QStringLiteral("N/A");
        auto *it = new QTreeWidgetItem(LBSelected,
                                       {exchange::ConfigSetFile::itemLabel(item),
                                        fixed ? QString::number(exchange::ConfigSetFile::itemStart(item)) : na,
                                        fixed ? QString::number(exchange::ConfigSetFile::itemEnd(item)) : na});
        it->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        it->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
        it->setToolTip(0, it->text(0));
    }
    // An index outside the rebuilt rows, such as -1, leaves no field current. With single
    // selection, making a row current also selects it, so UpdateListButtons sees it.
    if (selected >= 0 && selected < LBSelected->topLevelItemCount())
        LBSelected->setCurrentItem(LBSelected->topLevelItem(selected));
    UpdateListButtons();
}

int TFrmConfigSet::selectedIndex() const
{
    // Returns -1 when nothing is selected; callers pass this on to mLists unchanged.
    const QList<QTreeWidgetItem *> items = LBSelected->selectedItems();
    if (items.isEmpty())
        return -1;
    return LBSelected->indexOfTopLevelItem(items.first());
}

void TFrmConfigSet::BtnRightClick()
{
    QList<int> rows;
    // Collects the rows in the order selectedItems gives them, which need not be ascending, and
    // hands them to moveRight as they are.
    for (const QListWidgetItem *it : LBAvailable->selectedItems())
        rows << LBAvailable->row(it);
    mLists.moveRight(rows);
    fillWidgets(-1);
}

void TFrmConfigSet::BtnLeftClick()
{
    // selectedIndex may be -1 here; it goes to moveLeft as it is.
    mLists.moveLeft(selectedIndex());
    fillWidgets(-1);
}

void TFrmConfigSet::BtnUpClick()
{
    // moveUp returns the index to select afterwards, so the moved field stays highlighted.
    fillWidgets(mLists.moveUp(selectedIndex()));
}

void TFrmConfigSet::BtnDownClick()
{
    fillWidgets(mLists.moveDown(selectedIndex()));
}

void TFrmConfigSet::LBSelectedDblClick()
{
    const int i = selectedIndex();
    // Only fixed-length fields have start and end positions to edit; in variable mode a
    // double-click does nothing.
    if (i < 0 || !isFixedLength())
        return;
    // Row i of the tree matches entry i of mLists.selected(), because fillWidgets builds the rows
    // in that order.
    const QString item = mLists.selected().at(i);
    mFieldPosition->showField(exchange::ConfigSetFile::itemLabel(item).trimmed(),
                              exchange::ConfigSetFile::itemStart(item), exchange::ConfigSetFile::itemEnd(item));
    // If the position dialog is cancelled, the field is left as it was.
    if (mFieldPosition->exec() != QDialog::Accepted)
        return;
    // The texts from the position dialog go to setColumns as they are. The refill then keeps row i
    // selected.
    mLists.setColumns(i, mFieldPosition->startText(), mFieldPosition->endText());
    fillWidgets(i);
}

void TFrmConfigSet::LBAvailableClick()
{
    UpdateListButtons();
}

void TFrmConfigSet::LBSelectedClick()
{
    UpdateListButtons();
}

void TFrmConfigSet::ImportTypeClick()
{
    // The separator and delimiter apply only to variable-length files.
    const bool variable = RdBtnVariable->isChecked();
    EdSeparator->setEnabled(variable);
    EdDelimiter->setEnabled(variable);
    // The refill switches the columns between numbers and N/A and keeps the current selection.
    fillWidgets(selectedIndex());
}

void TFrmConfigSet::UpdateListButtons()
{
    // The buttons' enabled states come from the selection counts, the number of selected fields
    // and the layout. The count is cast to int because size() returns qsizetype.
    const exchange::ConfigSetLists::ButtonState b =
        exchange::ConfigSetLists::buttons(int(LBAvailable->selectedItems().size()), selectedIndex(),
                                          LBSelected->topLevelItemCount(), isFixedLength());
    BtnRight->setEnabled(b.right);
    BtnLeft->setEnabled(b.left);
    // Delete follows the same rule as "<", since both run the same slot.
    BtnDelete->setEnabled(b.left);
    BtnUp->setEnabled(b.up);
    BtnDown->setEnabled(b.down);
    BtnEdit->setEnabled(b.edit);
}

} // namespace exchange
