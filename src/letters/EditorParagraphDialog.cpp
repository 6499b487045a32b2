/*
 * Edits one paragraph format. The constructor turns the block format's pixel indents into inches
 * and its spacing into points, and format() turns the boxes back into a new block format for the
 * caller to merge.
 */
#include "letters/EditorParagraphDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>

namespace letters {

namespace {
// The editor lays text out at 96 pixels an inch; block formats are in those pixels.
constexpr double kPxPerInch = 96.0;
// 0.75 point a pixel, so 12 px of spacing shows as 9 pt.
constexpr double kPtPerPx = 72.0 / 96.0;
} // namespace

EditorParagraphDialog::EditorParagraphDialog(const QTextBlockFormat &format, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("ParagraphDialog"));
    setWindowTitle(QStringLiteral("Paragraph"));
    auto *form = new QFormLayout(this);
    auto inches = [&](const char *name, double px, double min) {
        auto *box = new QDoubleSpinBox(this);
        box->setObjectName(QString::fromLatin1(name));
        // Indents go up to 8 inches. The first line's indent may go down to -8, so that line can
        // hang left of the others.
        box->setRange(min, 8);
        box->setDecimals(2);
        box->setSingleStep(0.25);
        box->setSuffix(QStringLiteral(" in"));
        // A left margin of 48 px shows as 0.50 in.
        box->setValue(px / kPxPerInch);
        return box;
    };
    mLeft = inches("EdLeftIndent", format.leftMargin(), 0);
    mRight = inches("EdRightIndent", format.rightMargin(), 0);
    mFirst = inches("EdFirstIndent", format.textIndent(), -8);
    form->addRow(QStringLiteral("Left indent:"), mLeft);
    form->addRow(QStringLiteral("Right indent:"), mRight);
    form->addRow(QStringLiteral("First line:"), mFirst);
    auto points = [&](const char *name, double px) {
        auto *box = new QDoubleSpinBox(this);
        box->setObjectName(QString::fromLatin1(name));
        box->setRange(0, 200);
        box->setSuffix(QStringLiteral(" pt"));
        // With the spin box's default of two decimals, a space of 10 px shows as 7.50 pt.
        box->setValue(px * kPtPerPx);
        return box;
    };
    mBefore = points("EdSpaceBefore", format.topMargin());
    mAfter = points("EdSpaceAfter", format.bottomMargin());
    form->addRow(QStringLiteral("Space before:"), mBefore);
    form->addRow(QStringLiteral("Space after:"), mAfter);
    mAlign = new QComboBox(this);
    mAlign->setObjectName(QStringLiteral("CbAlignment"));
    mAlign->addItem(QStringLiteral("Left"), int(Qt::AlignLeft));
    mAlign->addItem(QStringLiteral("Center"), int(Qt::AlignHCenter));
    mAlign->addItem(QStringLiteral("Right"), int(Qt::AlignRight));
    mAlign->addItem(QStringLiteral("Justify"), int(Qt::AlignJustify));
    // Only the horizontal bits are compared. An alignment that is not among the four items makes
    // findData return -1, and that selects Left.
    const int align = int(format.alignment() & Qt::AlignHorizontal_Mask);
    mAlign->setCurrentIndex(qMax(0, mAlign->findData(align)));
    form->addRow(QStringLiteral("Alignment:"), mAlign);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

QTextBlockFormat EditorParagraphDialog::format() const
{
    // A fresh format holds only the properties set below, so merging it changes these and leaves
    // the paragraph's other properties as they were.
    QTextBlockFormat f;
    f.setLeftMargin(mLeft->value() * kPxPerInch);
    f.setRightMargin(mRight->value() * kPxPerInch);
    f.setTextIndent(mFirst->value() * kPxPerInch);
    // Points go back to pixels here: 9 pt / 0.75 = 12 px.
    f.setTopMargin(mBefore->value() / kPtPerPx);
    f.setBottomMargin(mAfter->value() / kPtPerPx);
    f.setAlignment(Qt::Alignment(mAlign->currentData().toInt()));
    return f;
}

} // namespace letters
