#include "platform/dbimpl.h"

#include <QMutex>
#include <QRegularExpression>

#include <openssl/evp.h>

#include <cstring>
#include <optional>

#include <cerrno>
#include <fcntl.h>
#include <sys/xattr.h>
#include <sys/stat.h>
#include <unistd.h>

// Whose the journal beside a name is. The engine takes a journal beside
// the name it opened for its own file's and plays it into the file as it
// first reads it: a journal left beside a name by another file (the file
// that name had before, a program folder's earlier file, a backup put
// back) would write that file's pages into this one. A journal is played
// back only when it is proven this file's:
//
//   - its saved copy of the first page carries the file's salt (the first
//     16 bytes of an encrypted file, random for each file made), and
//   - that copy, decrypted with the file's key, is the file's first page
//     as it is now (the save had not written the first page; the copy is
//     encrypted anew, so only the decrypted pages compare), or the file
//     carries the mark of that very save: each save of the program names
//     its journal's nonce (the random seed of its first header) on the
//     file, in an extended attribute, before the engine writes a page of
//     it. Where the file system keeps no attributes, the salt decides.
//
// A journal that would play back no page and leaves the file's length as
// it is changes nothing; any other journal is not this file's.

namespace db {

namespace {

constexpr unsigned char kJournalMagic[] = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};
constexpr int kJournalMagicBytes = 8;
constexpr int kHeaderBytes = 28;
constexpr int kSaltBytes = 16;
constexpr quint32 kMostSector = 0x10000;
constexpr quint32 kMostPage = 65536;

// The file's encryption as this program makes its files (SQLCipher 3 as it
// comes): the key drawn from the passphrase by PBKDF2-HMAC-SHA1 of 64,000
// rounds over the salt (or given raw as x'<64 hex digits>'), each page
// AES-256-CBC but for a reserve of 48 bytes at its end that begins with
// the page's IV; the first page's first 16 bytes are the salt.
constexpr int kKdfRounds = 64000;
constexpr int kKeyBytes = 32;
constexpr int kReserveBytes = 48;

quint32 be32(const unsigned char *p)
{
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | quint32(p[3]);
}

bool powerOfTwo(quint32 v)
{
    return v != 0 && (v & (v - 1)) == 0;
}

bool readAt(int fd, void *into, qint64 bytes, qint64 at)
{
    return ::pread(fd, into, size_t(bytes), off_t(at)) == ssize_t(bytes);
}

// What the engine would do with a journal, as it plays back a hot one: the
// first page's copy it writes (empty when none), whether it writes any
// page, and the length it cuts the file to.
struct Playback {
    QByteArray firstPage;
    bool anyPage = false;
    qint64 cutTo = -1;
    quint32 pageSize = 0;
};

// Reads the journal as the engine plays it back: one header after another
// (each at a whole sector), each followed by its count of records (a page
// number, the page, a checksum over the page seeded by the header); a
// record whose checksum fails ends the playback, one past the file's
// length at the first header is passed over. None when its first header
// is not whole: the engine plays back nothing then.
std::optional<Playback> playbackOf(int fd, qint64 size)
{
    unsigned char header[kHeaderBytes];
    if (size < kHeaderBytes || !readAt(fd, header, kHeaderBytes, 0)
        || std::memcmp(header, kJournalMagic, kJournalMagicBytes) != 0)
        return std::nullopt;
    const quint32 sector = be32(header + 20), pageSize = be32(header + 24);
    if (pageSize < 512 || pageSize > kMostPage || !powerOfTwo(pageSize) || sector < 32 || sector > kMostSector
        || !powerOfTwo(sector))
        return std::nullopt;
    Playback p;
    p.pageSize = pageSize;
    const quint32 pages = be32(header + 16);
    p.cutTo = qint64(pages) * pageSize;
    QByteArray page(int(pageSize), '\0');
    qint64 at = 0;
    for (;;) {
        unsigned char h[16];
        if (at + sector > size || !readAt(fd, h, sizeof h, at) || std::memcmp(h, kJournalMagic, kJournalMagicBytes) != 0)
            break;
        quint32 records = be32(h + 8);
        const quint32 seed = be32(h + 12);
        at += sector;
        if (records == 0xffffffff)
            records = quint32((size - at) / (pageSize + 8));
        for (quint32 r = 0; r < records; ++r) {
            unsigned char number[4], sum[4];
            if (!readAt(fd, number, 4, at) || !readAt(fd, page.data(), pageSize, at + 4)
                || !readAt(fd, sum, 4, at + 4 + pageSize))
                return p;
            at += 8 + qint64(pageSize);
            quint32 check = seed;
            for (qint64 i = qint64(pageSize) - 200; i > 0; i -= 200)
                check += quint32(quint8(page.at(int(i))));
            const quint32 pageNo = be32(number);
            if (pageNo == 0 || check != be32(sum))
                return p;
            if (pageNo > pages)
                continue;
            p.anyPage = true;
            if (pageNo == 1 && p.firstPage.isEmpty())
                p.firstPage = page;
        }
        at = (at + sector - 1) / sector * sector;
    }
    return p;
}

// A first page (as stored: encrypted) decrypted with `pageKey`, from its
// 16th byte to its reserve; none when it does not decrypt to a database
// header of this page size (another key, another file).
std::optional<QByteArray> plainFirstPage(const QByteArray &page, const QByteArray &pageKey)
{
    const int size = int(page.size());
    const int text = size - kReserveBytes - kSaltBytes;
    if (pageKey.size() != kKeyBytes || text <= 32)
        return std::nullopt;
    QByteArray plain(text + 32, '\0');
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    int got = 0, last = 0;
    const bool ok =
        ctx
        && EVP_DecryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr, reinterpret_cast<const unsigned char *>(pageKey.constData()),
                              reinterpret_cast<const unsigned char *>(page.constData() + size - kReserveBytes))
               == 1
        && EVP_CIPHER_CTX_set_padding(ctx, 0) == 1
        && EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char *>(plain.data()), &got,
                             reinterpret_cast<const unsigned char *>(page.constData() + kSaltBytes), text)
               == 1
        && EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char *>(plain.data()) + got, &last) == 1;
    EVP_CIPHER_CTX_free(ctx);
    if (!ok || got + last != text)
        return std::nullopt;
    plain.truncate(text);
    // The header from its 16th byte: the page size, the file format's
    // versions, the reserve, the fixed payload fractions.
    const auto *h = reinterpret_cast<const unsigned char *>(plain.constData());
    const quint32 pageField = quint32(h[0]) << 8 | h[1];
    if ((size == 65536 ? 1u : quint32(size)) != pageField || h[2] < 1 || h[2] > 2 || h[3] < 1 || h[3] > 2
        || h[4] != kReserveBytes || h[5] != 64 || h[6] != 32 || h[7] != 32)
        return std::nullopt;
    return plain;
}

