#include "platform/report/page.h"

namespace report {

QStringList Page::texts() const
{
    QStringList out;
    for (const Item &it : items)
        if (it.kind == Item::Text)
            out << it.text;
    return out;
}

const Item *Page::find(const QString &text, bool prefix) const
{
    for (const Item &it : items) {
        if (it.kind != Item::Text)
            continue;
        if (prefix ? it.text.startsWith(text) : it.text == text)
            return &it;
    }
    return nullptr;
}

QList<int> Document::pagesWith(const QString &text) const
{
    QList<int> out;
    for (int i = 0; i < pages.size(); ++i)
        if (pages[i].find(text))
            out << i;
    return out;
}

QStringList Document::allTexts() const
{
    QStringList out;
    for (const Page &p : pages)
        out << p.texts();
    return out;
}

} // namespace report
