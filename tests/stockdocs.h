/*
 * Builds a docs::NewDocument of the type that `code` names and saves it with docs::save on the
 * shared data module's connection, inside dm::runAction, returning the number it was saved under.
 * Each header column of the type's header table takes its value from `given` first, then from the
 * fixed defaults, then an empty value of its kind.
 */
#pragma once
// Documents of any type saved through docs::save, as the entry forms would
// save them: every header column not given gets an empty text or 0, the
// totals are those of the lines, warehouses and persons have defaults.

#include "documents/effects.h"
#include "lists/filterpanel.h"
#include "lists/listwindow.h"
#include "shell/forms.h"
#include "shell/schema/schema.h"
#include "tests/testkit.h"

#include <QCheckBox>
#include <QTableView>
#include <memory>

namespace testkit {

inline QString saveDoc(const QString &code, const QVariantMap &given, const QVector<docs::Line> &lines,
                       const QVector<docs::Line> &second = {}, const QString &order = QString(),
                       const docs::SettledDoc &settles = {})
{
    const reg::DocType *t = reg::byCode(code);
    docs::NewDocument d;
    d.type = t;
    d.lines[0] = lines;
    d.lines[1] = second;
    d.orderNum = order;
    d.settles = settles;
    // The totals of the first lines fill theCount, theMoney and the CL columns, and those of
    // `second` fill the SP columns: first lines of 2 and 3 pieces give count[0] = 5.
    double count[2] = {}, money[2] = {};
    for (int i = 0; i < 2; ++i)
        for (const docs::Line &l : d.lines[i]) {
            count[i] += l.count;
            money[i] += l.money;
        }
    const bool material = t->itemSide == reg::Side::Material;
    const QVariantMap defaults{
        {"myDate", rt.theWorkDate}, {"theCK", material ? "材料仓库" : "商品仓库"}, {"theJSR", "店小二"},
        {"theCount", count[0]}, {"theMoney", money[0]}, {"CLCount", count[0]}, {"CLMoney", money[0]},
        {"SPCount", count[1]}, {"SPMoney", money[1]}, {"CLCK", "材料仓库"}, {"SPCK", "商品仓库"},
        {"theCL", "否"}, {"theMT", "现金"}, {"theMW", "掌柜"}};
    // Columns in this list stay out of the header even when `given` names them.
    static const QStringList automatic{"theDate", "theDel", "theNum", "UName", "theDX", "theYE"};
    for (const schema::Column &c : schema::table(QString::fromLatin1(t->header))->columns) {
        if (automatic.contains(c.name))
            continue;
        QVariant v = given.value(c.name, defaults.value(c.name));
        // A column found in neither map gets an empty text when its type is VARCHAR, else 0.
        if (!v.isValid())
            v = c.type.startsWith(QLatin1String("VARCHAR")) ? QVariant(QString()) : QVariant(0);
        d.header.insert(c.name, v);
    }
    QString num;
    // A failed save stops the whole test program with qFatal instead of returning an empty number.
    if (!dm::runAction(nullptr, [&] { num = docs::save(frmDM->ADOConnection1, d); }))
        qFatal("document not saved");
    return num;
}

} // namespace testkit
