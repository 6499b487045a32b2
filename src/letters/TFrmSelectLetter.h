#pragma once

#include "core/LetterSelection.h"
#include "platform/dbf/Table.h"

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace letters {

// "New Letter": picks the master letter a new account letter (or a batch
// template) is made from, by category and subcategory, with a description, the
// "Blank Letter" choice and the policy whose data fill the policy keywords. It
// changes no data; the opener reads choice() after OK.
class TFrmSelectLetter : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmSelectLetter(QWidget *parent = nullptr);
    ~TFrmSelectLetter() override;

    // What the user chose; accepted is false unless the dialog ended with OK.
    qmk::LetterChoice choice() const;
    // For a batch's template: hides the explanation and Help, which speak of one patient's letter.
    void hideSinglePatientHelp();

    // Open on the dialog's own cursors; the current rows are the chosen ones.
    dbf::Table TblCategory;
    dbf::Table TblSubCategory;
    dbf::Table TblLetters;

    static constexpr int LetterDescLength = 50;

public slots:
    void CmBxCategoryChange();
    void CmBxSubCategoryChange();
    void LBLettersClick();
    void LBLettersDblClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FillCategories();
    void FillSubcategories();
    void FillLetters();
    void UpdateOkButton();
    bool subcategoryBelongs() const;

    QLabel *LblExplain = nullptr;
    QLineEdit *EdLetterDesc = nullptr;
    QGroupBox *GrpLetter = nullptr;
    QComboBox *CmBxCategory = nullptr;
    QComboBox *CmBxSubCategory = nullptr;
    QListWidget *LBLetters = nullptr;
    QCheckBox *CkBxBlank = nullptr;
    QGroupBox *GrpPolicy = nullptr;
    QRadioButton *RdPrimary = nullptr;
    QRadioButton *RdSecondary = nullptr;
    QPushButton *BtnOK = nullptr;
    QPushButton *BtnCancel = nullptr;
    QPushButton *BtnHelp = nullptr;

    // The identifiers behind the entries of the two lists, entry for entry.
    QStringList mCatIdents;
    QStringList mSubIdents;
    bool mFilling = false;
};

} // namespace letters
