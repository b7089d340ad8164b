#pragma once
// The clerk's words for what the layers below found and refused: each
// layer hands a fact up (a cause and the names involved); the window that
// ran the action shows the sentence made here.

#include <QString>

namespace workbook { struct Failure; }

namespace shell {

// Why the workbook reader (platform/workbook.h) read no sheet, naming the
// file or the sheet asked for: "无法读取Excel文件 …", "Excel文件中没有工作表 …".
QString workbookRefusal(const workbook::Failure &failure);

} // namespace shell
