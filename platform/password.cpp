/*
 * Hashes passwords and checks them against stored hash strings through libsodium's crypto_pwhash
 * string calls; each call first runs init, whose static flag makes sodium_init run once and makes
 * every call throw if it failed.
 */
#include "platform/password.h"

#include <sodium.h>
#include <stdexcept>

namespace pw {

static void init()
{
    static const bool ok = sodium_init() >= 0;
    if (!ok)
        throw std::runtime_error("libsodium 初始化失败");
}

QString hash(const QString &password)
{
    init();
    QByteArray p = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, p.constData(), quint64(p.size()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw std::runtime_error("内存不足，无法保存密码");
    sodium_memzero(p.data(), size_t(p.size()));
    return QString::fromLatin1(out);
}

bool verify(const QString &storedHash, const QString &password)
{
    init();
    QByteArray h = storedHash.toLatin1();
    // An empty or overlong stored hash counts as a mismatch before the library reads it.
    if (h.isEmpty() || h.size() >= crypto_pwhash_STRBYTES)
        return false;
    QByteArray p = password.toUtf8();
    bool ok = crypto_pwhash_str_verify(h.constData(), p.constData(), quint64(p.size())) == 0;
    sodium_memzero(p.data(), size_t(p.size()));
    return ok;
}

} // namespace pw
