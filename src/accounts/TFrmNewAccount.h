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

    QString accountName() const;
    QString accountNumber() const;
    // Whether the current account's patient and insurance data go into the new account.
    bool copyData() const;

public slots:
    void Button1Click();

private:
    QLineEdit *EdName = nullptr;
    QLineEdit *EdNumber = nullptr;
    QCheckBox *CkBxCopyData = nullptr;
    QPushButton *mOkButton = nullptr;
    QPushButton *mCancelButton = nullptr;
};

} // namespace accounts
