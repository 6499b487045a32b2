#pragma once

#include <QWidget>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
namespace qmk {
class TQMKPlace;
}

namespace dbf {
class Table;
class TableModel;
}

namespace qmk {
class UserList;
}

// The "Users" window: every user of users.dbf in number order, with new,
// delete and properties. It keeps its own users cursor; each post is flushed at
// once so that the sign-in lists of other workstations see it.
class TFrmUsers : public QWidget
{
    Q_OBJECT
public:
    explicit TFrmUsers(QWidget *parent = nullptr);
    ~TFrmUsers() override;

    QLabel *Label1 = nullptr;
    QLineEdit *Edit1 = nullptr;
    QTableView *DBGrid1 = nullptr;
    QPushButton *BtnNew = nullptr;
    QPushButton *BtnDelete = nullptr;
    QPushButton *BtnProperties = nullptr;
    QPushButton *BtnClose = nullptr;
    qmk::TQMKPlace *Placement1 = nullptr;

    dbf::Table &usersTable() { return *TblUsers; }
    dbf::TableModel *DSUsers() const { return mModel; }
    bool tableOpenFailed() const { return mOpenFailed; }

    static constexpr int MinWidth = 365;
    static constexpr int MinHeight = 200;

signals:
    // The signed-in user's own row was changed: CurrentUserLevel, CurrentUserName
    // and CurrentUserTitle already hold the new values.
    void signedInUserChanged();

public slots:
    void Edit1Change(const QString &text);
    void BtnNewClick();
    void BtnDeleteClick();
    void BtnPropertiesClick();
    void BtnCloseClick();
    void UpdateButtons();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    void FormShow();
    void TblUsersAfterPost();
    // Puts the cursor on the grid's current row; false when there is none.
    bool syncCursorToGrid();
    void selectCursorRow();
    void closeWindow();

    std::unique_ptr<dbf::Table> TblUsers;
    std::unique_ptr<qmk::UserList> mUsers;
    dbf::TableModel *mModel = nullptr;
    bool mOpenFailed = false;
    bool mShown = false;
};
