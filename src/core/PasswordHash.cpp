/*
 * Hashes and verifies passwords with libsodium's password hashing strings, upper-casing the
 * password first so that case is ignored. verify also accepts a stored value that still holds the
 * password as typed, and it reports through needsRehash that the value should be replaced by a
 * hash.
 */
#include "core/PasswordHash.h"

#include <sodium.h>

#include <stdexcept>

namespace qmk {

namespace {

void ensureSodium()
{
    // sodium_init runs only on the first call. A failure is remembered, and every later call
    // throws again.
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw std::runtime_error("The password library could not be started.");
}

} // namespace

QString PasswordHash::hash(const QString &password)
{
    if (password.isEmpty())
        return {};
    ensureSodium();
    const QByteArray pw = password.toUpper().toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, pw.constData(), quint64(pw.size()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != 0)
        throw std::runtime_error("Not enough memory to protect the password.");
    // crypto_pwhash_str writes a text string ended by a zero byte, which fromLatin1 reads up to
    // that byte.
    return QString::fromLatin1(out);
}

bool PasswordHash::isHash(const QString &stored)
{
    return stored.startsWith(QLatin1String("$argon2"));
}

bool PasswordHash::verify(const QString &stored, const QString &typed, bool *needsRehash)
{
    if (needsRehash)
        *needsRehash = false;
    // Blanks around the stored value are dropped before its kind is tested.
    const QString s = stored.trimmed();
    if (isHash(s)) {
        ensureSodium();
        const QByteArray h = s.toLatin1();
        const QByteArray pw = typed.toUpper().toUtf8();
        return crypto_pwhash_str_verify(h.constData(), pw.constData(), quint64(pw.size())) == 0;
    }
    // A row written before passwords were protected: accepted once, then rewritten.
    const bool ok = s.toUpper() == typed.toUpper();
    // An empty stored value that matches an empty password asks for no rehash, since hash of an
    // empty password is empty too.
    if (ok && needsRehash && !s.isEmpty())
        *needsRehash = true;
    return ok;
}

} // namespace qmk
