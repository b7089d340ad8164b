// Printed documents: what the preview of each document type shows, page
// breaks, number formats, the print right and unknown numbers.

#include "tests/testkit.h"

#include "platform/report/render.h"
#include "shell/datamodule/dm.h"
#include "shell/print/dmp.h"
#include "shell/schema/registry.h"
#include "shell/schema/schema.h"
#include "tests/printfit.h"

#include <QtTest>

namespace {

// everyType and sixtyLinesRunOverTwoPages expect page titles made of this text followed directly
// by the type's name, so it has to equal the name printed at the head of each document.
const QString kCompany = QStringLiteral("Halvoric信息科技有限公司");

// Inserts a row naming every column; columns not given get "" or 0.
void insertRow(db::Connection &c, const QString &table, const QVariantMap &values)
{
    // On a failed QVERIFY, only this void helper returns; the failure is recorded, but the calling
    // test goes on with one row fewer.
    const schema::Table *t = schema::table(table);
    QVERIFY(t);
    QStringList cols, marks;
    db::Params params;
    // Every column is bound in schema order, so no column is left to its default. A column absent
    // from `values` gets an empty string if its type starts with VARCHAR, otherwise 0. For
    // example, the line rows in makeDoc supply six keys, and every other column of the line table
    // gets "" or 0.
    for (const auto &col : t->columns) {
        cols << col.name;
        marks << QStringLiteral("?");
        params << values.value(col.name, col.type.startsWith(QLatin1String("VARCHAR")) ? QVariant(QString())
                                                                                        : QVariant(0));
    }
    // The table and column names come from the schema and are spliced into the statement. Every
    // value goes through a ? placeholder.
    c.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(t->name, cols.join(','), marks.join(',')), params);
}

using Method = void (TfrmDMP::*)(const QString &);
using Method1 = void (TfrmDMP1::*)(const QString &);

// Maps each document code to the TfrmDMP member that prints it. print() dispatches through this
// table. largestFiguresFit_data builds its rows from the keys of both tables, so any code listed
// here is covered there as well.
const QHash<QString, Method> kMethods = {
    {"CG", &TfrmDMP::PrintCG},   {"CT", &TfrmDMP::PrintCT},   {"SC", &TfrmDMP::PrintSC},
    {"XS", &TfrmDMP::PrintXS},   {"XT", &TfrmDMP::PrintXT},   {"FK", &TfrmDMP::PrintFK},
    {"SK", &TfrmDMP::PrintSK},   {"CBS", &TfrmDMP::PrintCBS}, {"SBS", &TfrmDMP::PrintSBS},
    {"CDB", &TfrmDMP::PrintCDB}, {"SDB", &TfrmDMP::PrintSDB}, {"CLY", &TfrmDMP::PrintCLY},
    {"SWC", &TfrmDMP::PrintSWC}, {"FY", &TfrmDMP::PrintFY},   {"CGH", &TfrmDMP::PrintCGH},
    {"DD", &TfrmDMP::PrintDD},   {"CXS", &TfrmDMP::PrintCXS}, {"CXT", &TfrmDMP::PrintCXT},
    {"SCG", &TfrmDMP::PrintSCG}, {"SCT", &TfrmDMP::PrintSCT}, {"CDD", &TfrmDMP::PrintCDD},
};
// The codes printed by TfrmDMP1. print() falls back to this table for any code that is not in
// kMethods.
const QHash<QString, Method1> kMethods1 = {
    {"CWFO", &TfrmDMP1::PrintCWFO}, {"CWFI", &TfrmDMP1::PrintCWFI}, {"CBCP", &TfrmDMP1::PrintCBCP}};

} // namespace

// Tests what each document type's print preview shows. init builds a fresh environment with one
// partner, one material and one product for each test function. The preview hook stores every
// document that would be shown in `shown`. Each test writes documents with makeDoc, prints them
// through dmp or dmp1, then checks the texts, positions and sizes on the collected pages.
class TestPrint : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    // Gives one row per code, holding the texts its single page must contain besides title,
    // number, remark, lines and footer.
    void everyType_data();
    void everyType();
    void purchaseLayout();
    void sixtyLinesRunOverTwoPages();
    void productionPrintsBothTables();
    void rightAndUnknownNumber();
    void partnerRowGone();
    // Gives one row per code from both method tables.
    void largestFiguresFit_data();
    void largestFiguresFit();

