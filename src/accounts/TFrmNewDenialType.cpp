/*
 * Dialog for editing the description of one denial type. The caller fills the box with
 * setDescription, runs the dialog, and reads description() once it returns Accepted. OK closes the
 * dialog only after qmk::StorableText::checkAll passes for its fields; Cancel rejects without any
 * check.
 */
#include "accounts/TFrmNewDenialType.h"
#include "core/StorableText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace accounts {

TFrmNewDenialType::TFrmNewDenialType(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmNewDenialType"));
    setWindowTitle(QStringLiteral("Denial Type Properties"));
    // Only a title bar is asked for, with no close, minimise or maximise buttons, so the dialog is
    // left through OK, Cancel or the Escape key.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto *label = new QLabel(QStringLiteral("Denial Type Description"), this);
    mDescription = new QLineEdit(this);
    mDescription->setObjectName(QStringLiteral("Edit1"));
    // The 50-character cap also cuts text passed to setDescription, so description() never returns
    // anything longer.
    mDescription->setMaxLength(50);
    label->setBuddy(mDescription);
    BtnOk = new QPushButton(QStringLiteral("&Ok"), this);
    BtnOk->setObjectName(QStringLiteral("BtnOk"));
    // Enter in the box presses OK, which runs the storable-text check instead of accepting
    // directly.
    BtnOk->setDefault(true);
    BtnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtnOk);
    buttons->addWidget(BtnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(mDescription);
    layout->addLayout(buttons);
    resize(360, 110);
    // Text the tables cannot hold is refused before the dialog closes, so nothing typed is lost.
    connect(BtnOk, &QPushButton::clicked, this, [this] {
        if (qmk::StorableText::checkAll(this))
            accept();
    });
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    mDescription->setFocus();
}

QString TFrmNewDenialType::description() const
{
    return mDescription->text();
}

void TFrmNewDenialType::setDescription(const QString &description)
{
    mDescription->setText(description);
}

} // namespace accounts
