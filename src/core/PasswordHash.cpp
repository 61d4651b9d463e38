/*
 * Hashes and checks operator passwords in libsodium's crypto_pwhash string form. Each public entry
 * point first makes sure the library has been initialised.
 */
#include "PasswordHash.h"

#include <sodium.h>
#include <stdexcept>

namespace PasswordHash {

namespace {

void ensureInit() {
    // A function-local static is initialised once, so sodium_init runs only on the first call; a
    // failed result is kept and makes every later call throw.
    static const bool ok = sodium_init() >= 0;
    if (!ok)
        throw std::runtime_error("libsodium could not be initialised");
}

} // namespace

QString hash(const QString& password) {
    ensureInit();
    const QByteArray pw = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, pw.constData(), static_cast<unsigned long long>(pw.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw std::runtime_error("out of memory while hashing a password");
    return QString::fromLatin1(out);
}

bool verify(const QString& storedHash, const QString& password) {
    ensureInit();
    // A stored value without the Argon2id prefix is refused here, before libsodium sees it.
    if (!isHash(storedHash))
        return false;
    const QByteArray h = storedHash.toLatin1();
    const QByteArray pw = password.toUtf8();
    return crypto_pwhash_str_verify(h.constData(), pw.constData(),
                                    static_cast<unsigned long long>(pw.size())) == 0;
}

bool isHash(const QString& stored) {
    return stored.startsWith(QLatin1String("$argon2id$"));
}

} // namespace PasswordHash
