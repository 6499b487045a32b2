#pragma once

#include "letters/LetterLibrary.h"

#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QListWidget;
class QPushButton;

namespace qmk {
class TQMKPlace;
enum class EditorMode;
}

namespace letters {

// "Master Appeal Letters": keeps the library of appeal letter templates in categories and
// subcategories, opens a letter in the editor, prints it and shows the letters one after the other.
// A child of the main window; at most one is open, and it frees itself when closed.
class TFrmMasterLetter : public QWidget
{
    Q_OBJECT
public:
    explicit TFrmMasterLetter(QWidget *parent = nullptr);
    ~TFrmMasterLetter() override;

    // The library's cursors; the editor, viewer and maintenance window work on their current rows.
    LetterLibrary &library() { return mLibrary; }

public slots:
    void FillCategories();
    void FillSubcategories();
    void FillLetters();
    void UpdateButtons();
    void CmBxCategoryChange();
    void CmBxSubCategoryChange();
    void LBLettersClick();
    void BtnNewCatClick();
    void BtnNewSubCatClick();
    void BtnDeleteCatClick();
    void BtnDeleteSubCatClick();
    void BtnNewLetterClick();
    void BtnEditLetterClick();
    void BtnPrintLetterClick();
    void BtnRemoveLetterClick();
    void BtnQuickViewClick();
    void OpenAdminLetters();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormShow();
    bool FormKeyDown(int key, Qt::KeyboardModifiers modifiers);
    // Asks for a new category or subcategory until the identifier is free or the user gives up.
    void newEntry(LetterLibrary::Level level);
    // True when the editor saved the letter.
    bool openEditor(qmk::EditorMode mode);
    bool currentLetterIsDefault() const;
    // Runs a command; a table error (such as a row another workstation holds) is shown, not lost.
    void guarded(const std::function<void()> &command);

    LetterLibrary mLibrary;
    qmk::TQMKPlace *mPlacement;
    bool mShownOnce = false;
    QComboBox *mCmBxCategory;
    QComboBox *mCmBxSubCategory;
    QListWidget *mLBLetters;
    QPushButton *mBtnNewCat;
    QPushButton *mBtnDeleteCat;
    QPushButton *mBtnNewSubCat;
    QPushButton *mBtnDeleteSubCat;
    QPushButton *mBtnNewLetter;
    QPushButton *mBtnEditLetter;
    QPushButton *mBtnRemoveLetter;
    QPushButton *mBtnQuickView;
    QPushButton *mBtnPrintLetter;
    QCheckBox *mDefaultLetter;
};

} // namespace letters
