#pragma once

#include <QString>

namespace dbf {
class Table;
}

namespace qmk {

// The checks behind the sign-in dialog's OK button, apart from the widgets.
class SignIn
{
public:
    enum class Result { NoUser, AlreadySignedIn, WrongPassword, TooManyFailures, SignedIn };

    // users: positioned on the chosen user's row (or eof/empty for none).
    // inUse: the session table, open on its USERNO tag.
    SignIn(dbf::Table &users, dbf::Table &inUse);

    Result attempt(bool userChosen, const QString &typedPassword);
    int failures() const { return mFailures; }

    // The message the dialog shows for a result (empty for a signed-in user).
    QString message(Result result) const;

private:
    dbf::Table &mUsers;
    dbf::Table &mInUse;
    int mFailures = 0;
    QString mChosenName;
};

} // namespace qmk
