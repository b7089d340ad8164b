#include "reports/summary.h"

#include "lists/filterpanel.h"
#include "lists/listquery.h"
#include "platform/msgbox.h"
#include "shell/datamodule/dm.h"
#include "shell/runtime.h"

#include <QPushButton>
#include <QVBoxLayout>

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

QString L(const char *s)
{
    return QString::fromLatin1(s);
}

// Sum per item of one line table over the live documents (of the period).
QString lineSum(const LineQuantity &q, bool period)
{
    const reg::DocType &t = reg::get(q.doc);
    QString sql = QStringLiteral("SELECT L.theID AS id, SUM(L.theCount) AS q FROM %1 L INNER JOIN %2 H ON L.theNum = H.theNum")
                      .arg(L(t.lines[q.lineTable]), L(t.header));
    if (q.partnerJoin)
        sql += QStringLiteral(" INNER JOIN SUnits P ON H.UID = P.ID");
    sql += QStringLiteral(" WHERE (H.theDel = '否')");
    if (period)
        sql += QStringLiteral(" AND (H.myDate BETWEEN ? AND ?)");
    return sql + QStringLiteral(" GROUP BY L.theID");
}

lists::Column sheetCol(const QString &alias, const QString &caption, double width, int flags = 0)
{
    lists::Column c = lists::col(alias, QString(), caption, 0, flags);
    c.sheetWidth = width;
    return c;
}

} // namespace

const SideInfo &info(Side side)
{
    return kSides[side == Side::Material ? 0 : 1];
}

QVector<lists::Filter> filters(Side side)
{
    const bool material = side == Side::Material;
    const QString w = word(side);
    // 营业日期 compares no item column: it limits the line quantities.
    lists::Filter period = lists::pair(QStringLiteral("营业日期"), lists::Input::DateRange, {}, 0, 1);
    period.fromMonths = -1;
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
    for (int i = 0; i < 4; ++i)
        c << sheetCol(QStringLiteral("Q%1").arg(i + 1), QString::fromUtf8(summary::info(side).quantities[i].caption), 8);
    c << sheetCol("Q5", QStringLiteral("库存数量"), 8);
    return c;
}

void run(db::Connection &conn, Side side, const QVector<lists::FilterValue> &values, db::QueryModel &model)
{
    conn.checkFile();   // a file replaced under the program is said, not summed
    const stock::SideInfo &s = stock::info(side);
    const lists::FilterValue period = values.value(kPeriod);
    const lists::Where where = lists::buildWhere(filters(side), values);

    db::Params params;
    QString sql = QStringLiteral("SELECT I.theType AS theType, I.theNum AS theNum, I.theName AS theName, "
                                 "I.theF3 AS theF3, I.theF4 AS theF4, I.theUnit AS theUnit, I.thePrice AS thePrice, "
                                 "I.Remark AS Remark, I.ID AS ID");
    QString joins;
    for (int i = 0; i < 4; ++i) {
        sql += QStringLiteral(", COALESCE(Q%1.q, 0) AS Q%1").arg(i + 1);
        joins += QStringLiteral(" LEFT JOIN (%1) Q%2 ON Q%2.id = I.ID").arg(lineSum(summary::info(side).quantities[i], period.ticked)).arg(i + 1);
        if (period.ticked)
            params << period.from.toString(QStringLiteral("yyyy-MM-dd")) << period.to.toString(QStringLiteral("yyyy-MM-dd"));
    }
    // The stock now, over every warehouse.
    sql += QStringLiteral(", COALESCE(Q5.q, 0) AS Q5");
    joins += QStringLiteral(" LEFT JOIN (SELECT %1 AS id, SUM(theCount) AS q FROM %2 GROUP BY %1) Q5 ON Q5.id = I.ID")
                 .arg(L(s.key), L(s.stockTable));
    sql += QStringLiteral(" FROM %1 I").arg(L(s.itemTable)) + joins + QStringLiteral(" WHERE (I.theDel = '否')") + where.sql +
           QStringLiteral(" ORDER BY I.ID DESC");
    params << where.params;
    rt.theSQL = sql;
    db::Query q(conn);
    q.open(sql, params);
    model.setQuery(q);
}

lists::SheetSource sheet(Side side, const db::QueryModel &rows)
{
    lists::SheetSource src;
    src.title = rt.theCompany + QString::fromUtf8(summary::info(side).title);
    src.columns = columns(side);
    src.rows = &rows;
    // Each total adds the values as the sheet shows them.
    for (int i = 1; i <= 5; ++i) {
        const QString alias = QStringLiteral("Q%1").arg(i);
        const int col = rows.columnIndex(alias);
        double sum = 0;
        for (int r = 0; r < rows.rowCount(); ++r)
            sum += db::valueToText(rows.data(rows.index(r, col), Qt::EditRole)).toDouble();
        src.totals.insert(alias, db::roundMoney(sum));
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
    ui::guarded(this, [this] { m_panel->bindLookups(); });
}

void SummaryDialog::BitBtn1Click()
{
    myRun(QString());
}

lists::ExportResult SummaryDialog::myRun(const QString &path)
{
    if (!ui::guarded(this, [this] { run(frmDM->ADOConnection1, m_side, m_panel->values(), *m_items); }))
        return lists::ExportResult::Failed;
    if (!rt.mayExport())
        return lists::ExportResult::Denied;
    return lists::myExcel(this, sheet(m_side, *m_items), path);
}

} // namespace summary
