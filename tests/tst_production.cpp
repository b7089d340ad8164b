// The production lists (生产管理, 生产查询) and the production material and
// product details: both line grids, the delete with reversal of both kinds
// of lines, the single-line deletes, 复制 into a new production entry,
// the export, and the details' dates, filters and export right.
#include "documents/ledger/ledger.h"
#include "documents/manage/productionlists.h"
#include "tests/stockdocs.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace testkit;

class TestProduction : public QObject {
    Q_OBJECT
private slots:
    void listsShowBothLineGrids();
    void deleteReversesBothSides();
    void singleLineDelete();
    void singleLineDeleteRefusals_data();
    void singleLineDeleteRefusals();
    void fillHandsTheShownLinesOver();
    void queryExport();
    void materialAndProductDetails();
};

namespace {

struct Fixture {
    qint64 m1, m2, p;
};

Fixture items(Env &env)
{
    Fixture f{env.addItem("UCL", "CL000001", "钢板", 2), env.addItem("UCL", "CL000002", "螺丝", 10),
              env.addItem("USP", "SP000001", "书桌", 5)};
    ledger::mySaveKC_CL(env.conn(), "A", f.m1, 20);
    ledger::mySaveKC_CL(env.conn(), "A", f.m2, 20);
    return f;
}

// M1 5 (10) and M2 3 (30) from warehouse A, P 10 (50) into B.
QString production(const Fixture &f, const QString &order = QString(), const QString &clck = "A")
{
    return saveDoc("SC", {{"CLCK", clck}, {"SPCK", "B"}}, {{f.m1, 2, 5, 10}, {f.m2, 10, 3, 30}}, {{f.p, 5, 10, 50}},
                   order);
}

QString stock(Env &env, const char *table, qint64 item, const QString &ck)
{
    const QString key = QString(table) == "UCL_KC" ? "CLID" : "SPID";
    return env.scalar(QString("SELECT theCount FROM %1 WHERE %2 = ? AND theCK = ?").arg(table, key), {item, ck});
}

} // namespace

void TestProduction::listsShowBothLineGrids()
{
    Env env;
    const Fixture f = items(env);
    const QString first = production(f);
    const QString second = saveDoc("SC", {{"CLCK", "A"}, {"SPCK", "B"}}, {{f.m2, 10, 1, 10}}, {{f.p, 5, 2, 10}});
    for (const char *cls : {"TfrmSC_M", "TfrmSC_Q"}) {
        auto w = openList(cls);
        QCOMPARE(w->windowTitle(), QString(cls) == "TfrmSC_M" ? "生产管理" : "生产查询");
        QCOMPARE(boxes(*w), (QStringList{"CheckBox1=单        号", "CheckBox2=生产日期", "CheckBox3=材料仓库",
                                         "CheckBox4=商品仓库", "CheckBox5=经  手  人", "CheckBox6=备        注"}));
        w->BitBtn1Click();
        QCOMPARE(titles(w->headerGrid()), (QStringList{"单号", "生产日期", "材料仓库", "商品仓库", "经手人", "材料数量",
                                                       "材料金额", "商品数量", "商品金额", "备注", "录入日期", "录入人"}));
        QCOMPARE(w->totalTexts(), (QStringList{"记录：2", "材料数量：9", "材料金额：50", "商品数量：12", "商品金额：60"}));
        QCOMPARE(titles(w->lineGrid(0)),
                 (QStringList{"单号", "材料编号", "材料名称", "材料型号", "材料规格", "单位", "单价", "数量", "金额"}));
        QCOMPARE(titles(w->lineGrid(1)),
                 (QStringList{"单号", "商品编号", "商品名称", "商品型号", "商品规格", "单位", "单价", "数量", "金额"}));
        // The newest production's lines; a click on the other row loads both grids.
        QCOMPARE(column(w->lineModel(0), "itemName"), QStringList{"螺丝"});
        w->headerGrid()->setCurrentIndex(w->headerModel()->index(1, 0));
        w->DBGrid1CellClick(w->headerModel()->index(1, 0));
        QCOMPARE(column(w->lineModel(0), "itemName"), (QStringList{"钢板", "螺丝"}));
        QCOMPARE(column(w->lineModel(1), "theCount"), QStringList{"10"});
        QCOMPARE(w->current("theNum"), first);
        Q_UNUSED(second);
    }
}

