/*
 * Shows each option of Menu.dbf with its access level in a grid, where only the level column can
 * be edited, through a drop-down of "1" to "10". LevelModel reads and writes the window's own Menu
 * cursor: the first level chosen on a row moves the cursor there and puts it in edit state, and
 * later choices on that same row only rewrite the edit buffer. The pending change is posted when
 * another row becomes current or on "Close", and cancelled when the window is closed any other
 * way. The window's placement is restored on its first showing and saved at destruction only if it
 * was ever shown.
 */
#include "admin/TFrmSecurity.h"

#include "core/AppState.h"
#include "core/MdiChildFrame.h"
#include "core/QmkPaths.h"
#include "core/TQMKPlace.h"
#include "core/TableRoutines.h"
#include "core/WorkstationSettings.h"
#include "platform/dbf/Table.h"
#include "platform/dbf/TableModel.h"
#include "platform/ui/Dialogs.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>

namespace admin {

namespace {

// The level's field name, used both to add the column and to read and write the pending level in
// the cursor's buffer.
const QString kLevel = QStringLiteral("MENU_ACCES");

// A lock conflict gets the try-again message; any other table error shows its own text as an
// error.
void showEditFailure(const dbf::DbfError &e)
{
    if (e.isLockConflict())
        ui::dialogs().information(
            QStringLiteral("This option is being changed at another workstation.  Please try again later."));
    else
        ui::dialogs().error(QString::fromUtf8(e.what()));
}

// The level cell's editor: a drop-down of "1" to "10" whose choice is taken at once.
class LevelDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The editor commits on activation, so a chosen level reaches setData at once instead of
    // waiting for the cell to lose focus.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        auto *box = new QComboBox(parent);
        box->setObjectName(QStringLiteral("LevelEditor"));
        for (int level = 1; level <= 10; ++level)
            box->addItem(QString::number(level));
        // With ten entries and nine visible, the list scrolls to show the last one.
        box->setMaxVisibleItems(9);
        // commitData is a non-const signal, while createEditor is const, hence the cast.
        connect(box, &QComboBox::activated, this,
                [this, box]() { emit const_cast<LevelDelegate *>(this)->commitData(box); });
        return box;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        auto *box = static_cast<QComboBox *>(editor);
        // Spaces around the shown value are dropped before matching; a value not in the list, such
        // as a blank or 0, gives -1 and falls to index 0, which is "1".
        const int i = box->findText(index.data(Qt::DisplayRole).toString().trimmed());
        box->setCurrentIndex(qMax(0, i));
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        // "7" becomes 7; setData rejects anything outside 1 to 10.
        model->setData(index, static_cast<QComboBox *>(editor)->currentText().toInt(), Qt::EditRole);
    }
};

} // namespace

// The grid's rows, with the level of the row being changed held in the cursor's
// edit buffer until the change is posted or dropped.
class TFrmSecurity::LevelModel : public dbf::TableModel
{
public:
    // The two fields are added in the order the header's column constants assume: description as
    // 0, level as 1.
    LevelModel(dbf::Table *menu, QObject *parent)
        : dbf::TableModel(menu, parent)
    {
        addField(QStringLiteral("MENU_DESC"), QStringLiteral("Program Option Description"));
        addField(kLevel, QStringLiteral("Access Level"));
    }

    bool hasPending() const { return mPendingRow >= 0; }

