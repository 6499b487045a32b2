/*
 * Asks for a new carrier's name. OK refuses unstorable text and a name that is blank or spaces
 * only, and asks the user to confirm a name some carrier already has. nameExists searches the
 * caller's carrier cursor on its NAME tag and then puts that cursor's tag and position back, so
 * the list window's cursor is left where it was.
 */
#include "accounts/TFrmNewCarrier.h"
#include "core/StorableText.h"

#include "core/OkCancelButtons.h"
#include "platform/dbf/Table.h"
#include "platform/ui/Dialogs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace accounts {

TFrmNewCarrier::TFrmNewCarrier(dbf::Table &carriers, QWidget *parent)
    : QDialog(parent)
    , mCarriers(carriers)
{
    setObjectName(QStringLiteral("FrmNewCarrier"));
    setWindowTitle(QStringLiteral("Create New Insurance Carrier"));
    auto *text = new QLabel(
        QStringLiteral(
            "Insurance Carriers are used by the system to keep track of contact information.  You can define as many "
            "different Carriers as you desire.  Enter the name for the new Carrier."),
        this);
    text->setWordWrap(true);
    auto *label = new QLabel(QStringLiteral("Carrier Name:"), this);
    mCarrierName = new QLineEdit(this);
    mCarrierName->setObjectName(QStringLiteral("Edit1"));
    mCarrierName->setMaxLength(80);
    label->setBuddy(mCarrierName);
    const qmk::OkCancelButtons okCancel(this, QStringLiteral("BtnOK"), QStringLiteral("BtnCancel"));
    BtnOK = okCancel.ok;
    BtnCancel = okCancel.cancel;
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(label);
    layout->addWidget(mCarrierName);
    layout->addLayout(okCancel.row);
    resize(380, 170);

    connect(BtnOK, &QPushButton::clicked, this, &TFrmNewCarrier::BtnOKClick);
    mCarrierName->setFocus();
}

QString TFrmNewCarrier::carrierName() const
{
    return mCarrierName->text();
}

bool TFrmNewCarrier::nameExists(dbf::Table &carriers, const QString &name)
{
    // The cursor belongs to the carrier list, and findKey moves it, so its tag and place are saved
    // first.
    const QString previousTag = carriers.currentTag();
    const dbf::Bookmark previous = carriers.bookmark();
    carriers.setCurrentTag(QStringLiteral("NAME"));
    const bool found = carriers.findKey({name});
    carriers.setCurrentTag(previousTag);
    // A bookmark that tests false, as when there was no current record, is not gone back to.
    if (previous)
        carriers.gotoBookmark(previous);
    return found;
}

void TFrmNewCarrier::BtnOKClick()
{
    if (!qmk::StorableText::checkAll(this))
        return;
    const QString entry = mCarrierName->text();
    // Unlike storable-text checking, the blank check trims, so a name of spaces only is refused.
    if (entry.trimmed().isEmpty()) {
        ui::dialogs().information(QStringLiteral("The Carrier cannot be blank."));
        mCarrierName->setFocus();
        return;
    }
    // nameExists runs first, so a new name is accepted without a question; for a known name only
    // Yes accepts, while No and Cancel both keep the dialog open with focus on the name.
    if (nameExists(mCarriers, entry)
        && ui::dialogs().confirm(
               QStringLiteral("A Carrier named ") + entry
                   + QStringLiteral(" already exists.  Are you sure you want to add this new carrier."),
               ui::Buttons::YesNoCancel)
            != ui::Answer::Yes) {
        mCarrierName->setFocus();
        return;
    }
    accept();
}

} // namespace accounts
