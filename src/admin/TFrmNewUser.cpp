/*
 * Builds the new-user dialog and checks it when OK is pressed. The number box's validator allows
 * at most three letters or digits and shows them in upper case. The name box is limited to
 * UserList::NameLength. OK first runs the shared storable-text check over the dialog's boxes, then
 * asks the UserList whether it refuses the typed number. A refusal is shown and the dialog stays
 * open with the number focused. Otherwise the dialog is accepted, and the caller reads
 * userNumber() and userName().
 */
#include "admin/TFrmNewUser.h"
#include "core/StorableText.h"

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
    mUserNumber = new QLineEdit(this);
    mUserNumber->setObjectName(QStringLiteral("Edit1"));
    mUserNumber->setMaxLength(qmk::UserList::NumberLength);
    // Numbers may become part of file names: letters and digits only.
    mUserNumber->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[A-Za-z0-9]{0,3}")), mUserNumber));
    // Each edit is upper-cased with the cursor kept in place; setText alone would move the cursor
    // to the end.
    connect(mUserNumber, &QLineEdit::textEdited, this, [this](const QString &t) {
        const int pos = mUserNumber->cursorPosition();
        mUserNumber->setText(t.toUpper());
        mUserNumber->setCursorPosition(pos);
    });
    mUserName = new QLineEdit(this);
    mUserName->setObjectName(QStringLiteral("Edit2"));
    mUserName->setMaxLength(qmk::UserList::NameLength);
    form->addRow(QStringLiteral("User Number:"), mUserNumber);
    form->addRow(QStringLiteral("User Name:"), mUserName);
    layout->addLayout(form);

    const qmk::OkCancelButtons okCancel(this, QStringLiteral("BtnOK"), QStringLiteral("BtnCancel"));
    BtnOK = okCancel.ok;
    BtnCancel = okCancel.cancel;
    layout->addLayout(okCancel.row);
    connect(BtnOK, &QPushButton::clicked, this, &TFrmNewUser::BtnOKClick);
    mUserNumber->setFocus();
}

QString TFrmNewUser::userNumber() const
{
    // The returned number is UserList::normalisedNumber's form of the typed text, not the raw box
    // contents.
    return qmk::UserList::normalisedNumber(mUserNumber->text());
}

QString TFrmNewUser::userName() const
{
    // The name is cut to UserList::NameLength, the same limit the box applies to typing.
    return mUserName->text().left(qmk::UserList::NameLength);
}

void TFrmNewUser::BtnOKClick()
{
    // checkAll runs before the number check, so text the tables cannot hold is refused before
    // UserList sees anything.
    if (!qmk::StorableText::checkAll(this))
        return;
    // The raw text goes to UserList, which decides whether the number is blank or taken. An empty
    // refusal means the number may be used.
    const qmk::UserRefusal refusal = mUsers.newNumberRefusal(mUserNumber->text());
    if (!refusal.isEmpty()) {
        ui::dialogs().message(refusal.kind, refusal.text);
        mUserNumber->setFocus();
        return;
    }
    accept();
}

} // namespace admin
