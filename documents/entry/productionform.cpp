/*
 * Ties the production form's material grid to its product grid. A product's bill of materials is
 * loaded into free material lines, each carrying the product's ID in the link cell. The product
 * grid's hooks keep those lines in step: they remove them when the product is erased, rescale them
 * when its quantity changes, and refuse a quantity before it is applied if a rescaled line or the
 * material totals would leave the number rule. fillFrom copies a stored production into both grids
 * without any links.
 */
#include "documents/entry/productionform.h"

#include "masterdata/itemside.h"
#include "platform/db.h"
#include "shell/datamodule/dm.h"

#include <QCheckBox>

QPointer<TfrmSC_In> frmSC_In;

namespace col = md::col;

TfrmSC_In::TfrmSC_In(QWidget *owner) : TEntryForm(reg::Doc::SC, owner)
{
    // The product grid's upkeep carries its bill lines along.
    StringGrid2->erased = [this](int, const QString &item) {
        removeLinked(item);
        mySum();
    };
    StringGrid2->recomputed = [this](int line) {
        rescaleLinked(line);
        mySum();
    };
    // The refuses hook runs before a quantity is applied, so rescaleLinked only ever sees
    // quantities that linkedFault has let through.
    StringGrid2->refuses = [this](int line) { return linkedFault(line); };
}

QVector<int> TfrmSC_In::linkedLines(const QString &id) const
{
    QVector<int> lines;
    // Without this check, an empty id would match every line whose link cell is empty, and an
    // erase would clear unlinked materials.
    if (id.isEmpty())
        return lines;
    for (int r = 1; r <= md::kLines; ++r)
        if (StringGrid1->cell(col::Link, r) == id)
            lines << r;
    return lines;
}

void TfrmSC_In::removeLinked(const QString &id)
{
    for (int r : linkedLines(id))
        StringGrid1->clearLine(r);
}

TfrmSC_In::Scaled TfrmSC_In::scaled(int materialLine, int productLine) const
{
    const double made = dm::toNum(StringGrid2->cell(col::Count, productLine));
    Scaled s;
    // The quantity is the per-unit count times the product quantity, and the amount is the price
    // times that rounded quantity. For example, BomCount 2.5 with 4 made gives 10, and at price
    // 3.2 the amount is 32.
    s.count = db::roundMoney(dm::toNum(StringGrid1->cell(col::BomCount, materialLine)) * made);
    s.money = db::roundMoney(dm::toNum(StringGrid1->cell(col::Price, materialLine)) * s.count);
    return s;
}

std::optional<md::CellFault> TfrmSC_In::linkedFault(int productLine) const
{
    // Holds each linked line's would-be quantity and amount, so that totalsRefuse can weigh the
    // totals as if the linked lines already held them.
    QHash<int, md::Totals> rescaled;
    for (int r : linkedLines(StringGrid2->cell(col::ID, productLine))) {
        const Scaled s = scaled(r, productLine);
        rescaled.insert(r, {s.count, s.money});
        // The quantity is tested before the amount, so a line beyond the rule on both names the
        // quantity column. The fault always sits on the product line's Count cell.
        const int beyond = !dm::validNum(s.count) ? col::Count : !dm::validNum(s.money) ? col::Money : -1;
        if (beyond >= 0)
            return md::CellFault{productLine, col::Count,
                                 QStringLiteral("%1信息 第%2行 %3 超出允许范围！")
                                     .arg(StringGrid1->side().word)
                                     .arg(r)
                                     .arg(StringGrid1->title(beyond))};
    }
    // The material totals the linked lines would add up to.
    if (const auto text = StringGrid1->totalsRefuse(rescaled))
        return md::CellFault{productLine, col::Count, *text};
    return std::nullopt;
}

void TfrmSC_In::rescaleLinked(int productLine)
{
    for (int r : linkedLines(StringGrid2->cell(col::ID, productLine))) {
        // A quantity the linked lines cannot take, typed or one more of
        // the product typed again, is refused before it gets here
        // (linkedFault).
        const Scaled s = scaled(r, productLine);
        StringGrid1->setCell(col::Count, r, dm::numText(s.count));
        StringGrid1->setCell(col::Money, r, dm::numText(s.money));
    }
}

void TfrmSC_In::myZDCL(const QString &SPID)
{
    // Nothing loads while the option is unticked or no product is picked.
    if (!optionTicked() || SPID.isEmpty())
        return;
    // The bill's own price and per-unit quantity; its materials whether or
    // not they were deleted since.
    const QString sql = QStringLiteral("SELECT UCL.theNum AS code, UCL.theName AS name, UCL.theF3 AS f3, UCL.theF4 AS f4, "
                                       "UCL.theUnit AS unit, USP_CL.thePrice AS price, USP_CL.theCount AS count, "
                                       "USP_CL.CLID AS id FROM USP_CL INNER JOIN UCL ON USP_CL.CLID = UCL.ID "
                                       "WHERE (USP_CL.SPID = ?) ORDER BY UCL.theName, UCL.theF3, UCL.theF4, UCL.theUnit ");
    db::Query q(frmDM->ADOConnection1);
    // SPID is bound as a number; a text that is not numeric becomes 0.
    q.open(sql, {SPID.toLongLong()});
    int r = 1;
    for (q.first(); !q.eof(); q.next()) {
        // The next free line: bill lines fill the gaps first.
        while (r <= md::kLines && StringGrid1->hasItem(r))
            ++r;
        if (r > md::kLines)
            break;
        const QString price = q.field(QStringLiteral("price"));
        const QString count = q.field(QStringLiteral("count"));
        // Cleared first so that cells left on a line without an item do not carry over.
        StringGrid1->clearLine(r);
        md::writeLine(*this, md::Grid::StringGrid1, r,
                      {q.field(QStringLiteral("code")), q.field(QStringLiteral("name")), q.field(QStringLiteral("f3")),
                       q.field(QStringLiteral("f4")), q.field(QStringLiteral("unit")), price, count,
                       md::lineAmount(price, count), q.field(QStringLiteral("id"))});
        StringGrid1->setCell(col::Link, r, SPID);
        // BomCount keeps the per-unit quantity that the rescale multiplies. Count starts at that
        // same per-unit figure until the product's quantity changes.
        StringGrid1->setCell(col::BomCount, r, count);
        ++r;
    }
    mySum();
}

void TfrmSC_In::fillFrom(const QVector<md::FilledLine> &materials, const QVector<md::FilledLine> &products)
{
    md::fillLines(*this, md::Grid::StringGrid1, materials);
    md::fillLines(*this, md::Grid::StringGrid2, products);
    mySum();
    mySum2();
    // Unticking 连续新增 makes the first save close the form.
    CheckBox1->setChecked(false);
}