// M1 5 and M2 3 from A with P 10 into B, made from an order, deleted: the
// materials come back into A, the product leaves B, three 生产删除 rows.
void TestProduction::deleteReversesBothSides()
{
    Env env;
    const Fixture f = items(env);
    env.addOrder("DD2401010001");
    const QString num = production(f, "DD2401010001");
    QCOMPARE(stock(env, "UCL_KC", f.m1, "A"), QStringLiteral("15"));
    QCOMPARE(stock(env, "USP_KC", f.p, "B"), QStringLiteral("10"));
    auto w = openList("TfrmSC_M");
    w->BitBtn1Click();
    env.messages.answers << true;
    w->popupAction("D1")->trigger();
    QCOMPARE(env.messages.texts(), QStringList{"确认要删除吗？该删除将不可恢复！"});
    QCOMPARE(stock(env, "UCL_KC", f.m1, "A"), QStringLiteral("20"));
    QCOMPARE(stock(env, "UCL_KC", f.m2, "A"), QStringLiteral("20"));
    QCOMPARE(stock(env, "USP_KC", f.p, "B"), QStringLiteral("0"));
    QCOMPARE(env.rows("SELECT theCK, CLID, ICount, OCount, WCount FROM SCL_List WHERE theType = '生产删除' ORDER BY ID"),
             (QStringList{QString("A|%1|5|0|20").arg(f.m1), QString("A|%1|3|0|20").arg(f.m2)}));
    QCOMPARE(env.rows("SELECT theCK, SPID, ICount, OCount, WCount FROM SSP_List WHERE theType = '生产删除'"),
             QStringList{QString("B|%1|0|10|0").arg(f.p)});
    QCOMPARE(env.scalar("SELECT theDel FROM USC WHERE theNum = ?", {num}), QStringLiteral("是"));
    QCOMPARE(env.count("USC_CL") + env.count("USC_SP"), 3);   // the lines stay
    QCOMPARE(env.count("UDD_P"), 0);
    QCOMPARE(w->headerModel()->rowCount(), 0);
    QCOMPARE(w->lineModel(0)->rowCount() + w->lineModel(1)->rowCount(), 0);
}

