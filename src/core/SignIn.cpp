#include "core/SignIn.h"

#include "core/AppState.h"
#include "core/PasswordHash.h"
#include "core/SharedTables.h"
#include "platform/dbf/Table.h"

namespace qmk {

SignIn::SignIn(dbf::Table &users, dbf::Table &inUse)
    : mUsers(users)
    , mInUse(inUse)
{
}

QString SignIn::message(Result result) const
{
    switch (result) {
    case Result::NoUser: return QStringLiteral("Please select a user.");
    case Result::AlreadySignedIn:
        return mChosenName + QStringLiteral(" is already logged in.  Please select another user.");
    case Result::WrongPassword:
    case Result::TooManyFailures: return QStringLiteral("Incorrect user password.");
    case Result::SignedIn: break;
    }
    return {};
}

SignIn::Result SignIn::attempt(bool userChosen, const QString &typedPassword)
{
    if (!userChosen || !mUsers.isOpen() || mUsers.eof() || mUsers.bof() || mUsers.isEmpty())
        return Result::NoUser;
    const QString number = mUsers.text(QStringLiteral("EMPMSNUM"));
    mChosenName = mUsers.text(QStringLiteral("EMPNAME"));

    // A live session elsewhere is refused before the password is looked at.
    mInUse.setCurrentTag(QStringLiteral("USERNO"));
    if (mInUse.findKey({number}))
        return Result::AlreadySignedIn;

    bool rehash = false;
    if (!PasswordHash::verify(mUsers.text(QStringLiteral("EMPPASS")), typedPassword, &rehash)) {
        ++mFailures;
        return mFailures >= 3 ? Result::TooManyFailures : Result::WrongPassword;
    }
    if (rehash) {
        mUsers.edit();
        mUsers.setText(QStringLiteral("EMPPASS"), PasswordHash::hash(typedPassword));
        SharedTables::postAndFlush(mUsers);
    }

    // The session row stays in edit state, and so locked, until the program closes. Between its
    // post and the lock, a workstation starting at this moment may take it for the row of a
    // session that no longer runs and delete it: a row that cannot be held is written again.
    for (int attempt = 1;; ++attempt) {
        mInUse.append();
        mInUse.setText(QStringLiteral("USERNO"), number);
        mInUse.setBoolean(QStringLiteral("LOGGEDIN"), true);
        SharedTables::postAndFlush(mInUse);
        try {
            mInUse.edit();
            break;
        } catch (const dbf::DbfError &) {
            if (attempt == 5)
                throw;
        }
    }

    AppState &st = appState();
    st.CurrentUserNo = number.left(3);
    st.CurrentUserLevel = mUsers.integer(QStringLiteral("EMPLEVEL"));
    st.CurrentUserName = mChosenName.left(80);
    st.CurrentUserTitle = mUsers.text(QStringLiteral("EMPLOC")).left(80);
    return Result::SignedIn;
}

} // namespace qmk