private:
    // A saved document of type `code` numbered `num` with `lines` lines per
    // line table (line numbers written in reverse order).
    void makeDoc(const reg::DocType &dt, const QString &num, int lines);
    // Runs the print member registered for `code` with document number `num`.
    void print(const QString &code, const QString &num);

    std::unique_ptr<testkit::Env> env;
    std::unique_ptr<TfrmDMP> dmp;
    std::unique_ptr<TfrmDMP1> dmp1;
    // Holds every document handed to the preview hook since init, in order. A refused or failed
    // print leaves it unchanged, so its size tells whether a preview appeared.
    QList<report::Document> shown;
    // Holds the ids returned by init's addPartner and addItem calls; makeDoc writes them into UID
    // and theID.
    qint64 partner = 0, material = 0, product = 0;
};

void TestPrint::init()
{
    // Each test function starts from its own environment, so documents, messages and settings
    // never carry over between tests.
    env = std::make_unique<testkit::Env>();
    dmp = std::make_unique<TfrmDMP>();
    dmp1 = std::make_unique<TfrmDMP1>();
    shown.clear();
    // Previews are collected instead of shown. The lambda captures this, which is why cleanup
    // clears the hook before anything else.
    report::setPreviewHook([this](const report::Document &d) { shown << d; });
    partner = env->addPartner(QStringLiteral("甲公司"));
    // These contact fields are what the supplier and customer texts in everyType_data expect
    // beside the partner's name.
    env->conn().exec(QStringLiteral("UPDATE SUnits SET thePro = '张三', thePhone = '0571-1', theAdd = '杭州' WHERE ID = ?"),
                     {partner});
    // Having no WHERE, this updates every SDept row; the phone and address come back in the footer
    // of each page.
    env->conn().exec(QStringLiteral("UPDATE SDept SET thePhone = '公司电话 0571-8888', theAdd = '公司地址 杭州'"));
    material = env->addItem(QStringLiteral("UCL"), QStringLiteral("CL000001"), QStringLiteral("钢板"), 1);
    product = env->addItem(QStringLiteral("USP"), QStringLiteral("SP000001"), QStringLiteral("柜子"), 1);
    // theF3, theF4 and theUnit print in the line table; purchaseLayout looks for A3, 2mm and 张.
    env->conn().exec(QStringLiteral("UPDATE UCL SET theF3 = 'A3', theF4 = '2mm', theUnit = '张'"));
    env->conn().exec(QStringLiteral("UPDATE USP SET theF3 = 'B7', theF4 = '大号', theUnit = '个'"));
}

void TestPrint::cleanup()
{
    // The hook goes first because its lambda holds this; the objects are then destroyed in reverse
    // order of their creation in init.
    report::setPreviewHook({});
    dmp1.reset();
    dmp.reset();
    env.reset();
}

void TestPrint::makeDoc(const reg::DocType &dt, const QString &num, int lines)
{
    // One header map serves every type. insertRow binds only the keys that are columns of this
    // type's header table, so a figure such as theJGF reaches only headers that have it. Remark
    // ends with the type code so everyType can tell whose page it sees. theMoney 1234.5, theSJ
    // 1000 and theYE 234.5 are expected back as 1,234.50, 1,000.00 and 234.50.
    const QVariantMap header{
        {"theDate", "2024-01-05"}, {"theDel", QStringLiteral("否")}, {"theNum", num},
        {"myDate", "2024-01-03"}, {"UID", partner}, {"theCK", QStringLiteral("一号仓")},
        {"theRK", QStringLiteral("二号仓")}, {"JHDate", "2024-02-01"}, {"SHDate", "2024-02-02"},
        {"theJSR", QStringLiteral("店小二")}, {"theCount", 12.5}, {"theMoney", 1234.5}, {"theSJ", 1000},
        {"theYE", 234.5}, {"theMW", QStringLiteral("掌柜")}, {"theMT", QStringLiteral("现金")},
        {"Remark", QStringLiteral("备注") + reg::qs(dt.code)}, {"theDX", QStringLiteral("壹仟贰佰叁拾肆元伍角")},
        {"UName", QStringLiteral("管理员")}, {"theLYR", QStringLiteral("李四")}, {"theGHR", QStringLiteral("李四")},
        {"theWCR", QStringLiteral("李四")}, {"theCKR", QStringLiteral("李四")}, {"theRKR", QStringLiteral("李四")},
        {"theCL", QStringLiteral("是")}, {"theCLCK", QStringLiteral("材料仓")}, {"theJGS", QStringLiteral("加工厂")},
        {"theWLF", 12}, {"theJGF", 3456.7}, {"theOType", QStringLiteral("房租")}, {"theOMemo", QStringLiteral("一月")},
        {"CLCK", QStringLiteral("材料仓")}, {"SPCK", QStringLiteral("成品仓")}, {"CLCount", 3}, {"CLMoney", 30},
        {"SPCount", 2.5}, {"SPMoney", 1234.5}};
    insertRow(env->conn(), reg::qs(dt.header), header);
    // dt.lines holds up to two line tables; a null entry means there is no table in that slot.
    for (int t = 0; t < 2; ++t) {
        if (!dt.lines[t])
            continue;
        // For the production shape, table 0 gets materials and table 1 products; every other type
        // uses its item side for both tables. For SC, t=0 gives material and t=1 gives product.
        const bool productLines = dt.shape == reg::Shape::Production ? t == 1 : dt.itemSide == reg::Side::Product;
        for (int bh = lines; bh >= 1; --bh)
            insertRow(env->conn(), reg::qs(dt.lines[t]),
                      {{"theNum", num}, {"theID", productLines ? product : material}, {"thePrice", 1234.5},
                       {"theCount", bh == 1 ? 2.5 : 10.0}, {"theMoney", bh * 100 + 0.5}, {"theBH", bh}});
    }
}

