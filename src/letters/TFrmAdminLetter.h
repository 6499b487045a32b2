#pragma once

#include "platform/dbf/Table.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
namespace qmk {
class TQMKPlace;
}

namespace letters {

// "Admin Letters": the maintenance fields of the master letter library window's
// current letter, numbering of all letters, numbered RTF files of a range of
// them, and the text files that load the library into another database. It
// works on the library window's own cursors, which the opener sets to record
// order (letters), CATSUBCAT (subcategories) and CATIDENT (categories).
class TFrmAdminLetter : public QDialog
{
    Q_OBJECT
public:
    TFrmAdminLetter(dbf::Table &letters, dbf::Table &categories, dbf::Table &subcategories,
                    QWidget *parent = nullptr);
    ~TFrmAdminLetter() override;

public slots:
    void Button3Click();    // Save Changes
    void Button4Click();    // Cancel Changes
    void Button1Click();    // Number Letters
    void BtnOkClick();      // &Create
    void Button2Click();    // Create MySQL Import Files
    void reject() override; // Esc and the close box: Cancel Changes

    // Documents/QMKLetters/, made when first used.
    static QString defaultOutputFolder();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void showLetter();
    QString outputFolder() const;
    bool prepareOutputFolder();

    dbf::Table &TblLetters;
    dbf::Table &TblCategory;
    dbf::Table &TblSubCategory;
    dbf::Table TblConfig;
    bool mShownOnce = false;

    QLineEdit *mLetterName = nullptr;
    QLineEdit *mCatIdent = nullptr;
    QLineEdit *mSubIdent = nullptr;
    QLineEdit *mDate = nullptr;
    QLineEdit *mState = nullptr;
    QLineEdit *mNumber = nullptr;
    QLineEdit *mLink = nullptr;
    QCheckBox *mDefault = nullptr;
    // Where the numbered letters and the import files are written.
    QLineEdit *mOutputFolder = nullptr;
    // The numbers of the letters written as files; an empty last number runs to the last letter.
    QLineEdit *mFirstNumber = nullptr;
    QLineEdit *mLastNumber = nullptr;
    QPushButton *mBtnOk = nullptr;
    QWidget *mOutputPanel = nullptr;
    // The lines of the import file written last.
    QPlainTextEdit *mImportLines = nullptr;
    qmk::TQMKPlace *mPlacement = nullptr;
};

} // namespace letters
