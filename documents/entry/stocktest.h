#pragma once
// The stock test of the documents that issue items (sales, losses,
// requisitions, production): no line may take more of an item than its
// warehouse holds, while the item side's negative-stock switch (theCLFKC,
// theSPFKC) is exactly "否". A service callable without a window.
//
// The authoritative test runs inside the save's transaction, on the stock of
// that moment, with every line of the same item summed: require() throws a
// ui::Refusal, shown after the rollback. A form whose validation order puts
// the stock message before other checks also runs shortage() (or, while no
// warehouse is chosen, shortageAtPicking()) at that place before writing.

#include "masterdata/itemside.h"

#include <QString>
#include <QVector>
#include <optional>

class QWidget;
namespace db { class Connection; }

namespace entry::stock {

// One document line as the test reads it.
struct Line {
    int line = 0;        // grid line 1..99
    qint64 item = 0;     // UCL.ID / USP.ID
    double count = 0;
    QString name{};      // item name, for the refusal
    QString figure{};    // stock listed when the line was picked ("" when none)
};

// The switch of the side forbids issues beyond stock.
bool tested(md::ItemKind items);

// The first line, in grid order, whose item (summed over all its lines)
// needs more than the warehouse holds now. Reads UCL_KC / USP_KC on `conn`;
// an item without a stock row there has 0.
std::optional<Line> shortage(db::Connection &conn, md::ItemKind items, const QString &warehouse, const QVector<Line> &lines);

// The first line whose quantity exceeds the stock figure captured when it
// was picked; lines without a figure are not judged.
std::optional<Line> shortageAtPicking(const QVector<Line> &lines);

// "<item name> 库存数量不足！"
QString refusalText(const Line &line);

// Inside the save's transaction on `conn`: when the switch forbids it and a
// line is short, throws ui::Refusal with the refusal text and `focus`.
void require(db::Connection &conn, md::ItemKind items, const QString &warehouse, const QVector<Line> &lines, QWidget *focus = nullptr);

} // namespace entry::stock