// The mark of the save last committed, on the file itself (see markSave).
constexpr char kSaveAttribute[] = "user.tovanel.save";
constexpr int kNonceAt = 12;
constexpr int kNonceBytes = 4;

// The nonce of the journal at `journal`: the seed of its first header's
// checksums, drawn at random by the engine for each save. The engine
// writes the header's first bytes (its magic) only once the journal is
// whole, before the file's pages: a save at work has them zeroed.
QByteArray nonceOf(const QByteArray &journal)
{
    const int fd = ::open(journal.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {};
    unsigned char h[kNonceAt + kNonceBytes];
    const bool read = readAt(fd, h, sizeof h, 0);
    ::close(fd);
    if (!read)
        return {};
    return QByteArray(reinterpret_cast<const char *>(h + kNonceAt), kNonceBytes);
}

} // namespace

QByteArray pageKey(const QString &key, const QByteArray &salt)
{
    if (salt.size() != kSaltBytes)
        return {};
    static const QRegularExpression raw(QStringLiteral("^[xX]'([0-9a-fA-F]{64})'$"));
    if (const auto m = raw.match(key); m.hasMatch())
        return QByteArray::fromHex(m.captured(1).toLatin1());
    static QMutex keptLock;
    static QString keptKey;
    static QByteArray keptSalt, kept;
    const QMutexLocker locked(&keptLock);
    if (!kept.isEmpty() && keptKey == key && keptSalt == salt)
        return kept;
    const QByteArray pass = key.toUtf8();
    QByteArray out(kKeyBytes, '\0');
    if (PKCS5_PBKDF2_HMAC_SHA1(pass.constData(), int(pass.size()), reinterpret_cast<const unsigned char *>(salt.constData()),
                               int(salt.size()), kKdfRounds, kKeyBytes, reinterpret_cast<unsigned char *>(out.data()))
        != 1)
        return {};
    keptKey = key;
    keptSalt = salt;
    kept = out;
    return out;
}

Journal journalBeside(const QByteArray &name, const struct stat &file, const JournalProof &proof)
{
    const QByteArray journal = name + "-journal";
    struct stat st {};
    if (::lstat(journal.constData(), &st) != 0)
        return Journal::None;
    // A link, a folder, a fifo in its place is never read through: the
    // engine would follow the link to whatever it points at.
    if (!S_ISREG(st.st_mode))
        return S_ISDIR(st.st_mode) ? Journal::None : Journal::Other;
    // The database file itself under that name too: its first bytes are a
    // salt, never a journal's; closing a description of it would drop the
    // engine's locks.
    if (st.st_dev == file.st_dev && st.st_ino == file.st_ino)
        return Journal::None;
    const int fd = ::open(journal.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return Journal::None;
    struct stat opened {};
    std::optional<Playback> p;
    if (::fstat(fd, &opened) == 0 && opened.st_dev == st.st_dev && opened.st_ino == st.st_ino)
        p = playbackOf(fd, qint64(opened.st_size));
    ::close(fd);
    if (!p)
        return Journal::None;
    if (!p->anyPage)
        return p->cutTo == qint64(file.st_size) ? Journal::None : Journal::Other;
    if (!proof.head || p->firstPage.size() < kSaltBytes)
        return Journal::Other;
    const QByteArray now = proof.head(int(p->pageSize));
    if (now.size() != qint64(p->pageSize) || now.left(kSaltBytes) != p->firstPage.left(kSaltBytes))
        return Journal::Other;
    const QByteArray key = pageKey(proof.key, now.left(kSaltBytes));
    const std::optional<QByteArray> plainNow = plainFirstPage(now, key);
    if (!plainNow)
        return Journal::KeyWrong;
    // The first page as the save found it: the save has not written it.
    if (plainFirstPage(p->firstPage, key) == plainNow)
        return Journal::Own;
    // The save had written it: the file names that save's journal.
    QByteArray mark(kNonceBytes, '\0');
    const ssize_t got = ::lgetxattr(name.constData(), kSaveAttribute, mark.data(), size_t(mark.size()));
    if (got < 0 && (errno == ENOTSUP || errno == EOPNOTSUPP))
        return Journal::Own;   // no marks here: the salt decides
    return got == kNonceBytes && mark == nonceOf(journal) ? Journal::Own : Journal::Other;
}

void markSave(const char *file)
{
    const QByteArray name(file);
    const QByteArray nonce = nonceOf(name + "-journal");
    if (!nonce.isEmpty())
        ::lsetxattr(name.constData(), kSaveAttribute, nonce.constData(), size_t(nonce.size()), 0);
}

} // namespace db


