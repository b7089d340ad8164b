/*
 * Builds and shows the printed form of one saved document. Each document type code has a fixed set
 * of print facts: the body kind, the header SELECT list, the header fields and an optional payment
 * row. documentLayout turns those facts into report bands that refer to data sets by name ("unit",
 * "dj", "zd", "zd1", "head", "lines", "cl", "sp"). fillDocument runs the queries that fill data
 * sets under exactly those names, so a name changed on one side must be changed on the other.
 * printDocument checks the print right, fills the document and shows either the preview or a
 * not-found message.
 */
#include "shell/print/docprint.h"

#include "platform/db.h"
#include "platform/msgbox.h"
#include "platform/report/render.h"
#include "shell/datamodule/dm.h"
#include "shell/datamodule/runvalues.h"
#include "shell/schema/registry.h"

#include <QHash>

namespace print {

namespace {

using report::Align;
using report::Band;
using report::Cell;
using report::Format;
using report::Section;

// ---- print facts of the document types -------------------------------------

enum class Body { Lines, Single, Production };

// A header field: caption and value in one cell of one or more quarters of
// the width. `column` names a header column, or "#now" for the print time.
struct Field {
    // Printed in the same cell, directly before the value reference.
    QString caption;
    // A plain name becomes "[head.<column>]"; a name starting with "#" is kept as "[#name]" (see
    // ref).
    QString column;
    // Width of the cell in quarters of kWidth; fieldRows opens a new row when the span does not
    // fit in what is left of the current one.
    int span = 1;
    Format format = Format::Text;
};

// What one document type needs in order to print, found through its code in allFacts.
struct Facts {
    // Lines prints one line table, Single prints only a header block and no table, and Production
    // prints a material table followed by a product table.
    Body body = Body::Lines;
    QString columns;        // SELECT list of the header; {H} is the header table
    QList<Field> header;    // under the title, repeated on every page
    QList<Field> payment;   // the row after the totals; empty for none
};

// {3} is replaced by the third header column: theCK by default, or JHDate / SHDate for orders.
// Remark is qualified with {H} so that it is taken from the header table and not from the joined
// partner table.
const QString kTradeColumns = QStringLiteral(
    "theNum, myDate, theName, thePro, thePhone, theAdd, {3}, theJSR, theCount, theMoney, theSJ, theYE, theMW, theMT, "
    "{H}.Remark AS Remark, theDate, UName, theDX");
// The same partner columns as trade documents, without the line totals, store or payment columns.
const QString kSettleColumns = QStringLiteral(
    "theNum, myDate, theName, thePro, thePhone, theAdd, theMoney, theMW, theMT, {H}.Remark AS Remark, theDate, UName, "
    "theDX");
// Stock documents: {X} is the type's extra column after theCK (with its comma).
const QString kStockColumns = QStringLiteral(
    "theNum, myDate, theCK, {X}theJSR, theCount, theMoney, Remark, theDate, UName, theDX");

// Captions are Chinese literals, so they are read as UTF-8; column names are read as Latin-1.
Field F(const char *caption, const char *column, int span = 1, Format format = Format::Text)
{
    return Field{QString::fromUtf8(caption), QString::fromLatin1(column), span, format};
}

// Packed by fieldRows into three rows: partner(2)+contact+phone, then address(2)+date+third, then
// handler+number, which leaves the last row half empty.
QList<Field> partnerFields(const char *partner, const char *date, const char *third, const char *thirdColumn)
{
    return {F(partner, "theName", 2), F("联系人：", "thePro"), F("电话：", "thePhone"), F("地址：", "theAdd", 2),
            F(date, "myDate"), F(third, thirdColumn), F("经手人：", "theJSR"), F("单号：", "theNum")};
}

// Payment row of trade documents: money going out (付) or coming in (收).
QList<Field> paymentFields(bool out)
{
    // Both variants read the same columns (theSJ, theMT, theMW, theYE); only the captions change
    // between paying (付) and receiving (收).
    if (out)
        return {F("付款金额：", "theSJ", 1, Format::Money), F("付款方式：", "theMT"), F("付款人：", "theMW"),
                F("应付金额：", "theYE", 1, Format::Money)};
    return {F("收款金额：", "theSJ", 1, Format::Money), F("收款方式：", "theMT"), F("收款人：", "theMW"),
            F("应收金额：", "theYE", 1, Format::Money)};
}

// Orders pass a delivery or receipt date column in place of the store, e.g. DD gives "交货日期：" with
// JHDate.
Facts trade(const char *partner, const char *date, bool payOut, const char *third = "仓库名称：",
            const char *thirdColumn = "theCK")
{
    return {Body::Lines, QString(kTradeColumns).replace(QStringLiteral("{3}"), QString::fromLatin1(thirdColumn)),
            partnerFields(partner, date, third, thirdColumn), paymentFields(payOut)};
}

// extraColumn carries its own trailing comma, e.g. "theRK, " gives "theCK, theRK, theJSR"; ""
// leaves "theCK, theJSR".
Facts stock(const char *extraColumn, QList<Field> header, QList<Field> payment = {})
{
    return {Body::Lines, QString(kStockColumns).replace(QStringLiteral("{X}"), QString::fromLatin1(extraColumn)),
            std::move(header), std::move(payment)};
}

// A single block with no payment row; the spans fill rows of 2+1+1, 2+1+1, 1+3 (amount and
// capitals), 1+1+2 and 4 (remark).
Facts settlement(const char *partner, const char *date, const char *amount, const char *method, const char *person)
{
    return {Body::Single, kSettleColumns,
            {F(partner, "theName", 2), F("联系人：", "thePro"), F("电话：", "thePhone"), F("地址：", "theAdd", 2),
             F(date, "myDate"), F("单号：", "theNum"), F(amount, "theMoney", 1, Format::Money),
             F("大写：", "theDX", 3), F(method, "theMT"), F(person, "theMW"), F("录入人：", "UName", 2),
             F("备注：", "Remark", 4)},
            {}};
}

const QHash<QString, Facts> &allFacts()
{
    // Built once, on the first call, as a function-local static.
    static const QHash<QString, Facts> facts = [] {
        QHash<QString, Facts> f;
        f.insert("CG", trade("供应商：", "采购日期：", true));
        f.insert("SCG", trade("供应商：", "采购日期：", true));
        f.insert("CT", trade("供应商：", "退货日期：", false));
        f.insert("SCT", trade("供应商：", "退货日期：", false));
        f.insert("XS", trade("客户：", "销售日期：", false));
        f.insert("CXS", trade("客户：", "销售日期：", false));
        f.insert("XT", trade("客户：", "退货日期：", true));
        f.insert("CXT", trade("客户：", "退货日期：", true));
        f.insert("DD", trade("客户：", "订单日期：", false, "交货日期：", "JHDate"));
        // The purchase-side order pays out, like CG, and prints its receipt date SHDate in the
        // third column.
        f.insert("CDD", trade("供应商：", "订单日期：", true, "收货日期：", "SHDate"));

        f.insert("FK", settlement("供应商：", "付款日期：", "付款金额：", "付款方式：", "付款人："));
        f.insert("SK", settlement("客户：", "收款日期：", "收款金额：", "收款方式：", "收款人："));
        // Expenses have no partner and no lines; the print time "#now" appears in the block
        // itself, because Single layouts have no remark or print-time lines.
        f.insert("FY", Facts{Body::Single,
                             "theDate, theDel, theNum, myDate, theOType, theOMemo, theMoney, theMT, theMW, theJSR, "
                             "Remark, theDX, UName",
                             {F("费用日期：", "myDate"), F("单号：", "theNum"), F("费用名称：", "theOType", 2),
                              F("费用说明：", "theOMemo", 4), F("费用金额：", "theMoney", 1, Format::Money),
                              F("付款人：", "theMW"), F("付款方式：", "theMT"), F("经手人：", "theJSR"),
                              F("备注：", "Remark", 4), F("大写：", "theDX", 4), F("打印：", "#now", 2),
                              F("录入人：", "UName", 2)},
                             {}});

        // The handler and number pair that closes every stock header; with date and store it fills
        // one full row of four quarters.
        const QList<Field> tail{F("经手人：", "theJSR"), F("单号：", "theNum")};
        auto dateAndStore = [](const char *date) { return QList<Field>{F(date, "myDate"), F("仓库名称：", "theCK")}; };
        f.insert("CBS", stock("", dateAndStore("报损日期：") + tail));
        f.insert("SBS", stock("", dateAndStore("报损日期：") + tail));
        const QList<Field> transfer =
            QList<Field>{F("调拨日期：", "myDate"), F("调拨仓库：", "theCK"), F("入库仓库：", "theRK")} + tail;
        // A transfer's second store theRK comes from {X}, so it sits between theCK and theJSR.
        f.insert("CDB", stock("theRK, ", transfer));
        f.insert("SDB", stock("theRK, ", transfer));
        f.insert("CLY", stock("theLYR, ", dateAndStore("领用日期：") + QList<Field>{F("领用人：", "theLYR")} + tail));
        f.insert("CGH", stock("theGHR, ", dateAndStore("归还日期：") + QList<Field>{F("归还人：", "theGHR")} + tail));
        f.insert("CBCP", stock("theWCR, ", dateAndStore("完成日期：") + QList<Field>{F("完成人：", "theWCR")} + tail));
        // SWC appends its extra columns at the end instead of using {X}, so theWCR is selected
        // this way.
        Facts swc = stock("", QList<Field>{F("完成日期：", "myDate"), F("自动减少材料库存：", "theCL"),
                                           F("材料仓库：", "theCLCK"), F("仓库名称：", "theCK"),
                                           F("完成人：", "theWCR")} + tail);
        swc.columns += QStringLiteral(", theWCR, theCL, theCLCK");
        f.insert("SWC", swc);
        // The payment row spans 2+1+1, which makes one full row; its columns are appended because
        // kStockColumns has no slot for them.
        Facts wfo = stock("theCKR, ", dateAndStore("出库日期：") + QList<Field>{F("出库人：", "theCKR")} + tail,
                          {F("加工商：", "theJGS", 2), F("物流费：", "theWLF", 1, Format::Money), F("付款方式：", "theMT")});
        wfo.columns += QStringLiteral(", theJGS, theWLF, theMT");
        f.insert("CWFO", wfo);
        Facts wfi = stock("theRKR, ", dateAndStore("入库日期：") + QList<Field>{F("入库人：", "theRKR")} + tail,
                          {F("加工商：", "theJGS", 2), F("加工费：", "theJGF", 1, Format::Money), F("付款方式：", "theMT")});
        wfi.columns += QStringLiteral(", theJGS, theJGF, theMT");
        f.insert("CWFI", wfi);

        // Production uses its own column list, with separate material and product stores, counts
        // and money, which feed the two table totals.
        f.insert("SC", Facts{Body::Production,
                             "theNum, myDate, CLCK, SPCK, theJSR, CLCount, CLMoney, SPCount, SPMoney, Remark, theDate, "
                             "UName",
                             {F("生产日期：", "myDate"), F("材料仓库：", "CLCK"), F("商品仓库：", "SPCK"),
                              F("单号：", "theNum")},
                             {}});
        return f;
    }();
    return facts;
}

// Throws db::Error for a type code with no entry in allFacts, so both documentLayout and
// fillDocument fail for such a type.
const Facts &factsOf(const reg::DocType &dt)
{
    auto it = allFacts().constFind(QString::fromLatin1(dt.code));
    if (it == allFacts().cend())
        throw db::Error(QStringLiteral("单据类型 %1 没有打印格式").arg(QString::fromLatin1(dt.code)));
    return it.value();
}

// ---- layout ----------------------------------------------------------------------

constexpr double kWidth = 190;           // A4 less the margins
// 47.5 per quarter; header cells start at multiples of it.
constexpr double kQuarter = kWidth / 4;
constexpr double kRow = 6;
// Line table: 序号, code, name, F3, F4, 单位, 单价, 数量, 金额.
constexpr double kColumns[9] = {10, 20, 45, 25, 25, 10, 20, 15, 20};

// Builds a cell with everything the callers set; the remaining Cell members keep their defaults.
Cell cell(double x, double w, const QString &text, Format f = Format::Text, Align a = Align::Left,
          bool framed = false)
{
    Cell c;
    c.x = x;
    c.width = w;
    c.text = text;
    c.format = f;
    c.align = a;
    c.framed = framed;
    return c;
}

// "#now" gives "[#now]"; "theNum" gives "[head.theNum]".
QString ref(const QString &column)
{
    return column.startsWith(QLatin1Char('#')) ? QLatin1Char('[') + column + QLatin1Char(']')
                                               : QStringLiteral("[head.%1]").arg(column);
}

// Fields packed left to right into rows of four quarters.
QList<Band> fieldRows(const QList<Field> &fields)
{
    QList<Band> rows;
    // Starting at 4 makes the first field open a row, so rows.last() always exists when cells are
    // added.
    int used = 4;
    for (const Field &f : fields) {
        if (used + f.span > 4) {
            rows << Band{kRow, {}};
            used = 0;
        }
        // A cell starts at the quarters already used in its row, e.g. the second field after a
        // span-2 field starts at 2 × 47.5 = 95.
        rows.last().cells << cell(used * kQuarter, f.span * kQuarter, f.caption + ref(f.column), f.format);
        used += f.span;
    }
    return rows;
}

Band line(const QString &text)
{
    return Band{kRow, {cell(0, kWidth, text)}};
}

// The unit name followed by the document type name, read from the "unit" and "dj" data sets.
Band titleBand()
{
    Cell c = cell(0, kWidth, QStringLiteral("[unit.theName][dj.theName]"), Format::Text, Align::Center);
    c.bold = true;
    c.fontPx = 21;
    return Band{10, {c}};
}

// The ruled line table of one item side, closed by its totals row.
Section lineTable(const QString &set, const QString &captions, reg::Side side, const QString &countColumn,
                  const QString &moneyColumn, bool withCapitals)
{
    const bool material = side == reg::Side::Material;
    // The F3 and F4 headings are not fixed; they come from the fields F3/F4 of the caption set
    // ("zd" or "zd1").
    const QString headings[9] = {QStringLiteral("序号"),
                                 material ? QStringLiteral("材料编号") : QStringLiteral("商品编号"),
                                 material ? QStringLiteral("材料名称") : QStringLiteral("商品名称"),
                                 QStringLiteral("[%1.F3]").arg(captions),
                                 QStringLiteral("[%1.F4]").arg(captions),
                                 QStringLiteral("单位"),
                                 QStringLiteral("单价"),
                                 QStringLiteral("数量"),
                                 QStringLiteral("金额")};
    // These match the aliases of the SELECT in lines(), so the row references resolve against that
    // query.
    const QString fields[9] = {"theBH", "theNum", "theName", "theF3", "theF4", "theUnit", "thePrice", "theCount",
                               "theMoney"};
    const Format formats[9] = {Format::Text, Format::Text,  Format::Text,     Format::Text, Format::Text,
                               Format::Text, Format::Money, Format::Quantity, Format::Money};
    const Align aligns[9] = {Align::Center, Align::Center, Align::Left,  Align::Left, Align::Left,
                             Align::Center, Align::Right,  Align::Right, Align::Right};
    Section s;
    s.dataSet = set;
    Band heading{kRow, {}};
    s.row = Band{kRow, {}};
    double x = 0;
    // The heading cells and the row cells share the same x positions, so the columns line up; the
    // widths add up to 190, which is kWidth.
    for (int i = 0; i < 9; ++i) {
        heading.cells << cell(x, kColumns[i], headings[i], Format::Text, Align::Center, true);
        s.row.cells << cell(x, kColumns[i], QStringLiteral("[%1.%2]").arg(set, fields[i]), formats[i], aligns[i],
                            true);
        x += kColumns[i];
    }
    s.heading = {heading};
    // 合计 over 序号 and code; 大写 over name to price; totals under 数量, 金额.
    const double first = kColumns[0] + kColumns[1];
    // 190 − 15 − 20 = 155, so the capitals cell is 155 − 30 = 125 wide.
    const double qtyX = kWidth - kColumns[7] - kColumns[8];
    Band totals{kRow,
                {cell(0, first, QStringLiteral("合计"), Format::Text, Align::Center, true),
                 cell(first, qtyX - first, withCapitals ? QStringLiteral("大写：[head.theDX]") : QString(),
                      Format::Text, Align::Left, true),
                 cell(qtyX, kColumns[7], ref(countColumn), Format::Quantity, Align::Right, true),
                 cell(qtyX + kColumns[7], kColumns[8], ref(moneyColumn), Format::Money, Align::Right, true)}};
    s.footer = {totals};
    return s;
}

QList<Band> companyFooter()
{
    return {line(QStringLiteral("[unit.thePhone]")), line(QStringLiteral("[unit.theAdd]")),
            line(QStringLiteral("[unit.theGG]"))};
}

// Products join USP and materials join UCL.
const char *itemTable(reg::Side side)
{
    return side == reg::Side::Product ? "USP" : "UCL";
}

void open(db::Query &q, const QString &sql, const db::Params &params = {})
{
    q.open(sql, params);
}

// Joins each line to its item through theID = ID; lines are sorted by theBH and then by ID, so
// lines with equal numbers keep a fixed order.
report::DataSet lines(db::Connection &conn, const char *lineTable, reg::Side side, const QString &theNum)
{
    const QString l = QString::fromLatin1(lineTable);
    const QString i = QString::fromLatin1(itemTable(side));
    db::Query q(conn);
    open(q,
         QStringLiteral("SELECT %1.theBH AS theBH, %2.theNum AS theNum, %2.theName AS theName, %2.theF3 AS theF3, "
                        "%2.theF4 AS theF4, %2.theUnit AS theUnit, %1.thePrice AS thePrice, %1.theCount AS theCount, "
                        "%1.theMoney AS theMoney FROM %1 INNER JOIN %2 ON %1.theID = %2.ID "
                        "WHERE (%1.theNum = ?) ORDER BY %1.theBH, %1.ID")
             .arg(l, i),
         {theNum});
    return report::DataSet::fromQuery(q);
}

// Selects the caption rows of SCS whose theT is the side word.
QString sideWord(reg::Side side)
{
    return side == reg::Side::Product ? QStringLiteral("商品") : QStringLiteral("材料");
}

} // namespace

report::Layout documentLayout(const reg::DocType &dt)
{
    const Facts &f = factsOf(dt);
    report::Layout l;
    l.name = reg::qs(dt.name);
    Section tail;
    // Single documents put only the title in the page header; the field block prints once, in the
    // body.
    if (f.body == Body::Single) {
        // One block under the title, then the company lines.
        Section block;
        block.bands = fieldRows(f.header);
        tail.bands = companyFooter();
        l.pageHeader = {titleBand()};
        l.sections = {block, tail};
        return l;
    }
    // Title and header fields head every page.
    l.pageHeader = QList<Band>{titleBand()} + fieldRows(f.header);
    if (f.body == Body::Production) {
        // No capitals cell on production tables; each table takes its captions from its own side's
        // set (zd for materials, zd1 for products).
        l.sections = {lineTable(QStringLiteral("cl"), QStringLiteral("zd"), reg::Side::Material,
                                QStringLiteral("CLCount"), QStringLiteral("CLMoney"), false),
                      lineTable(QStringLiteral("sp"), QStringLiteral("zd1"), reg::Side::Product,
                                QStringLiteral("SPCount"), QStringLiteral("SPMoney"), false)};
        // Production ends with handler, remark, entry user and print time, and has no company
        // lines.
        tail.bands = {line(QStringLiteral("经手人：[head.theJSR]")), line(QStringLiteral("备注：[head.Remark]")),
                      line(QStringLiteral("录入人：[head.UName]")), line(QStringLiteral("打印：[#now]"))};
        l.sections << tail;
        return l;
    }
    l.sections = {lineTable(QStringLiteral("lines"), QStringLiteral("zd"), dt.itemSide, QStringLiteral("theCount"),
                            QStringLiteral("theMoney"), true)};
    // The payment row comes before the remark, entry user and print time lines and the company
    // lines.
    if (!f.payment.isEmpty())
        tail.bands << fieldRows(f.payment);
    tail.bands << line(QStringLiteral("备注：[head.Remark]")) << line(QStringLiteral("录入人：[head.UName]"))
               << line(QStringLiteral("打印：[#now]")) << companyFooter();
    l.sections << tail;
    return l;
}

Filled fillDocument(db::Connection &conn, const reg::DocType &dt, const QString &theNum, const QDateTime &now)
{
    const Facts &f = factsOf(dt);
    const QString header = QString::fromLatin1(dt.header);
    report::Data data;
    db::Query q(conn);

    // Every SDept row, in ID order, feeds the "unit" references of the title and the company
    // lines.
    open(q, QStringLiteral("SELECT * FROM SDept ORDER BY ID"));
    data.set(QStringLiteral("unit"), report::DataSet::fromQuery(q));
    open(q, QStringLiteral("SELECT * FROM SDJ WHERE (theID = ?)"), {dt.id});
    data.set(QStringLiteral("dj"), report::DataSet::fromQuery(q));
    // Caption sets are loaded only for layouts that have line tables.
    if (f.body != Body::Single) {
        open(q, QStringLiteral("SELECT * FROM SCS WHERE (theT = ?)"), {sideWord(dt.itemSide)});
        data.set(QStringLiteral("zd"), report::DataSet::fromQuery(q));
    }
    if (f.body == Body::Production) {
        // The product caption set for SC's second table; "zd" above then holds the material
        // captions only if SC's itemSide is Material.
        open(q, QStringLiteral("SELECT * FROM SCS WHERE (theT = ?)"), {sideWord(reg::Side::Product)});
        data.set(QStringLiteral("zd1"), report::DataSet::fromQuery(q));
    }

    // The partner is joined so that a document whose partner row is gone
    // still prints its own fields.
    QString sql = QStringLiteral("SELECT ") + QString(f.columns).replace(QStringLiteral("{H}"), header)
                  + QStringLiteral(" FROM ") + header;
    if (dt.partner != reg::Partner::None)
        sql += QStringLiteral(" LEFT JOIN SUnits ON %1.UID = SUnits.ID").arg(header);
    // Header and lines are both filtered by theNum with a bound parameter.
    sql += QStringLiteral(" WHERE (%1.theNum = ?)").arg(header);
    open(q, sql, {theNum});
    Filled out;
    // Decided by the header query alone; a document with a header but no lines still counts as
    // found.
    out.found = q.recordCount() > 0;
    // Set even when nothing matches, so that the layout's "head" references have a data set to
    // read.
    data.set(QStringLiteral("head"), report::DataSet::fromQuery(q));

    // Line queries run only for a found document; for Production, dt.lines[0] is read as materials
    // and dt.lines[1] as products.
    if (out.found && f.body == Body::Lines) {
        data.set(QStringLiteral("lines"), lines(conn, dt.lines[0], dt.itemSide, theNum));
    } else if (out.found && f.body == Body::Production) {
        data.set(QStringLiteral("cl"), lines(conn, dt.lines[0], reg::Side::Material, theNum));
        data.set(QStringLiteral("sp"), lines(conn, dt.lines[1], reg::Side::Product, theNum));
    }
    out.doc = report::fill(documentLayout(dt), data, now);
    // The document name carries the number, e.g. "<type name> 0001".
    out.doc.name = reg::qs(dt.name) + QLatin1Char(' ') + theNum;
    return out;
}

QString notFoundText(const reg::DocType &dt, const QString &theNum)
{
    return reg::qs(dt.name) + QLatin1Char(' ') + theNum + QStringLiteral(" 不存在！");
}

void printDocument(const reg::DocType &dt, const QString &theNum, QWidget *parent)
{
    // Without the print right the call ends silently, with no message.
    if (!rt.mayPrint())
        return;
    // Filling runs inside ui::guarded, so a throw such as factsOf's missing format passes through
    // it instead of reaching the caller directly.
    ui::guarded(parent, [&] {
        const Filled f = fillDocument(frmDM->ADOConnection1, dt, theNum);
        // A missing document shows the info text and opens no preview.
        if (!f.found) {
            ui::info(parent, notFoundText(dt, theNum));
            return;
        }
        report::preview(f.doc, parent);
    });
}

} // namespace print