void TestPrint::print(const QString &code, const QString &num)
{
    // Any code not in kMethods is looked up in kMethods1, and the member pointer is called on the
    // matching object.
    if (kMethods.contains(code))
        (dmp.get()->*kMethods.value(code))(num);
    else
        (dmp1.get()->*kMethods1.value(code))(num);
}

void TestPrint::everyType_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QStringList>("texts");   // texts of this type's page
    // This payment block appears on types that pay out money; rec is the same block for types that
    // receive it.
    const QString pay = QStringLiteral("付款金额：1,000.00|付款方式：现金|付款人：掌柜|应付金额：234.50");
    const QString rec = QStringLiteral("收款金额：1,000.00|收款方式：现金|收款人：掌柜|应收金额：234.50");
    const QString supplier = QStringLiteral("供应商：甲公司|联系人：张三|电话：0571-1|地址：杭州");
    const QString customer = QStringLiteral("客户：甲公司|联系人：张三|电话：0571-1|地址：杭州");
    const QString store = QStringLiteral("仓库名称：一号仓|经手人：店小二");
    // Each row is named by its code and carries the texts split on '|', every one of which must be
    // found on the page.
    auto row = [&](const char *code, const QString &texts) {
        QTest::newRow(code) << QString::fromLatin1(code) << texts.split('|');
    };
    // Types sharing a layout get the same expectations, as with CG and SCG.
    row("CG", supplier + "|采购日期：2024-01-03|" + store + "|" + pay);
    row("SCG", supplier + "|采购日期：2024-01-03|" + store + "|" + pay);
    row("CT", supplier + "|退货日期：2024-01-03|" + store + "|" + rec);
    row("SCT", supplier + "|退货日期：2024-01-03|" + store + "|" + rec);
    row("XS", customer + "|销售日期：2024-01-03|" + store + "|" + rec);
    row("CXS", customer + "|销售日期：2024-01-03|" + store + "|" + rec);
    row("XT", customer + "|退货日期：2024-01-03|" + store + "|" + pay);
    row("CXT", customer + "|退货日期：2024-01-03|" + store + "|" + pay);
    // DD shows JHDate (2024-02-01) and CDD shows SHDate (2024-02-02); each order type shows only
    // its own second date.
    row("DD", customer + "|订单日期：2024-01-03|交货日期：2024-02-01|" + rec);
    row("CDD", supplier + "|订单日期：2024-01-03|收货日期：2024-02-02|" + pay);
    row("CBS", "报损日期：2024-01-03|" + store);
    row("SBS", "报损日期：2024-01-03|" + store);
    // CDB lists the handler while SDB does not.
    row("CDB", QStringLiteral("调拨日期：2024-01-03|调拨仓库：一号仓|入库仓库：二号仓|经手人：店小二"));
    row("SDB", QStringLiteral("调拨日期：2024-01-03|调拨仓库：一号仓|入库仓库：二号仓"));
    row("CLY", "领用日期：2024-01-03|领用人：李四|" + store);
    row("CGH", "归还日期：2024-01-03|归还人：李四|" + store);
    row("SWC", "完成日期：2024-01-03|自动减少材料库存：是|材料仓库：材料仓|完成人：李四|" + store);
    // theWLF 12 prints as 12.00 and theJGF 3456.7 as 3,456.70, two decimals with a thousands
    // separator.
    row("CWFO", "出库日期：2024-01-03|出库人：李四|加工商：加工厂|物流费：12.00|付款方式：现金|" + store);
    row("CWFI", "入库日期：2024-01-03|入库人：李四|加工商：加工厂|加工费：3,456.70|付款方式：现金|" + store);
    row("CBCP", "完成日期：2024-01-03|完成人：李四|" + store);
    // FK and SK print theMoney together with the capitals from theDX and the entering user's name.
    row("FK", supplier + QStringLiteral("|付款日期：2024-01-03|付款金额：1,234.50|大写：壹仟贰佰叁拾肆元伍角|"
                                        "付款方式：现金|付款人：掌柜|录入人：管理员"));
    row("SK", customer + QStringLiteral("|收款日期：2024-01-03|收款金额：1,234.50|大写：壹仟贰佰叁拾肆元伍角|"
                                        "收款方式：现金|收款人：掌柜|录入人：管理员"));
    row("FY", QStringLiteral("费用日期：2024-01-03|费用名称：房租|费用说明：一月|费用金额：1,234.50|付款人：掌柜|"
                             "付款方式：现金|经手人：店小二|大写：壹仟贰佰叁拾肆元伍角|录入人：管理员"));
    // SC has no partner block; its header names a material store and a product store.
    row("SC", QStringLiteral("生产日期：2024-01-03|材料仓库：材料仓|商品仓库：成品仓|经手人：店小二|录入人：管理员"));
}

