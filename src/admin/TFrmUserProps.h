#pragma once

#include "core/UserList.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace dbf {
class Table;
}

namespace admin {

// All properties of one user, edited on the current row of the users window's
// cursor, which the caller has put into edit or append state; the caller posts
// on OK and cancels otherwise. The password box starts empty and never shows the
// stored password: left empty it keeps it, anything typed replaces it.
class TFrmUserProps : public QDialog
{
    Q_OBJECT
public:
    TFrmUserProps(dbf::Table &users, QWidget *parent = nullptr);

    // What the boxes hold (the level as chosen in the list).
    qmk::UserProperties properties() const;

public slots:
    void Button1Click();

private:
    void FormCreate();

    QLineEdit *EdNumber = nullptr;
    QLineEdit *EdName = nullptr;
    QLineEdit *EdTitle = nullptr;
    QLineEdit *EdPhone = nullptr;
    QLineEdit *EdExt = nullptr;
    QLineEdit *EdFax = nullptr;
    QComboBox *CbLevel = nullptr;
    QLineEdit *EdPassword = nullptr;
    QPushButton *mOkButton = nullptr;
    QPushButton *mCancelButton = nullptr;

    dbf::Table &mUsers;
};

} // namespace admin
