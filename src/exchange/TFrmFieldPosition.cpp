/*
 * Builds the "Field Position" dialog: a wrapped instruction, a centred label naming the field, two
 * four-character boxes for the start and end columns, and an OK/Cancel row. A caller fills it with
 * showField, runs it, then reads startText and endText; the dialog turns none of the text into
 * numbers.
 */
#include "exchange/TFrmFieldPosition.h"

#include "core/OkCancelButtons.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace exchange {

TFrmFieldPosition::TFrmFieldPosition(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmFieldPosition"));
    setWindowTitle(QStringLiteral("Field Position"));
    auto *layout = new QVBoxLayout(this);
    auto *text =
        new QLabel(QStringLiteral("Enter the position in the import file where this field starts and ends.  "
                                  "The first field in the import file would normally begin at position or "
                                  "column one (1)."),
                   this);
    text->setWordWrap(true);
    layout->addWidget(text);
    LblField = new QLabel(this);
    LblField->setObjectName(QStringLiteral("LblField"));
    LblField->setAlignment(Qt::AlignCenter);
    layout->addWidget(LblField);
    auto *form = new QFormLayout;
    EdStart = new QLineEdit(this);
    EdStart->setObjectName(QStringLiteral("EdStart"));
    // Four characters cap what can be typed at 9999; any characters are accepted, so the caller
    // must check the text is a number.
    EdStart->setMaxLength(4);
    EdEnd = new QLineEdit(this);
    EdEnd->setObjectName(QStringLiteral("EdEnd"));
    EdEnd->setMaxLength(4);
    form->addRow(QStringLiteral("Starting position of Field:"), EdStart);
    form->addRow(QStringLiteral("Ending Position of Field:"), EdEnd);
    layout->addLayout(form);
    const qmk::OkCancelButtons okCancel(this, QStringLiteral("BtnOK"), QStringLiteral("BtnCancel"));
    BtnOK = okCancel.ok;
    BtnCancel = okCancel.cancel;
    layout->addLayout(okCancel.row);
    // OK accepts. The boxes keep their text whichever way the dialog closes, so callers check the
    // exec result before reading them.
    connect(BtnOK, &QPushButton::clicked, this, &QDialog::accept);
}

// Both boxes are overwritten on each call, so text typed for an earlier field never carries over;
// showField("Name", 1, 30) shows "1" and "30".
void TFrmFieldPosition::showField(const QString &label, int start, int end)
{
    LblField->setText(label);
    EdStart->setText(QString::number(start));
    EdEnd->setText(QString::number(end));
}

QString TFrmFieldPosition::startText() const
{
    return EdStart->text();
}

QString TFrmFieldPosition::endText() const
{
    return EdEnd->text();
}

} // namespace exchange
