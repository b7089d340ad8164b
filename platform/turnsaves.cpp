#include "platform/turns.h"

#include <QtEndian>

#include <cstring>
#include <vector>

#include <unistd.h>

// The saves told on the turn file, with the pages each wrote (turns.h): a
// copy that takes the database file again after other copies' saves lets go
// of those pages only.

namespace db {

namespace {

// The heads read at once as a copy walks back through the saves told.
constexpr quint64 kHeadsRead = 64;

// The sum that tells a head and its pages written whole (FNV-1a, 32 bits):
// a head half written, or pages of another save under it, are no save told.
quint32 sumOf(const uchar *bytes, size_t size, quint32 sum = 2166136261u)
{
    for (size_t i = 0; i < size; ++i)
        sum = (sum ^ bytes[i]) * 16777619u;
    return sum;
}

// The sum of a save told: its head (all but the sum's own bytes) and then
// its pages.
quint32 sumOfSave(const uchar *head, size_t headBytes, const QByteArray &pages)
{
    return sumOf(reinterpret_cast<const uchar *>(pages.constData()), size_t(pages.size()), sumOf(head, headBytes - 4));
}

} // namespace

void TurnFile::saved(const FileMark &before, const FileMark &after, const QVector<quint32> &pages)
{
    if (!usable() || pages.size() > kSavePagesTold)
        return;
    uchar count[kCounterBytes];
    sync();   // what other copies told before, on a network folder too
    quint64 number = 0;
    if (::pread(m_fd, count, sizeof count, kSavesBase) == ssize_t(sizeof count))
        number = qFromLittleEndian<quint64>(count);
    const quint64 slot = number % kSavesKept;
    QByteArray list(pages.size() * 4, Qt::Uninitialized);
    for (qsizetype i = 0; i < pages.size(); ++i)
        qToLittleEndian<quint32>(pages.at(i), reinterpret_cast<uchar *>(list.data()) + 4 * i);
    uchar head[kSaveHeadBytes];
    qToLittleEndian<quint64>(number + 1, head);
    memcpy(head + 8, before.data(), before.size());
    memcpy(head + 8 + before.size(), after.data(), after.size());
    qToLittleEndian<quint32>(quint32(pages.size()), head + 8 + 2 * before.size());
    qToLittleEndian<quint32>(sumOfSave(head, kSaveHeadBytes, list), head + kSaveHeadBytes - 4);
    qToLittleEndian<quint64>(number + 1, count);
    // The pages first, then the head that makes them a save told, then the
    // count that makes it the newest.
    const off_t pagesAt = kSavePagesBase + off_t(slot) * 4 * off_t(kSavePagesTold);
    if ((!list.isEmpty() && ::pwrite(m_fd, list.constData(), size_t(list.size()), pagesAt) != ssize_t(list.size()))
        || ::pwrite(m_fd, head, sizeof head, kSaveHeadsBase + kSaveHeadBytes * off_t(slot)) != ssize_t(sizeof head)
        || ::pwrite(m_fd, count, sizeof count, kSavesBase) != ssize_t(sizeof count))
        return;
    sync();
}

bool TurnFile::savedBetween(const FileMark &from, const FileMark &to, QVector<quint32> &pages)
{
    if (!usable())
        return false;
    sync();
    uchar count[kCounterBytes];
    if (::pread(m_fd, count, sizeof count, kSavesBase) != ssize_t(sizeof count))
        return false;
    const quint64 told = qFromLittleEndian<quint64>(count);
    const quint64 oldest = told > kSavesKept ? told - kSavesKept : 0;   // the oldest kept
    // The heads, by slot, read from the newest back as the walk needs them,
    // kHeadsRead at a time (a copy taking the file is most often a save or
    // two behind).
    std::vector<uchar> heads(size_t(kSaveHeadBytes * kSavesKept));
    quint64 readFrom = told;   // the heads of the saves numbered from this on are read
    const auto headOf = [&](quint64 number) -> const uchar * {
        if (number < readFrom) {
            const quint64 at = qMax(oldest, number >= kHeadsRead ? number + 1 - kHeadsRead : 0);
            // The slots of [at, readFrom): one piece, or two where the ring
            // wraps.
            for (quint64 n = at; n < readFrom;) {
                const quint64 slot = n % kSavesKept;
                const quint64 run = qMin(readFrom - n, kSavesKept - slot);
                const size_t bytes = size_t(kSaveHeadBytes * run);
                if (::pread(m_fd, heads.data() + kSaveHeadBytes * slot, bytes,
                            kSaveHeadsBase + kSaveHeadBytes * off_t(slot))
                    != ssize_t(bytes))
                    return nullptr;
                n += run;
            }
            readFrom = at;
        }
        return heads.data() + kSaveHeadBytes * (number % kSavesKept);
    };
    // From the newest save back: the newest that left the file as `to` is,
    // then the newest before it that left the file as that one found it,
    // and so on until the file as `from` is.
    FileMark mark = to;
    quint64 below = told;   // saves numbered below this only
    QVector<quint32> found;
    while (mark != from) {
        bool stepped = false;
        for (quint64 n = below; n > oldest && !stepped; --n) {
            const quint64 number = n - 1;
            const uchar *head = headOf(number);
            if (!head)
                return false;
            if (qFromLittleEndian<quint64>(head) != number + 1
                || memcmp(head + 8 + mark.size(), mark.data(), mark.size()) != 0)
                continue;
            const quint32 size = qFromLittleEndian<quint32>(head + 8 + 2 * mark.size());
            if (size > quint32(kSavePagesTold))
                return false;
            QByteArray list(qsizetype(size) * 4, Qt::Uninitialized);
            const off_t pagesAt = kSavePagesBase + off_t(number % kSavesKept) * 4 * off_t(kSavePagesTold);
            if (size > 0 && ::pread(m_fd, list.data(), size_t(list.size()), pagesAt) != ssize_t(list.size()))
                return false;
            if (sumOfSave(head, kSaveHeadBytes, list) != qFromLittleEndian<quint32>(head + kSaveHeadBytes - 4))
                return false;
            for (quint32 i = 0; i < size; ++i)
                found.append(qFromLittleEndian<quint32>(reinterpret_cast<const uchar *>(list.constData()) + 4 * i));
            memcpy(mark.data(), head + 8, mark.size());
            below = number;
            stepped = true;
        }
        if (!stepped)
            return false;
    }
    pages = found;
    return true;
}

} // namespace db
