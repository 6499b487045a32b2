#include "accounts/TFrmCarrierProps.h"

#include "platform/dbf/Table.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace accounts {

namespace {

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
    Edit1 = lineEdit(this, "Edit1", 80);
    Edit1->setReadOnly(true);
    Edit1->setBackgroundRole(QPalette::Button);
    {
        // A read-only box paints its base colour: the key shows on the button face instead.
        QPalette face = Edit1->palette();
        face.setColor(QPalette::Base, face.color(QPalette::Button));
        Edit1->setPalette(face);
    }
    Edit1->setFocusPolicy(Qt::NoFocus);
    Edit2 = lineEdit(this, "Edit2", 80);
    MemoPol1 = new QPlainTextEdit(this);
    MemoPol1->setObjectName(QStringLiteral("MemoPol1"));
    MemoPol1->setTabChangesFocus(true);
    EdContact = lineEdit(this, "EdContact", 80);
    EdPolicy1Ph = lineEdit(this, "EdPolicy1Ph", 80);
    EdPolicy1Fax = lineEdit(this, "EdPolicy1Fax", 80);
    EdUser1 = lineEdit(this, "EdUser1", 80);
    EdUser2 = lineEdit(this, "EdUser2", 80);
    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("Cancel"), this);
    Button2->setObjectName(QStringLiteral("Button2"));

    auto *form = new QFormLayout(this);
    form->addRow(QStringLiteral("Unique Key:"), Edit1);
    form->addRow(QStringLiteral("Carrier Name:"), Edit2);
    form->addRow(QStringLiteral("Address:"), MemoPol1);
    form->addRow(QStringLiteral("Contact:"), EdContact);
    form->addRow(QStringLiteral("Phone:"), EdPolicy1Ph);
    form->addRow(QStringLiteral("Fax:"), EdPolicy1Fax);
    form->addRow(QStringLiteral("User Field 1:"), EdUser1);
    form->addRow(QStringLiteral("User Field 2:"), EdUser2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    form->addRow(buttons);
    setTabOrder(Edit2, MemoPol1);
    setTabOrder(MemoPol1, EdContact);
    setTabOrder(EdContact, EdPolicy1Ph);
    setTabOrder(EdPolicy1Ph, EdPolicy1Fax);
    setTabOrder(EdPolicy1Fax, EdUser1);
    setTabOrder(EdUser1, EdUser2);
    setTabOrder(EdUser2, Button1);
    setTabOrder(Button1, Button2);

    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    Edit2->setFocus();
}

void TFrmCarrierProps::bind(const dbf::Table &carrier, bool withContact)
{
    mWithContact = withContact;
    EdContact->setEnabled(withContact);
    Edit1->setText(carrier.text(QStringLiteral("CARRIER")));
    Edit2->setText(carrier.text(QStringLiteral("NAME")));
    MemoPol1->setPlainText(
        carrier.memo(QStringLiteral("ADDRESS")).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    EdContact->setText(withContact ? carrier.text(QStringLiteral("MISC5")) : QString());
    EdPolicy1Ph->setText(carrier.text(QStringLiteral("PHONE")));
    EdPolicy1Fax->setText(carrier.text(QStringLiteral("FAX")));
    EdUser1->setText(carrier.text(QStringLiteral("MISC1")));
    EdUser2->setText(carrier.text(QStringLiteral("MISC2")));
}

void TFrmCarrierProps::store(dbf::Table &carrier) const
{
    carrier.setText(QStringLiteral("NAME"), Edit2->text());
    // Addresses are kept with CR LF line ends, as every other memo of the tables.
    carrier.setMemo(QStringLiteral("ADDRESS"),
                    MemoPol1->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n")));
    if (mWithContact)
        carrier.setText(QStringLiteral("MISC5"), EdContact->text());
    carrier.setText(QStringLiteral("PHONE"), EdPolicy1Ph->text());
    carrier.setText(QStringLiteral("FAX"), EdPolicy1Fax->text());
    carrier.setText(QStringLiteral("MISC1"), EdUser1->text());
    carrier.setText(QStringLiteral("MISC2"), EdUser2->text());
}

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
