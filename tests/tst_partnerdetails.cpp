// The line-detail windows of the purchase and sales documents: the words,
// item side and warehouses of each member, its own table only, its Excel
// sheet, the filters of the product sales details and title sorting.
#include "app/formlist.h"
#include "lists/listwindow.h"
#include "tests/docfixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using reg::Doc;
// Registering reg::Doc as a metatype lets it be a QTest column type through addColumn<Doc> and
// QFETCH.
Q_DECLARE_METATYPE(reg::Doc)

class TestPartnerDetails : public QObject {
    Q_OBJECT
private slots:
    // The forms are registered once, before any slot, so that openList can build each window from
    // its class name.
    void initTestCase() { app::registerForms(); }
    void membersListTheirOwnLines_data();
    void membersListTheirOwnLines();
    void productSalesFilters();
    void titleSorting();
};

using testkit::column;
using testkit::openList;

namespace {

// Empty item texts are skipped, so only the named choices are compared.
QStringList comboItems(const QComboBox *c)
{
    QStringList out;
    for (int i = 0; i < c->count(); ++i)
        if (!c->itemText(i).isEmpty())
            out << c->itemText(i);
    return out;
}

} // namespace

void TestPartnerDetails::membersListTheirOwnLines_data()
{
    QTest::addColumn<QString>("cls");
    QTest::addColumn<Doc>("doc");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("words");   // date, partner, partner box, warehouse, item code, item name, attributes
    // The date word is prepended per row at the newRow calls. From there on, words.at(i) is this
    // list's element i-1: at(3) is the warehouse and at(6) and at(7) are the attribute captions.
    const QStringList supplierMaterial{"供应商", "供  应  商", "材料仓库", "材料编号", "材料名称", "材质", "厚度"};
    const QStringList supplierProduct{"供应商", "供  应  商", "商品仓库", "商品编号", "商品名称", "款式", "颜色"};
    const QStringList customerProduct{"客户", "客        户", "商品仓库", "商品编号", "商品名称", "款式", "颜色"};
    const QStringList customerMaterial{"客户", "客        户", "材料仓库", "材料编号", "材料名称", "材质", "厚度"};
    // No CG row is tested, but a CG document is still saved below, so every window tested must
    // also leave out the CG lines.
    QTest::newRow("CT") << "TfrmCT_MX" << Doc::CT << "材料采购退货明细" << "材料采购退货明细表"
                        << QStringList{"退货日期"} + supplierMaterial;
    QTest::newRow("SCG") << "TfrmSCG_MX" << Doc::SCG << "商品采购明细" << "商品采购明细表"
                         << QStringList{"采购日期"} + supplierProduct;
    QTest::newRow("SCT") << "TfrmSCT_MX" << Doc::SCT << "商品采购退货明细" << "商品采购退货明细表"
                         << QStringList{"退货日期"} + supplierProduct;
    QTest::newRow("XS") << "TfrmXS_MX" << Doc::XS << "商品销售明细查询" << "商品销售明细表"
                        << QStringList{"销售日期"} + customerProduct;
    QTest::newRow("XT") << "TfrmXT_MX" << Doc::XT << "商品销售退货明细" << "商品退货明细表"
                        << QStringList{"退货日期"} + customerProduct;
    QTest::newRow("CXS") << "TfrmCXS_MX" << Doc::CXS << "材料销售明细" << "材料销售明细表"
                         << QStringList{"销售日期"} + customerMaterial;
    QTest::newRow("CXT") << "TfrmCXT_MX" << Doc::CXT << "材料销售退货明细" << "材料销售退货明细表"
                         << QStringList{"退货日期"} + customerMaterial;
}

