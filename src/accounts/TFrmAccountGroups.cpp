/*
 * A window listing the account groups of AccountGroups.dbf in group-name order, with buttons to
 * add, delete and edit a group and to close. The constructor builds the grid and buttons and calls
 * FormCreate, which opens the table and its model. The first show restores the frame's saved
 * placement, and closing saves it once. Delete and Properties move the table cursor to the grid's
 * current row first; after a change the model is reloaded and the row under the cursor is selected
 * again, and groupAdded or groupDeleted is emitted. When the table cannot be opened the window
 * minimizes and closes itself.
 */
#include "accounts/TFrmAccountGroups.h"

#include "accounts/AccountGroupOps.h"
#include "accounts/TFrmGroupProperties.h"
#include "accounts/TFrmNewGroup.h"
#include "core/AppState.h"
#include "core/MdiChildFrame.h"
#include "core/MenuAccess.h"
#include "core/QmkPaths.h"
#include "core/TQMKPlace.h"
#include "core/TableRoutines.h"
#include "core/WorkstationSettings.h"
#include "platform/dbf/Table.h"
#include "platform/dbf/TableModel.h"
#include "platform/ui/RecordGrid.h"

#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QResizeEvent>
#include <QShortcut>
#include <QTableView>
#include <QTimer>

namespace accounts {

namespace {

// Used both as the name tag and as the grid's first column.
const QString kName = QStringLiteral("ACTGRPNAME");

QPushButton *makeButton(QWidget *parent, const char *name, const QString &caption)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    // A fixed size; FormResize places the buttons.
    button->resize(75, 25);
    return button;
}

} // namespace

TFrmAccountGroups::TFrmAccountGroups(QWidget *parent)
    : QWidget(parent)
    , TblAccountGroups(std::make_unique<dbf::Table>())
{
    setProperty("helpContext", 1201);
    setObjectName(QStringLiteral("FrmAccountGroups"));
    setWindowTitle(QStringLiteral("Maintain Account Groups"));
    setMinimumSize(414, 318);

    mGroupsGrid = ui::recordGrid(QStringLiteral("DBGrid1"), this);
    BtnNew = makeButton(this, "BtnNew", QStringLiteral("&New"));
    BtnDelete = makeButton(this, "BtnDelete", QStringLiteral("Delete"));
    BtnProperties = makeButton(this, "BtnProperties", QStringLiteral("Properties..."));
    BtnClose = makeButton(this, "BtnClose", QStringLiteral("Close"));

    connect(BtnNew, &QPushButton::clicked, this, &TFrmAccountGroups::BtnNewClick);
    connect(BtnDelete, &QPushButton::clicked, this, &TFrmAccountGroups::BtnDeleteClick);
    connect(BtnProperties, &QPushButton::clicked, this, &TFrmAccountGroups::BtnPropertiesClick);
    connect(BtnClose, &QPushButton::clicked, this, &TFrmAccountGroups::BtnCloseClick);
    connect(mGroupsGrid, &QAbstractItemView::doubleClicked, this, &TFrmAccountGroups::BtnPropertiesClick);
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Escape closes the window while focus is anywhere inside it, not only on the window itself.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, &TFrmAccountGroups::BtnCloseClick);

    resize(460, 340);
    FormCreate();
}

TFrmAccountGroups::~TFrmAccountGroups()
{
    // The model reads through the cursor, so it is deleted while the cursor still exists.
    delete mModel; // before the cursor it reads
    mModel = nullptr;
    try {
        TblAccountGroups->close();
    } catch (const dbf::DbfError &) {
        // The window's cursor only reads; closing it lets go of the file and loses nothing.
    }
}

void TFrmAccountGroups::FormCreate()
{
    mTableOpenFailed = !qmk::OpenDataTable(*TblAccountGroups, QStringLiteral("AccountGroups.dbf"));
    // The failure is also recorded in the shared application state, where other code can check it.
    qmk::appState().TableOpenFailed = mTableOpenFailed;
    // Without the table there is no model, and both buttons that need a row are disabled.
    if (mTableOpenFailed) {
        UpdateButtons();
        return;
    }
    // The tag sets the grid's order, by group name.
    TblAccountGroups->setCurrentTag(kName);
    mModel = new dbf::TableModel(TblAccountGroups.get());
    mModel->addField(kName, QStringLiteral("Group Name"));
    mModel->addField(QStringLiteral("ACTGRPDESC"), QStringLiteral("Description"));
    mGroupsGrid->setModel(mModel);
    mGroupsGrid->setColumnWidth(0, 140);
    reload();
    if (mModel->rowCount() > 0)
        mGroupsGrid->setCurrentIndex(mModel->index(0, 0));
    UpdateButtons();
}

QWidget *TFrmAccountGroups::frame()
{
    return qmk::MdiChildFrame::frameOf(this);
}

void TFrmAccountGroups::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Restoring the placement happens only on the first show, not each time the window is shown
    // again.
    if (!mShown) {
        mShown = true;
        FormShow();
    }
}

