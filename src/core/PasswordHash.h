#pragma once

#include <QString>

namespace qmk {

// Passwords are kept as hash strings of the upper-cased password, so that the
// comparison ignores case as users expect and no password sits in the table as typed.
class PasswordHash
{
public:
    // A hash string for the password (upper-cased first); empty for an empty password,
    // which signs in with an empty box.
    static QString hash(const QString &password);
    // Whether the stored value is one of our hash strings.
    static bool isHash(const QString &stored);
    // Compares a typed password with the stored value. A value still holding a
    // password as typed is compared ignoring case; needsRehash then tells the
    // caller to store hash(typed) in its place.
    static bool verify(const QString &stored, const QString &typed, bool *needsRehash = nullptr);
};

} // namespace qmk
