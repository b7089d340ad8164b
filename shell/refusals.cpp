/*
 * Turns a workbook failure into the clerk's sentence. A missing sheet names the sheet. The three
 * size causes append their reason to the sentence naming the file; two of them quote the reader's
 * limits. None and Unreadable give that sentence alone.
 */
#include "shell/refusals.h"

#include "platform/workbook.h"

namespace shell {

QString workbookRefusal(const workbook::Failure &failure)
{
    using workbook::Cause;
    const QString unreadable = QStringLiteral("无法读取Excel文件 %1").arg(failure.path);
    QString why;
    switch (failure.cause) {
    case Cause::NoSheet:
        return QStringLiteral("Excel文件中没有工作表 %1").arg(failure.sheet);
    case Cause::TooLarge:
        why = QStringLiteral("文件的内容超出了能导入的范围");
        break;
    case Cause::BeyondRange:
        why = QStringLiteral("工作表的数据超出了能导入的范围（最多 %1 行、%2 列）")
                  .arg(workbook::kMaxRows)
                  .arg(workbook::kMaxColumns);
        break;
    case Cause::TooManyCells:
        why = QStringLiteral("工作表的数据超出了能导入的范围（最多 %1 个单元格）").arg(workbook::kMaxCells);
        break;
    case Cause::None:
    case Cause::Unreadable:
        return unreadable;
    }
    // For example, BeyondRange gives the unreadable sentence, a full-width colon, then the
    // rows-and-columns limit.
    return unreadable + QStringLiteral("：") + why;
}

} // namespace shell
