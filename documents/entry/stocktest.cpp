/*
 * Implements the stock test. tested() reads the side's switch, and shortage() sums each item over
 * its lines and reads the warehouse's stock once per distinct item. shortageAtPicking() judges
 * each line only against its captured figure, and require() throws a refusal when the switch is on
 * and shortage() finds a line.
 */
#include "documents/entry/stocktest.h"

#include "platform/msgbox.h"
#include "shell/datamodule/dm.h"
#include "shell/datamodule/runvalues.h"

#include <QHash>

namespace entry::stock {

namespace {

// Quantities compared as the forms show them (15 significant digits), so
// 0.1 + 0.2 of an item needs exactly 0.3.
double shown(double v)
{
    return dm::toNum(dm::numText(v));
}

} // namespace

bool tested(md::ItemKind items)
{
    const QString &sw = items == md::ItemKind::Material ? rt.theCLFKC : rt.theSPFKC;
    return sw == QStringLiteral("否");
}

std::optional<Line> shortage(db::Connection &conn, md::ItemKind items, const QString &warehouse, const QVector<Line> &lines)
{
    // Lines are summed per item first, so lines of 3 and 4 of one item need 7; against a stock of
    // 5 both fail, and the first of them in grid order is returned.
    QHash<qint64, double> need;
    for (const Line &l : lines)
        need[l.item] += l.count;
    const QString sql = items == md::ItemKind::Material
                            ? QStringLiteral("SELECT SUM(theCount) FROM UCL_KC WHERE (theCK = ?) AND (CLID = ?)")
                            : QStringLiteral("SELECT SUM(theCount) FROM USP_KC WHERE (theCK = ?) AND (SPID = ?)");
    QHash<qint64, double> held;
    for (auto it = need.cbegin(); it != need.cend(); ++it) {
        db::Query q(conn);
        q.open(sql, {warehouse, it.key()});
        // An empty result counts as a stock of 0.
        held.insert(it.key(), q.isEmpty() ? 0 : q.value(0, 0).toDouble());
    }
    for (const Line &l : lines)
        if (shown(need.value(l.item)) > shown(held.value(l.item)))
            return l;
    return std::nullopt;
}

std::optional<Line> shortageAtPicking(const QVector<Line> &lines)
{
    for (const Line &l : lines) {
        double figure = 0;
        // A figure that does not parse as a number leaves its line unjudged, like an empty one.
        if (!l.figure.isEmpty() && dm::parseNum(l.figure, &figure) && shown(l.count) > shown(figure))
            return l;
    }
    return std::nullopt;
}

QString refusalText(const Line &line)
{
    return line.name + QStringLiteral(" 库存数量不足！");
}

void require(db::Connection &conn, md::ItemKind items, const QString &warehouse, const QVector<Line> &lines, QWidget *focus)
{
    // When the switch allows negative stock, no query runs at all.
    if (!tested(items))
        return;
    if (const auto short_ = shortage(conn, items, warehouse, lines))
        throw ui::Refusal(refusalText(*short_), focus);
}

} // namespace entry::stock
