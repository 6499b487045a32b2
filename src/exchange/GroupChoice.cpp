/*
 * Binds a wizard's grid to the shared account-groups table and reads back the group under that
 * table's cursor. showIn must run first so that moving the grid's current row moves the cursor.
 * name then reads ACTGRPNAME from whatever row the cursor is on.
 */
#include "exchange/GroupChoice.h"

#include "core/SharedTables.h"
#include "platform/dbf/TableModel.h"

#include <QItemSelectionModel>
#include <QTableView>

namespace exchange {

dbf::TableModel *GroupChoice::showIn(QTableView *grid, QObject *owner)
{
    dbf::Table &groups = qmk::SharedTables::instance().TblAccountGroups;
    if (!groups.isOpen())
        return nullptr;
    auto *model = new dbf::TableModel(&groups, owner);
    model->addField(QStringLiteral("ACTGRPNAME"), QStringLiteral("Group Name"));
    grid->setModel(model);
    // The connection uses owner as its context, so it ends when owner is destroyed; an invalid
    // current index, such as a cleared selection, leaves the cursor where it was.
    QObject::connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, owner,
                     [model](const QModelIndex &current) {
                         if (current.isValid())
                             model->moveCursorTo(current.row());
                     });
    return model;
}

QString GroupChoice::name()
{
    const dbf::Table &groups = qmk::SharedTables::instance().TblAccountGroups;
    if (!groups.isOpen() || groups.eof() || groups.bof())
        return QString();
    return groups.text(QStringLiteral("ACTGRPNAME"));
}

} // namespace exchange
