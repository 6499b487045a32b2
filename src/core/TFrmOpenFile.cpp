/*
 * Lets the user pick an account group from a groups table that the caller owns. A grid shows that
 * table's ACTGRPNAME column through a TableModel. Each change of the grid's current row moves the
 * table's cursor to that row, so chosenGroup reads the name from the cursor. OK, a double click
 * and a force-close event each sync the cursor once more and accept; New ends the dialog with
 * ResultNew, and Cancel rejects it.
 */
#include "core/TFrmOpenFile.h"

#include "core/ForceClose.h"

#include "platform/dbf/Table.h"
#include "platform/dbf/TableModel.h"
#include "platform/ui/RecordGrid.h"
#include "platform/ui/WindowRules.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace qmk {

TFrmOpenFile::TFrmOpenFile(dbf::Table &groups, QWidget *parent)
    : QDialog(parent)
    , mGroups(groups)
{
    setObjectName(QStringLiteral("FrmOpenFile"));
    setWindowTitle(QStringLiteral("Open Account Group"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    ui::centreOnScreen(this);
    auto *layout = new QVBoxLayout(this);
    mGroupGrid = ui::recordGrid(QStringLiteral("DBGrid1"), this);
    mModel = new dbf::TableModel(&mGroups, this);
    mModel->addField(QStringLiteral("ACTGRPNAME"), QStringLiteral("Group Name"));
    mGroupGrid->setModel(mModel);
    layout->addWidget(mGroupGrid);

    auto *buttons = new QHBoxLayout;
    BtnNew = new QPushButton(QStringLiteral("&New"), this);
    BtnNew->setObjectName(QStringLiteral("BtnNew"));
    BtnOpen = new QPushButton(QStringLiteral("OK"), this);
    BtnOpen->setObjectName(QStringLiteral("BtnOpen"));
    BtnOpen->setDefault(true);
    BtnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    buttons->addWidget(BtnNew);
    buttons->addStretch();
    buttons->addWidget(BtnOpen);
    buttons->addWidget(BtnCancel);
    layout->addLayout(buttons);

    // ResultNew (3) is distinct from Accepted (1) and Rejected (0), so the caller can tell it
    // apart from the result of exec().
    connect(BtnNew, &QPushButton::clicked, this, [this]() { done(ResultNew); });
    connect(BtnOpen, &QPushButton::clicked, this, [this]() {
        // The cursor is synced again before accepting, so the table is left on the grid's current
        // row even if no row change was reported.
        syncCursor();
        accept();
    });
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(mGroupGrid, &QAbstractItemView::doubleClicked, this, &TFrmOpenFile::DBGrid1DblClick);
    connect(mGroupGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this]() { syncCursor(); });

    // Selecting the row that is current in the table makes the group already current the one
    // offered first. When the cursor is on no row (-1), nothing is selected.
    const int row = mModel->rowOfCursor();
    if (row >= 0)
        mGroupGrid->selectRow(row);
    resize(300, 320);
}

TFrmOpenFile::~TFrmOpenFile() = default;

void TFrmOpenFile::syncCursor()
{
    const QModelIndex current = mGroupGrid->currentIndex();
    if (current.isValid())
        mModel->moveCursorTo(current.row());
}

void TFrmOpenFile::setNewGroupOffered(bool offered)
{
    BtnNew->setVisible(offered);
}

QString TFrmOpenFile::chosenGroup() const
{
    // A closed table, or a cursor beyond either end (as with an empty groups table), gives an
    // empty name.
    if (!mGroups.isOpen() || mGroups.eof() || mGroups.bof())
        return {};
    return mGroups.text(QStringLiteral("ACTGRPNAME"));
}

void TFrmOpenFile::DBGrid1DblClick()
{
    syncCursor();
    accept();
}

void TFrmOpenFile::WMForceClose()
{
    syncCursor();
    accept();
}

bool TFrmOpenFile::event(QEvent *e)
{
    // A force-close event ends the dialog as OK, on the current row, instead of passing to
    // QDialog.
    if (qmk::isForceClose(e)) {
        WMForceClose();
        return true;
    }
    return QDialog::event(e);
}

} // namespace qmk
