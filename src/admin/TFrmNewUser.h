#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace qmk {
class UserList;
}

namespace admin {

// Asks for the number and name of a new user. OK stays open, with the number
// box focused, while the number is blank or already taken.
class TFrmNewUser : public QDialog
{
    Q_OBJECT
public:
    // users: the users window's rules over its own users cursor.
    explicit TFrmNewUser(qmk::UserList &users, QWidget *parent = nullptr);

    // What was typed, as it is stored.
    QString userNumber() const;
    QString userName() const;

public slots:
    void BtnOKClick();

private:
    QLineEdit *mUserNumber = nullptr;
    QLineEdit *mUserName = nullptr;
    QPushButton *BtnOK = nullptr;
    QPushButton *BtnCancel = nullptr;
    qmk::UserList &mUsers;
};

} // namespace admin