// One document of each of the eight types, its quantity the type's id: a
// window lists the lines of its own table under its partner, with its
// words, the attribute captions of its item side and its warehouses; the
// sheet carries the same captions and the totals.
void TestPartnerDetails::membersListTheirOwnLines()
{
    QFETCH(QString, cls);
    QFETCH(Doc, doc);
    QFETCH(QString, caption);
    QFETCH(QString, title);
    QFETCH(QStringList, words);
    testkit::Env env;
    // The four attribute captions set here are the ones that words.at(6) and words.at(7) expect in
    // the grid and the sheet.
    rt.theCompany.clear();
    rt.theCLF3 = QStringLiteral("材质");
    rt.theCLF4 = QStringLiteral("厚度");
    rt.theSPF3 = QStringLiteral("款式");
    rt.theSPF4 = QStringLiteral("颜色");
    const qint64 customer = env.addPartner(QStringLiteral("华联商场"), QStringLiteral("客户"));
    const qint64 supplier = env.addPartner(QStringLiteral("宏达五金"), QStringLiteral("供应商"));
    const qint64 material = env.addItem(QStringLiteral("UCL"), QStringLiteral("CL000001"), QStringLiteral("钢板"));
    const qint64 product = env.addItem(QStringLiteral("USP"), QStringLiteral("SP000001"), QStringLiteral("书桌"));
    // One document of each of the eight types is saved. Each line has price 2, quantity equal to
    // the type's id and amount 2×id, so a single matching line in a window proves it read only its
    // own table.
    for (Doc d : {Doc::CG, Doc::CT, Doc::SCG, Doc::SCT, Doc::XS, Doc::XT, Doc::CXS, Doc::CXT}) {
        const reg::DocType &t = reg::get(d);
        const bool m = t.itemSide == reg::Side::Material;
        const double n = t.id;
        // The line tuple is {item, price, quantity, amount}. The header chooses the partner by the
        // type's partner side and the warehouse by its item side.
        fixture::save(d,
                      {{"UID", t.partner == reg::Partner::Customer ? customer : supplier},
                       {"theCK", m ? "材料仓库" : "商品仓库"}},
                      {{m ? material : product, 2, n, 2 * n}});
    }
    const reg::DocType &t = reg::get(doc);
    const bool m = t.itemSide == reg::Side::Material;

    auto w = openList(cls);
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), caption);
    QStringList boxes;
    // The filter panel's check boxes are compared in order: number, date, partner box, item code,
    // item name, warehouse, handler.
    for (int i = 0; i < w->panel()->count(); ++i)
        boxes << w->panel()->checkBox(i)->text();
    QCOMPARE(boxes, (QStringList{"单        号", words.at(0), words.at(2), words.at(4), words.at(5), words.at(3),
                                 "经  手  人"}));
    // Combo 5 is the warehouse filter. It offers only the warehouse of the window's item side.
    QCOMPARE(comboItems(w->panel()->combo(5)), QStringList{words.at(3)});
    QVERIFY(!w->excelButton()->isEnabled());

    w->BitBtn1Click();
    const QStringList captions{"单号", words.at(0), words.at(1), words.at(3), "经手人", words.at(4), words.at(5),
                               words.at(6), words.at(7), "单位", "单价", "数量", "金额"};
    QStringList titles;
    // Hidden columns are left out, so the 13 visible titles are compared in display order.
    for (int c = 0; c < w->headerModel()->columnCount(); ++c)
        if (!w->headerGrid()->isColumnHidden(c))
            titles << w->headerModel()->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(titles, captions);
    const QString n = QString::number(t.id);
    QCOMPARE(column(*w, "theCount"), QStringList{n});
    QCOMPARE(column(*w, "theName"), QStringList{t.partner == reg::Partner::Customer ? "华联商场" : "宏达五金"});
    QCOMPARE(column(*w, "itemName"), QStringList{m ? "钢板" : "书桌"});
    // Only the first three total texts are checked: record count, quantity and amount. For
    // example, an id of n gives 数量：n and 金额：2n.
    QCOMPARE(w->totalTexts().mid(0, 3), (QStringList{"记录：1", "数量：" + n, "金额：" + QString::number(2 * t.id)}));

    QVERIFY(w->excelButton()->isEnabled());
    const QString path = env.home() + "Export/" + cls + ".xlsx";
    QDir().mkpath(env.home() + "Export");
    QCOMPARE(w->myExcel(path), lists::ExportResult::Written);
    const xlsx::Sheet s = testkit::readBack(path);
    // The title is merged across A1:N1, which is 14 columns: 序号 plus the 13 captions.
    QCOMPARE(s.merged, QStringList{"A1:N1"});
    QCOMPARE(s.text(0, 0), title);
    // Row 1 is read 15 cells wide, and the 15th must be empty, so no extra column is written.
    QCOMPARE(testkit::rowTexts(s, 1, 15), QStringList{"序号"} + captions + QStringList{""});
    // The first data row's third cell, under the date caption, is stored as text.
    QVERIFY(s.cell(2, 2).isText);
    // From index 12 on, row 3 holds the quantity and amount totals, under 数量 and 金额 after the 序号
    // column.
    QCOMPARE(testkit::rowTexts(s, 3, 14).mid(12), (QStringList{n, QString::number(2 * t.id)}));
    QCOMPARE(s.text(3, 0), QStringLiteral("合计"));
}

