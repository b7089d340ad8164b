#pragma once
// Why a workbook is not written: the causes the system and the library
// leave, told as a Failure. The writer (xlsx.h) hands a Failure on; the
// windows word it.

#include <QString>

namespace xlsx {

// Why a workbook was not written.
enum class Cause {
    None,
    NoWriter,      // the writer library is missing
    NoFolder,      // the folder does not exist, or a part of its path is a file
    NameTooLong,   // a name in the path, or the whole path, is longer than the file system takes
    IsFolder,      // the target's name is a folder's
    ReadOnly,      // the folder (or the file there) is on a read-only file system
    Denied,        // the folder (or the file there) may not be written
    DiskFull,      // no room left (or the user's quota used up)
    TempFull,      // no room left for the rows in the temporary folder (`detail`)
    Other,         // `detail` has the system's words; empty when even those are unknown
};
struct Failure {
    Cause cause = Cause::None;
    QString detail;   // the system's or the library's words
};

// The cause an errno tells.
Cause causeOf(int code);

// The failure an errno tells, in the system's words (`words` where
// there is no errno).
Failure failureOf(int code, const QString &words = QString());

// What stands in the way of a new file at `path` that is seen without
// writing anything: a folder that is missing or is a file, a name (or the
// whole path) longer than the file system takes, a folder of that name. A
// file made without a name (as the save file makes it) takes its name only
// at the end, so a name too long would otherwise show only then.
Failure inspect(const QString &path);

// Why no new file could be made in an existing folder: the save file
// leaves the reason in errno (`code`), or refuses a file there that may not
// be written without one; a file made without a name, as it is made, shows
// the folder's own refusal where the file system takes such files. A
// folder that takes no new files at all (as /proc, /sys) counts as one
// that may not be written.
Failure openFailure(const QString &path, int code, const QString &words);

// Why a workbook that was being written (or put in place) failed. A full
// disk does not always leave its errno behind the library's own calls: a
// file system with (almost) no room left, while the failed file still
// takes its room, is full.
Failure writeFailure(const QString &path, int code, const QString &words);

// Whether the workbook the library has written at `path` holds every
// part, its sheet at least `sheetBytes` long (the rows kept aside). The
// library writes the parts into temporary files before it packs them and
// does not notice when those writes fail: with its temporary folder full
// it packs empty or cut parts and reports success.
bool wholeWorkbook(const QString &path, qint64 sheetBytes);

// No room for the rows (or the parts) in the temporary `folder`.
Failure tempFull(const QString &folder);

} // namespace xlsx