// M2 (3, 30) deleted from the material grid: its stock back into the
// warehouse of its own production, the totals of the production and of
// its progress row lowered, one 生产删除 row, the line gone for good.
void TestProduction::singleLineDelete()
{
    Env env;
    const Fixture f = items(env);
    env.addOrder("DD2401010001");
    const QString num = production(f, "DD2401010001");
    const QString newer = production(f, QString(), "C");   // its materials from another warehouse
    TfrmSC_M w;
    w.BitBtn1Click();
    QCOMPARE(column(w.headerModel(), "theNum"), (QStringList{newer, num}));
    w.headerGrid()->setCurrentIndex(w.headerModel()->index(1, 0));
    w.DBGrid1CellClick(w.headerModel()->index(1, 0));
    // The header row moves on by keyboard; the grids still show `num`.
    w.headerGrid()->setCurrentIndex(w.headerModel()->index(0, 0));
    w.materialGrid()->setCurrentIndex(w.lineModel(0)->index(1, 0));
    QCOMPARE(w.lineModel(0)->text(1, "itemName"), QStringLiteral("螺丝"));
    env.messages.answers << true;
    w.popupAction("D2")->trigger();

    QCOMPARE(env.messages.texts(), QStringList{"确认要删除吗？该删除将不可恢复！"});
    QCOMPARE(stock(env, "UCL_KC", f.m2, "A"), QStringLiteral("20"));   // 20 − 3 + 3
    QCOMPARE(stock(env, "UCL_KC", f.m2, "C"), QStringLiteral("-3"));   // the newer one's, untouched
    QCOMPARE(env.rows("SELECT CLCount, CLMoney, SPCount, SPMoney FROM USC WHERE theNum = ?", {num}),
             QStringList{"5|10|10|50"});
    QCOMPARE(env.rows("SELECT CLCount, CLMoney, SPCount, SPMoney FROM UDD_P WHERE theTNum = ?", {num}),
             QStringList{"5|10|10|50"});
    QCOMPARE(env.rows("SELECT theID FROM USC_CL WHERE theNum = ?", {num}), QStringList{QString::number(f.m1)});
    QCOMPARE(env.rows("SELECT theType, theNum, theCK, CLID, ICount, OCount, thePrice, WCount FROM SCL_List "
                      "WHERE theType = '生产删除'"),
             QStringList{QString("生产删除|%1|A|%2|3|0|10|20").arg(num).arg(f.m2)});
    QCOMPARE(env.scalar("SELECT theDel FROM USC WHERE theNum = ?", {num}), QStringLiteral("否"));
    // Refreshed with the last filter: the first row's lines again.
    QCOMPARE(w.current("theNum"), newer);
    QCOMPARE(w.totalTexts().mid(1, 2), (QStringList{"材料数量：13", "材料金额：50"}));

    // A product line of a production with two of them goes out of B.
    const QString two = saveDoc("SC", {{"CLCK", "A"}, {"SPCK", "B"}}, {{f.m1, 2, 1, 2}},
                                {{f.p, 5, 2, 10}, {env.addItem("USP", "SP000002", "椅子"), 4, 1, 4}});
    w.BitBtn1Click();
    QCOMPARE(w.current("theNum"), two);
    env.messages.answers << true;
    w.popupAction("D3")->trigger();   // the first product line
    QCOMPARE(env.rows("SELECT SPCount, SPMoney FROM USC WHERE theNum = ?", {two}), QStringList{"1|4"});
    QCOMPARE(stock(env, "USP_KC", f.p, "B"), QStringLiteral("20"));   // 10 + 10 + 2 − 2
    QCOMPARE(env.rows("SELECT theCK, ICount, OCount FROM SSP_List WHERE theType = '生产删除'"), QStringList{"B|0|2"});
}

void TestProduction::singleLineDeleteRefusals_data()
{
    QTest::addColumn<QString>("why");
    QTest::newRow("last material line") << "last";
    QTest::newRow("delete right denied") << "right";
    QTest::newRow("answer No") << "no";
    QTest::newRow("deleted meanwhile") << "deleted";
}

// No single-line delete writes anything: a production's last line of a
// kind, without the delete right, on No, or when the production was
// deleted from another window meanwhile, which each grid's delete names
// before it asks anything.
void TestProduction::singleLineDeleteRefusals()
{
    QFETCH(QString, why);
    Env env;
    const Fixture f = items(env);
    const QString num = why == "last" ? saveDoc("SC", {{"CLCK", "A"}, {"SPCK", "B"}}, {{f.m1, 2, 5, 10}}, {{f.p, 5, 1, 5}})
                                      : production(f);
    TfrmSC_M w;
    w.BitBtn1Click();
    if (why == "right")
        rt.theUserD = "否";
    if (why == "deleted")
        QVERIFY(dm::runAction(nullptr, [&] { docs::remove(frmDM->ADOConnection1, reg::get(reg::Doc::SC), num); }));
    const QStringList tables{"UCL_KC", "USP_KC", "SCL_List", "SSP_List", "USC", "USC_CL", "USC_SP"};
    auto snapshot = [&] { return env.snapshot(tables); };
    const QStringList before = snapshot();
    env.messages.answers << (why != "no") << (why != "no");
    w.D2Click();
    w.D3Click();
    QCOMPARE(snapshot(), before);
    if (why == "deleted") {
        const QString gone = "生产单 " + num + " 已删除！";
        QCOMPARE(env.messages.texts(), (QStringList{gone, gone}));
        QCOMPARE(env.messages.boxes.first().kind, ui::BoxKind::Information);
        return;
    }
    const int asked = why == "no" ? 1 : 0;   // only the material grid has two lines
    QCOMPARE(env.messages.boxes.size(), asked);
    QVERIFY(env.messages.boxes.isEmpty() || env.messages.boxes.first().kind == ui::BoxKind::Question);
}