void TestPrint::everyType()
{
    QFETCH(QString, code);
    QFETCH(QStringList, texts);
    const reg::DocType *dt = reg::byCode(code);
    QVERIFY(dt);
    // A second document of the same type checks that printing selects by number: N0002 must not
    // appear.
    makeDoc(*dt, QStringLiteral("N0001"), 1);
    makeDoc(*dt, QStringLiteral("N0002"), 1);   // another document of the type
    print(code, QStringLiteral("N0001"));

    // Exactly one preview must be shown, on one A4-sized page of 210 by 297.
    QCOMPARE(shown.size(), 1);
    const report::Document &doc = shown[0];
    QCOMPARE(doc.pageCount(), 1);
    QCOMPARE(doc.pageSize, QSizeF(210, 297));
    const report::Page &page = doc.pages[0];
    // Title: company name followed by the type's title from SDJ.
    const report::Item *title = page.find(kCompany + reg::qs(dt->name));
    QVERIFY(title);
    QVERIFY(title->bold);
    QCOMPARE(title->fontPx, 21.0);
    QVERIFY(page.find(QStringLiteral("单号：N0001")));
    QVERIFY(!page.find(QStringLiteral("单号：N0002")));
    QVERIFY(page.find(QStringLiteral("备注：备注") + code));
    // On failure the message lists every text on the page, to show what was printed instead.
    for (const QString &t : texts)
        QVERIFY2(page.find(t), qPrintable(t + QStringLiteral(" missing; page: ") + page.texts().join(" | ")));

    // Lines with their item, and the company lines at the foot.
    const bool hasLines = dt->lines[0] != nullptr;
    // The item name and the code heading both follow itemSide; types without a first line table
    // must show neither.
    const bool materialLines = dt->itemSide == reg::Side::Material;
    QCOMPARE(bool(page.find(materialLines ? QStringLiteral("钢板") : QStringLiteral("柜子"))), hasLines);
    QCOMPARE(bool(page.find(materialLines ? QStringLiteral("材料编号") : QStringLiteral("商品编号"))), hasLines);
    // SC is expected without the footer lines; every other type shows the welcome line, phone and
    // address.
    const bool footer = code != QLatin1String("SC");
    QCOMPARE(bool(page.find(QStringLiteral("欢迎使用Tovanel生产管理软件！"))), footer);
    QCOMPARE(bool(page.find(QStringLiteral("公司电话 0571-8888"))), footer);
    QCOMPARE(bool(page.find(QStringLiteral("公司地址 杭州"))), footer);
    // The print stamp is the clock, not the work date.
    const bool stamped = code != QLatin1String("FK") && code != QLatin1String("SK");
    // The stamp carries today's date, so it is unrelated to theDate 2024-01-05. FK and SK are
    // expected without it.
    QCOMPARE(bool(page.find(QStringLiteral("打印：") + QDate::currentDate().toString("yyyy-MM-dd"), true)), stamped);
    // A normal print raises no message box.
    QCOMPARE(env->messages.boxes.size(), 0);
}

