/*
 * Builds the New Letter dialog, which walks three tables as a chain: categories fill the first
 * combo, the chosen category's subcategories fill the second, and that subcategory's master
 * letters fill the list. Each combo keeps a parallel list of identifiers (mCatIdents, mSubIdents),
 * so a choice positions its table by key and not by the text shown. The fill methods set mFilling
 * so that the change signals raised while items are added are ignored; each step then calls the
 * next one itself. The current rows of the three tables are the result, and choice() reads them
 * after the dialog ends. If any table fails to open, the dialog rejects itself once shown.
 */
#include "letters/TFrmSelectLetter.h"

#include "core/HelpGateway.h"

#include "core/AppState.h"
#include "core/TableRoutines.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

namespace letters {

namespace {
const QString CATIDENT = QStringLiteral("CATIDENT");
const QString SUBIDENT = QStringLiteral("SUBIDENT");
const QString LETTERNAME = QStringLiteral("LETTERNAME");

// Makes a label, owned by parent, whose mnemonic moves focus to buddy.
QLabel *buddyLabel(const QString &text, QWidget *buddy, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}
} // namespace

TFrmSelectLetter::TFrmSelectLetter(QWidget *parent)
    : QDialog(parent)
{
    setProperty("helpContext", 1015);
    setObjectName(QStringLiteral("FrmSelectLetter"));
    setWindowTitle(QStringLiteral("New Letter"));
    setModal(true);

    LblExplain = new QLabel(
        QStringLiteral(
            "This option will create a new letter for this patient and allow you to edit and print the letter.  "
            "Choose the Master Appeal Letter that you want to copy from, or select a Blank Letter to create your own "
            "letter from scratch."),
        this);
    LblExplain->setObjectName(QStringLiteral("LblExplain"));
    LblExplain->setWordWrap(true);

    EdLetterDesc = new QLineEdit(this);
    EdLetterDesc->setObjectName(QStringLiteral("EdLetterDesc"));
    // Typed descriptions stop at LetterDescLength (50) characters.
    EdLetterDesc->setMaxLength(LetterDescLength);

    GrpLetter = new QGroupBox(this);
    GrpLetter->setObjectName(QStringLiteral("GrpLetter"));
    CmBxCategory = new QComboBox(GrpLetter);
    CmBxCategory->setObjectName(QStringLiteral("CmBxCategory"));
    CmBxSubCategory = new QComboBox(GrpLetter);
    CmBxSubCategory->setObjectName(QStringLiteral("CmBxSubCategory"));
    LBLetters = new QListWidget(GrpLetter);
    LBLetters->setObjectName(QStringLiteral("LBLetters"));
    auto *letterForm = new QFormLayout(GrpLetter);
    letterForm->addRow(buddyLabel(QStringLiteral("&Category:"), CmBxCategory, GrpLetter), CmBxCategory);
    letterForm->addRow(buddyLabel(QStringLiteral("&Subcategory:"), CmBxSubCategory, GrpLetter), CmBxSubCategory);
    letterForm->addRow(buddyLabel(QStringLiteral("&Letters:"), LBLetters, GrpLetter), LBLetters);

    CkBxBlank = new QCheckBox(QStringLiteral("&Blank Letter"), this);
    CkBxBlank->setObjectName(QStringLiteral("CkBxBlank"));

    GrpPolicy = new QGroupBox(QStringLiteral(" Insurance Policy Selection "), this);
    GrpPolicy->setObjectName(QStringLiteral("GrpPolicy"));
    GrpPolicy->setToolTip(
        QStringLiteral("Select the insurance policy to be used when filling letter template fields."));
    RdPrimary = new QRadioButton(QStringLiteral("Primary Policy"), GrpPolicy);
    RdPrimary->setObjectName(QStringLiteral("RdPrimary"));
    RdPrimary->setChecked(true);
    RdSecondary = new QRadioButton(QStringLiteral("Secondary Policy"), GrpPolicy);
    RdSecondary->setObjectName(QStringLiteral("RdSecondary"));
    auto *policyLayout = new QHBoxLayout(GrpPolicy);
    policyLayout->addWidget(RdPrimary);
    policyLayout->addWidget(RdSecondary);

    auto *buttons = new QDialogButtonBox(this);
    BtnOK = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    BtnOK->setObjectName(QStringLiteral("BtnOK"));
    BtnOK->setDefault(true);
    BtnCancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    BtnHelp = buttons->addButton(QStringLiteral("&Help"), QDialogButtonBox::HelpRole);
    BtnHelp->setObjectName(QStringLiteral("BtnHelp"));
    connect(BtnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(BtnHelp, &QPushButton::clicked, this, [] { qmk::HelpGateway::show(1013); });

    auto *descRow = new QHBoxLayout;
    descRow->addWidget(buddyLabel(QStringLiteral("Letter &Description:"), EdLetterDesc, this));
    descRow->addWidget(EdLetterDesc, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(LblExplain);
    layout->addLayout(descRow);
    layout->addWidget(GrpLetter, 1);
    layout->addWidget(CkBxBlank);
    layout->addWidget(GrpPolicy);
    layout->addWidget(buttons);
    EdLetterDesc->setFocus();

    // During a fill, index changes come from clear() and addItem() and are dropped; the fill
    // methods run the next step themselves.
    connect(CmBxCategory, &QComboBox::currentIndexChanged, this, [this] {
        if (!mFilling)
            CmBxCategoryChange();
    });
    connect(CmBxSubCategory, &QComboBox::currentIndexChanged, this, [this] {
        if (!mFilling)
            CmBxSubCategoryChange();
    });
    connect(LBLetters, &QListWidget::currentRowChanged, this, [this] {
        if (!mFilling)
            LBLettersClick();
    });
    connect(LBLetters, &QListWidget::itemDoubleClicked, this, &TFrmSelectLetter::LBLettersDblClick);

    auto &state = qmk::appState();
    // The && stops at the first table that fails, so later tables are not tried. The flag is
    // stored in the shared application state, where showEvent and choice() read it.
    state.LetterTableOpenFailed = !(qmk::OpenDataTable(TblCategory, QStringLiteral("Categories.dbf"))
                                    && qmk::OpenDataTable(TblSubCategory, QStringLiteral("SubCategories.dbf"))
                                    && qmk::OpenDataTable(TblLetters, QStringLiteral("MasterLetters.dbf")));
    if (!state.LetterTableOpenFailed) {
        // Categories are listed in CATDESC order. Subcategories and letters are keyed by their
        // parent's ident, so a nearest-key search lands on the first child of a parent.
        TblCategory.setCurrentTag(QStringLiteral("CATDESC"));
        TblSubCategory.setCurrentTag(CATIDENT);
        TblLetters.setCurrentTag(SUBIDENT);
        FillCategories();
        // Called directly because mFilling hid the signal from selecting index 0. It positions the
        // tables and fills the other two lists.
        CmBxCategoryChange();
    }
    // With no letter in the list, OK starts disabled.
    UpdateOkButton();
}

TFrmSelectLetter::~TFrmSelectLetter() = default;

void TFrmSelectLetter::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // singleShot(0) runs reject from the event loop after the show has finished, so the dialog
    // closes with the Rejected result.
    if (qmk::appState().LetterTableOpenFailed) {
        // The opener has been told which table failed; it sees Cancel.
        QTimer::singleShot(0, this, &QDialog::reject);
        return;
    }
    UpdateOkButton();
}

void TFrmSelectLetter::FillCategories()
{
    mFilling = true;
    CmBxCategory->clear();
    mCatIdents.clear();
    // Entry i of the combo and mCatIdents[i] come from the same row.
    for (TblCategory.first(); !TblCategory.eof(); TblCategory.next()) {
        CmBxCategory->addItem(TblCategory.text(QStringLiteral("CATDESC")));
        mCatIdents << TblCategory.text(CATIDENT);
    }
    if (CmBxCategory->count() > 0)
        CmBxCategory->setCurrentIndex(0);
    mFilling = false;
}

void TFrmSelectLetter::CmBxCategoryChange()
{
    const int index = CmBxCategory->currentIndex();
    // An empty combo (index -1) returns here and leaves the other lists untouched.
    if (index < 0 || index >= mCatIdents.size())
        return;
    // Categories of the same description: the entry's own row, not the first of that name.
    TblCategory.setCurrentTag(CATIDENT);
    TblCategory.findKey({mCatIdents.at(index)});
    // Back to CATDESC, the order FillCategories walks in.
    TblCategory.setCurrentTag(QStringLiteral("CATDESC"));
    FillSubcategories();
    FillLetters();
}

void TFrmSelectLetter::FillSubcategories()
{
    mFilling = true;
    CmBxSubCategory->clear();
    mSubIdents.clear();
    // The category row is the one that CmBxCategoryChange positioned.
    const QString catIdent = TblCategory.text(CATIDENT);
    TblSubCategory.setCurrentTag(CATIDENT);
    // findNearest lands on the first row whose CATIDENT is not below catIdent. The loop stops at
    // the first row of another category: with rows 02, 03, 03, 04 and catIdent 03, it adds the two
    // 03 rows.
    for (TblSubCategory.findNearest({catIdent});
         !TblSubCategory.eof() && TblSubCategory.text(CATIDENT) == catIdent; TblSubCategory.next()) {
        CmBxSubCategory->addItem(TblSubCategory.text(QStringLiteral("SUBCATDESC")));
        mSubIdents << TblSubCategory.text(SUBIDENT);
    }
    // On the category's first subcategory (or past this category when it has none).
    TblSubCategory.findNearest({catIdent});
    if (CmBxSubCategory->count() > 0)
        CmBxSubCategory->setCurrentIndex(0);
    mFilling = false;
}

void TFrmSelectLetter::CmBxSubCategoryChange()
{
    const int index = CmBxSubCategory->currentIndex();
    // If the index is out of range, the cursor stays where FillSubcategories left it, and
    // FillLetters checks subcategoryBelongs before it uses that row.
    if (index >= 0 && index < mSubIdents.size()) {
        // The subcategory of this category, also when another category has one of the same name.
        TblSubCategory.setCurrentTag(QStringLiteral("CATSUBCAT"));
        // The key is the category ident followed by the subcategory ident. Afterwards the tag
        // returns to CATIDENT, which FillSubcategories searches on.
        TblSubCategory.findKey({TblCategory.text(CATIDENT), mSubIdents.at(index)});
        TblSubCategory.setCurrentTag(CATIDENT);
    }
    FillLetters();
}

bool TFrmSelectLetter::subcategoryBelongs() const
{
    // False when the cursor is on no row, past the end, or on another category's row. That last
    // case is where findNearest leaves it when the category has no subcategories.
    return TblSubCategory.recNo() != 0 && !TblSubCategory.eof()
        && TblSubCategory.text(CATIDENT) == TblCategory.text(CATIDENT);
}

void TFrmSelectLetter::FillLetters()
{
    mFilling = true;
    LBLetters->clear();
    // When the subcategory does not belong, the list stays empty and OK is disabled.
    if (subcategoryBelongs()) {
        const QString catIdent = TblCategory.text(CATIDENT);
        const QString subIdent = TblSubCategory.text(SUBIDENT);
        TblLetters.setCurrentTag(QStringLiteral("CATSUBLET"));
        // Uses the same range walk with a two-part key. It stops at the first letter of another
        // category or subcategory.
        for (TblLetters.findNearest({catIdent, subIdent});
             !TblLetters.eof() && TblLetters.text(CATIDENT) == catIdent && TblLetters.text(SUBIDENT) == subIdent;
             TblLetters.next())
            LBLetters->addItem(TblLetters.text(LETTERNAME));
        TblLetters.setCurrentTag(SUBIDENT);
        if (LBLetters->count() > 0)
            LBLetters->setCurrentRow(0);
    }
    // mFilling is cleared before LBLettersClick. The row change from setCurrentRow was ignored, so
    // this call puts the letter cursor on the first entry and updates OK.
    mFilling = false;
    LBLettersClick();
}

void TFrmSelectLetter::LBLettersClick()
{
    QListWidgetItem *item = LBLetters->currentItem();
    if (item && subcategoryBelongs()) {
        // The whole key: a letter of the same name may sit in another subcategory.
        const QString tag = TblLetters.currentTag();
        TblLetters.setCurrentTag(QStringLiteral("CATSUBLET"));
        TblLetters.findKey({TblCategory.text(CATIDENT), TblSubCategory.text(SUBIDENT), item->text()});
        TblLetters.setCurrentTag(tag);
    }
    UpdateOkButton();
}

void TFrmSelectLetter::LBLettersDblClick()
{
    // Nothing happens when the list has no current item.
    if (LBLetters->currentItem())
        accept();
}

void TFrmSelectLetter::UpdateOkButton()
{
    // Only a selected letter enables OK; ticking Blank Letter alone does not.
    BtnOK->setEnabled(LBLetters->currentItem() != nullptr);
}

qmk::LetterChoice TFrmSelectLetter::choice() const
{
    qmk::LetterChoice c;
    c.accepted = result() == QDialog::Accepted && LBLetters->currentItem() != nullptr;
    c.description = EdLetterDesc->text();
    c.blank = CkBxBlank->isChecked();
    c.primaryPolicy = RdPrimary->isChecked();
    // When the tables are not open, only the form fields are filled in; the identifiers and the
    // letter stay empty.
    if (qmk::appState().LetterTableOpenFailed)
        return c;
    c.catIdent = TblCategory.text(CATIDENT);
    c.subIdent = subcategoryBelongs() ? TblSubCategory.text(SUBIDENT) : QString();
    const QListWidgetItem *item = LBLetters->currentItem();
    // The letter cursor must still be on a row with the name shown. Otherwise accepted is cleared
    // even after OK, so the opener treats the choice as not made.
    if (item && TblLetters.recNo() != 0 && TblLetters.text(LETTERNAME) == item->text()) {
        c.letterName = TblLetters.text(LETTERNAME);
        c.letter = TblLetters.memoBytes(QStringLiteral("LETTER"));
    } else {
        c.accepted = false; // the letter went away meanwhile
    }
    return c;
}

void TFrmSelectLetter::hideSinglePatientHelp()
{
    // Only hides the widgets; the vertical layout closes the space they used.
    LblExplain->hide();
    BtnHelp->hide();
}

} // namespace letters
