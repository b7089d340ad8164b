#pragma once
// Salted password hashes (Argon2id through libsodium). Only hashes are
// stored; a password is never kept or logged in the clear.
#include <QString>

namespace pw {
QString hash(const QString &password);
bool verify(const QString &storedHash, const QString &password);
}
