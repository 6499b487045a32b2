/*
 * The Users list window, built on the shared table list window with New, Delete and Properties,
 * showing Users.dbf by user number. New asks for a number and name in TFrmNewUser and appends
 * through qmk::UserList; Properties edits the row in TFrmUserProps and keeps the number and values
 * for rowStored. Once a row is stored, rowStored finds an added row again and emits
 * signedInUserChanged when UserList reports that the stored user is the signed-in one.
 */
#include "admin/TFrmUsers.h"

#include "admin/TFrmNewUser.h"
#include "admin/TFrmUserProps.h"
#include "core/TQMKPlace.h"
#include "core/WorkstationSettings.h"
#include "platform/dbf/TableModel.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>

namespace admin {

namespace {

const QString kNumber = QStringLiteral("EMPMSNUM");

} // namespace

TFrmUsers::TFrmUsers(QWidget *parent)
    : qmk::TableListWindow(
        QStringLiteral("FrmUsers"), QStringLiteral("Users"), 1170, New | Delete | Properties,
        QStringLiteral("This user is being changed at another workstation.  Please try again later."), parent)
    , TblUsers(table())
    , mUsers(TblUsers)
{
    // FormClose: the window is freed when closed.
    setAttribute(Qt::WA_DeleteOnClose);
    // The find box takes no more characters than a user number holds.
    addFindBox(QStringLiteral("Find User Number:"), 110, 60, true);
    mFindBox->setMaxLength(qmk::UserList::NumberLength);
    mGrid->verticalHeader()->hide();
    // The model is named only when the table opened.
    if (openTable(QStringLiteral("Users.dbf"), kNumber,
                  {{"EMPMSNUM", "User No.", 8},
                   {"EMPNAME", "User Name", 30},
                   {"EMPLEVEL", "Access Level", 11},
                   {"EMPLOC", "Title", 30},
                   {"EMPPHONE", "Phone No.", 20},
                   {"EMPEXT", "Extension", 10},
                   {"EMPFAX", "Fax No.", 20}}))
        model()->setObjectName(QStringLiteral("DSUsers"));
    mPlacement->setEntry(qmk::WorkstationSettings::UsersPlacement.keyName());
    resize(600, 300);
}

bool TFrmUsers::appendNew()
{
    bool confirmed = false;
    QString number;
    QString name;
    {
        // The grid is not repainted while the dialog is up, and repainting is turned on again
        // within the same block whatever exec returns.
        mGrid->setUpdatesEnabled(false);
        TFrmNewUser dialog(mUsers, this);
        confirmed = dialog.exec() == QDialog::Accepted;
        number = dialog.userNumber();
        name = dialog.userName();
        mGrid->setUpdatesEnabled(true);
    }
    // A cancelled dialog appends nothing.
    if (!confirmed)
        return false;
    mUsers.appendNew(number, name);
    return true;
}

bool TFrmUsers::editRow()
{
    // Kept before the dialog so rowStored can find the row and match the signed-in user.
    mEditedNumber = TblUsers.text(kNumber);
    TFrmUserProps dialog(TblUsers, this);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    mEdited = dialog.properties();
    // Only the shared name, title and level are wanted once the row is stored.
    mEdited.newPassword.clear();
    return true;
}

void TFrmUsers::rowStored(bool added)
{
    // After an add, the cursor is moved back to the row with the number kept by editRow.
    if (added)
        TblUsers.findKey({mEditedNumber});
    if (qmk::UserList::followSignedInUser(mEditedNumber, mEdited))
        emit signedInUserChanged();
}

bool TFrmUsers::confirmDelete()
{
    const qmk::UserRefusal refusal = qmk::UserList::deleteRefusal(TblUsers.text(kNumber));
    // A refusal is shown with its own kind of message, and no question is asked.
    if (!refusal.isEmpty()) {
        ui::dialogs().message(refusal.kind, refusal.text);
        return false;
    }
    return ui::dialogs().confirm(qmk::UserList::deleteQuestion(TblUsers.text(QStringLiteral("EMPNAME"))))
        == ui::Answer::Yes;
}

} // namespace admin
