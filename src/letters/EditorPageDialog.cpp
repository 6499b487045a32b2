/*
 * Edits a copy of a page setup: the constructor fills a paper list, two orientation buttons and
 * four margin boxes from the setup it is given, and pageSetup() reads them back into a copy of
 * that setup. Sizes are kept in twips (1440 an inch) and shown in inches. A setup whose paper
 * matches no listed size gets an extra Custom entry at the end of the list, and choosing that
 * entry keeps the setup's own paper size.
 */
#include "letters/EditorPageDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QRadioButton>

#include <cmath>

namespace letters {

const QList<EditorPageDialog::Paper> &EditorPageDialog::papers()
{
    // Portrait width and height in twips: 8.5 in x 1440 = 12240, 11 in x 1440 = 15840.
    static const QList<Paper> list = {
        {"Letter 8.5 x 11 in", 12240, 15840},
        {"Legal 8.5 x 14 in", 12240, 20160},
        {"A4 210 x 297 mm", 11906, 16838},
        {"Executive 7.25 x 10.5 in", 10440, 15120},
    };
    return list;
}

EditorPageDialog::EditorPageDialog(const richtext::PageSetup &setup, QWidget *parent)
    : QDialog(parent)
    , mSetup(setup)
{
    setObjectName(QStringLiteral("PageSetupDialog"));
    setWindowTitle(QStringLiteral("Page Setup"));
    auto *form = new QFormLayout(this);
    mPaper = new QComboBox(this);
    mPaper->setObjectName(QStringLiteral("CbPaper"));
    int current = -1;
    for (int i = 0; i < papers().size(); ++i) {
        const Paper &p = papers().at(i);
        mPaper->addItem(QString::fromLatin1(p.name));
        // A listed paper is selected only when both sides match the setup exactly, in twips.
        if (p.width == setup.paperWidth && p.height == setup.paperHeight)
            current = i;
    }
    if (current < 0) {
        // The Custom entry shows the setup's size in inches, so 11520 x 14400 twips shows as 8.00
        // x 10.00 in. It sits after the listed papers, and pageSetup() relies on that.
        mPaper->addItem(QStringLiteral("Custom %1 x %2 in")
                            .arg(setup.paperWidth / 1440.0, 0, 'f', 2)
                            .arg(setup.paperHeight / 1440.0, 0, 'f', 2));
        current = mPaper->count() - 1;
    }
    mPaper->setCurrentIndex(current);
    form->addRow(QStringLiteral("Paper:"), mPaper);
    mPortrait = new QRadioButton(QStringLiteral("Portrait"), this);
    mPortrait->setObjectName(QStringLiteral("RbPortrait"));
    mLandscape = new QRadioButton(QStringLiteral("Landscape"), this);
    mLandscape->setObjectName(QStringLiteral("RbLandscape"));
    (setup.landscape ? mLandscape : mPortrait)->setChecked(true);
    form->addRow(QStringLiteral("Orientation:"), mPortrait);
    form->addRow(QString(), mLandscape);
    auto spin = [&](const char *name, int twips) {
        auto *box = new QDoubleSpinBox(this);
        box->setObjectName(QString::fromLatin1(name));
        // Each margin runs from 0 to 5 inches in tenths and shows two decimals, so 720 twips shows
        // as 0.50 in.
        box->setRange(0, 5);
        box->setDecimals(2);
        box->setSingleStep(0.1);
        box->setSuffix(QStringLiteral(" in"));
        box->setValue(twips / 1440.0);
        return box;
    };
    mLeft = spin("EdLeft", setup.marginLeft);
    mRight = spin("EdRight", setup.marginRight);
    mTop = spin("EdTop", setup.marginTop);
    mBottom = spin("EdBottom", setup.marginBottom);
    form->addRow(QStringLiteral("Left margin:"), mLeft);
    form->addRow(QStringLiteral("Right margin:"), mRight);
    form->addRow(QStringLiteral("Top margin:"), mTop);
    form->addRow(QStringLiteral("Bottom margin:"), mBottom);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("Buttons"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

richtext::PageSetup EditorPageDialog::pageSetup() const
{
    richtext::PageSetup s = mSetup;
    // An index past the listed papers is the Custom entry, so the paper size of the setup given to
    // the constructor stays.
    if (mPaper->currentIndex() < papers().size()) {
        const Paper &p = papers().at(mPaper->currentIndex());
        s.paperWidth = p.width;
        s.paperHeight = p.height;
    }
    s.landscape = mLandscape->isChecked();
    s.setMarginsInches(mLeft->value(), mRight->value(), mTop->value(), mBottom->value());
    // Margins that leave no room for text would lay the letter out one letter a line.
    const QSizeF page = s.pageSizeTwips();
    // The check is in twips. On a page 12240 wide, left plus right margins above 10800 (more than
    // 7.5 in) discard the whole edit, paper and orientation included, and the setup given to the
    // constructor comes back unchanged.
    if (s.marginLeft + s.marginRight > page.width() - 1440 || s.marginTop + s.marginBottom > page.height() - 1440)
        return mSetup;
    return s;
}

} // namespace letters
