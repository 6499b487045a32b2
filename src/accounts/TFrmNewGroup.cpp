/*
 * Dialog that collects the name for a new account group. OK first runs the storable-text check
 * over the dialog's fields. It then trims the name and asks AccountGroupOps::nameProblem about it.
 * Any non-empty problem text is shown and the dialog stays open with focus back in the box. Only a
 * name that passes both tests reaches accept(), so groupName() read after Accepted is already
 * trimmed.
 */
#include "accounts/TFrmNewGroup.h"
#include "core/StorableText.h"

#include "accounts/AccountGroupOps.h"
#include "core/GroupFiles.h"
#include "core/OkCancelButtons.h"
#include "platform/ui/Dialogs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace accounts {

TFrmNewGroup::TFrmNewGroup(QWidget *parent)
    : QDialog(parent)
{
    setProperty("helpContext", 1049);
    setObjectName(QStringLiteral("FrmNewGroup"));
    setWindowTitle(QStringLiteral("Create New Account Group"));
    setModal(true);

    auto *layout = new QVBoxLayout(this);
    auto *text = new QLabel(
        QStringLiteral(
            "Account Groups are used by the system to separate different groups of accounts or patients.  You can "
            "define as many different Account Groups as you desire.  Enter the name for the new Account Group."),
        this);
    text->setObjectName(QStringLiteral("Label1"));
    text->setWordWrap(true);
    layout->addWidget(text);
    auto *label = new QLabel(QStringLiteral("Account Group Name:"), this);
    label->setObjectName(QStringLiteral("Label2"));
    layout->addWidget(label);
    mGroupName = new QLineEdit(this);
    mGroupName->setObjectName(QStringLiteral("Edit1"));
    // The length cap comes from qmk::GroupFiles instead of being fixed here, so this box and the
    // group files keep the same limit.
    mGroupName->setMaxLength(qmk::GroupFiles::MaxNewNameLength);
    label->setBuddy(mGroupName);
    layout->addWidget(mGroupName);

    // Only OK is wired in this file; its click goes through BtnOKClick instead of accepting
    // directly.
    const qmk::OkCancelButtons okCancel(this, QStringLiteral("BtnOK"), QStringLiteral("BtnCancel"));
    BtnOK = okCancel.ok;
    BtnCancel = okCancel.cancel;
    layout->addLayout(okCancel.row);

    connect(BtnOK, &QPushButton::clicked, this, &TFrmNewGroup::BtnOKClick);
    resize(380, 170);
    mGroupName->setFocus();
}

QString TFrmNewGroup::groupName() const
{
    return mGroupName->text();
}

void TFrmNewGroup::BtnOKClick()
{
    if (!qmk::StorableText::checkAll(this))
        return;
    // The field shows the name as it will be used, spaces around it gone.
    mGroupName->setText(mGroupName->text().trimmed());
    const QString problem = accounts::AccountGroupOps::nameProblem(mGroupName->text());
    if (!problem.isEmpty()) {
        // The message is the problem text itself; nothing is added to it here.
        ui::dialogs().information(problem);
        mGroupName->setFocus();
        return;
    }
    accept();
}

} // namespace accounts
