#include "documents/entry/refused.h"

#include "platform/msgbox.h"
#include "shell/datamodule/dm.h"
#include "shell/schema/registry.h"

namespace entry {

QString refusedText(const docs::Refused &refused)
{
    switch (refused.why) {
    case docs::Refused::Why::NotNumber:
        return dm::notNumberText(refused.caption);
    case docs::Refused::Why::Settled:
        return reg::qs(refused.type->name) + QLatin1Char(' ') + refused.number + QStringLiteral(" 已有")
               + reg::qs(reg::get(*refused.type->settledBy).name) + QLatin1Char(' ')
               + refused.settlers.join(QStringLiteral("、")) + QStringLiteral("，请先删除！");
    }
    return QString();
}

void told(const std::function<void()> &action)
{
    try {
        action();
    } catch (const docs::Refused &refused) {
        throw ui::Refusal(refusedText(refused));
    }
}

} // namespace entry
