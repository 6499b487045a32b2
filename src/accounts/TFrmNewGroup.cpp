#include "accounts/TFrmNewGroup.h"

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
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setMaxLength(qmk::GroupFiles::MaxNewNameLength);
    label->setBuddy(Edit1);
    layout->addWidget(Edit1);

    const qmk::OkCancelButtons okCancel(this, QStringLiteral("BtnOK"), QStringLiteral("BtnCancel"));
    BtnOK = okCancel.ok;
    BtnCancel = okCancel.cancel;
    layout->addLayout(okCancel.row);

    connect(BtnOK, &QPushButton::clicked, this, &TFrmNewGroup::BtnOKClick);
    resize(380, 170);
    Edit1->setFocus();
}

QString TFrmNewGroup::groupName() const
{
    return Edit1->text();
}

void TFrmNewGroup::BtnOKClick()
{
    // The field shows the name as it will be used, spaces around it gone.
    Edit1->setText(Edit1->text().trimmed());
    const QString problem = accounts::AccountGroupOps::nameProblem(Edit1->text());
    if (!problem.isEmpty()) {
        ui::dialogs().information(problem);
        Edit1->setFocus();
        return;
    }
    accept();
}

} // namespace accounts
