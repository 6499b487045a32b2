#pragma once

#include "core/TableListWindow.h"
#include "core/UserList.h"

namespace admin {

// The "Users" window: every user of users.dbf in number order, with new,
// delete and properties. It keeps its own users cursor; each post is flushed at
// once so that the sign-in lists of other workstations see it.
class TFrmUsers : public qmk::TableListWindow
{
    Q_OBJECT
public:
    explicit TFrmUsers(QWidget *parent = nullptr);

    dbf::Table &usersTable() { return TblUsers; }
    dbf::TableModel *DSUsers() const { return model(); }
    bool tableOpenFailed() const { return openFailed(); }

signals:
    // The signed-in user's own row was changed: CurrentUserLevel, CurrentUserName
    // and CurrentUserTitle already hold the new values.
    void signedInUserChanged();

protected:
    bool appendNew() override;
    bool editRow() override;
    bool confirmDelete() override;
    void rowStored(bool added) override;

private:
    dbf::Table &TblUsers;
    qmk::UserList mUsers;
    // The number and properties of the row last confirmed in the properties dialog.
    QString mEditedNumber;
    qmk::UserProperties mEdited;
};

} // namespace admin
