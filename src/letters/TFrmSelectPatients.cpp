/*
 * Builds the batch-letter patient picker on a BatchLetters object and shows two of its tables in
 * grids through dbf::TableModel: TblPatients, the accounts of the chosen group, and TblBatch, the
 * patients added by hand. In the upper grid only the Include tick can be changed, through
 * IncludeDelegate, which stores each toggle at once. The lower grid's three columns can be edited,
 * and Edit... opens a further dialog on the same table. Changing the group detaches and deletes
 * the upper model, lets BatchLetters switch its accounts, and builds a new model. OK stores any
 * pending edit, counts the ticked rows into Tag and accepts.
 */
#include "letters/TFrmSelectPatients.h"

#include "core/SharedTables.h"
#include "letters/BatchLetters.h"
#include "letters/TFrmSelectPatientsAdd.h"
#include "platform/dbf/TableModel.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/RecordGrid.h"
#include "core/DateFormat.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

namespace letters {

namespace {

// One grid column: the table field it shows, its width in characters and its header title.
struct GridColumn
{
    const char *field;
    int width; // characters
    const char *title;
};

// Order matters: MISCBOOL must stay at index 0, because the Include delegate is set on column 0,
// and header clicks look up this array by section number.
const GridColumn kPatientColumns[] = {
    {"MISCBOOL", 5, "Include"},
    {"ACTNUMBER", 18, "Account No."},
    {"ACTNAME", 21, "Account Name"},
    {"PATNAME", 20, "Patient"},
    {"ADMITDATE", 10, "Admit Date"},
    {"DISCGDATE", 10, "Discharge Date"},
    {"ATTENDPHY", 20, "Attending Physician"},
    {"DISCGDIAG", 10, "Discharge Diagnosis"},
    {"FUDATE", 10, "Follow-up Date"},
    {"PATPHONE", 15, "Patient Phone"},
    {"POLICY1", 20, "Policy 1 Number"},
    {"PROCCODE", 10, "Procedure Code"},
    {"RESPPARTY", 20, "Responsible Party"},
    {"RESPPHONE", 15, "Responsible Party Phone"},
    {"TOTALCHGS", 10, "Total Charges"},
    {"USER", 3, "User"},
};

// The new-patient model makes all three of these columns editable.
const GridColumn kNewPatientColumns[] = {
    {"ACTNUMBER", 14, "Account No."},
    {"ACTNAME", 20, "Account Name"},
    {"PATNAME", 21, "Patient"},
};

// The "Include" box: one click anywhere in the cell ticks or clears it, stored at once, and makes
// its row the current one, so that Space next ticks the same patient. A row that another
// workstation is editing says so instead of changing.
class IncludeDelegate : public QStyledItemDelegate
{
public:
    explicit IncludeDelegate(QAbstractItemView *view)
        : QStyledItemDelegate(view)
        , mView(view)
    {
    }

    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override
    {
        // Presses and double-clicks are consumed, so the view never opens an editor. A left
        // release, or Space or Select, breaks out of the switch to toggle the tick.
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
                mView->setCurrentIndex(index);
            return true;
        case QEvent::MouseButtonDblClick: return true;
        case QEvent::MouseButtonRelease:
            // A right or middle release is left to the view.
            if (static_cast<QMouseEvent *>(event)->button() != Qt::LeftButton)
                return false;
            break;
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key != Qt::Key_Space && key != Qt::Key_Select)
                return false;
            break;
        }
        default: return QStyledItemDelegate::editorEvent(event, model, option, index);
        }
        // Checked becomes Unchecked; any other state becomes Checked.
        const bool ticked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        try {
            // A dbf::DbfError from storing is shown as the in-use message and is not passed on.
            model->setData(index, ticked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
        } catch (const dbf::DbfError &) {
            ui::dialogs().information(QStringLiteral("This account is being edited at another workstation."));
        }
        // Every case that reaches here has handled the event.
        return true;
    }

private:
    QAbstractItemView *mView;
};

QTableView *grid(const QString &name, QWidget *parent)
{
    auto *view = new QTableView(parent);
    view->setObjectName(name);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    // Row height is the font's line height plus 6 pixels.
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
    view->verticalHeader()->hide();
    return view;
}

