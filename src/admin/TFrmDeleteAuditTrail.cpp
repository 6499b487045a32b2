/*
 * Lets the user choose between deleting every audit trail record and deleting only those before a
 * chosen day. The caller reads deleteAll() and priorTo() once exec() accepts. The date box is
 * enabled only while the "Prior to" choice is checked. Ok checks the date only in that mode and
 * otherwise accepts at once.
 */
#include "admin/TFrmDeleteAuditTrail.h"

#include "core/Clock.h"
#include "core/DateFormat.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace admin {

TFrmDeleteAuditTrail::TFrmDeleteAuditTrail(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmDeleteAuditTrail"));
    setWindowTitle(QStringLiteral("Delete Audit Trail Records"));

    RbAll = new QRadioButton(QStringLiteral("Delete All Audit Trail Records"));
    RbAll->setObjectName(QStringLiteral("RbAll"));
    RbPriorTo = new QRadioButton(QStringLiteral("Delete All Audit Trail Records Prior to:"));
    RbPriorTo->setObjectName(QStringLiteral("RbPriorTo"));
    // The dialog opens on the narrower choice; deleting everything takes a click on RbAll.
    RbPriorTo->setChecked(true);
    // Opens on today: nothing of today goes unless the day is moved on purpose.
    // Typed in the workstation's short date, as every other date of the program.
    DtpPriorTo = new qmk::DateBox;
    DtpPriorTo->setObjectName(QStringLiteral("DtpPriorTo"));
    DtpPriorTo->setCaption(QStringLiteral("Delete All Audit Trail Records Prior to"));
    DtpPriorTo->setDate(qmk::CurrentDate());
    // Either button's toggle re-runs updateDateEnabled. A switch fires both signals, which only
    // sets the same state twice.
    connect(RbAll, &QRadioButton::toggled, this, &TFrmDeleteAuditTrail::updateDateEnabled);
    connect(RbPriorTo, &QRadioButton::toggled, this, &TFrmDeleteAuditTrail::updateDateEnabled);

    auto *ok = new QPushButton(QStringLiteral("Ok"));
    ok->setObjectName(QStringLiteral("BtnOK"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("BtnCancel"));
    connect(ok, &QPushButton::clicked, this, [this] {
        // A date that cannot be read is refused here, naming the box, before anything goes.
        if (RbPriorTo->isChecked() && !DtpPriorTo->check())
            return;
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *prior = new QHBoxLayout;
    prior->addWidget(RbPriorTo);
    prior->addWidget(DtpPriorTo);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(RbAll);
    layout->addLayout(prior);
    layout->addLayout(buttons);
    // The initial check was made before the connections, so the enabled state is set once here.
    updateDateEnabled();
}

bool TFrmDeleteAuditTrail::deleteAll() const
{
    return RbAll->isChecked();
}

QDate TFrmDeleteAuditTrail::priorTo() const
{
    // Returns the box's date whichever button is checked; it is only meaningful while RbPriorTo is
    // chosen.
    return DtpPriorTo->date();
}

void TFrmDeleteAuditTrail::updateDateEnabled()
{
    DtpPriorTo->setEnabled(RbPriorTo->isChecked());
}

} // namespace admin
