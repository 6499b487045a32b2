/*
 * Tests PasswordHash: a stored hash verifies the typed password in any case, a stored value that
 * is not a hash is accepted as typed text and asks for rehashing, and an empty stored value
 * matches only an empty box.
 */
#include "core/PasswordHash.h"

#include <gtest/gtest.h>

using qmk::PasswordHash;

TEST(PasswordHash, StoredHashMatchesTheTypedPasswordInAnyCase)
{
    const QString stored = PasswordHash::hash(QStringLiteral("Secret1"));
    EXPECT_TRUE(PasswordHash::isHash(stored));
    // The stored form holds the password in no case, upper or lower.
    EXPECT_FALSE(stored.contains(QStringLiteral("SECRET1"), Qt::CaseInsensitive));
    bool rehash = true;
    EXPECT_TRUE(PasswordHash::verify(stored, QStringLiteral("secret1"), &rehash));
    EXPECT_FALSE(rehash);
    EXPECT_TRUE(PasswordHash::verify(stored, QStringLiteral("SECRET1")));
    EXPECT_FALSE(PasswordHash::verify(stored, QStringLiteral("secret2")));
    EXPECT_FALSE(PasswordHash::verify(stored, QString()));
}

TEST(PasswordHash, PasswordStoredAsTypedIsAcceptedOnceAndAsksForRehash)
{
    bool rehash = false;
    // Compared without case, and rehash is set so the caller can store a hash in its place.
    EXPECT_TRUE(PasswordHash::verify(QStringLiteral("Admin"), QStringLiteral("ADMIN"), &rehash));
    EXPECT_TRUE(rehash);
    EXPECT_FALSE(PasswordHash::verify(QStringLiteral("Admin"), QStringLiteral("admin2"), &rehash));
    // Set back to false on a failed check, even though the previous call left it true.
    EXPECT_FALSE(rehash);
}

TEST(PasswordHash, EmptyStoredPasswordSignsInWithAnEmptyBox)
{
    // An empty password hashes to an empty string, so an empty stored value still means no
    // password.
    EXPECT_TRUE(PasswordHash::hash(QString()).isEmpty());
    bool rehash = true;
    EXPECT_TRUE(PasswordHash::verify(QString(), QString(), &rehash));
    EXPECT_FALSE(rehash);
    EXPECT_FALSE(PasswordHash::verify(QString(), QStringLiteral("x")));
}