// Widths in characters, widened where a title, a date or an amount needs more.
void setWidths(QTableView *view, const GridColumn *columns, int count)
{
    for (int i = 0; i < count; ++i) {
        const QString field = QLatin1String(columns[i].field);
        // Sample text for width: a money value of 9999999.99 for TOTALCHGS, a date with two-digit
        // day and month for any field ending in DATE, and nothing for the others.
        const QString widest = field == QLatin1String("TOTALCHGS") ? qmk::DateFormat::formatMoney(9999999.99)
            : field.endsWith(QLatin1String("DATE")) ? qmk::DateFormat::formatDate(QDate(2000, 12, 28))
                                                    : QString();
        ui::fitColumn(view, i, columns[i].width, widest);
    }
}

} // namespace

TFrmSelectPatients::TFrmSelectPatients(BatchLetters &batch, QWidget *parent)
    : QDialog(parent)
    , mBatch(batch)
{
    setObjectName(QStringLiteral("FrmSelectPatients"));
    setWindowTitle(QStringLiteral("Select Patients for Batch Letters"));

    LupActGroup = new QComboBox(this);
    LupActGroup->setObjectName(QStringLiteral("LupActGroup"));
    LupActGroup->setMinimumWidth(220);
    auto *groupRow = new QHBoxLayout;
    groupRow->addWidget(new QLabel(QStringLiteral("Select Account Group:"), this));
    groupRow->addWidget(LupActGroup);
    groupRow->addStretch(1);

    auto *existing = new QGroupBox(QStringLiteral("Existing Patients"), this);
    mPatientGrid = grid(QStringLiteral("wwDBGrid1"), existing);
    // Editing starts only from a click on an already selected cell or from the edit key.
    mPatientGrid->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    mPatientGrid->horizontalHeader()->setSectionsClickable(true);
    auto *existingLayout = new QVBoxLayout(existing);
    existingLayout->addWidget(new QLabel(
        QStringLiteral(
            "Select the desired patients from the listing of available patients for this account group."),
        existing));
    existingLayout->addWidget(mPatientGrid, 1);

    auto *added = new QGroupBox(QStringLiteral("New Patients"), this);
    mNewPatientGrid = grid(QStringLiteral("wwDBGrid2"), added);
    BtnAdd = new QPushButton(QStringLiteral("Edit..."), added);
    BtnAdd->setObjectName(QStringLiteral("BtnAdd"));
    BtnAdd->setAutoDefault(false);
    auto *addedLayout = new QVBoxLayout(added);
    addedLayout->addWidget(
        new QLabel(QStringLiteral("Add any patients you desire for this batch that do not appear above."), added));
    auto *addedRow = new QHBoxLayout;
    addedRow->addWidget(mNewPatientGrid, 1);
    addedRow->addWidget(BtnAdd, 0, Qt::AlignTop);
    addedLayout->addLayout(addedRow);

    mOkButton = new QPushButton(QStringLiteral("OK"), this);
    mOkButton->setObjectName(QStringLiteral("Button4"));
    BtnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    BtnCancel->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(mOkButton);
    buttons->addWidget(BtnCancel);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(groupRow);
    layout->addWidget(existing, 3);
    layout->addWidget(added, 2);
    layout->addLayout(buttons);
    resize(760, 560);

    connect(BtnAdd, &QPushButton::clicked, this, &TFrmSelectPatients::BtnAddClick);
    connect(mOkButton, &QPushButton::clicked, this, &TFrmSelectPatients::Button4Click);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Maps the header section to kPatientColumns. wwDBGrid1TitleButtonClick then acts only on
    // ACTNUMBER and ACTNAME.
    connect(mPatientGrid->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        if (section >= 0 && section < int(std::size(kPatientColumns)))
            wwDBGrid1TitleButtonClick(QLatin1String(kPatientColumns[section].field));
    });

    // FormCreate runs before the group combo is connected, so filling it and selecting the batch's
    // group do not call LupActGroupChange.
    FormCreate();
    connect(LupActGroup, &QComboBox::currentIndexChanged, this, &TFrmSelectPatients::LupActGroupChange);
}

TFrmSelectPatients::~TFrmSelectPatients()
{
    // The grids may have left a row in edit state; what was typed is kept.
    for (dbf::Table *t : {&mBatch.TblPatients, &mBatch.TblBatch}) {
        try {
            if (t->isOpen() && t->state() != dbf::Table::State::Browse)
                t->post();
        } catch (const std::exception &) {
            t->cancel();
        }
    }
}