// 复制 hands the lines shown to the production entry form, writes nothing
// itself and refreshes the list afterwards; without an installed entry
// form, and with an empty list, it does nothing.
void TestProduction::fillHandsTheShownLinesOver()
{
    Env env;
    const Fixture f = items(env);
    env.conn().exec("UPDATE UCL SET theF3 = 'A3', theF4 = '2mm', theUnit = '张' WHERE ID = ?", {f.m1});
    TfrmSC_M w;
    w.C1Click();   // before a query: no rows
    const QString num = production(f);
    w.BitBtn1Click();
    manage::setFillOpener({});
    w.popupAction("C1")->trigger();   // no entry form installed: nothing
    QVector<manage::ProductionFill> seen;
    int refreshed = 0;
    connect(&w, &lists::ListWindow::refreshed, this, [&] { ++refreshed; });
    manage::setFillOpener([&](const manage::ProductionFill &c) { seen << c; });
    w.popupAction("C1")->trigger();
    QCOMPARE(seen.size(), 1);
    const manage::ProductionFill &c = seen.first();
    QCOMPARE(c.window.data(), &w);
    auto cells = [](const md::FilledLine &l) {
        return QStringList{l.code, l.name, l.f3, l.f4, l.unit, l.price, l.count, l.money, l.id};
    };
    QCOMPARE(c.materials.size(), 2);
    QCOMPARE(cells(c.materials[0]), (QStringList{"CL000001", "钢板", "A3", "2mm", "张", "2", "5", "10", QString::number(f.m1)}));
    QCOMPARE(cells(c.materials[1]).mid(5), (QStringList{"10", "3", "30", QString::number(f.m2)}));
    QCOMPARE(c.products.size(), 1);
    QCOMPARE(cells(c.products[0]), (QStringList{"SP000001", "书桌", "", "", "", "5", "10", "50", QString::number(f.p)}));
    QCOMPARE(refreshed, 1);
    QCOMPARE(env.count("USC"), 1);
    QVERIFY(env.messages.boxes.isEmpty());
    manage::setFillOpener({});
    Q_UNUSED(num);
}

// Three productions exported from 生产查询: rows 3 to 5, the four totals
// under G to J of row 6; the line grids are not exported.
void TestProduction::queryExport()
{
    Env env;
    const Fixture f = items(env);
    QStringList nums;
    for (int i = 0; i < 3; ++i)
        nums.prepend(production(f));
    auto w = openList("TfrmSC_Q");
    w->BitBtn1Click();
    const QString path = env.home() + "sc.xlsx";
    QCOMPARE(w->myExcel(path), lists::ExportResult::Written);
    const xlsx::Sheet s = readBack(path);
    QCOMPARE(s.text(0, 0), rt.theCompany + "生产表");
    QCOMPARE(rowTexts(s, 1, 13), (QStringList{"序号", "单号", "生产日期", "材料仓库", "商品仓库", "经手人", "材料数量",
                                              "材料金额", "商品数量", "商品金额", "备注", "录入日期", "录入人"}));
    QCOMPARE(rowTexts(s, 2, 6), (QStringList{"1", nums[0], "2024-01-05", "A", "B", "店小二"}));
    QCOMPARE(s.text(4, 1), nums[2]);
    QCOMPARE(rowTexts(s, 5, 10), (QStringList{"合计", "", "", "", "", "", "24", "120", "30", "150"}));
}