void TestPrint::purchaseLayout()
{
    const reg::DocType *dt = reg::byCode(QStringLiteral("CG"));
    makeDoc(*dt, QStringLiteral("CG2401050001"), 3);
    // This must run before printing: the material F3 and F4 headings become 牌号 and 厚度, which the
    // heading list below expects in columns 4 and 5.
    env->conn().exec(QStringLiteral("UPDATE SCS SET F3 = '牌号', F4 = '厚度' WHERE theT = '材料'"));
    dmp->PrintCG(QStringLiteral("CG2401050001"));
    QCOMPARE(shown.size(), 1);
    const report::Page &p = shown[0].pages[0];

    // Column headings: widths 10 20 45 25 25 10 20 15 20 from the left margin.
    const QStringList headings{"序号", "材料编号", "材料名称", "牌号", "厚度", "单位", "单价", "数量", "金额"};
    const double widths[] = {10, 20, 45, 25, 25, 10, 20, 15, 20};
    // Headings sit edge to edge from x=10, so their lefts are 10, 20, 40, 85, 110, 135, 145, 165
    // and 180, and they end at 200. Amounts at 180, prices at 145 and quantities at 165 are
    // checked against these.
    double x = 10;
    for (int i = 0; i < headings.size(); ++i) {
        const report::Item *h = p.find(headings[i]);
        QVERIFY2(h, qPrintable(headings[i]));
        QCOMPARE(h->rect.left(), x);
        QCOMPARE(h->rect.width(), widths[i]);
        QVERIFY(h->framed);
        QCOMPARE(h->align, report::Align::Center);
        x += widths[i];
    }

    // Lines in line-number order although stored the other way round;
    // quantities in the shortest form, prices and amounts with two decimals.
    QList<double> rowTop;
    for (const QString &amount : {QStringLiteral("100.50"), QStringLiteral("200.50"), QStringLiteral("300.50")}) {
        const report::Item *a = p.find(amount);
        QVERIFY2(a, qPrintable(amount));
        QCOMPARE(a->rect.left(), 180.0);
        QCOMPARE(a->align, report::Align::Right);
        rowTop << a->rect.top();
    }
    QVERIFY(rowTop[0] < rowTop[1] && rowTop[1] < rowTop[2]);
    QCOMPARE(p.find(QStringLiteral("2.5"))->rect.top(), rowTop[0]);
    QCOMPARE(p.find(QStringLiteral("10"))->rect.top(), rowTop[1]);
    // The line price 1234.5 prints as 1,234.50 in the price column at x=145.
    QCOMPARE(p.find(QStringLiteral("1,234.50"))->rect.left(), 145.0);   // price column
    const report::Item *code = p.find(QStringLiteral("CL000001"));
    QCOMPARE(code->align, report::Align::Center);
    QVERIFY(p.find(QStringLiteral("A3")) && p.find(QStringLiteral("2mm")) && p.find(QStringLiteral("张")));

    // Totals once after the last line: 合计, capitals, quantity, amount.
    const report::Item *total = p.find(QStringLiteral("合计"));
    // The total row must come below the last line, with capitals, total quantity (12.5 at x=165)
    // and amount on the same top.
    QVERIFY(total && total->rect.top() > rowTop[2]);
    QCOMPARE(p.find(QStringLiteral("大写：壹仟贰佰叁拾肆元伍角"))->rect.top(), total->rect.top());
    QCOMPARE(p.find(QStringLiteral("12.5"))->rect.top(), total->rect.top());
    QCOMPARE(p.find(QStringLiteral("12.5"))->rect.left(), 165.0);
    // The text 1,234.50 also appears as each line's price at x=145. Counting only items at x=180
    // on the total row checks that the header amount prints exactly once there.
    int amounts = 0;
    for (const auto &it : p.items)
        amounts += it.text == QLatin1String("1,234.50") && it.rect.left() == 180.0 && it.rect.top() == total->rect.top();
    QCOMPARE(amounts, 1);
    // Then payment, remark, user, print time and company lines, top to bottom.
    double last = total->rect.top();
    // Each text must sit strictly lower than the one before it, starting from the total row.
    for (const QString &t : {QStringLiteral("付款金额：1,000.00"), QStringLiteral("备注：备注CG"),
                             QStringLiteral("录入人：管理员"), QStringLiteral("打印："), QStringLiteral("公司电话 0571-8888"),
                             QStringLiteral("公司地址 杭州"), QStringLiteral("欢迎使用Tovanel生产管理软件！")}) {
        const report::Item *it = p.find(t, true);
        QVERIFY2(it && it->rect.top() > last, qPrintable(t));
        last = it->rect.top();
    }
    // The last text's top plus 6 stays within 287, which is 10 short of the 297 page height.
    QVERIFY(last + 6 <= 287);
}