void TFrmSelectPatients::FormCreate()
{
    // Group names come from the shared account-group table in ACTGRPORD order. If that table is
    // closed, the combo stays empty.
    dbf::Table &groups = qmk::SharedTables::instance().TblAccountGroups;
    mFilling = true;
    if (groups.isOpen()) {
        try {
            groups.setCurrentTag(QStringLiteral("ACTGRPORD"));
            for (groups.first(); !groups.eof(); groups.next())
                LupActGroup->addItem(groups.text(QStringLiteral("ACTGRPNAME")));
        } catch (const std::exception &e) {
            // An error stops the walk; groups already added stay in the combo.
            ui::dialogs().error(QString::fromUtf8(e.what()));
        }
    }
    // The batch's accounts are opened while mFilling is still set.
    OpenGroupAccounts();
    // findText gives -1 when BatchGroup is not listed, which leaves the combo with no selection.
    LupActGroup->setCurrentIndex(LupActGroup->findText(mBatch.BatchGroup, Qt::MatchExactly));
    mFilling = false;
    buildNewPatientsModel();
}

void TFrmSelectPatients::OpenGroupAccounts()
{
    // The model is detached from the view before it is deleted, so the view never holds a deleted
    // model.
    mPatientGrid->setModel(nullptr);
    delete mPatients;
    mPatients = nullptr;
    mBatch.OpenGroupAccounts();
    buildPatientsModel();
}

void TFrmSelectPatients::buildPatientsModel()
{
    // Leaves mPatients null when the accounts did not open; the callers that refresh check for
    // null.
    if (!mBatch.TblPatients.isOpen())
        return;
    mPatients = new dbf::TableModel(&mBatch.TblPatients, this);
    // Only the tick is changed here: an account number or name edited in this list would part
    // the account from its notes and letters, which the account window keeps in step.
    for (const GridColumn &c : kPatientColumns) {
        const QString field = QLatin1String(c.field);
        // The third argument is true only for MISCBOOL, the one editable field.
        mPatients->addField(field, QLatin1String(c.title), field == QLatin1String("MISCBOOL"));
    }
    mPatientGrid->setModel(mPatients);
    // The delegate is parented to the grid.
    mPatientGrid->setItemDelegateForColumn(0, new IncludeDelegate(mPatientGrid));
    setWidths(mPatientGrid, kPatientColumns, int(std::size(kPatientColumns)));
}

void TFrmSelectPatients::buildNewPatientsModel()
{
    if (!mBatch.TblBatch.isOpen())
        return;
    // Built once, from FormCreate; a group change rebuilds only the upper model.
    mNewPatients = new dbf::TableModel(&mBatch.TblBatch, this);
    for (const GridColumn &c : kNewPatientColumns)
        mNewPatients->addField(QLatin1String(c.field), QLatin1String(c.title), true);
    mNewPatientGrid->setModel(mNewPatients);
    setWidths(mNewPatientGrid, kNewPatientColumns, int(std::size(kNewPatientColumns)));
}

void TFrmSelectPatients::LupActGroupChange(int index)
{
    // Ignores index -1 from an emptied combo and changes made during FormCreate.
    if (mFilling || index < 0)
        return;
    const QString group = LupActGroup->itemText(index);
    mPatientGrid->setModel(nullptr);
    delete mPatients;
    mPatients = nullptr;
    // The user-field keywords of the batch come from the chosen group too.
    mBatch.changeGroup(group);
    buildPatientsModel();
}

void TFrmSelectPatients::BtnAddClick()
{
    {
        // The inner scope ends the add dialog before the grid is refreshed to show its changes to
        // TblBatch.
        TFrmSelectPatientsAdd quickAdd(mBatch.TblBatch, this);
        quickAdd.exec();
    }
    if (mNewPatients)
        mNewPatients->refresh();
}

void TFrmSelectPatients::wwDBGrid1TitleButtonClick(const QString &fieldName)
{
    // Only account number and name re-sort, and the field name is used as the index tag name.
    if (!mBatch.TblPatients.isOpen()
        || (fieldName != QLatin1String("ACTNUMBER") && fieldName != QLatin1String("ACTNAME")))
        return;
    mBatch.TblPatients.setCurrentTag(fieldName);
    if (mPatients)
        mPatients->refresh();
}

void TFrmSelectPatients::Button4Click()
{
    // A tick typed into the grid and not yet stored counts too.
    if (mBatch.TblPatients.isOpen() && mBatch.TblPatients.state() != dbf::Table::State::Browse)
        mBatch.TblPatients.post();
    // Grid repaints are held off during the count, and the model is refreshed once afterwards.
    mPatientGrid->setUpdatesEnabled(false);
    // Tag tells the opener how many patients are ticked.
    Tag = mBatch.tickedCount();
    mPatientGrid->setUpdatesEnabled(true);
    if (mPatients)
        mPatients->refresh();
    accept();
}

} // namespace letters