void TFrmAccountGroups::FormShow()
{
    if (mTableOpenFailed) {
        frame()->showMinimized();
        // The close is deferred to the next event-loop turn, so the show that is in progress
        // finishes first.
        QTimer::singleShot(0, this, &TFrmAccountGroups::BtnCloseClick);
        return;
    }
    // The frame is the window the user moves, inside the main window's MDI area.
    mPlacement = new qmk::TQMKPlace(frame());
    mPlacement->setIniFileName(qmk::QmkPaths::iniFile());
    mPlacement->setEntry(qmk::WorkstationSettings::AccountGroupsPlacement.keyName());
    mPlacement->RestorePlacement();
}

void TFrmAccountGroups::closeEvent(QCloseEvent *event)
{
    FormClose();
    QWidget::closeEvent(event);
}

void TFrmAccountGroups::FormClose()
{
    // Closing can be reached more than once; the placement is saved only on the first.
    if (mClosing)
        return;
    mClosing = true;
    if (!mTableOpenFailed && mPlacement)
        mPlacement->SavePlacement();
}

void TFrmAccountGroups::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    FormResize();
}

void TFrmAccountGroups::FormResize()
{
    const int w = width();
    const int h = height();
    // At the starting size of 460 by 340 the grid is 441 by 264, the buttons sit at y 282 and
    // Close at x 373, against the right edge.
    mGroupsGrid->setGeometry(8, 8, w - 19, h - 76);
    const int top = h - 58;
    BtnNew->move(8, top);
    BtnDelete->move(88, top);
    BtnProperties->move(168, top);
    BtnClose->move(w - 87, top);
}

void TFrmAccountGroups::UpdateButtons()
{
    const bool rows = !mTableOpenFailed && TblAccountGroups->isOpen() && !TblAccountGroups->isEmpty();
    BtnDelete->setEnabled(rows);
    BtnProperties->setEnabled(rows);
}

// A practice keeps a handful of groups: the grid holds them all, so that the
// row of a group just made or changed is there to be selected.
void TFrmAccountGroups::reload()
{
    mModel->refresh();
    while (mModel->canFetchMore())
        mModel->fetchMore();
}

bool TFrmAccountGroups::cursorOnCurrentRow()
{
    if (!mModel || mModel->rowCount() == 0)
        return false;
    // With no current index the first row is used.
    int row = mGroupsGrid->currentIndex().row();
    if (row < 0)
        row = 0;
    return mModel->moveCursorTo(row);
}

void TFrmAccountGroups::selectCursorRow()
{
    // The cursor's row after the operation is selected, or the first row when the cursor is on
    // none.
    const int row = mModel->rowOfCursor();
    if (row >= 0)
        mGroupsGrid->setCurrentIndex(mModel->index(row, 0));
    else if (mModel->rowCount() > 0)
        mGroupsGrid->setCurrentIndex(mModel->index(0, 0));
}

QStringList TFrmAccountGroups::openGroupWindowNames(const QMdiArea *area)
{
    QStringList names;
    if (!area)
        return names;
    for (const QMdiSubWindow *sub : area->subWindowList()) {
        const QWidget *w = sub->widget();
        // Windows whose object name begins with "FrmAccounts" count as group windows; their titles
        // are passed to deleteGroup.
        if (w && w->objectName().left(11) == QLatin1String("FrmAccounts"))
            names << w->windowTitle();
    }
    return names;
}

void TFrmAccountGroups::BtnNewClick()
{
    // The add is refused without an open table or when the menu access check fails.
    if (mTableOpenFailed || !qmk::MenuAccess::CheckMenuAccess(QStringLiteral("1")))
        return;
    QString name;
    {
        TFrmNewGroup dialog(this);
        if (dialog.exec() != QDialog::Accepted)
            return;
        name = dialog.groupName();
    }
    if (!accounts::AccountGroupOps::createGroup(*TblAccountGroups, name))
        return;
    reload();
    selectCursorRow();
    UpdateButtons();
    emit groupAdded(name);
}

void TFrmAccountGroups::BtnDeleteClick()
{
    QString name;
    // With no rows the name stays empty and deleteGroup receives it that way.
    if (cursorOnCurrentRow())
        name = TblAccountGroups->text(kName);
    QMdiArea *area = nullptr;
    // The MDI area is found by walking up the parent widgets, through the frame.
    for (QWidget *w = parentWidget(); w && !area; w = w->parentWidget())
        area = qobject_cast<QMdiArea *>(w);
    const auto outcome =
        accounts::AccountGroupOps::deleteGroup(name, *TblAccountGroups, openGroupWindowNames(area));
    // Any outcome other than NotDeleted changed the table, so the grid is reloaded.
    if (outcome == accounts::AccountGroupOps::DeleteOutcome::NotDeleted)
        return;
    reload();
    selectCursorRow();
    UpdateButtons();
    emit groupDeleted(name);
}

void TFrmAccountGroups::BtnPropertiesClick()
{
    if (!qmk::MenuAccess::CheckMenuAccess(QStringLiteral("13")))
        return;
    if (!cursorOnCurrentRow())
        return;
    {
        TFrmGroupProperties dialog(this);
        dialog.showRowOf(*TblAccountGroups);
        dialog.exec();
    }
    // The dialog may have saved the row, so the cursor re-reads it before the grid reloads.
    TblAccountGroups->refresh();
    reload();
    selectCursorRow();
}

void TFrmAccountGroups::BtnCloseClick()
{
    // Closing the frame closes the MDI window that holds this widget.
    frame()->close();
}

} // namespace accounts