void TestPrint::sixtyLinesRunOverTwoPages()
{
    const reg::DocType *dt = reg::byCode(QStringLiteral("XS"));
    // Sixty lines of a sales document are more than one page holds, so the layout must break onto
    // a second page.
    makeDoc(*dt, QStringLiteral("XS2401050001"), 60);
    dmp->PrintXS(QStringLiteral("XS2401050001"));
    QCOMPARE(shown.size(), 1);
    const report::Document &doc = shown[0];
    QCOMPARE(doc.pageCount(), 2);
    // Title, header block and headings on both pages; totals once, on the last.
    QCOMPARE(doc.pagesWith(kCompany + QStringLiteral("商品销售单")), (QList<int>{0, 1}));
    QCOMPARE(doc.pagesWith(QStringLiteral("客户：甲公司")), (QList<int>{0, 1}));
    QCOMPARE(doc.pagesWith(QStringLiteral("商品编号")), (QList<int>{0, 1}));
    QCOMPARE(doc.pagesWith(QStringLiteral("合计")), QList<int>{1});
    QCOMPARE(doc.pagesWith(QStringLiteral("6,000.50")), QList<int>{1});    // line 60
    QCOMPARE(doc.pagesWith(QStringLiteral("100.50")), QList<int>{0});      // line 1
    // Every line number once.
    QStringList numbers;
    // Line numbers are the items at x=10 with width 10, minus the heading. Collected page by page,
    // they must number exactly 60, running from 1 to 60.
    for (const auto &page : doc.pages)
        for (const auto &it : page.items)
            if (it.rect.left() == 10.0 && it.rect.width() == 10.0 && it.text != QStringLiteral("序号"))
                numbers << it.text;
    QCOMPARE(numbers.size(), 60);
    QCOMPARE(numbers.first(), QStringLiteral("1"));
    QCOMPARE(numbers.last(), QStringLiteral("60"));
}

void TestPrint::productionPrintsBothTables()
{
    const reg::DocType *dt = reg::byCode(QStringLiteral("SC"));
    makeDoc(*dt, QStringLiteral("SC2401050001"), 2);
    // Only the product F3 heading is renamed. The material table is expected to show 材料型号 in its
    // own heading row.
    env->conn().exec(QStringLiteral("UPDATE SCS SET F3 = '成品型号' WHERE theT = '商品'"));
    dmp->PrintSC(QStringLiteral("SC2401050001"));
    QCOMPARE(shown.size(), 1);
    const report::Page &p = shown[0].pages[0];
    const report::Item *clHead = p.find(QStringLiteral("材料编号"));
    const report::Item *spHead = p.find(QStringLiteral("商品编号"));
    QVERIFY(clHead && spHead && clHead->rect.top() < spHead->rect.top());
    QCOMPARE(p.find(QStringLiteral("材料型号"))->rect.top(), clHead->rect.top());
    QCOMPARE(p.find(QStringLiteral("成品型号"))->rect.top(), spHead->rect.top());
    // Material lines above the product heading, product lines below it.
    QVERIFY(p.find(QStringLiteral("钢板"))->rect.top() < spHead->rect.top());
    QVERIFY(p.find(QStringLiteral("柜子"))->rect.top() > spHead->rect.top());
    // Each table has its own 合计 row with its own totals; no capitals.
    QList<double> totals;
    // Each table has its own total row, so two 合计 items are expected, the first above the product
    // heading.
    for (const auto &it : p.items)
        if (it.text == QStringLiteral("合计"))
            totals << it.rect.top();
    QCOMPARE(totals.size(), 2);
    // The material totals come from the header, not from the lines: CLMoney 30 prints as 30.00 and
    // CLCount 3 as 3.
    QCOMPARE(p.find(QStringLiteral("30.00"))->rect.top(), totals[0]);     // CLMoney
    QCOMPARE(p.find(QStringLiteral("3"))->rect.top(), totals[0]);         // CLCount
    QVERIFY(totals[0] < spHead->rect.top());
    // Production prints no capitals line, even though theDX is set in the header.
    QVERIFY(!p.find(QStringLiteral("大写："), true));
    // The handler and print-stamp block follows the second total row.
    QVERIFY(p.find(QStringLiteral("经手人：店小二"))->rect.top() > totals[1]);
    QVERIFY(p.find(QStringLiteral("打印："), true));
}