    QVariant data(const QModelIndex &index, int role) const override
    {
        // On the pending row the level comes from the cursor's edit buffer, so the grid shows the
        // chosen level before it is posted.
        if (index.column() == LevelColumn && index.row() == mPendingRow
            && (role == Qt::DisplayRole || role == Qt::EditRole)) {
            const int level = cursor()->integer(kLevel);
            return role == Qt::DisplayRole ? QVariant(QString::number(level)) : QVariant(level);
        }
        return dbf::TableModel::data(index, role);
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        Qt::ItemFlags f = dbf::TableModel::flags(index);
        // Only the level column is editable, and only while the Menu cursor is open.
        if (index.isValid() && index.column() == LevelColumn && cursor()->isOpen())
            f |= Qt::ItemIsEditable;
        return f;
    }

    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        if (role != Qt::EditRole || !index.isValid() || index.column() != LevelColumn || !cursor()->isOpen())
            return false;
        const int level = value.toInt();
        // A level outside 1 to 10, such as 0 or 11, is refused and the cell keeps its value.
        if (level < 1 || level > 10)
            return false;
        // A new row first posts the change pending on the old one, then moves and enters edit
        // state; mPendingRow is set only after edit succeeds, so a failed move or a lock conflict
        // leaves nothing pending.
        if (index.row() != mPendingRow) {
            post();
            if (!moveCursorTo(index.row()))
                return false;
            try {
                cursor()->edit();
            } catch (const dbf::DbfError &e) {
                showEditFailure(e);
                return false;
            }
            mPendingRow = index.row();
        }
        cursor()->setInteger(kLevel, level);
        // Tells the view to reread the cell, which then goes through data() and the edit buffer.
        emit dataChanged(index, index);
        return true;
    }

    // Leaving a row or "Close" keeps its change.
    void post()
    {
        if (mPendingRow < 0)
            return;
        const int row = mPendingRow;
        // Cleared before posting so that, whether the post succeeds or fails, the row is read from
        // the stored record again.
        mPendingRow = -1;
        try {
            cursor()->post();
        } catch (const dbf::DbfError &e) {
            // A failed post is cancelled so the cursor leaves edit state; the row then shows the
            // stored level.
            cursor()->cancel();
            showEditFailure(e);
        }
        refreshRow(row);
    }

    // The close box leaves without keeping it.
    void drop()
    {
        if (mPendingRow < 0)
            return;
        const int row = mPendingRow;
        mPendingRow = -1;
        cursor()->cancel();
        refreshRow(row);
    }

private:
    // -1 when nothing is pending; otherwise the row whose level sits in the cursor's edit buffer.
    int mPendingRow = -1;
};

TFrmSecurity::TFrmSecurity(QWidget *parent)
    : QWidget(parent)
    , TblMenu(std::make_unique<dbf::Table>())
{
    setObjectName(QStringLiteral("FrmSecurity"));
    setWindowTitle(QStringLiteral("Menu Security"));
    setMinimumSize(MinWidth, MinHeight);
    // FormClose: the window is freed when closed.
    setAttribute(Qt::WA_DeleteOnClose);
    // Its ini entry is read in FormShow and written in the destructor.
    mPlacement = new qmk::TQMKPlace(this);
    mPlacement->setObjectName(QStringLiteral("Placement1"));

    mIntro =
        new QLabel(QStringLiteral("Select an access level for each Quillmark option.  The user must have the same "
                                  "or higher access level as the option being performed."),
                   this);
    mIntro->setObjectName(QStringLiteral("Label1"));
    mIntro->setWordWrap(true);
    mIntro->move(11, 6);

    mGrid = new QTableView(this);
    mGrid->setObjectName(QStringLiteral("DBGrid1"));
    mGrid->move(11, 48);
    mGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    mGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    // CurrentChanged opens the level editor as soon as a cell becomes current.
    mGrid->setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::SelectedClicked
                           | QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    mGrid->verticalHeader()->hide();
    mGrid->setItemDelegateForColumn(LevelColumn, new LevelDelegate(mGrid));

    BtnClose = new QPushButton(QStringLiteral("Close"), this);
    BtnClose->setObjectName(QStringLiteral("BtnClose"));
    BtnClose->resize(75, 25);
    connect(BtnClose, &QPushButton::clicked, this, &TFrmSecurity::BtnCloseClick);

    resize(520, 360);
    // Runs last because it sets the grid's model and column widths.
    FormCreate();
}

