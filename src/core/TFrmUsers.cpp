/*
 * Maintains the Users table in a window that may sit in an MDI area. A grid shows seven user
 * columns through a TableModel, a box jumps to the nearest user number as it is typed, and New,
 * Delete and Properties buttons change users. Every change works on the table's cursor:
 * syncCursorToGrid puts the cursor on the grid's current row, and the row is put in edit or append
 * state. TFrmUserProps then edits it, followed by post or cancel. After each change the model is
 * refreshed, the grid reselects the cursor row and the buttons are enabled again. If Users.dbf
 * cannot be opened, the window minimizes, closes itself on the next event-loop turn and keeps its
 * old placement.
 */
#include "core/TFrmUsers.h"

#include "core/AppState.h"
#include "core/QmkPaths.h"
#include "core/TFrmNewUser.h"
#include "core/TFrmUserProps.h"
#include "core/TQMKPlace.h"
#include "core/TableRoutines.h"
#include "core/UserList.h"
#include "platform/dbf/Table.h"
#include "platform/dbf/TableModel.h"
#include "platform/ui/Dialogs.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

namespace {

// User number field; it is also the name of the index tag that the grid and the find box order by.
const QString kNumber = QStringLiteral("EMPMSNUM");

// A row another workstation is changing cannot be changed here until it is done.
void showEditFailure(const dbf::DbfError &e)
{
    // A lock conflict is shown as information with a try-later message; any other engine error is
    // shown as an error with the engine's own text.
    if (e.isLockConflict())
        ui::dialogs().information(
            QStringLiteral("This user is being changed at another workstation.  Please try again later."));
    else
        ui::dialogs().error(QString::fromUtf8(e.what()));
}

} // namespace

// mUsers is built over the table that TblUsers owns.
TFrmUsers::TFrmUsers(QWidget *parent)
    : QWidget(parent)
    , TblUsers(std::make_unique<dbf::Table>())
    , mUsers(std::make_unique<qmk::UserList>(*TblUsers))
{
    setObjectName(QStringLiteral("FrmUsers"));
    setWindowTitle(QStringLiteral("Users"));
    setMinimumSize(MinWidth, MinHeight);
    // FormClose: the window is freed when closed.
    setAttribute(Qt::WA_DeleteOnClose);
    Placement1 = new qmk::TQMKPlace(this);
    Placement1->setObjectName(QStringLiteral("Placement1"));

    Label1 = new QLabel(QStringLiteral("Find User Number:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(11, 12, 110, 17);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(124, 8, 60, 23);
    // The find box takes no more characters than a user number can have.
    Edit1->setMaxLength(qmk::UserList::NumberLength);
    Label1->setBuddy(Edit1);

    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->move(11, 40);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->verticalHeader()->hide();
    DBGrid1->installEventFilter(this);

    auto button = [this](const char *name, const QString &caption, int left) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        b->setGeometry(left, 0, 75, 25);
        return b;
    };
    BtnNew = button("BtnNew", QStringLiteral("New..."), 11);
    BtnDelete = button("BtnDelete", QStringLiteral("Delete"), 92);
    BtnProperties = button("BtnProperties", QStringLiteral("Properties..."), 173);
    BtnClose = button("BtnClose", QStringLiteral("Close"), 0);

    // textEdited fires only for the user's own typing, so the setText here does not call itself
    // again. It moves the cursor to the end, so the cursor is put back. The textChanged it raises
    // still reaches Edit1Change.
    connect(Edit1, &QLineEdit::textEdited, this, [this](const QString &t) {
        const int pos = Edit1->cursorPosition();
        Edit1->setText(t.toUpper());
        Edit1->setCursorPosition(pos);
    });
    connect(Edit1, &QLineEdit::textChanged, this, &TFrmUsers::Edit1Change);
    connect(BtnNew, &QPushButton::clicked, this, &TFrmUsers::BtnNewClick);
    connect(BtnDelete, &QPushButton::clicked, this, &TFrmUsers::BtnDeleteClick);
    connect(BtnProperties, &QPushButton::clicked, this, &TFrmUsers::BtnPropertiesClick);
    connect(BtnClose, &QPushButton::clicked, this, &TFrmUsers::BtnCloseClick);
    connect(DBGrid1, &QTableView::doubleClicked, this, &TFrmUsers::BtnPropertiesClick);

    resize(600, 300);
    // FormCreate runs last, because it enables buttons and sizes grid columns that must exist
    // first.
    FormCreate();
}

TFrmUsers::~TFrmUsers()
{
    // FormDestroy: a window that could not open its table keeps the placement it had.
    if (!mOpenFailed && mShown) {
        Placement1->setIniFileName(qmk::QmkPaths::iniFile());
        Placement1->setEntry(QStringLiteral("Users"));
        Placement1->SavePlacement();
    }
    // The model was made without a parent, so it is deleted here. It is taken from the grid first,
    // so the grid never holds a deleted model.
    DBGrid1->setModel(nullptr);
    delete mModel;
    mModel = nullptr;
}

void TFrmUsers::FormCreate()
{
    // When the open fails, the window keeps running with no model; every handler that checks
    // mModel then does nothing.
    mOpenFailed = !qmk::OpenDataTable(*TblUsers, QStringLiteral("Users.dbf"));
    qmk::appState().LetterTableOpenFailed = mOpenFailed;
    if (mOpenFailed) {
        UpdateButtons();
        return;
    }
    // The grid follows user-number order and starts on the first user.
    TblUsers->setCurrentTag(kNumber);
    TblUsers->first();
    mModel = new dbf::TableModel(TblUsers.get());
    mModel->setObjectName(QStringLiteral("DSUsers"));
    struct Column
    {
        const char *field;
        const char *caption;
        int chars;
    };
    static const Column columns[] = {{"EMPMSNUM", "User No.", 8},  {"EMPNAME", "User Name", 30},
                                     {"EMPLEVEL", "Access Level", 11}, {"EMPLOC", "Title", 30},
                                     {"EMPPHONE", "Phone No.", 20}, {"EMPEXT", "Extension", 10},
                                     {"EMPFAX", "Fax No.", 20}};
    for (const Column &c : columns)
        mModel->addField(QLatin1String(c.field), QLatin1String(c.caption));
    DBGrid1->setModel(mModel);
    // Each column is as wide as its character count times the font's average character width, plus
    // 8 pixels. With a 7-pixel average, User Name is 30 * 7 + 8 = 218 pixels.
    const int charWidth = DBGrid1->fontMetrics().averageCharWidth();
    for (int i = 0; i < int(std::size(columns)); ++i)
        DBGrid1->setColumnWidth(i, columns[i].chars * charWidth + 8);
    selectCursorRow();
    UpdateButtons();
}

void TFrmUsers::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The placement is restored, or the failed window closed, only on the first show, not each
    // time the window is shown again.
    if (!mShown) {
        mShown = true;
        FormShow();
    }
}