void TestPrint::rightAndUnknownNumber()
{
    const reg::DocType *dt = reg::byCode(QStringLiteral("CWFO"));
    makeDoc(*dt, QStringLiteral("WO2401050001"), 1);

    // Printing needs the right to be exactly "是"; a denial is silent.
    for (const QString &right : {QStringLiteral("否"), QString(), QStringLiteral("yes")}) {
        // With each of these three rights set, the call must show nothing and raise no message
        // box.
        rt.theUserP = right;
        dmp1->PrintCWFO(QStringLiteral("WO2401050001"));
    }
    QCOMPARE(shown.size(), 0);
    QCOMPARE(env->messages.boxes.size(), 0);

    // A number without a document: a message, no empty report.
    rt.theUserP = QStringLiteral("是");
    // An unknown number yields exactly one message naming the type and the number, and no preview.
    dmp1->PrintCWFO(QStringLiteral("WO2401059999"));
    QCOMPARE(shown.size(), 0);
    QCOMPARE(env->messages.texts(), QStringList{QStringLiteral("材料外发出库单 WO2401059999 不存在！")});
    // A number of another type's table is not this type's document.
    dmp1->PrintCWFI(QStringLiteral("WO2401050001"));
    QCOMPARE(shown.size(), 0);
    QCOMPARE(env->messages.last(), QStringLiteral("材料外发入库单 WO2401050001 不存在！"));
    // A value that would break a spliced statement is only a number to look up.
    env->messages.clear();
    // The number is used only as a lookup value and is echoed verbatim in the message. Quotes in
    // it must only make the lookup miss.
    dmp1->PrintCWFO(QStringLiteral("x') OR ('1'='1"));
    QCOMPARE(shown.size(), 0);
    QCOMPARE(env->messages.texts(), QStringList{QStringLiteral("材料外发出库单 x') OR ('1'='1 不存在！")});

    // Only with the right set to 是 and an existing number does a preview appear.
    dmp1->PrintCWFO(QStringLiteral("WO2401050001"));
    QCOMPARE(shown.size(), 1);
    // A code of the other module is refused with an error.
    env->messages.clear();
    // CG is a kMethods code. Given to TfrmDMP1::Print, it shows nothing more and raises exactly
    // one box, of the Error kind.
    dmp1->Print(QStringLiteral("CG"), QStringLiteral("WO2401050001"));
    QCOMPARE(shown.size(), 1);
    QCOMPARE(env->messages.boxes.size(), 1);
    QCOMPARE(env->messages.boxes[0].kind, ui::BoxKind::Error);
}

void TestPrint::partnerRowGone()
{
    const reg::DocType *dt = reg::byCode(QStringLiteral("SK"));
    // With lines=0 the receipt has a header but no line rows.
    makeDoc(*dt, QStringLiteral("SK2401050001"), 0);
    // Deleting every partner row leaves the document's UID pointing at nothing. The label still
    // prints, and the rest of the page prints as usual.
    env->conn().exec(QStringLiteral("DELETE FROM SUnits"));
    dmp->PrintSK(QStringLiteral("SK2401050001"));
    QCOMPARE(shown.size(), 1);
    const report::Page &p = shown[0].pages[0];
    QVERIFY(p.find(QStringLiteral("客户：")));
    QVERIFY(p.find(QStringLiteral("单号：SK2401050001")));
    QVERIFY(p.find(QStringLiteral("收款金额：1,234.50")));
}

