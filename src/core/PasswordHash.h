#pragma once

#include <QString>

// Operator passwords are kept as Argon2id hashes (libsodium), never in the clear.
namespace PasswordHash {

QString hash(const QString& password);
bool verify(const QString& storedHash, const QString& password);
// Whether a stored value is a hash (older databases may still hold the password itself).
bool isHash(const QString& stored);

} // namespace PasswordHash
