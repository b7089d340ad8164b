#pragma once
// The database file brought to this build's layout as the program opens
// it: the progress window of a conversion and the clerk's words for what
// the schema layer (shell/schema/layout.h) found and did.

#include <QString>

class QWidget;

namespace db { class Connection; }
namespace schema { struct FileLayout; }

namespace shell {

// Brings the database file of `conn` to the layout of this build as the
// program opens it, before anything else reads it (shell/schema/layout.h):
// a file of this layout is only looked at; a file of an earlier layout of
// this program is converted in one transaction, with a progress window on
// a file of kConversionProgressFrom bytes or more (one step an index; no
// box while it runs; `window`, when given, is held while the window is
// put on screen); any other file is refused at once. Where another copy
// converts the file, this one waits for it for as long as that copy lives
// (its window, on such a file, says so at once, and from a second into the
// wait says it again with how long the wait has lasted, in place of the
// first: the sentence shows once), and then opens the file as it is.
// Throws db::Error: the refusal naming the file's version and this one, or
// the error that ended the conversion or the wait, the file as it was.
struct LayoutOpened {
    // The layout the file had: this build's when it was opened as it was;
    // the one another copy converted it from, when this copy waited for it.
    int from = 0;
    bool converted = false;   // this copy converted the file
    bool waited = false;      // another copy converted it while this one waited
};
LayoutOpened openLayout(db::Connection &conn, QWidget *window);
// A smaller file converts in a moment: a window would only flash.
inline constexpr qint64 kConversionProgressFrom = 16 * 1024 * 1024;
// Tests show the progress window on any file; -1 restores the size above.
void setConversionProgressFrom(qint64 bytes);
// The progress window's label: the steps done and their number; or, while
// another copy converts the file, that it does (and, once the wait for it
// has lasted a second, the notice of the wait, ui::waitText).
inline const QString kConvertingLabel = QStringLiteral("正在把数据库文件转换为本版本的数据格式：%1 / %2");
inline const QString kOtherConvertingLabel =
    QStringLiteral("数据库文件正由另一个运行中的本软件转换为本版本的数据格式，请稍候……");

// The sentence that refuses a file neither of this layout nor of an earlier
// one it can be brought from (FileLayout::refused), naming its version and
// this one. `path` is the file.
QString layoutRefusal(const schema::FileLayout &file, const QString &path);
inline const QString kLayoutLater = QStringLiteral(
    "数据库文件“%1”的数据格式是第 %2 版，比本软件的数据格式（第 %3 版）新，应当用较新版本的本软件打开；"
    "本软件没有打开它，也没有改动它");
inline const QString kLayoutUnconvertible = QStringLiteral(
    "数据库文件“%1”的数据格式是第 %2 版，本软件的数据格式是第 %3 版，不能转换它；本软件没有打开它，也没有改动它");
inline const QString kLayoutUnknown = QStringLiteral(
    "数据库文件“%1”没有标明数据格式的版本，其中的表和索引也不是本软件早期版本的格式；本软件的数据格式是第 %2 版，"
    "不能转换它，没有打开它，也没有改动它");

} // namespace shell
