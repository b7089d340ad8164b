#pragma once
// Tens of thousands of material purchase lines for the list tests, written
// straight into the file: purchases saved through the effects engine with
// one line each, their lines then replaced by `lines` lines of the given
// amounts in turn (price the amount, quantity 1), line i going to purchase
// i % documents, its lines over two materials in turn ("钢板", "螺丝").
#include "tests/docfixture.h"

namespace fixture {

struct LongPurchases {
    qint64 supplier = 0;
    QVector<qint64> materials;
    QStringList numbers;   // in the order saved (the last listed first)
    qint64 units = 0;      // the exact sum of the amounts, in ten-thousandths
};

inline LongPurchases longPurchases(testkit::Env &env, int documents, int lines, const QVector<double> &amounts)
{
    LongPurchases p;
    p.supplier = env.addPartner(QStringLiteral("宏达五金"), QStringLiteral("供应商"));
    p.materials = {env.addItem(QStringLiteral("UCL"), QStringLiteral("CL000001"), QStringLiteral("钢板"), 1),
                   env.addItem(QStringLiteral("UCL"), QStringLiteral("CL000002"), QStringLiteral("螺丝"), 1)};
    dm::runAction(nullptr, [&] {
        for (int d = 0; d < documents; ++d)
            p.numbers << save(reg::Doc::CG, {{"UID", p.supplier}}, {{p.materials.first(), 1, 1, 1}});
    });
    db::Transaction t(env.conn());
    env.conn().exec(QStringLiteral("DELETE FROM UCG_List"));
    for (int i = 0; i < lines; ++i) {
        const double a = amounts.at(i % amounts.size());
        p.units += qRound64(a * 1e4);
        env.conn().exec(QStringLiteral("INSERT INTO UCG_List (theNum, theID, thePrice, theCount, theMoney, theBH) "
                                       "VALUES (?, ?, ?, 1, ?, ?)"),
                        {p.numbers.at(i % documents), p.materials.at(i / documents % 2), a, a, i / documents + 1});
    }
    t.commit();
    return p;
}

} // namespace fixture
