#pragma once

#include "platform/ui/Dialogs.h"

#include <QString>

namespace dbf {
class Table;
}

namespace qmk {

// What the user properties dialog collects for one user. An empty newPassword
// keeps the stored password; anything else replaces it.
struct UserProperties
{
    QString name;
    QString title;
    QString phone;
    QString extension;
    QString fax;
    int level = 10;
    QString newPassword;
};

// A refusal the users window shows: its text and the kind of box.
struct UserRefusal
{
    QString text;
    ui::BoxKind kind = ui::BoxKind::Information;
    bool isEmpty() const { return text.isEmpty(); }
};

// The rules of users.dbf apart from its window: unique user numbers, the
// administrator "000" that cannot be removed nor lose its level, new users at
// level 10, passwords kept only as hashes, and the signed-in user following
// changes made to their own row.
class UserList
{
public:
    static constexpr int NumberLength = 3;
    static constexpr int NameLength = 80;
    static constexpr int NewUserLevel = 10;

    // users: open on users.dbf; the tag EMPMSNUM is used for the look-ups.
    explicit UserList(dbf::Table &users);

    static QString administratorNumber() { return QStringLiteral("000"); }
    static bool isAdministrator(const QString &number);
    // The number as stored: trimmed and in upper case.
    static QString normalisedNumber(const QString &typed);
    // Up to three letters or digits (numbers may end up in file names).
    static bool isValidNumber(const QString &number);

    // Why a typed number cannot be used for a new user; empty when it can.
    UserRefusal newNumberRefusal(const QString &typed) const;
    // Why the user numbered `number` cannot be deleted; empty when it can.
    static UserRefusal deleteRefusal(const QString &number);
    static QString deleteQuestion(const QString &name);

    // Appends the new user's row (left in append state): number, name and level 10.
    void appendNew(const QString &number, const QString &name);
    // Writes the properties into the row in edit or append state. The level of
    // "000" is kept; the password is stored only as its hash.
    void writeProperties(const UserProperties &p);
    // After the row of `number` was stored: when it is the signed-in user, the shared
    // name, title and (except for "000") level follow it. Returns whether they did.
    static bool followSignedInUser(const QString &number, const UserProperties &p);

private:
    dbf::Table &mUsers;
};

} // namespace qmk