// The seven pairs of 商品销售明细查询, each on its own, then together; a
// deleted sale gives no line, a deleted customer's lines stay listed.
void TestPartnerDetails::productSalesFilters()
{
    testkit::Env env(QStringLiteral("2024-03-31"));
    const qint64 a = env.addPartner(QStringLiteral("华联商场"), QStringLiteral("客户"));
    const qint64 b = env.addPartner(QStringLiteral("百货大楼"), QStringLiteral("客户"));
    env.conn().exec("UPDATE SUnits SET thePY = 'HLSC' WHERE ID = ?", {a});
    const qint64 desk = env.addItem(QStringLiteral("USP"), QStringLiteral("SP000001"), QStringLiteral("书桌"));
    const qint64 chair = env.addItem(QStringLiteral("USP"), QStringLiteral("SP000002"), QStringLiteral("椅子"));
    env.conn().exec("UPDATE USP SET thePY = 'YZ' WHERE ID = ?", {chair});
    env.conn().exec("INSERT INTO SW_SP (theName) VALUES ('二号库')");
    // Sale s1 has two lines: desk 1 at 100 and chair 4 at 80. Sale s2 is chair 2 at 40, in the
    // second warehouse with its own handler.
    const QString s1 = fixture::save(Doc::XS, {{"UID", a}, {"theCK", "商品仓库"}, {"myDate", "2024-02-28"}},
                                     {{desk, 100, 1, 100}, {chair, 20, 4, 80}});
    const QString s2 = fixture::save(Doc::XS, {{"UID", b}, {"theCK", "二号库"}, {"theJSR", "掌柜"}},
                                     {{chair, 20, 2, 40}});
    const QString gone = fixture::save(Doc::XS, {{"UID", a}, {"theCK", "商品仓库"}}, {{desk, 100, 9, 900}});
    env.conn().exec("UPDATE UXS SET theDel = '是' WHERE theNum = ?", {gone});
    env.conn().exec("UPDATE SUnits SET theDel = '是' WHERE ID = ?", {b});

    auto w = openList("TfrmXS_MX");
    // Default dates: one calendar month back, the day cut to February's end.
    QCOMPARE(w->panel()->dateFrom(1)->date(), QDate(2024, 2, 29));
    w->BitBtn1Click();
    auto lines = [&] {
        QStringList out;
        for (int r = 0; r < w->headerModel()->rowCount(); ++r)
            out << w->headerModel()->text(r, "theNum") + "/" + w->headerModel()->text(r, "itemName");
        return out;
    };
    QCOMPARE(lines(), (QStringList{s2 + "/椅子", s1 + "/书桌", s1 + "/椅子"}));
    // The totals are 1+4+2 = 7 and 100+80+40 = 220. The deleted sale's 9 and 900 are not counted.
    QCOMPARE(w->totalTexts().mid(0, 3), (QStringList{"记录：3", "数量：7", "金额：220"}));

    struct Case {
        const char *action;
        QStringList expected;
    };
    // Each action is "panel index=value". Each case opens a fresh window so that filters from
    // earlier cases do not add up.
    const Case cases[] = {
        {"0=0002", {s2 + "/椅子"}},
        {"1=2024-03-01..2024-03-31", {s2 + "/椅子"}},
        {"2=HLSC", {s1 + "/书桌", s1 + "/椅子"}},
        {"3=000001", {s1 + "/书桌"}},
        {"4=YZ", {s2 + "/椅子", s1 + "/椅子"}},
        {"5=二号库", {s2 + "/椅子"}},
        {"6=掌柜", {s2 + "/椅子"}},
    };
    for (const Case &c : cases) {
        auto one = openList("TfrmXS_MX");
        testkit::applyFilter(*one, QString::fromUtf8(c.action));
        one->BitBtn1Click();
        QStringList got;
        for (int r = 0; r < one->headerModel()->rowCount(); ++r)
            got << one->headerModel()->text(r, "theNum") + "/" + one->headerModel()->text(r, "itemName");
        QVERIFY2(got == c.expected, c.action);
    }
    // Together: the customer's chairs, by name this time.
    testkit::applyFilter(*w, "2=华联");
    testkit::applyFilter(*w, "4=椅");
    w->BitBtn1Click();
    QCOMPARE(lines(), QStringList{s1 + "/椅子"});
    QCOMPARE(w->totalTexts().mid(0, 3), (QStringList{"记录：1", "数量：4", "金额：80"}));
}

// 商品销售明细查询 sorts by a title click; the return details keep their order.
void TestPartnerDetails::titleSorting()
{
    testkit::Env env;
    const qint64 c = env.addPartner(QStringLiteral("华联商场"), QStringLiteral("客户"));
    const qint64 p = env.addItem(QStringLiteral("USP"), QStringLiteral("SP000001"), QStringLiteral("书桌"));
    // The counts are saved in the order 2, 1, 3. Before any title click both windows list them as
    // 3, 1, 2.
    for (Doc d : {Doc::XS, Doc::XT})
        for (double n : {2, 1, 3})
            fixture::save(d, {{"UID", c}, {"theCK", "商品仓库"}}, {{p, 1, n, n}});
    for (const char *cls : {"TfrmXS_MX", "TfrmXT_MX"}) {
        auto w = openList(cls);
        w->BitBtn1Click();
        QCOMPARE(column(*w, "theCount"), (QStringList{"3", "1", "2"}));
        // The title click on the quantity column reorders only the sales window. The return window
        // keeps its listed order.
        w->DBGrid1TitleClick(w->headerModel()->columnIndex("theCount"));
        const bool sorts = QLatin1String(cls) == QLatin1String("TfrmXS_MX");
        const QStringList sorted{"1", "2", "3"}, listed{"3", "1", "2"};
        QCOMPARE(column(*w, "theCount"), sorts ? sorted : listed);
    }
}

QTEST_MAIN(TestPartnerDetails)
#include "tst_partnerdetails.moc"