// 生产材料明细 and 生产商品明细: the lines of live productions with their
// header's warehouse of that side; dates preset from the clock; the export
// follows the export right like every other export.
void TestProduction::materialAndProductDetails()
{
    Env env("2020-03-31");
    const Fixture f = items(env);
    const QString live = production(f);
    const QString gone = production(f, QString(), "C");
    QVERIFY(dm::runAction(nullptr, [&] { docs::remove(frmDM->ADOConnection1, reg::get(reg::Doc::SC), gone); }));
    env.conn().exec("UPDATE UCL SET theDel = '是', thePY = 'LS' WHERE ID = ?", {f.m2});

    auto cl = openList("TfrmSC_CL");
    QCOMPARE(cl->windowTitle(), QStringLiteral("生产材料明细"));
    QCOMPARE(boxes(*cl), (QStringList{"CheckBox1=单        号", "CheckBox2=生产日期", "CheckBox4=材料编号",
                                      "CheckBox5=材料名称", "CheckBox7=材料仓库", "CheckBox8=经  手  人"}));
    QCOMPARE(cl->panel()->dateTo(1)->date(), QDate::currentDate());
    QCOMPARE(cl->panel()->dateFrom(1)->date(), QDate::currentDate().addMonths(-1));
    cl->BitBtn1Click();
    QCOMPARE(titles(cl->headerGrid()), (QStringList{"单号", "生产日期", "材料仓库", "经手人", "材料编号", "材料名称",
                                                    "材料型号", "材料规格", "单位", "单价", "数量", "金额"}));
    QCOMPARE(column(cl->headerModel(), "itemName"), (QStringList{"钢板", "螺丝"}));   // a deleted item still shows
    QCOMPARE(column(cl->headerModel(), "theCK"), (QStringList{"A", "A"}));
    QCOMPARE(cl->totalTexts().mid(0, 5), (QStringList{"记录：2", "数量：8", "金额：40", "", ""}));
    cl->panel()->edit(3)->setText("LS");   // by input code
    cl->BitBtn1Click();
    QCOMPARE(column(cl->headerModel(), "theCount"), QStringList{"3"});

    env.conn().exec("INSERT INTO SW_SP (theName, Remark) VALUES ('B', '')");
    auto sp = openList("TfrmSC_SP");
    QCOMPARE(sp->windowTitle(), QStringLiteral("生产商品明细"));
    choose(sp->panel()->combo(4), "B");
    QVERIFY(sp->panel()->checkBox(4)->isChecked());
    sp->BitBtn1Click();
    QCOMPARE(column(sp->headerModel(), "theNum"), QStringList{live});
    QCOMPARE(sp->headerModel()->text(0, "theCK"), QStringLiteral("B"));
    QCOMPARE(titles(sp->headerGrid()).mid(2, 5), (QStringList{"商品仓库", "经手人", "商品编号", "商品名称", "商品型号"}));

    const QString path = env.home() + "sp.xlsx";
    QCOMPARE(sp->myExcel(path), lists::ExportResult::Written);
    QCOMPARE(readBack(path).text(0, 0), rt.theCompany + "生产商品明细表");
    rt.theUserE = "否";
    QCOMPARE(sp->myExcel(env.home() + "denied.xlsx"), lists::ExportResult::Denied);
    QCOMPARE(cl->myExcel(env.home() + "denied.xlsx"), lists::ExportResult::Denied);
    QVERIFY(!QFile::exists(env.home() + "denied.xlsx"));
    QVERIFY(env.messages.boxes.isEmpty());
}

QTEST_MAIN(TestProduction)
#include "tst_production.moc"
