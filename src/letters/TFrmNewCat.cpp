/*
 * Builds a fixed-size dialog that asks for a name and either a typed identifier or, after
 * useCopyFrom, a choice from a list of letters headed by the blank-letter entry. The OK button
 * runs Button1Click, which accepts only when the storable-text check passes and the name is not
 * blank. Callers then read name(), identifier() and copyFrom().
 */
#include "letters/TFrmNewCat.h"
#include "core/StorableText.h"

#include "core/OkCancelButtons.h"
#include "platform/ui/Dialogs.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace letters {

TFrmNewCat::TFrmNewCat(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmNewCat"));
    setWindowTitle(QStringLiteral("New Category"));

    mInstruction = new QLabel(this);
    mInstruction->setObjectName(QStringLiteral("Label1"));
    mInstruction->setWordWrap(true);

    auto *nameLabel = new QLabel(QStringLiteral("Name:"), this);
    mEdName = new QLineEdit(this);
    mEdName->setObjectName(QStringLiteral("EdName"));
    mEdName->setMaxLength(80);
    nameLabel->setBuddy(mEdName);

    mIdentifierLabel = new QLabel(QStringLiteral("Identifer:"), this);
    mIdentifierLabel->setObjectName(QStringLiteral("Label3"));
    mEdIdentifier = new QLineEdit(this);
    mEdIdentifier->setObjectName(QStringLiteral("EdIdentifier"));
    mEdIdentifier->setMaxLength(20);
    mCopyFrom = new QComboBox(this);
    mCopyFrom->setObjectName(QStringLiteral("CmBxCopyFrom"));
    mCopyFrom->setEditable(false);
    // Stays hidden unless useCopyFrom is called, and copyFrom() treats a hidden list as no choice
    // at all.
    mCopyFrom->hide();

    auto *grid = new QGridLayout;
    grid->addWidget(nameLabel, 0, 0);
    grid->addWidget(mEdName, 0, 1);
    grid->addWidget(mIdentifierLabel, 1, 0);
    grid->addWidget(mEdIdentifier, 1, 1);
    grid->addWidget(mCopyFrom, 2, 1);

    const qmk::OkCancelButtons buttons(this, QStringLiteral("Button1"), QStringLiteral("Button2"));
    connect(buttons.ok, &QPushButton::clicked, this, &TFrmNewCat::Button1Click);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(mInstruction);
    layout->addLayout(grid);
    layout->addLayout(buttons.row);
    // SetFixedSize makes the dialog follow its contents, so it resizes when useCopyFrom hides the
    // identifier box and shows the list.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    setMinimumWidth(420);
}

void TFrmNewCat::setInstruction(const QString &text)
{
    mInstruction->setText(text);
}

void TFrmNewCat::useCopyFrom(const QStringList &letterNames)
{
    mIdentifierLabel->setText(QStringLiteral("Copy From:"));
    mEdIdentifier->hide();
    mCopyFrom->clear();
    // The blank entry sits at index 0 ahead of the names, which is what copyFrom() relies on.
    mCopyFrom->addItem(blankLetterEntry());
    mCopyFrom->addItems(letterNames);
    mCopyFrom->setCurrentIndex(0);
    mCopyFrom->show();
}

QString TFrmNewCat::name() const
{
    return mEdName->text();
}

QString TFrmNewCat::identifier() const
{
    return mEdIdentifier->text();
}

QString TFrmNewCat::copyFrom() const
{
    // Returns empty when the list is hidden (category mode), at index 0 (the blank entry) or with
    // nothing selected (-1).
    if (mCopyFrom->isHidden() || mCopyFrom->currentIndex() <= 0)
        return {};
    return mCopyFrom->currentText();
}

void TFrmNewCat::Button1Click()
{
    // The storable-text check runs first over the dialog's fields, and on failure the dialog
    // simply stays open.
    if (!qmk::StorableText::checkAll(this))
        return;
    // A name of only spaces counts as blank, but the text that name() returns is not trimmed.
    if (mEdName->text().trimmed().isEmpty()) {
        ui::dialogs().information(QStringLiteral("The Name field cannot be blank."));
        return;
    }
    accept();
}

} // namespace letters
