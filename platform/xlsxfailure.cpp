/*
 * Turns errno values and the outcome of a write into a Cause plus the words to show. causeOf maps
 * groups of errno values to causes, and failureOf pairs that cause with the system's text, or with
 * the caller's words when the code is zero; every other function builds on these two. inspect
 * checks a path before anything is written, openFailure probes the folder after a create failed,
 * and writeFailure also treats a file system with almost no free space as full. wholeWorkbook
 * reopens the written zip to catch empty or short parts, and no state is kept between calls.
 */
#include "platform/xlsxfailure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <quazip/quazip.h>
#include <quazip/quazipfileinfo.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace xlsx {

namespace {

QString systemWords(int code)
{
    // std::strerror text, decoded from the locale's 8-bit encoding.
    return QString::fromLocal8Bit(std::strerror(code));
}

// Room the program may still take on the file system of `dir`; -1 unknown.
qint64 roomLeft(const QByteArray &dir)
{
    // f_bavail counts only the blocks open to unprivileged users, in units of f_frsize; for
    // example, 10 blocks of 4096 bytes give 40960, which is under kFullBelow.
    struct statvfs fs {};
    if (::statvfs(dir.constData(), &fs) != 0)
        return -1;
    return qint64(fs.f_bavail) * qint64(fs.f_frsize);
}

} // namespace

Cause causeOf(int code)
{
    switch (code) {
    case ENOENT:
    case ENOTDIR:
        return Cause::NoFolder;
    case ENAMETOOLONG:
        return Cause::NameTooLong;
    case EISDIR:
        return Cause::IsFolder;
    case EROFS:
        return Cause::ReadOnly;
    case EACCES:
    case EPERM:
        return Cause::Denied;
    case ENOSPC:
    case EDQUOT:
        return Cause::DiskFull;
    default:
        return Cause::Other;
    }
}

Failure failureOf(int code, const QString &words)
{
    // A code of 0 means no errno, so the caller's words stay; any nonzero code replaces them with
    // the system's text.
    return {causeOf(code), code ? systemWords(code) : words};
}

Failure inspect(const QString &path)
{
    const QFileInfo info(path);
    const QByteArray whole = QFile::encodeName(info.absoluteFilePath());
    const QByteArray dir = QFile::encodeName(info.absolutePath());
    // PATH_MAX includes the terminating null, hence >= rather than >.
    if (whole.size() >= PATH_MAX)
        return failureOf(ENAMETOOLONG);
    struct stat st {};
    // stat's errno gives the cause here: ENOENT or ENOTDIR become NoFolder, and EACCES becomes
    // Denied.
    if (::stat(dir.constData(), &st) != 0)
        return failureOf(errno);
    if (!S_ISDIR(st.st_mode))
        return failureOf(ENOTDIR);
    // pathconf returns -1 when the limit is indeterminate or on error, so NAME_MAX is used
    // instead.
    long longest = ::pathconf(dir.constData(), _PC_NAME_MAX);
    if (longest <= 0)
        longest = NAME_MAX;
    if (QFile::encodeName(info.fileName()).size() > longest)
        return failureOf(ENAMETOOLONG);
    // Only an existing folder of the target's name blocks the save; an existing file there may be
    // replaced.
    if (::stat(whole.constData(), &st) == 0 && S_ISDIR(st.st_mode))
        return failureOf(EISDIR);
    return {};
}

Failure openFailure(const QString &path, int code, const QString &words)
{
    const QFileInfo info(path);
    const QByteArray whole = QFile::encodeName(info.absoluteFilePath());
    if (info.exists()) {
        if (::access(whole.constData(), W_OK) != 0)
            code = errno;
    } else {
        // An unnamed O_TMPFILE file shows whether the folder takes new files, and nothing is left
        // behind once it is closed. EOPNOTSUPP, EISDIR and EINVAL only mean that the kernel or
        // file system lacks O_TMPFILE, so the caller's code stands.
        const int fd = ::open(QFile::encodeName(info.absolutePath()).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
        if (fd >= 0)
            ::close(fd);
        else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            code = errno;
    }
    Failure f = failureOf(code, words);
    // The folder is known to exist, so NoFolder is reported as Denied, and so is a caller's
    // EOPNOTSUPP.
    if (f.cause == Cause::NoFolder || code == EOPNOTSUPP)
        f.cause = Cause::Denied;
    return f;
}

Failure writeFailure(const QString &path, int code, const QString &words)
{
    // (Almost) no room: less than a few of the file system's blocks, which
    // the failed file may still hold back.
    constexpr qint64 kFullBelow = 64 * 1024;
    const qint64 room = roomLeft(QFile::encodeName(QFileInfo(path).absolutePath()));
    // For example, code EIO with 8192 bytes free gives DiskFull with ENOSPC's text.
    if (causeOf(code) == Cause::DiskFull || (room >= 0 && room < kFullBelow))
        return {Cause::DiskFull, systemWords(causeOf(code) == Cause::DiskFull ? code : ENOSPC)};
    Failure f = failureOf(code, words);
    if (f.cause == Cause::NoFolder)   // the folder went away meanwhile
        f.cause = Cause::Other;
    return f;
}

bool wholeWorkbook(const QString &path, qint64 sheetBytes)
{
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdUnzip))
        return false;
    const QList<QuaZipFileInfo64> parts = zip.getFileInfoList64();
    zip.close();
    // An archive with no entries does not count as whole.
    bool whole = !parts.isEmpty();
    for (const QuaZipFileInfo64 &part : parts) {
        if (part.uncompressedSize == 0)
            whole = false;
        if (part.name.startsWith(QLatin1String("xl/worksheets/sheet")) && qint64(part.uncompressedSize) < sheetBytes)
            whole = false;
    }
    return whole;
}

Failure tempFull(const QString &folder)
{
    return {Cause::TempFull, QDir::toNativeSeparators(folder)};
}

} // namespace xlsx
