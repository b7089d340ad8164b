// Every sum a window shows is its exact decimal, however large: the stock
// and the partners' balances, which many documents take past the number
// rule's 10^11 and past what 64 bits of ten-thousandths hold (9.2 * 10^14),
// and a figure past that which another tool wrote into a document, through
// every statement that sums; an entry form's totals at the rule's limit.
#include "app/formlist.h"
#include "documents/entry/entryform.h"
#include "lists/listwindow.h"
#include "reports/periodwindow.h"
#include "reports/summary.h"
#include "statistics/members.h"
#include "statistics/statwindow.h"
#include "tests/docfixture.h"
#include "tests/testkit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <QTest>

class TestLargeFigures : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void sumsShownExactly_data();
    void sumsShownExactly();
};

namespace {

// What a window shows of its sums once it has run, as texts; every box it
// showed as "box: <text>".
QStringList shownBy(testkit::Env &env, const QString &window)
{
    QDir().mkpath(env.home() + "Export");
    const QString path = env.home() + "Export/sums.xlsx";
    QStringList shown;
    // A sheet's figures of the columns titled `captions`: "code:figure…"
    // per row (its code in column `code`), then "合计:figure…".
    auto sheetFigures = [&](int code, const QStringList &captions) {
        const xlsx::Sheet sheet = testkit::readBack(path);
        QVector<int> at;
        for (const QString &caption : captions)
            for (int c = 0; c < 40; ++c)
                if (sheet.text(1, c) == caption)
                    at << c;
        for (int r = 2; r <= sheet.lastRow; ++r) {
            QString row = r < sheet.lastRow ? sheet.text(r, code) : sheet.text(r, 0);
            for (const int c : at)
                row += ':' + testkit::shownFigure(sheet, r, c);
            shown << row;
        }
    };
    if (window == QLatin1String("TfrmBB_CL") || window == QLatin1String("TfrmBB_SP")) {
        std::unique_ptr<summary::SummaryDialog> d;
        if (window == QLatin1String("TfrmBB_CL"))
            d = std::make_unique<TfrmBB_CL>();
        else
            d = std::make_unique<TfrmBB_SP>();
        if (d->myRun(path) == lists::ExportResult::Written)
            sheetFigures(2, {QString::fromUtf8(summary::info(d->side()).quantities[0].caption), QStringLiteral("库存数量")});
    } else if (window == QLatin1String("TfrmTJ_CG")) {
        stats::StatWindow w(*stats::member(window));
        w.groupCombo()->setEditText(QStringLiteral("供应商"));
        w.BitBtn1Click();
        shown << w.totalTexts().mid(0, 3);
    } else if (window == QLatin1String("TfrmBB_D")) {
        TfrmBB_D w;
        w.DateTimePicker1->setDate(QDate(2024, 6, 30));
        w.DateTimePicker2->setDate(QDate(2024, 6, 30));
        w.groupBox(1)->setChecked(true);   // 采购
        w.BitBtn1Click();
        for (const QString alias : {"CG1", "CG2", "CG3"})
            shown << alias + '=' + w.rows()->text(0, alias) + ' '
                         + db::valueToText(w.totals().value(w.rows()->columnIndex(alias) - 1));
    } else if (window == QLatin1String("TfrmCG_In")) {
        auto f = testkit::openEntry(window);
        testkit::typeLine(*f, 1, QStringLiteral("CL000001"));
        testkit::editLine(*f, 1, md::col::Price, QStringLiteral("49999999999.9999"));
        testkit::editLine(*f, 1, md::col::Count, QStringLiteral("1"));
        testkit::typeLine(*f, 2, QStringLiteral("CL000002"));
        testkit::editLine(*f, 2, md::col::Price, QStringLiteral("50000000000"));
        testkit::editLine(*f, 2, md::col::Count, QStringLiteral("1"));
        shown << f->Edit5->text() << f->Edit6->text();
    } else {
        auto w = testkit::openList(window);
        w->BitBtn1Click();
        shown << w->totalTexts().mid(0, 3);
        if (w->myExcel(path) == lists::ExportResult::Written)
            sheetFigures(window == QLatin1String("TfrmKC_CL") ? 3 : 2,   // 材料编号, 单位名称
                         {QStringLiteral("库存数量"), QStringLiteral("应收金额"), QStringLiteral("应付金额")});
    }
    for (const QString &text : env.messages.texts())
        shown << "box: " + text;
    return shown;
}

} // namespace

void TestLargeFigures::initTestCase()
{
    app::registerForms();
}

