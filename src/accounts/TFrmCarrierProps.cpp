/*
 * Edits the fields of one carrier row in a modal dialog. bind copies the cursor's current row into
 * the editors, and store writes the editors back into the row the cursor is on. editNewCarrier
 * runs bind, exec and store in that order on the same cursor. The carrier key is shown but never
 * written back. The contact field (MISC5) is read and written only when bind was given
 * withContact.
 */
#include "accounts/TFrmCarrierProps.h"
#include "core/StorableText.h"

#include "platform/dbf/Table.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace accounts {

namespace {

// Creates a line edit under parent with the given object name and character limit, so each field
// below takes one call.
QLineEdit *lineEdit(QWidget *parent, const char *name, int maxLength)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setMaxLength(maxLength);
    return e;
}

} // namespace

TFrmCarrierProps::TFrmCarrierProps(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmCarrierProps"));
    setWindowTitle(QStringLiteral("Carrier Properties"));
    mCarrierKey = lineEdit(this, "Edit1", 80);
    // The key can't be edited or reached with Tab. Focus starts at the carrier name, and the tab
    // chain below leaves the key out.
    mCarrierKey->setReadOnly(true);
    mCarrierKey->setBackgroundRole(QPalette::Button);
    {
        // A read-only box paints its base colour: the key shows on the button face instead.
        QPalette face = mCarrierKey->palette();
        face.setColor(QPalette::Base, face.color(QPalette::Button));
        mCarrierKey->setPalette(face);
    }
    mCarrierKey->setFocusPolicy(Qt::NoFocus);
    mCarrierName = lineEdit(this, "Edit2", 80);
    mAddress = new QPlainTextEdit(this);
    mAddress->setObjectName(QStringLiteral("MemoPol1"));
    mAddress->setTabChangesFocus(true);
    EdContact = lineEdit(this, "EdContact", 80);
    EdPolicy1Ph = lineEdit(this, "EdPolicy1Ph", 80);
    EdPolicy1Fax = lineEdit(this, "EdPolicy1Fax", 80);
    EdUser1 = lineEdit(this, "EdUser1", 80);
    EdUser2 = lineEdit(this, "EdUser2", 80);
    mOkButton = new QPushButton(QStringLiteral("OK"), this);
    mOkButton->setObjectName(QStringLiteral("Button1"));
    mOkButton->setDefault(true);
    mCancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    mCancelButton->setObjectName(QStringLiteral("Button2"));

    auto *form = new QFormLayout(this);
    form->addRow(QStringLiteral("Unique Key:"), mCarrierKey);
    form->addRow(QStringLiteral("Carrier Name:"), mCarrierName);
    form->addRow(QStringLiteral("Address:"), mAddress);
    form->addRow(QStringLiteral("Contact:"), EdContact);
    form->addRow(QStringLiteral("Phone:"), EdPolicy1Ph);
    form->addRow(QStringLiteral("Fax:"), EdPolicy1Fax);
    form->addRow(QStringLiteral("User Field 1:"), EdUser1);
    form->addRow(QStringLiteral("User Field 2:"), EdUser2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(mOkButton);
    buttons->addWidget(mCancelButton);
    form->addRow(buttons);
    // Sets the tab order from the name down to the two buttons, in the order the rows are shown.
    setTabOrder(mCarrierName, mAddress);
    setTabOrder(mAddress, EdContact);
    setTabOrder(EdContact, EdPolicy1Ph);
    setTabOrder(EdPolicy1Ph, EdPolicy1Fax);
    setTabOrder(EdPolicy1Fax, EdUser1);
    setTabOrder(EdUser1, EdUser2);
    setTabOrder(EdUser2, mOkButton);
    setTabOrder(mOkButton, mCancelButton);

    // Text the tables cannot hold is refused before the dialog closes, so nothing typed is lost.
    connect(mOkButton, &QPushButton::clicked, this, [this] {
        if (qmk::StorableText::checkAll(this))
            accept();
    });
    connect(mCancelButton, &QPushButton::clicked, this, &QDialog::reject);
    mCarrierName->setFocus();
}

void TFrmCarrierProps::bind(const dbf::Table &carrier, bool withContact)
{
    // The flag is kept so that store writes MISC5 only when bind filled it.
    mWithContact = withContact;
    EdContact->setEnabled(withContact);
    mCarrierKey->setText(carrier.text(QStringLiteral("CARRIER")));
    mCarrierName->setText(carrier.text(QStringLiteral("NAME")));
    // The memo's CR LF line ends become LF for the editor, and store turns them back. For example,
    // "1 Main\r\nTown" is shown as two lines and is saved again as "1 Main\r\nTown".
    mAddress->setPlainText(
        carrier.memo(QStringLiteral("ADDRESS")).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    // When withContact is false, the contact box is disabled and left empty rather than showing
    // MISC5.
    EdContact->setText(withContact ? carrier.text(QStringLiteral("MISC5")) : QString());
    EdPolicy1Ph->setText(carrier.text(QStringLiteral("PHONE")));
    EdPolicy1Fax->setText(carrier.text(QStringLiteral("FAX")));
    EdUser1->setText(carrier.text(QStringLiteral("MISC1")));
    EdUser2->setText(carrier.text(QStringLiteral("MISC2")));
}

void TFrmCarrierProps::store(dbf::Table &carrier) const
{
    // CARRIER is not written here, so the row's key stays as bind showed it.
    carrier.setText(QStringLiteral("NAME"), mCarrierName->text());
    // Addresses are kept with CR LF line ends, as every other memo of the tables.
    carrier.setMemo(QStringLiteral("ADDRESS"),
                    mAddress->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n")));
    // When the contact was off, MISC5 keeps whatever the row already held.
    if (mWithContact)
        carrier.setText(QStringLiteral("MISC5"), EdContact->text());
    carrier.setText(QStringLiteral("PHONE"), EdPolicy1Ph->text());
    carrier.setText(QStringLiteral("FAX"), EdPolicy1Fax->text());
    carrier.setText(QStringLiteral("MISC1"), EdUser1->text());
    carrier.setText(QStringLiteral("MISC2"), EdUser2->text());
}

// Opens the dialog on the carriers cursor's current row without the contact field. It returns
// false after Cancel with nothing written. It returns true after storing the fields into that same
// row, so the cursor must stay on that row while the dialog is open.
bool TFrmCarrierProps::editNewCarrier(dbf::Table &carriers, QWidget *parent)
{
    TFrmCarrierProps dialog(parent);
    dialog.bind(carriers, false);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    dialog.store(carriers);
    return true;
}

} // namespace accounts