void TestPrint::largestFiguresFit_data()
{
    QTest::addColumn<QString>("code");
    // QHash key order is not fixed, so the codes are sorted to give stable row order and names.
    QStringList codes = kMethods.keys() + kMethods1.keys();
    codes.sort();
    for (const QString &code : codes)
        QTest::newRow(qPrintable(code)) << code;
}

// Every type printed with the largest figures the number rule lets in, of
// either sign: each figure prints whole within its cell at the size it is
// drawn, and a small figure keeps the layout's size.
void TestPrint::largestFiguresFit()
{
    QFETCH(QString, code);
    const reg::DocType *dt = reg::byCode(code);
    QVERIFY(dt);
    const QString num = QStringLiteral("N0001");
    makeDoc(*dt, num, 3);
    // The check asserts that largest and -largest pass validNum and that kMaxNum itself fails, so
    // these are the outermost values the rule admits. The texts looked for below, 99999999999.9999
    // and its two-decimal rounding 100,000,000,000.00, are this value in the two formats.
    const double largest = dm::kMaxNum - 0.0001;
    QVERIFY(dm::validNum(largest) && dm::validNum(-largest) && !dm::validNum(dm::kMaxNum));
    // Line 1 the largest, line 2 the most negative, line 3 as made.
    for (const char *lines : dt->lines) {
        if (!lines)
            continue;
        for (const auto &[bh, v] : {std::pair{1, largest}, std::pair{2, -largest}})
            env->conn().exec(QStringLiteral("UPDATE %1 SET thePrice = ?, theCount = ?, theMoney = ? "
                                            "WHERE theNum = ? AND theBH = ?")
                                 .arg(reg::qs(lines)),
                             {v, v, v, num, bh});
    }
    // Every figure of the header at the most negative, the longest text.
    const QStringList figures{"theCount", "theMoney", "theSJ", "theYE", "theWLF", "theJGF",
                              "CLCount", "CLMoney", "SPCount", "SPMoney"};
    const schema::Table *header = schema::table(reg::qs(dt->header));
    QVERIFY(header);
    // Only figure columns that exist in this type's header are set to -largest.
    for (const auto &col : header->columns)
        if (figures.contains(col.name))
            env->conn().exec(QStringLiteral("UPDATE %1 SET %2 = ? WHERE theNum = ?").arg(header->name, col.name),
                             {-largest, num});
    // theDX gets a long capitals text, but only where the header has that column.
    if (header->columnNames().contains(QStringLiteral("theDX")))
        env->conn().exec(QStringLiteral("UPDATE %1 SET theDX = ? WHERE theNum = ?").arg(header->name),
                         {QStringLiteral("负玖佰玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖元玖角玖分"), num});
    print(code, num);
    QCOMPARE(shown.size(), 1);
    const report::Document &doc = shown[0];

    // printfit::cutTexts lists the texts it finds cut; the list must be empty, and any entries
    // show in the failure message.
    const QStringList cut = printfit::cutTexts(doc);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("\n"))));
    // The figures are there whole; in the narrow columns of the line table
    // they are drawn smaller.
    const QString money = QStringLiteral("100,000,000,000.00");
    int figuresSeen = 0;
    // This counts items on any page, so types without lines pass through their header figures.
    for (const report::Page &page : doc.pages)
        for (const report::Item &it : page.items)
            figuresSeen += it.text.contains(money) || it.text.contains(QStringLiteral("99999999999.9999"));
    QVERIFY(figuresSeen > 0);
    const report::Page &p = doc.pages[0];
    if (dt->lines[0]) {
        for (const QString &figure : {money, QStringLiteral("-") + money, QStringLiteral("99999999999.9999"),
                                      QStringLiteral("-99999999999.9999")}) {
            QVERIFY2(p.find(figure), qPrintable(figure));
            // On the first page, each of the four forms must be found and drawn below the 12 px
            // layout size.
            QVERIFY2(p.find(figure)->fontPx < 12, qPrintable(figure));
        }
        // Line 3 as made: 10 at 1,234.50 for 300.50, at the layout's size.
        QCOMPARE(p.find(QStringLiteral("300.50"))->fontPx, 12.0);
        QCOMPARE(p.find(QStringLiteral("1,234.50"))->fontPx, 12.0);
        QCOMPARE(p.find(QStringLiteral("10"))->fontPx, 12.0);
    }
}

// QTEST_MAIN supplies main. The moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(TestPrint)
#include "tst_print.moc"
