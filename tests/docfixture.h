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
    if (!dm::runAction(nullptr, [&] { num = docs::save(frmDM->ADOConnection1, d); }))
        qFatal("document not saved");
    return num;
}

// A material purchase list longer than a list window reads at once, whose
// orders meet ties and texts of every kind: `documents` purchases of `lines`
// lines each (one of them deleted), over materials named in Chinese, in
// Latin letters of either case, in digits, with accents, beyond U+FFFF and
// empty; their first attribute is partly NULL or empty. Amounts repeat and
// half of them go beyond four decimals; the lines of the second purchase
// share one line number. Returns the number of live lines.
inline int longPurchaseList(testkit::Env &env, int documents = 14, int lines = 90)
{
    const QStringList names{"钢板", "螺丝", "冷轧钢板", "薄钢板", "张", "中", "长", "重", "行", "Bolt", "bolt", "BOLT",
                            "nut", "Nut", "10", "9", "2", "a1", "a10", "é", "e", "Ω", "", "  ", "x-y", "xy",
                            "\U00020000", "\uE000", "阿胶"};
    QVector<qint64> items;
    for (int i = 0; i < names.size(); ++i)
        items << env.addItem(QStringLiteral("UCL"), QStringLiteral("CL%1").arg(i, 6, 10, QLatin1Char('0')), names.at(i), 1);
    env.conn().exec(QStringLiteral("UPDATE UCL SET theF3 = CASE ID % 4 WHEN 0 THEN NULL WHEN 1 THEN '' "
                                   "WHEN 2 THEN 'Q' || (ID % 3) ELSE '钢' || (ID % 5) END"));
    const qint64 supplier = env.addPartner(QStringLiteral("宏达五金"), QStringLiteral("供应商"));
    QStringList numbers;
    if (!dm::runAction(nullptr, [&] {
            for (int d = 0; d < documents; ++d) {
                QVector<docs::Line> l;
                for (int i = 0; i < lines; ++i) {
                    const double price = 1 + (i + d) % 5, count = 1 + i % 3;
                    l.push_back({items.at((d * 7 + i) % items.size()), price, count, price * count});
                }
                numbers << save(reg::Doc::CG, {{"UID", supplier}}, l);
            }
            env.conn().exec(QStringLiteral("UPDATE UCG_List SET theMoney = (ID % 7) / 3.0 WHERE ID % 2 = 0"));
            env.conn().exec(QStringLiteral("UPDATE UCG_List SET theBH = 1 WHERE theNum = ?"), {numbers.value(1)});
            env.conn().exec(QStringLiteral("UPDATE UCG SET theDel = '是' WHERE theNum = ?"), {numbers.value(2)});
        }))
        qFatal("purchases not saved");
    return (documents - 1) * lines;
}

} // namespace fixture
