/*
 * Implements the insurance carrier list on the shared table-list window: the constructor adds a
 * find box and opens Carriers.dbf in NAME order with six grid columns. The base window calls the
 * three hooks for New, Properties and Delete. appendNew asks for a name with TFrmNewCarrier,
 * derives an unused key and fills CARRIER and NAME in a newly appended row. editRow binds
 * TFrmCarrierProps to the current row and writes its controls back only on OK. Each hook returns
 * false when the user backs out.
 */
#include "accounts/TFrmCarriers.h"

#include "accounts/TFrmCarrierProps.h"
#include "accounts/TFrmNewCarrier.h"
#include "core/CarrierOnTheFly.h"
#include "core/TQMKPlace.h"
#include "core/WorkstationSettings.h"
#include "platform/ui/Dialogs.h"

#include <QLineEdit>

namespace accounts {

TFrmCarriers::TFrmCarriers(QWidget *parent)
    : TableListWindow(
        QStringLiteral("FrmCarriers"), QStringLiteral("Insurance Carriers"), 1139, New | Delete | Properties,
        QStringLiteral("This carrier is being changed at another workstation.  Please try again later."), parent)
    , TblCarriers(table())
{
    addFindBox(QStringLiteral("Find:"), 30, 250);
    openTable(QStringLiteral("Carriers.dbf"), QStringLiteral("NAME"),
              {{"NAME", "Insurance Carrier", 30},
               {"PHONE", "Phone", 13},
               {"FAX", "Fax", 13},
               {"ADDRESS", "Address", 40},
               {"MISC5", "Contact", 23},
               {"CARRIER", "Unique Key", 30}});
    mPlacement->setEntry(qmk::WorkstationSettings::CarriersPlacement.keyName());
    resize(640, 360);
}

bool TFrmCarriers::appendNew()
{
    QString entry;
    {
        // The dialog lives only inside this block; its name is copied out before it is destroyed,
        // and only then is the row appended.
        TFrmNewCarrier dialog(TblCarriers, this);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        entry = dialog.carrierName();
    }
    // The key must be one no carrier has, whether the name is taken as another carrier's name
    // or as another carrier's key.
    const QString key = qmk::CarrierOnTheFly::NewCarrierKey(TblCarriers, entry, true);
    // The key is worked out before append, while the cursor still shows the existing carriers; the
    // new row's fields are then set in its edit buffer, which this method does not post.
    TblCarriers.append();
    TblCarriers.setText(QStringLiteral("CARRIER"), key);
    TblCarriers.setText(QStringLiteral("NAME"), entry);
    return true;
}

bool TFrmCarriers::editRow()
{
    TFrmCarrierProps props(this);
    // withContact keeps its default here, so the contact box is filled and editable, unlike the
    // policy dialog from editNewCarrier.
    props.bind(TblCarriers);
    if (props.exec() != QDialog::Accepted)
        return false;
    props.store(TblCarriers);
    return true;
}

bool TFrmCarriers::confirmDelete()
{
    return ui::dialogs().confirm(QStringLiteral("Do you want to delete ")
                                 + TblCarriers.text(QStringLiteral("NAME")) + QStringLiteral("?"))
        == ui::Answer::Yes;
}

} // namespace accounts
