#pragma once
// Saving documents of any type for the list tests, through the effects
// engine as the entry forms do: the caller names the values that matter,
// every other header column gets a plain default.
#include "documents/effects.h"
#include "shell/schema/schema.h"
#include "tests/testkit.h"

#include <QtGlobal>

namespace fixture {

// Saves a document of `doc` with `header` (columns by name) and `lines`.
// Defaults: the document date, an order's due date and the entry date are
// the work date; 经手人 "店小二", payer/payee "掌柜", method "现金"; the
// totals are the sums of the lines; nothing paid; empty texts elsewhere.
inline QString save(reg::Doc doc, QVariantMap header, const QVector<docs::Line> &lines = {},
                    const QString &orderNum = QString(), const docs::SettledDoc &settles = {})
{
    const reg::DocType &t = reg::get(doc);
    double count = 0, money = 0;
    for (const docs::Line &l : lines) {
        count += l.count;
        money += l.money;
    }
    const QVariantMap defaults{{"myDate", rt.theWorkDate}, {"JHDate", rt.theWorkDate}, {"SHDate", rt.theWorkDate},
                               {"theJSR", "店小二"}, {"theMW", "掌柜"}, {"theMT", "现金"}, {"theCount", count},
                               {"theMoney", money}, {"theSJ", 0}};
    for (const QString &c : schema::table(reg::qs(t.header))->columnNames())
        if (!header.contains(c))
            header.insert(c, defaults.value(c, QString()));
    docs::NewDocument d;
    d.type = &t;
    d.header = header;
    d.lines[0] = lines;
    d.orderNum = orderNum;
    d.settles = settles;   // a receipt or payment: the document it settles
    QString num;
    if (!dm::runAction(nullptr, [&] { num = docs::save(d); }))
        qFatal("document not saved");
    return num;
}

} // namespace fixture
