/*
 * Shows DenialTypes.dbf in DENIALNO order with only a Properties button. BtnPropertiesClick asks
 * for a new description of the grid's current row, then locks, writes, posts and redisplays that
 * row.
 */
#include "accounts/TFrmDenialTypes.h"

#include "accounts/TFrmNewDenialType.h"
#include "core/TQMKPlace.h"
#include "core/WorkstationSettings.h"

#include <QLineEdit>

namespace accounts {

TFrmDenialTypes::TFrmDenialTypes(QWidget *parent)
    : TableListWindow(
        QStringLiteral("FrmDenialTypes"), QStringLiteral("Denial Types"), 1139, Properties,
        QStringLiteral("This denial type is being changed at another workstation.  Please try again later."),
        parent)
    , TblDenialTypes(table())
{
    openTable(QStringLiteral("DenialTypes.dbf"), QStringLiteral("DENIALNO"),
              {{"DENIALNO", "No.", 10}, {"DENIALDESC", "Denial Type", 47}});
    mPlacement->setEntry(qmk::WorkstationSettings::DenialTypesPlacement.keyName());
    resize(480, 360);
}

void TFrmDenialTypes::BtnPropertiesClick()
{
    // The list is delivered filled; with no row there is nothing to reword.
    if (!cursorToGrid())
        return;
    TFrmNewDenialType dialog(this);
    dialog.setDescription(TblDenialTypes.text(QStringLiteral("DENIALDESC")));
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The lock is sought only after the dialog is confirmed, so a cancelled dialog never locks the
    // row; if the lock fails, the new text is dropped.
    if (!lockRow())
        return;
    TblDenialTypes.setText(QStringLiteral("DENIALDESC"), dialog.description());
    postRow();
    // Redisplays the posted row so the grid shows the new description.
    showCursorRow();
}

} // namespace accounts
