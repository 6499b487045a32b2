#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace accounts {

// Names a new patient account: its name and number (neither may be blank) and whether the
// current account's patient and insurance data are copied. The caller checks for duplicates
// and creates the account (accounts::AccountOps).
class TFrmNewAccount : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmNewAccount(QWidget *parent = nullptr);

    QLineEdit *EdName = nullptr;
    QLineEdit *EdNumber = nullptr;
    QCheckBox *CkBxCopyData = nullptr;
    QPushButton *Button1 = nullptr;
    QPushButton *Button2 = nullptr;

public slots:
    void Button1Click();
};

} // namespace accounts