void TestLargeFigures::sumsShownExactly_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QStringList>("setup");   // after two purchases of 钢板 (1 for 1, 1 for 1.25)
    QTest::addColumn<QStringList>("shown");
    const QString stock = QStringLiteral("INSERT INTO %1 (theCK, %2, theCount) SELECT ?, ID, ? FROM %3 WHERE theNum = ?");
    const QStringList material{"DELETE FROM UCL_KC", stock.arg("UCL_KC", "CLID", "UCL")};
    // A sheet's number cell as a spreadsheet shows it in its format, with
    // every digit (10^15 as 1000000000000000, never 1E+15); a figure of
    // more than 15 digits as its digits.
    const QStringList product{stock.arg("USP_KC", "SPID", "USP")};
    // The first purchase's line, and the purchase, of 10^15; the other
    // purchase deleted, so no other figure takes the sum further.
    const QStringList written{
        "UPDATE UCG_List SET theCount = 1e15, theMoney = 1e15 WHERE theMoney = 1",
        "UPDATE UCG SET theCount = 1e15, theMoney = 1e15 WHERE theMoney = 1",
        "UPDATE UCG SET theDel = '是' WHERE theMoney = 1.25",
    };
    // Setup lines: a statement, or "|"-separated values for the last
    // statement named (warehouse, figure, code).
    QTest::newRow("材料汇总统计, 10^15 in one warehouse")
        << "TfrmBB_CL" << (material + QStringList{"材料仓库|1e15|CL000001"})
        << QStringList{"CL000002:0:0", "CL000001:2:1000000000000000", "合计:2:1000000000000000"};
    QTest::newRow("材料汇总统计, 5 x 10^14 in two warehouses")
        << "TfrmBB_CL" << (material + QStringList{"材料仓库|5e14|CL000001", "二号库|5e14|CL000001"})
        << QStringList{"CL000002:0:0", "CL000001:2:1000000000000000", "合计:2:1000000000000000"};
    QTest::newRow("商品汇总统计, stocks of both signs")
        << "TfrmBB_SP"
        << (product + QStringList{"商品仓库|333333333333333.25|SP000001", "二号库|333333333333333.25|SP000001",
                                  "三号库|333333333333333.25|SP000001", "商品仓库|-5e14|SP000002", "二号库|-5e14|SP000002"})
        << QStringList{"SP000002:0:-1000000000000000", "SP000001:0:999999999999999.75", "合计:0:-0.25"};
    QTest::newRow("材料库存报表, its totals and export")
        << "TfrmKC_CL"
        << (material + QStringList{"材料仓库|5e14|CL000001", "二号库|5e14|CL000001", "材料仓库|333333333333333.25|CL000002"})
        << QStringList{"记录：3", "库存数量：1333333333333333.25", "库存金额：1916666666666666.5",
                       "CL000002:333333333333333.25", "CL000001:500000000000000", "CL000001:500000000000000",
                       "合计:1333333333333333.25"};
    // Within 9 * 10^14 the statement adds each value up itself, its whole
    // part and its fraction apart: exact only if that split is.
    QTest::newRow("材料汇总统计, stocks past 10^11 of both signs the statement adds up")
        << "TfrmBB_CL"
        << (material + QStringList{"材料仓库|333333333333333.25|CL000001", "二号库|-111111111111111.75|CL000001",
                                   "材料仓库|99999999999.9999|CL000002"})
        << QStringList{"CL000002:0:99999999999.9999", "CL000001:2:222222222222221.5", "合计:2:222322222222221.4999"};
    QTest::newRow("往来单位管理, balances")
        << "TfrmUnits_M" << QStringList{"UPDATE SUnits SET theYS = 500000000000000.5, theYF = -5e14"}
        << QStringList{"记录：2", "应收金额：1000000000000001", "应付金额：-1000000000000000",
                       "星辰商贸:500000000000000.5:-500000000000000", "宏达五金:500000000000000.5:-500000000000000",
                       "合计:1000000000000001:-1000000000000000"};
    QTest::newRow("材料采购统计, a line of 10^15 another tool wrote")
        << "TfrmTJ_CG" << written << QStringList{"记录：1", "数量：1000000000000000", "金额：1000000000000000"};
    QTest::newRow("日报表, a purchase of 10^15 another tool wrote")
        << "TfrmBB_D" << written
        << QStringList{"CG1=1 1", "CG2=1000000000000000 1000000000000000", "CG3=1000000000000000 1000000000000000"};
    QTest::newRow("材料汇总统计, a line of 10^15 another tool wrote")
        << "TfrmBB_CL" << written
        << QStringList{"CL000002:0:0", "CL000001:1000000000000000:2", "合计:1000000000000000:2"};
    QTest::newRow("材料采购单, lines to the rule's limit")
        << "TfrmCG_In" << QStringList{} << QStringList{"2", "99999999999.9999"};
}

void TestLargeFigures::sumsShownExactly()
{
    QFETCH(QString, window);
    QFETCH(QStringList, setup);
    QFETCH(QStringList, shown);
    testkit::Env env("2024-06-30");
    const qint64 supplier = env.addPartner(QStringLiteral("宏达五金"), QStringLiteral("供应商"));
    env.addPartner(QStringLiteral("星辰商贸"), QStringLiteral("客户"));
    const qint64 plate = env.addItem(QStringLiteral("UCL"), QStringLiteral("CL000001"), QStringLiteral("钢板"), 2);
    env.addItem(QStringLiteral("UCL"), QStringLiteral("CL000002"), QStringLiteral("螺丝"), 2);
    env.addItem(QStringLiteral("USP"), QStringLiteral("SP000001"), QStringLiteral("书桌"), 2);
    env.addItem(QStringLiteral("USP"), QStringLiteral("SP000002"), QStringLiteral("椅子"), 2);
    fixture::save(reg::Doc::CG, {{"UID", supplier}}, {{plate, 1, 1, 1}});
    fixture::save(reg::Doc::CG, {{"UID", supplier}}, {{plate, 1.25, 1, 1.25}});
    QString last;
    for (const QString &statement : setup) {
        if (statement.contains('|')) {
            const QStringList v = statement.split('|');
            env.conn().exec(last, {v.at(0), v.at(1).toDouble(), v.at(2)});
        } else if (statement.contains('?')) {
            last = statement;
        } else {
            env.conn().exec(statement);
        }
    }
    QCOMPARE(shownBy(env, window), shown);
}

QTEST_MAIN(TestLargeFigures)
#include "tst_largefigures.moc"
