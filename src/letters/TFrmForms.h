#pragma once

#include "core/EditorGateway.h"
#include "platform/dbf/Table.h"

#include <QWidget>

#include <functional>

class QListWidget;
class QPushButton;
namespace qmk {
class TQMKPlace;
}

namespace letters {

// "Print Forms": the practice's printable forms (benefits verification and the
// like) by name; prints the chosen one through the letter editor, and opens it
// for editing on a double-click. Forms are printed as typed: no keyword merge.
class TFrmForms : public QWidget
{
    Q_OBJECT
public:
    explicit TFrmForms(QWidget *parent = nullptr);
    ~TFrmForms() override;

    dbf::Table &forms() { return TblForms; }

public slots:
    void FillForms();
    void UpdateButtons();
    void LBLettersClick();
    void BtnPrintLetterClick();
    void BtnEditLetterClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();
    void openEditor(qmk::EditorMode mode);

    dbf::Table TblForms;
    bool mShownOnce = false;
    QListWidget *mLBLetters = nullptr;
    QPushButton *mBtnPrint = nullptr;
    QPushButton *mBtnEdit = nullptr;
    qmk::TQMKPlace *mPlacement = nullptr;
};

} // namespace letters