void TFrmUsers::FormShow()
{
    if (mOpenFailed) {
        if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
            sub->showMinimized();
        else
            showMinimized();
        // The close is queued through a zero timer so that it runs after the show in progress has
        // finished.
        QTimer::singleShot(0, this, &TFrmUsers::closeWindow);
        return;
    }
    Edit1->setFocus();
    Placement1->setIniFileName(qmk::QmkPaths::iniFile());
    Placement1->setEntry(QStringLiteral("Users"));
    Placement1->RestorePlacement();
}

void TFrmUsers::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // FormResize: buttons along the bottom, "Close" at the right, the grid in between.
    const int w = width();
    const int h = height();
    // In a 600 by 300 window the buttons sit at y 242, Close at x 513, and the grid is 578 by 192
    // starting at y 40.
    for (QPushButton *b : {BtnNew, BtnDelete, BtnProperties})
        b->move(b->x(), h - 58);
    BtnClose->move(w - 87, h - 58);
    DBGrid1->resize(w - 22, h - 108);
}

bool TFrmUsers::eventFilter(QObject *watched, QEvent *event)
{
    // DBGrid1KeyDown: Enter opens the user's properties.
    if (watched == DBGrid1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Enter in the grid is consumed here, so the grid does not also treat it as a key of its
        // own.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            BtnPropertiesClick();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TFrmUsers::UpdateButtons()
{
    // Delete and Properties need at least one row; New needs only an open table.
    const bool any = !mOpenFailed && TblUsers->isOpen() && !TblUsers->isEmpty();
    BtnDelete->setEnabled(any);
    BtnProperties->setEnabled(any);
    BtnNew->setEnabled(!mOpenFailed);
}

void TFrmUsers::Edit1Change(const QString &text)
{
    // Clearing the box leaves the cursor where it is.
    if (!mModel || text.isEmpty())
        return;
    TblUsers->setCurrentTag(kNumber);
    TblUsers->findNearest({text.toUpper()});
    // A number past every stored key leaves the cursor past the end: typing "Z" with no number at
    // or after "Z" lands on the last user.
    if (TblUsers->eof())
        TblUsers->last();
    selectCursorRow();
}

bool TFrmUsers::syncCursorToGrid()
{
    if (!mModel || TblUsers->isEmpty())
        return false;
    // The grid's current row is preferred; with none, the row the cursor is already on is used.
    // The result is false when the table is empty or the move fails.
    const int row = DBGrid1->currentIndex().isValid() ? DBGrid1->currentIndex().row() : mModel->rowOfCursor();
    return row >= 0 && mModel->moveCursorTo(row);
}

void TFrmUsers::selectCursorRow()
{
    if (!mModel)
        return;
    int row = mModel->rowOfCursor();
    if (row < 0) {
        // The row the cursor was on is gone (deleted here or elsewhere): start at the top.
        if (mModel->rowCount() == 0 || !mModel->moveCursorTo(0))
            return;
        row = 0;
    }
    const QModelIndex index = mModel->index(row, 0);
    DBGrid1->setCurrentIndex(index);
    DBGrid1->scrollTo(index);
}

void TFrmUsers::TblUsersAfterPost()
{
    // Other workstations read the sign-in list from this table.
    TblUsers->flush();
}

void TFrmUsers::BtnNewClick()
{
    if (!mModel)
        return;
    bool confirmed = false;
    QString number;
    QString name;
    {
        // Grid updates stay off while the new-user dialog is open. The dialog is scoped so that it
        // is gone before the properties dialog opens.
        DBGrid1->setUpdatesEnabled(false);
        qmk::TFrmNewUser dialog(*mUsers, this);
        confirmed = dialog.exec() == QDialog::Accepted;
        number = dialog.userNumber();
        name = dialog.userName();
        DBGrid1->setUpdatesEnabled(true);
    }
    if (!confirmed)
        return;
    // BtnPropertiesClick tells this new row from an edit by the table's Append state.
    mUsers->appendNew(number, name);
    // Confirming the properties stores the user; cancelling them drops the row.
    BtnPropertiesClick();
}

void TFrmUsers::BtnPropertiesClick()
{
    if (!mModel)
        return;
    // A row being appended is already pending, so it is neither looked up in the grid nor put into
    // edit.
    const bool adding = TblUsers->state() == dbf::Table::State::Append;
    if (!adding) {
        if (!syncCursorToGrid())
            return;
        try {
            TblUsers->edit();
        } catch (const dbf::DbfError &e) {
            showEditFailure(e);
            return;
        }
    }
    // The number is read before the dialog, so that a newly stored user can be found again by key
    // after the refresh.
    const QString number = TblUsers->text(kNumber);
    bool stored = false;
    qmk::UserProperties props;
    {
        qmk::TFrmUserProps dialog(*TblUsers, this);
        if (dialog.exec() == QDialog::Accepted) {
            props = dialog.properties();
            try {
                TblUsers->post();
                TblUsersAfterPost();
                stored = true;
            } catch (const dbf::DbfError &e) {
                // The row is cancelled on a failed post so that the table leaves edit or append
                // state.
                TblUsers->cancel();
                showEditFailure(e);
            }
        } else {
            TblUsers->cancel();
        }
    }
    mModel->refresh();
    // After the refresh, only a newly added user is looked up by key; an edited user keeps the
    // cursor where it is.
    if (stored && adding)
        TblUsers->findKey({number});
    selectCursorRow();
    UpdateButtons();
    // The signal is raised only for a stored change for which followSignedInUser returns true.
    if (stored && qmk::UserList::followSignedInUser(number, props))
        emit signedInUserChanged();
}

void TFrmUsers::BtnDeleteClick()
{
    if (!syncCursorToGrid())
        return;
    // A refusal is shown before the confirmation, so the user is never asked about a user who
    // cannot be deleted.
    const qmk::UserRefusal refusal = qmk::UserList::deleteRefusal(TblUsers->text(kNumber));
    if (!refusal.isEmpty()) {
        ui::dialogs().message(refusal.kind, refusal.text);
        return;
    }
    if (ui::dialogs().confirm(qmk::UserList::deleteQuestion(TblUsers->text(QStringLiteral("EMPNAME"))))
        != ui::Answer::Yes)
        return;
    try {
        TblUsers->deleteRecord();
        TblUsersAfterPost();
    } catch (const dbf::DbfError &e) {
        showEditFailure(e);
    }
    // The grid is refreshed even after a failed delete, so it shows what the table now holds.
    mModel->refresh();
    selectCursorRow();
    UpdateButtons();
}

void TFrmUsers::BtnCloseClick()
{
    closeWindow();
}

void TFrmUsers::closeWindow()
{
    // In an MDI area, the sub-window is closed, so the frame goes with the form.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        sub->close();
    else
        close();
}
