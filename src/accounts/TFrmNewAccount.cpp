/*
 * Builds the dialog that names a new patient account: a wrapped instruction, name and number boxes
 * of at most 80 characters, a "copy from current patient" box and OK and Cancel. Cancel rejects at
 * once; OK runs Button1Click, which accepts only when the text can be stored and neither box is
 * empty. The caller reads accountName, accountNumber and copyData after exec returns Accepted.
 */
#include "accounts/TFrmNewAccount.h"
#include "core/StorableText.h"

#include "platform/ui/Dialogs.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace accounts {

TFrmNewAccount::TFrmNewAccount(QWidget *parent)
    : QDialog(parent)
{
    setProperty("helpContext", 1001);
    setObjectName(QStringLiteral("FrmNewAccount"));
    setWindowTitle(QStringLiteral("Add New Account"));
    // A title bar without the usual window buttons, so the dialog is left through OK or Cancel.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto *text = new QLabel(QStringLiteral("Enter the Account Name and Number for the new Patient Account.  These "
                                           "fields are used by the system to reference a Patient Account."),
                            this);
    text->setWordWrap(true);
    EdName = new QLineEdit(this);
    EdName->setObjectName(QStringLiteral("EdName"));
    EdName->setMaxLength(80);
    EdNumber = new QLineEdit(this);
    EdNumber->setObjectName(QStringLiteral("EdNumber"));
    EdNumber->setMaxLength(80);
    CkBxCopyData = new QCheckBox(QStringLiteral("Copy Information from current patient"), this);
    CkBxCopyData->setObjectName(QStringLiteral("CkBxCopyData"));
    CkBxCopyData->setToolTip(
        QStringLiteral("If checked, the address and insurance data is copied from the current "
                       "patient account to the new patient account."));
    mOkButton = new QPushButton(QStringLiteral("OK"), this);
    mOkButton->setObjectName(QStringLiteral("Button1"));
    // As default button, OK is pressed by Enter from either box.
    mOkButton->setDefault(true);
    mCancelButton = new QPushButton(QStringLiteral("&Cancel"), this);
    mCancelButton->setObjectName(QStringLiteral("Button2"));

    auto *form = new QFormLayout(this);
    form->addRow(text);
    form->addRow(QStringLiteral("Account Name:"), EdName);
    form->addRow(QStringLiteral("Account No.:"), EdNumber);
    form->addRow(CkBxCopyData);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(mOkButton);
    buttons->addWidget(mCancelButton);
    form->addRow(buttons);
    resize(420, 190);

    connect(mOkButton, &QPushButton::clicked, this, &TFrmNewAccount::Button1Click);
    connect(mCancelButton, &QPushButton::clicked, this, &QDialog::reject);
    EdName->setFocus();
}

QString TFrmNewAccount::accountName() const
{
    return EdName->text();
}

QString TFrmNewAccount::accountNumber() const
{
    return EdNumber->text();
}

bool TFrmNewAccount::copyData() const
{
    return CkBxCopyData->isChecked();
}

void TFrmNewAccount::Button1Click()
{
    // Text the tables cannot store is refused before the blank checks.
    if (!qmk::StorableText::checkAll(this))
        return;
    // Text of spaces only counts as given, as it always has.
    bool complete = true;
    // Each blank box gets its own message, so leaving both empty shows two messages in turn, and
    // the dialog stays open.
    if (EdName->text().isEmpty()) {
        ui::dialogs().message(ui::BoxKind::Confirmation, QStringLiteral("Account name cannot be blank."));
        complete = false;
    }
    if (EdNumber->text().isEmpty()) {
        ui::dialogs().message(ui::BoxKind::Confirmation, QStringLiteral("Account number cannot be blank."));
        complete = false;
    }
    // Accepted only when both boxes hold text.
    if (complete)
        accept();
}

} // namespace accounts
