/*
 * Builds the material and product summaries. run reads the live items that pass the criteria in
 * one statement, then five separate per-item maps (four line quantities and the stock), and
 * appends them to every item row as Q1 to Q5. lineSum and periodWhere shape each quantity's
 * grouped read, byItem turns that read into a map keyed by item, and sheet turns the filled model
 * into the workbook with its per-column totals. SummaryDialog ties these together: 统计 runs run
 * into the dialog's own model and then, when the export right allows it, hands sheet's result to
 * lists::myExcel.
 */
#include "reports/summary.h"

#include "lists/filterpanel.h"
#include "lists/groupread.h"
#include "lists/listquery.h"
#include "lists/sum.h"
#include "lists/unitsum.h"
#include "platform/msgbox.h"
#include "shell/datamodule/dm.h"
#include "shell/datamodule/runvalues.h"

#include <QPushButton>
#include <QVBoxLayout>

// Default-constructed to null; QPointer falls back to null when the dialog it holds is destroyed.
QPointer<TfrmBB_CL> frmBB_CL;
QPointer<TfrmBB_SP> frmBB_SP;

namespace summary {

namespace {

using reg::Doc;

// clang-format off
const SideInfo kSides[] = {
    {.form = "TfrmBB_CL", .caption = "材料汇总统计", .title = "材料汇总表",
     .quantities = {{{.caption = "采购数量", .doc = Doc::CG,  .lineTable = 0, .partnerJoin = true},
                     {.caption = "生产数量", .doc = Doc::SC,  .lineTable = 0, .partnerJoin = false},
                     {.caption = "领用数量", .doc = Doc::CLY, .lineTable = 0, .partnerJoin = false},
                     {.caption = "报损数量", .doc = Doc::CBS, .lineTable = 0, .partnerJoin = false}}}},
    {.form = "TfrmBB_SP", .caption = "商品汇总统计", .title = "商品汇总表",
     .quantities = {{{.caption = "生产数量", .doc = Doc::SC,  .lineTable = 1, .partnerJoin = false},
                     {.caption = "完成数量", .doc = Doc::SWC, .lineTable = 0, .partnerJoin = false},
                     {.caption = "销售数量", .doc = Doc::XS,  .lineTable = 0, .partnerJoin = true},
                     {.caption = "报损数量", .doc = Doc::SBS, .lineTable = 0, .partnerJoin = false}}}},
};
// clang-format on

QString word(Side side)
{
    return side == Side::Material ? QStringLiteral("材料") : QStringLiteral("商品");
}

// Widens registry table and column names byte by byte into QString, one character per byte.
QString L(const char *s)
{
    return QString::fromLatin1(s);
}

} // namespace

// The aliases id and q are read back by position in byItem: column 0 is the item key and column 1
// its summed theCount.
lists::Select lineSum(const LineQuantity &q)
{
    const reg::DocType &t = reg::get(q.doc);
    const QString lines = L(t.lines[q.lineTable]), header = L(t.header);
    lists::Select s;
    s.columns = {lists::col(QStringLiteral("id"), lines + QStringLiteral(".theID"), QString()),
                 lists::col(QStringLiteral("q"), QStringLiteral("SUM(%1.theCount)").arg(lines), QString())};
    s.columns[0].collation = lists::collationOf(lines, QStringLiteral("theID"));
    // Each document with its partner, then its lines by number.
    QVector<lists::Join> joins;
    // With partnerJoin, SUnits is joined on the header's UID before the lines are joined on
    // theNum.
    if (q.partnerJoin)
        joins << lists::Join{QStringLiteral("SUnits"), QStringLiteral("%1.UID = SUnits.ID").arg(header)};
    joins << lists::Join{lines, QStringLiteral("%1.theNum = %2.theNum").arg(lines, header)};
    s.from = lists::partFrom(header, joins);
    // Only documents whose header theDel is '否' count, so a deleted document drops out of every
    // quantity.
    s.where = header + QStringLiteral(".theDel = '否'");
    s.groupBy = lines + QStringLiteral(".theID");
    // The header is the table whose keys are used to split the grouped read into parts.
    s.partTable = header;
    return s;
}

// An unticked period gives an empty Where, so the quantity covers every date. A ticked one adds an
// inclusive BETWEEN on the header's myDate, with both ends as yyyy-MM-dd text, and starts with AND
// so it joins the select's own clause.
lists::Where periodWhere(const LineQuantity &q, const lists::FilterValue &period)
{
    lists::Where w;
    if (period.ticked) {
        w.sql = QStringLiteral(" AND (%1.myDate BETWEEN ? AND ?) ").arg(L(reg::get(q.doc).header));
        w.params << period.from.toString(QStringLiteral("yyyy-MM-dd")) << period.to.toString(QStringLiteral("yyyy-MM-dd"));
    }
    return w;
}

namespace {

// The sums of a grouped read by item key.
QHash<qint64, QVariant> byItem(db::Connection &conn, const lists::Select &s, const lists::Where &where)
{
    QHash<qint64, QVariant> out;
    const lists::Groups g = lists::readGroups(conn, s, where, {});
    QVariantList row;
    for (qsizetype i = 0; i < g.rows.size(); ++i) {
        g.rows.fill(i, &row);
        // A row with a null key is skipped, so lines without an item add to no one.
        if (!row.at(0).isNull())
            out.insert(row.at(0).toLongLong(), row.at(1));
    }
    return out;
}

// The expression is left empty: these columns only name model aliases and carry a caption and a
// sheet width for the export.
lists::Column sheetCol(const QString &alias, const QString &caption, double width, int flags = 0)
{
    lists::Column c = lists::col(alias, QString(), caption, 0, flags);
    c.sheetWidth = width;
    return c;
}

} // namespace

const SideInfo &info(Side side)
{
    // Index 0 is the material row of kSides and index 1 the product row, so that array's order
    // must follow Side.
    return kSides[side == Side::Material ? 0 : 1];
}

QVector<lists::Filter> filters(Side side)
{
    const bool material = side == Side::Material;
    const QString w = word(side);
    // 营业日期 compares no item column: it limits the line quantities.
    lists::Filter period = lists::pair(QStringLiteral("营业日期"), lists::Input::DateRange, {}, 0, 1);
    period.fromMonths = -1;
    // The period pair has to stay first, because run reads it through kPeriod (0). buildWhere
    // turns the remaining pairs into the clause on the item table I.
    return {
        period,
        lists::lookupPair(w + QStringLiteral("分类"), QStringLiteral("I.theType"),
                          material ? dm::Lookup::ST_CL : dm::Lookup::ST_SP, 2, 2),
        lists::pair(w + QStringLiteral("编号"), lists::Input::Edit, {QStringLiteral("I.theNum")}, 4, 3),
        lists::pair(w + QStringLiteral("名称"), lists::Input::Edit, {QStringLiteral("I.theName"), QStringLiteral("I.thePY")}, 5, 4),
        lists::pair(material ? rt.theCLF3 : rt.theSPF3, lists::Input::Edit, {QStringLiteral("I.theF3")}, 6, 5),
        lists::pair(material ? rt.theCLF4 : rt.theSPF4, lists::Input::Edit, {QStringLiteral("I.theF4")}, 8, 6),
        lists::lookupPair(QStringLiteral("单        位"), QStringLiteral("I.theUnit"),
                          material ? dm::Lookup::SU_CL : dm::Lookup::SU_SP, 9, 7),
        lists::pair(QStringLiteral("备        注"), lists::Input::Edit, {QStringLiteral("I.Remark")}, 10, 8),
    };
}

QVector<lists::Column> columns(Side side)
{
    const bool material = side == Side::Material;
    const QString w = word(side);
    QVector<lists::Column> c{
        sheetCol("theType", w + QStringLiteral("分类"), 10),
        sheetCol("theNum", w + QStringLiteral("编号"), 10, lists::Text),   // "000123" stays text
        sheetCol("theName", w + QStringLiteral("名称"), 28),
        sheetCol("theF3", material ? rt.theCLF3 : rt.theSPF3, 10),
        sheetCol("theF4", material ? rt.theCLF4 : rt.theSPF4, 10),
        sheetCol("theUnit", QStringLiteral("单位"), 8),
        sheetCol("thePrice", QStringLiteral("单价"), 8),
        sheetCol("Remark", QStringLiteral("备注"), 10),
    };
    // Q1 to Q4 take their captions from the side's quantities in order, and Q5 is the stock. These
    // aliases must match the ones run appends.
    for (int i = 0; i < 4; ++i)
        c << sheetCol(QStringLiteral("Q%1").arg(i + 1), QString::fromUtf8(summary::info(side).quantities[i].caption), 8);
    c << sheetCol("Q5", QStringLiteral("库存数量"), 8);
    return c;
}

void run(db::Connection &conn, Side side, const QVector<lists::FilterValue> &values, db::QueryModel &model)
{
    conn.checkFile();   // a file replaced under the program is said, not summed
    // The item, stock and key names come from the stock report's side table, not from
    // summary::info.
    const stock::SideInfo &s = stock::info(side);
    const lists::FilterValue period = values.value(kPeriod);
    const lists::Where where = lists::buildWhere(filters(side), values);

    // The items: one short read.
    const QString sql = QStringLiteral("SELECT I.theType AS theType, I.theNum AS theNum, I.theName AS theName, "
                                       "I.theF3 AS theF3, I.theF4 AS theF4, I.theUnit AS theUnit, I.thePrice AS thePrice, "
                                       "I.Remark AS Remark, I.ID AS ID FROM %1 I WHERE (I.theDel = '否')")
                            .arg(L(s.itemTable))
                        + where.sql + QStringLiteral(" ORDER BY I.ID DESC");
    db::Query items(conn);
    items.open(sql, where.params);

    // The four quantities of every item, each read in short parts, and
    // the stock; an item without lines or stock rows gets 0.
    std::array<QHash<qint64, QVariant>, 5> sums;
    // Each quantity is its own grouped read with its own period clause, because the date lives on
    // that document kind's header.
    for (int i = 0; i < 4; ++i) {
        const LineQuantity &q = summary::info(side).quantities[i];
        sums[i] = byItem(conn, lineSum(q), periodWhere(q, period));
    }
    // The stock rows, one per warehouse and item, are few: one statement,
    // summing whole ten-thousandths as every other path does; a stock
    // beyond what 64 bits of them hold, the rows one by one (unitsum.h).
    QHash<qint64, lists::Sum> stock;
    // The grouped statement sums whole units per key. If that overflows, the clear callback
    // empties the map and the per-row statement adds each theCount into its item's Sum.
    lists::readSummed(
        conn,
        QStringLiteral("SELECT %1, %3 FROM %2 GROUP BY %1")
            .arg(L(s.key), L(s.stockTable), lists::unitsSum(QStringLiteral("theCount"))),
        QStringLiteral("SELECT %1, theCount FROM %2").arg(L(s.key), L(s.stockTable)), {},
        [&](const db::Row &r) {
            // stock[key] creates the entry even when the count is null, so an item whose stock
            // rows hold only nulls still gets a stock value.
            lists::Sum &item = stock[r.integer(0)];
            if (r.kind(1) != db::Row::Kind::Null)
                item.addUnits(r.integer(1));
        },
        [&] { stock.clear(); }, [&](const db::Row &r) { stock[r.integer(0)].add(r, 1); });
    for (auto it = stock.cbegin(); it != stock.cend(); ++it)
        sums[4].insert(it.key(), it->value());

    QStringList columns = items.columns();
    for (int i = 0; i < 5; ++i)
        columns << QStringLiteral("Q%1").arg(i + 1);
    QVector<QVariantList> rows = items.rows();
    const int id = items.columnIndex(QStringLiteral("ID"));
    // Each row gains five values in Q1 to Q5 order. An item missing from a map gets 0: for
    // example, a material with no purchase lines shows 0 in Q1.
    for (QVariantList &row : rows) {
        const qint64 item = row.at(id).toLongLong();
        for (const QHash<qint64, QVariant> &q : sums)
            row << q.value(item, qlonglong(0));
    }
    model.setRows(columns, columns, std::move(rows));
}

lists::SheetSource sheet(Side side, const db::QueryModel &rows)
{
    lists::SheetSource src;
    src.title = rt.theCompany + QString::fromUtf8(summary::info(side).title);
    src.columns = columns(side);
    src.rows = &rows;
    // Each total adds the values as the sheet shows them, as whole
    // ten-thousandths; "0" when there is none.
    for (int i = 1; i <= 5; ++i) {
        const QString alias = QStringLiteral("Q%1").arg(i);
        const int col = rows.columnIndex(alias);
        lists::Sum sum;
        sum.addWhole(0);
        for (int r = 0; r < rows.rowCount(); ++r)
            sum.add(rows.data(rows.index(r, col), Qt::EditRole));
        src.totals.insert(alias, sum.value());
    }
    return src;
}

SummaryDialog::SummaryDialog(Side side, QWidget *owner) : forms::TDialog(owner), m_side(side)
{
    setWindowTitle(QString::fromUtf8(summary::info(side).caption));
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint | Qt::WindowTitleHint);
    QFont f(QStringLiteral("Arial"));
    f.setPointSize(8);
    setFont(f);
    resize(720, 200);

    m_panel = new lists::FilterPanel(filters(side), this);
    m_panel->setTitle(QStringLiteral("统计条件"));
    m_items = new db::QueryModel(this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_panel);
    layout->addStretch();
    layout->addLayout(forms::buttonRow(this, QStringLiteral("统计"), &BitBtn1, &BitBtn2));
    BitBtn1->setDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, &SummaryDialog::BitBtn1Click);
    // Any error while binding the lookups goes to ui::guarded and does not escape the constructor.
    ui::guarded(this, [this] { m_panel->bindLookups(); });
}

void SummaryDialog::BitBtn1Click()
{
    myRun(QString());
}

lists::ExportResult SummaryDialog::myRun(const QString &path)
{
    // A failed run returns Failed before the export right is checked. A successful run has already
    // refilled m_items, whether or not the export follows.
    if (!ui::guarded(this, [this] { run(frmDM->ADOConnection1, m_side, m_panel->values(), *m_items); }))
        return lists::ExportResult::Failed;
    if (!rt.mayExport())
        return lists::ExportResult::Denied;
    return lists::myExcel(this, sheet(m_side, *m_items), path);
}

} // namespace summary
