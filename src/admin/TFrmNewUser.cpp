#include "admin/TFrmNewUser.h"

#include "core/OkCancelButtons.h"
#include "core/UserList.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/WindowRules.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace admin {

TFrmNewUser::TFrmNewUser(qmk::UserList &users, QWidget *parent)
    : QDialog(parent)
    , mUsers(users)
{
    setObjectName(QStringLiteral("FrmNewUser"));
    setWindowTitle(QStringLiteral("Create New User "));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    ui::centreOnScreen(this);
    setModal(true);

    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setMaxLength(qmk::UserList::NumberLength);
    // Numbers may become part of file names: letters and digits only.
    Edit1->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[A-Za-z0-9]{0,3}")), Edit1));
    connect(Edit1, &QLineEdit::textEdited, this, [this](const QString &t) {
        const int pos = Edit1->cursorPosition();
        Edit1->setText(t.toUpper());
        Edit1->setCursorPosition(pos);
    });
    Edit2 = new QLineEdit(this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setMaxLength(qmk::UserList::NameLength);
    form->addRow(QStringLiteral("User Number:"), Edit1);
    form->addRow(QStringLiteral("User Name:"), Edit2);
    layout->addLayout(form);

    const qmk::OkCancelButtons okCancel(this, QStringLiteral("BtnOK"), QStringLiteral("BtnCancel"));
    BtnOK = okCancel.ok;
    BtnCancel = okCancel.cancel;
    layout->addLayout(okCancel.row);
    connect(BtnOK, &QPushButton::clicked, this, &TFrmNewUser::BtnOKClick);
    Edit1->setFocus();
}

QString TFrmNewUser::userNumber() const
{
    return qmk::UserList::normalisedNumber(Edit1->text());
}

QString TFrmNewUser::userName() const
{
    return Edit2->text().left(qmk::UserList::NameLength);
}

void TFrmNewUser::BtnOKClick()
{
    const qmk::UserRefusal refusal = mUsers.newNumberRefusal(Edit1->text());
    if (!refusal.isEmpty()) {
        ui::dialogs().message(refusal.kind, refusal.text);
        Edit1->setFocus();
        return;
    }
    accept();
}

} // namespace admin