TFrmSecurity::~TFrmSecurity()
{
    // FormDestroy
    if (mShown) {
        mPlacement->setIniFileName(qmk::QmkPaths::iniFile());
        mPlacement->setEntry(qmk::WorkstationSettings::SecurityPlacement.keyName());
        mPlacement->SavePlacement();
    }
    // The model has no parent, so it is detached from the grid before being deleted here.
    mGrid->setModel(nullptr);
    delete mModel;
    mModel = nullptr;
}

dbf::TableModel *TFrmSecurity::wMenuDS() const
{
    return mModel;
}

bool TFrmSecurity::hasPendingChange() const
{
    return mModel && mModel->hasPending();
}

void TFrmSecurity::FormCreate()
{
    // On failure no model is made, so mModel stays null and every later use checks it first.
    mOpenFailed = !qmk::OpenDataTable(*TblMenu, QStringLiteral("Menu.dbf"));
    qmk::appState().TableOpenFailed = mOpenFailed;
    if (mOpenFailed)
        return; // the grid stays empty
    // Rows follow the USED tag, starting at its first record.
    TblMenu->setCurrentTag(QStringLiteral("USED"));
    TblMenu->first();
    mModel = new LevelModel(TblMenu.get(), nullptr);
    mModel->setObjectName(QStringLiteral("wMenuDS"));
    mGrid->setModel(mModel);
    // With an average character width of 7 pixels, the description column is 43 × 7 + 8 = 309
    // pixels and the level column 13 × 7 + 8 = 99.
    const int charWidth = mGrid->fontMetrics().averageCharWidth();
    mGrid->setColumnWidth(DescriptionColumn, 43 * charWidth + 8);
    mGrid->setColumnWidth(LevelColumn, 13 * charWidth + 8);
    // Choosing another row keeps the change made on the one left, as in every grid of the program.
    connect(mGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current, const QModelIndex &previous) {
                // Moving between columns of the same row keeps the change pending.
                if (current.row() != previous.row())
                    mModel->post();
            });
    if (mModel->canFetchMore())
        mModel->fetchMore();
    if (mModel->rowCount() > 0)
        mGrid->setCurrentIndex(mModel->index(0, DescriptionColumn));
}

void TFrmSecurity::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // FormShow runs on the first showing only; mShown also decides whether the destructor saves
    // the placement.
    if (!mShown) {
        mShown = true;
        FormShow();
    }
}

void TFrmSecurity::FormShow()
{
    mGrid->setFocus();
    mPlacement->setIniFileName(qmk::QmkPaths::iniFile());
    mPlacement->setEntry(qmk::WorkstationSettings::SecurityPlacement.keyName());
    mPlacement->RestorePlacement();
}

void TFrmSecurity::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // FormResize: "Close" at the bottom right, the grid above it.
    const int w = width();
    // At 520 × 360 the label is 498 × 38, the grid is 498 × 252 from y 48, and "Close" sits at
    // (433, 302).
    const int h = height();
    mIntro->resize(w - 22, 38);
    BtnClose->move(w - 87, h - 58);
    mGrid->resize(w - 22, h - 108);
}

void TFrmSecurity::BtnCloseClick()
{
    // Posting first means the drop in FormClose, reached when the frame closes this window, finds
    // nothing pending; the table is then already closed there too.
    if (mModel)
        mModel->post();
    if (TblMenu->isOpen())
        TblMenu->close();
    qmk::MdiChildFrame::frameOf(this)->close();
}

void TFrmSecurity::closeEvent(QCloseEvent *event)
{
    // FormClose runs before the base handler.
    FormClose();
    QWidget::closeEvent(event);
}

void TFrmSecurity::FormClose()
{
    // Closed any other way than "Close": a change still pending is dropped.
    if (mModel)
        mModel->drop();
    if (TblMenu->isOpen())
        TblMenu->close();
}

} // namespace admin
