#pragma once

#include <QDialog>

#include <memory>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace dbf {
class Table;
}

namespace qmk {
class SignIn;
}

namespace admin {

// The sign-in dialog: a user chosen from the list and the password. OK means a
// user is signed in (and holds the session row); Cancel, or the third wrong
// password, means no one is.
class TFrmLogin : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmLogin(QWidget *parent = nullptr);
    ~TFrmLogin() override;

    bool tableOpenFailed() const { return mOpenFailed; }

public slots:
    void BtnOkClick();

private:
    void FormCreate();
    void selectUser(int index);

    QComboBox *LupUser = nullptr;
    QLineEdit *EdPassword = nullptr;
    QPushButton *BtnOk = nullptr;
    QPushButton *BtnCancel = nullptr;

    std::unique_ptr<dbf::Table> TblUsers;
    std::unique_ptr<qmk::SignIn> mSignIn;
    bool mOpenFailed = false;
};

} // namespace admin
