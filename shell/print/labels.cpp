/*
 * Builds the item label layout and fills it from one of two item tables. fillLabels checks the
 * table name, selects the rows whose theDel is '否' and that match the caller's condition, in ID
 * order, and hands them to the layout as the "item" data set. printLabels fills on the data
 * module's connection and previews inside ui::guarded, so a thrown error never leaves the command.
 */
#include "shell/print/labels.h"

#include "platform/msgbox.h"
#include "platform/report/render.h"
#include "shell/datamodule/dm.h"

namespace print {

namespace {

// Sets only position, width, text and format; the kind stays at its default unless the caller
// changes it, as the bar code cell does.
report::Cell cell(double x, double w, const QString &text, report::Format f = report::Format::Text)
{
    report::Cell c;
    c.x = x;
    c.width = w;
    c.text = text;
    c.format = f;
    return c;
}

} // namespace

report::Layout labelLayout()
{
    report::Layout l;
    l.name = QStringLiteral("条码");
    // The four bands below are 5+5+5+12 = 27 high, which with the top margin of 2 fits the 30 high
    // page; the widest row spans 0 to 56, plus the left margin of 2.
    l.pageSize = QSizeF(60, 30);
    l.margins = QMarginsF(2, 2, 0, 0);
    l.fit = report::PreviewFit::WholePage;   // a label as wide as the screen would not fit its height
    // One page per row of the "item" data set, so each item gets its own label.
    l.pageDataSet = QStringLiteral("item");
    report::Cell bars = cell(0, 34, QStringLiteral("[item.theNum]"));
    bars.kind = report::Cell::Code39;
    report::Section s;
    s.bands = {report::Band{5, {cell(0, 56, QStringLiteral("分类：[item.theType]"))}},
               report::Band{5, {cell(0, 56, QStringLiteral("名称：[item.theName]"))}},
               report::Band{5, {cell(0, 28, QStringLiteral("单位：[item.theUnit]")),
                                cell(28, 28, QStringLiteral("单价：[item.thePrice]"), report::Format::Money)}},
               report::Band{12, {bars}}};
    l.sections = {s};
    return l;
}

report::Document fillLabels(db::Connection &conn, const QString &table, const QString &condition,
                            const db::Params &params)
{
    // The table name is spliced into the statement text rather than bound, so only these two names
    // pass; any other throws before a query is run.
    if (table != QLatin1String("UCL") && table != QLatin1String("USP"))
        throw db::Error(QStringLiteral("未知的数据表 %1").arg(table));
    db::Query q(conn);
    // With condition " AND (theType = :t)" the text reads "SELECT * FROM UCL WHERE (theDel = '否')
    // AND (theType = :t) ORDER BY ID".
    const QString sql = QStringLiteral("SELECT * FROM %1 WHERE (theDel = '否') ").arg(table) + condition
                        + QStringLiteral(" ORDER BY ID");
    q.open(sql, params);
    report::Data data;
    data.set(QStringLiteral("item"), report::DataSet::fromQuery(q));
    return report::fill(labelLayout(), data);
}

void printLabels(const QString &table, const QString &condition, const db::Params &params, QWidget *parent)
{
    ui::guarded(parent, [&] { report::preview(fillLabels(frmDM->ADOConnection1, table, condition, params), parent); });
}

} // namespace print
