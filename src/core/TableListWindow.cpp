/*
 * Implements the list window: the constructor lays out the grid and the chosen buttons, openTable
 * puts a cursor with a model over it, and each button routes its change through cursorToGrid,
 * lockRow, the subclass hooks and postRow. The cursor and the grid selection are kept in step both
 * ways: cursorToGrid moves the cursor to the grid's row before a change, and selectCursorRow moves
 * the grid to the cursor's row after it. Placement is restored on the first showing and saved in
 * the destructor.
 */
#include "core/TableListWindow.h"

#include "core/AppState.h"
#include "core/MdiChildFrame.h"
#include "core/TQMKPlace.h"
#include "core/TableRoutines.h"
#include "platform/dbf/TableModel.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/RecordGrid.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

namespace qmk {

namespace {

// The left inset of the grid, the find caption and the first button; resizeEvent's width() - 22 is
// this margin on both sides.
constexpr int Margin = 11;

} // namespace

TableListWindow::TableListWindow(const QString &name, const QString &title, int helpContext, Buttons buttons,
                                 const QString &busyMessage, QWidget *parent)
    : QWidget(parent)
    , mBusyMessage(busyMessage)
{
    setObjectName(name);
    setWindowTitle(title);
    setProperty("helpContext", helpContext);
    setMinimumSize(MinWidth, MinHeight);

    mGrid = new QTableView(this);
    mGrid->setObjectName(QStringLiteral("DBGrid1"));
    mGrid->move(Margin, 42);
    mGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    mGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    mGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    mGrid->installEventFilter(this);
    connect(mGrid, &QTableView::doubleClicked, this, &TableListWindow::BtnPropertiesClick);

    int left = Margin;
    // Buttons are laid left to right 80 pixels apart (75 wide plus a 5 gap); with New and
    // Properties only, Properties starts at 91. Close is placed here too, but resizeEvent moves it
    // to the right edge.
    const auto button = [this, &left](const char *objectName, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(objectName));
        b->setGeometry(left, 0, 75, 25);
        left += 80;
        return b;
    };
    if (buttons & New) {
        BtnNew = button("BtnNew", QStringLiteral("New..."));
        connect(BtnNew, &QPushButton::clicked, this, &TableListWindow::BtnNewClick);
    }
    if (buttons & Delete) {
        BtnDelete = button("BtnDelete", QStringLiteral("Delete"));
        connect(BtnDelete, &QPushButton::clicked, this, &TableListWindow::BtnDeleteClick);
    }
    if (buttons & Properties) {
        BtnProperties = button("BtnProperties", QStringLiteral("Properties..."));
        connect(BtnProperties, &QPushButton::clicked, this, &TableListWindow::BtnPropertiesClick);
    }
    BtnClose = button("BtnClose", QStringLiteral("Close"));
    connect(BtnClose, &QPushButton::clicked, this, &TableListWindow::BtnCloseClick);

    mPlacement = new TQMKPlace(this);
    mPlacement->setObjectName(QStringLiteral("Placement1"));
}

TableListWindow::~TableListWindow()
{
    // A window that could not open its table, or never showed, keeps the placement it had.
    if (!mOpenFailed && mShown)
        mPlacement->SavePlacement();
    // The model reads the table: it goes first.
    mGrid->setModel(nullptr);
    // mModel is a child of this window, so ~QWidget would otherwise delete it only after mTable, a
    // member, has been destroyed.
    delete mModel;
    mModel = nullptr;
}

void TableListWindow::addFindBox(const QString &caption, int labelWidth, int editWidth, bool upperCase)
{
    mFindCaption = new QLabel(caption, this);
    mFindCaption->setObjectName(QStringLiteral("Label1"));
    mFindCaption->setGeometry(Margin, 12, labelWidth, 21);
    mFindBox = new QLineEdit(this);
    mFindBox->setObjectName(QStringLiteral("Edit1"));
    mFindBox->setGeometry(Margin + labelWidth + 5, 10, editWidth, 23);
    mFindCaption->setBuddy(mFindBox);
    mFindUpperCase = upperCase;
    if (upperCase) {
        // textEdited fires only for the user's typing, so the setText below does not call this
        // again; the cursor position is put back because setText moves it to the end.
        connect(mFindBox, &QLineEdit::textEdited, this, [this](const QString &typed) {
            const int pos = mFindBox->cursorPosition();
            mFindBox->setText(typed.toUpper());
            mFindBox->setCursorPosition(pos);
        });
    }
    connect(mFindBox, &QLineEdit::textChanged, this, &TableListWindow::Edit1Change);
}

bool TableListWindow::openTable(const QString &fileName, const QString &tag, std::initializer_list<Column> columns)
{
    // The shared flag holds the outcome of the latest openTable of any window, not only this one.
    mOpenFailed = !OpenDataTable(mTable, fileName);
    appState().LetterTableOpenFailed = mOpenFailed;
    if (!mOpenFailed) {
        // The tag is set before first() so the first row is the first in that tag's order.
        mTable.setCurrentTag(tag);
        mTable.first();
        mModel = new dbf::TableModel(&mTable, this);
        for (const Column &c : columns)
            mModel->addField(QLatin1String(c.field), QLatin1String(c.caption));
        mGrid->setModel(mModel);
        int column = 0;
        // Column numbers follow the order of `columns`, the same order addField used above.
        for (const Column &c : columns)
            ui::fitColumn(mGrid, column++, c.chars);
        selectCursorRow();
    }
    UpdateButtons();
    return !mOpenFailed;
}

void TableListWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A frame hides and shows its window on every minimise and restore; the placement belongs to
    // the first showing only.
    if (mShown)
        return;
    mShown = true;
    // The close is deferred to the event loop so it does not run inside this show event.
    if (mOpenFailed) {
        MdiChildFrame::frameOf(this)->showMinimized();
        QTimer::singleShot(0, this, &TableListWindow::closeWindow);
        return;
    }
    if (mFindBox)
        mFindBox->setFocus();
    mPlacement->RestorePlacement();
}

void TableListWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The buttons keep to the bottom edge, "Close" to the right one; the grid fills the rest.
    const int top = height() - 58;
    for (QPushButton *b : {BtnNew, BtnDelete, BtnProperties})
        if (b)
            b->move(b->x(), top);
    BtnClose->move(width() - 87, top);
    mGrid->resize(width() - 22, height() - 108);
}

bool TableListWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == mGrid && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Consumed, so the view does not also act on the key.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            BtnPropertiesClick();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TableListWindow::UpdateButtons()
{
    // "Delete" and "Properties..." need a row; "New..." needs only a table that opened.
    const bool any = !mOpenFailed && mTable.isOpen() && !mTable.isEmpty();
    if (BtnNew)
        BtnNew->setEnabled(!mOpenFailed);
    if (BtnDelete)
        BtnDelete->setEnabled(any);
    if (BtnProperties)
        BtnProperties->setEnabled(any);
}

bool TableListWindow::cursorToGrid()
{
    if (!mModel || mTable.isEmpty())
        return false;
    const QModelIndex current = mGrid->currentIndex();
    // Without a current grid index, the cursor's row is used, or row 0 when rowOfCursor returns
    // -1.
    const int row = current.isValid() ? current.row() : std::max(mModel->rowOfCursor(), 0);
    return mModel->moveCursorTo(row);
}

void TableListWindow::selectCursorRow()
{
    int row = mModel->rowOfCursor();
    if (row < 0) {
        // The row the cursor was on is gone (deleted here or elsewhere): start at the top.
        if (mModel->rowCount() == 0 || !mModel->moveCursorTo(0))
            return;
        row = 0;
    }
    const QModelIndex index = mModel->index(row, 0);
    mGrid->setCurrentIndex(index);
    mGrid->scrollTo(index);
}

void TableListWindow::showCursorRow()
{
    if (!mModel)
        return;
    mModel->refresh();
    selectCursorRow();
}

void TableListWindow::showEditFailure(const dbf::DbfError &e)
{
    if (e.isLockConflict())
        ui::dialogs().information(mBusyMessage);
    else
        ui::dialogs().error(QString::fromUtf8(e.what()));
}

bool TableListWindow::lockRow()
{
    try {
        mTable.edit();
        return true;
    } catch (const dbf::DbfError &e) {
        showEditFailure(e);
        return false;
    }
}

bool TableListWindow::postRow()
{
    try {
        mTable.post();
        mTable.flush();
        return true;
    } catch (const dbf::DbfError &e) {
        mTable.cancel();
        showEditFailure(e);
        return false;
    }
}

void TableListWindow::Edit1Change(const QString &text)
{
    // A row in edit or append state is never moved off by typing.
    if (!mModel || mTable.state() != dbf::Table::State::Browse)
        return;
    mTable.findNearest({mFindUpperCase ? text.toUpper() : text});
    // Text sorting after every row leaves the cursor at eof; it is put on the last row instead.
    if (mTable.eof())
        mTable.last();
    showCursorRow();
}

void TableListWindow::BtnNewClick()
{
    if (!mModel || !appendNew())
        return;
    BtnPropertiesClick();
}

void TableListWindow::BtnPropertiesClick()
{
    if (!mModel)
        return;
    // After appendNew the table is already in Append state, so the new row is edited in place with
    // no cursorToGrid or lockRow.
    const bool adding = mTable.state() == dbf::Table::State::Append;
    if (!adding && !(cursorToGrid() && lockRow()))
        return;
    bool stored = false;
    if (editRow())
        stored = postRow();
    else
        mTable.cancel();
    // Refreshed on cancel too, so an appended row that was dropped leaves the grid.
    mModel->refresh();
    if (stored)
        rowStored(adding);
    selectCursorRow();
    UpdateButtons();
}

void TableListWindow::BtnDeleteClick()
{
    if (!cursorToGrid() || !confirmDelete())
        return;
    try {
        mTable.deleteRecord();
        mTable.flush();
    } catch (const dbf::DbfError &e) {
        showEditFailure(e);
    }
    // Runs after a failed delete as well, so the grid shows what the table now holds.
    showCursorRow();
    UpdateButtons();
}

void TableListWindow::BtnCloseClick()
{
    closeWindow();
}

void TableListWindow::closeWindow()
{
    MdiChildFrame::frameOf(this)->close();
}

} // namespace qmk
