/*
 * Adds a carrier that was typed but is not on file. AddCarrier asks the user, builds the key with
 * NewCarrierKey, appends the row and hands it to the dialog installed through setPropsDialog,
 * which one function-local static keeps for the whole program.
 */
#include "core/CarrierOnTheFly.h"

#include "core/GatewayMissing.h"
#include "core/SharedTables.h"
#include "core/TableRoutines.h"
#include "platform/dbf/BorrowedCursor.h"
#include "platform/dbf/Table.h"
#include "platform/ui/Dialogs.h"

namespace qmk {

namespace {

CarrierOnTheFly::PropsDialog &propsDialog()
{
    static CarrierOnTheFly::PropsDialog dialog;
    return dialog;
}

bool exists(dbf::Table &carriers, const QString &tag, const QString &value)
{
    // This switches the cursor's tag as a side effect; NewCarrierKey puts the previous tag back.
    carriers.setCurrentTag(tag);
    return carriers.findKey({value});
}

} // namespace

void CarrierOnTheFly::setPropsDialog(PropsDialog dialog)
{
    propsDialog() = std::move(dialog);
}

bool CarrierOnTheFly::isAvailable()
{
    return static_cast<bool>(propsDialog());
}

QString CarrierOnTheFly::NewCarrierKey(dbf::Table &carriers, const QString &typed, bool nameCounts)
{
    const QString previousTag = carriers.currentTag();
    const QString key = typed.left(KeyLength);
    const bool taken = exists(carriers, QStringLiteral("CARRIER"), key)
        || (nameCounts && exists(carriers, QStringLiteral("NAME"), typed.left(KeyLength)));
    carriers.setCurrentTag(previousTag);
    if (!taken)
        return key;
    // Only when the cut text is taken does UniqueCarrierKey choose the key, which is then cut
    // again to KeyLength.
    return UniqueCarrierKey(carriers, typed).left(KeyLength);
}

CarrierOnTheFly::Result CarrierOnTheFly::AddCarrier(dbf::Table &carriers, const QString &typed, QWidget *parent)
{
    const PropsDialog &dialog = propsDialog();
    if (!dialog)
        throw GatewayMissing(QStringLiteral("CarrierOnTheFly (the carrier properties dialog)"));
    Result result;
    if (ui::dialogs().confirm(QStringLiteral("This insurance carrier is not on file.  Do you want to add it?"),
                              ui::Buttons::YesNo)
        != ui::Answer::Yes)
        return result;
    // From here on every early return reports Cancelled; before Yes the default Declined stands.
    result.outcome = Outcome::Cancelled;
    if (!carriers.isOpen())
        return result;
    const dbf::BorrowedCursor keep(carriers);
    try {
        const QString key = NewCarrierKey(carriers, typed);
        carriers.append();
        carriers.setText(QStringLiteral("CARRIER"), key);
        carriers.setText(QStringLiteral("NAME"), typed.left(KeyLength));
        if (!dialog(carriers, parent)) {
            carriers.cancel();
            return result;
        }
        result.key = carriers.text(QStringLiteral("CARRIER"));
        SharedTables::postAndFlush(carriers);
    } catch (const dbf::DbfError &e) {
        // An append or edit still open is dropped, the error is shown and no key is returned, so a
        // failed store reads like Cancel.
        if (carriers.state() != dbf::Table::State::Browse)
            carriers.cancel();
        ui::dialogs().error(QString::fromUtf8(e.what()));
        result.key.clear();
        return result;
    }
    result.outcome = Outcome::Added;
    return result;
}

} // namespace qmk
