/*
 * Applies the users-table rules through a table reference owned by the caller. Static helpers
 * normalise and check user numbers. newNumberRefusal looks numbers up on tag EMPMSNUM and puts the
 * current row back when it finds one. appendNew and writeProperties write into the current row,
 * and the caller stores it. followSignedInUser then copies the stored values into the shared
 * application state.
 */
#include "core/UserList.h"

#include "core/AppState.h"
#include "core/PasswordHash.h"
#include "platform/dbf/Table.h"

#include <QRegularExpression>

namespace qmk {

UserList::UserList(dbf::Table &users)
    : mUsers(users)
{
}

bool UserList::isAdministrator(const QString &number)
{
    // Both sides are normalised, so " 000 " counts as the administrator but "0" does not.
    return normalisedNumber(number) == administratorNumber();
}

QString UserList::normalisedNumber(const QString &typed)
{
    return typed.trimmed().toUpper();
}

bool UserList::isValidNumber(const QString &number)
{
    // The pattern is anchored, so it accepts only one to three ASCII letters or digits, with
    // nothing around them.
    static const QRegularExpression valid(QStringLiteral("^[A-Za-z0-9]{1,3}$"));
    return valid.match(number).hasMatch();
}

UserRefusal UserList::newNumberRefusal(const QString &typed) const
{
    const QString number = normalisedNumber(typed);
    if (number.isEmpty())
        return {QStringLiteral("The User Number cannot be blank."), ui::BoxKind::Information};
    if (!isValidNumber(number))
        return {QStringLiteral("A User Number is made of up to three letters or digits."),
                ui::BoxKind::Information};
    // The search moves the current row. When a match is found and the bookmark is not 0, the
    // earlier row is restored.
    mUsers.setCurrentTag(QStringLiteral("EMPMSNUM"));
    const dbf::Bookmark here = mUsers.bookmark();
    const bool exists = mUsers.findKey({number});
    if (exists && here != 0)
        mUsers.gotoBookmark(here);
    if (exists)
        return {QStringLiteral("A User named ") + number + QStringLiteral(" already exists."),
                ui::BoxKind::Warning};
    return {};
}

UserRefusal UserList::deleteRefusal(const QString &number)
{
    if (isAdministrator(number))
        return {QStringLiteral("The Administrator user cannot be removed."), ui::BoxKind::Information};
    return {};
}

QString UserList::deleteQuestion(const QString &name)
{
    return QStringLiteral("Do you want to delete ") + name + QStringLiteral("?");
}

void UserList::appendNew(const QString &number, const QString &name)
{
    mUsers.setCurrentTag(QStringLiteral("EMPMSNUM"));
    mUsers.append();
    mUsers.setText(QStringLiteral("EMPMSNUM"), normalisedNumber(number));
    mUsers.setText(QStringLiteral("EMPNAME"), name.left(NameLength));
    mUsers.setInteger(QStringLiteral("EMPLEVEL"), NewUserLevel);
}

void UserList::writeProperties(const UserProperties &p)
{
    mUsers.setText(QStringLiteral("EMPNAME"), p.name.left(NameLength));
    mUsers.setText(QStringLiteral("EMPLOC"), p.title);
    mUsers.setText(QStringLiteral("EMPPHONE"), p.phone);
    mUsers.setText(QStringLiteral("EMPEXT"), p.extension);
    mUsers.setText(QStringLiteral("EMPFAX"), p.fax);
    // The administrator test reads the number stored in the current row, not anything in p. A
    // level outside 1..10 is clamped, so 0 becomes 1 and 15 becomes 10.
    if (!isAdministrator(mUsers.text(QStringLiteral("EMPMSNUM"))))
        mUsers.setInteger(QStringLiteral("EMPLEVEL"), qBound(1, p.level, 10));
    // Only the hash is kept; an empty box leaves the stored password as it was.
    if (!p.newPassword.isEmpty())
        mUsers.setText(QStringLiteral("EMPPASS"), PasswordHash::hash(p.newPassword));
}

bool UserList::followSignedInUser(const QString &number, const UserProperties &p)
{
    AppState &st = appState();
    const QString no = normalisedNumber(number);
    // The comparison is made on normalised numbers, so changes to any other user's row leave the
    // shared state alone.
    if (no.isEmpty() || no != normalisedNumber(st.CurrentUserNo))
        return false;
    if (!isAdministrator(no))
        st.CurrentUserLevel = qBound(1, p.level, 10);
    // The shared name and title are cut to AppState::UserTextLength, not to NameLength.
    st.CurrentUserName = p.name.left(AppState::UserTextLength);
    st.CurrentUserTitle = p.title.left(AppState::UserTextLength);
    return true;
}

} // namespace qmk
