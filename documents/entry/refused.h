#pragma once
// The clerk's words for a save, modify or delete the document engine
// refused (docs::Refused), told by the window that ran it.

#include "documents/effects.h"

#include <QString>

#include <functional>

namespace entry {

// "数量 不是有效的数字，请重新录入！"; "商品销售单 XS… 已有收款单 SK…、SK…，请先删除！".
QString refusedText(const docs::Refused &refused);

// Runs `action`, a part of a window's action that saves, modifies or
// deletes a document; a refusal of the engine goes on as the window's
// plain message (ui::Refusal, shown once the action has rolled back).
void told(const std::function<void()> &action);

} // namespace entry
