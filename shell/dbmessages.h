#pragma once
// The clerk's words for what the database connection found (db::Fault,
// platform/dbfault.h): a file kept locked, moved or replaced, a disk full,
// a wrong key, a file of two names, the engine's refusals. The window edge
// (ui::guarded, dm::runAction, the error box) shows an error through
// errorText, registered as the program starts (shell::setUpApplication).

#include "platform/db.h"

#include <QString>

namespace db { struct Fault; }

namespace shell {

// The sentence a clerk reads for `error`: a layer's own sentence as it
// is, or what the connection found in words.
QString errorText(const db::Error &error);
// What the connection found, in words.
QString faultText(const db::Fault &fault);

// The sentence for an engine error (`code` the engine's result code,
// extended or primary): file in use by another copy, disk full, read-only
// file, damaged file, a search text too long, ... The engine's text tells
// a search text too long from other statement errors; it is not part of
// the sentence.
QString engineMessage(int code, const QString &engineText);
// Who held the file, in the words of the boxes: "另一个运行中的本软件", ...
QString holderWords(db::Holder who);
// A file kept locked by `who`, for a save that wrote nothing (`save`) or
// a read that could not finish and changed nothing.
QString lockedMessage(db::Holder who, bool save);
// A file another copy of the program keeps locked, for a save.
inline const QString kFileInUse =
    QStringLiteral("数据库文件正被另一个运行中的本软件使用，这次没有保存任何内容，请稍后再试");
// A database file moved, deleted or replaced under an open connection
// (another file now at its path).
inline const QString kFileReplaced =
    QStringLiteral("数据库文件已被移动、删除或替换，数据无法读写，请关闭软件后重新打开");

} // namespace shell
