// Data clearing: every box empties exactly its tables after its warning
// and question, a box is cleared whole or not at all, and the program ends
// after "清空" whatever was answered.
#include "shell/endprogram.h"
#include "shell/frmclean.h"
#include "shell/schema/schema.h"
#include "tests/testkit.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHash>
#include <QTest>

// TestClean drives the clearing form against a fresh testkit::Env in each test, with the
// end-program handler replaced by a counter so that ending the program is counted instead of
// happening.
class TestClean : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanupTestCase();

    void form();
    void boxEmptiesExactlyItsTables_data();
    void boxEmptiesExactlyItsTables();
    void answeringNoClearsNothing();
    void nothingTickedOnlyEnds();
    void failedBoxIsKeptWhole();

private:
    // Number of times the end-program handler fired during the current test function; init sets it
    // back to zero before each one.
    int m_ended = 0;
};

namespace {

// One row in every table of the schema.
void fillEveryTable(testkit::Env &env)
{
    // Builds one INSERT per schema table with a "?" per column, so each table gains one row that
    // the deletes can then remove.
    for (const auto &t : schema::tables()) {
        QStringList cols, marks;
        db::Params values;
        for (const auto &c : t.columns) {
            cols << c.name;
            marks << QStringLiteral("?");
            // VARCHAR columns get "x" and every other column type gets 1.
            values << (c.type.startsWith(QLatin1String("VARCHAR")) ? QVariant(QStringLiteral("x")) : QVariant(1));
        }
        env.conn().exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(t.name, cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                        values);
    }
}

// Row count of every schema table by name, used as a before/after snapshot that QCOMPARE checks
// whole.
QHash<QString, int> counts(testkit::Env &env)
{
    QHash<QString, int> c;
    for (const auto &t : schema::tables())
        c.insert(t.name, env.count(t.name));
    return c;
}

// Looks up the clean::boxes() entry whose UTF-8 caption equals the given text; an unknown caption
// stops the run through qFatal instead of returning.
const clean::Box &boxOf(const QString &caption)
{
    for (const auto &b : clean::boxes())
        if (caption == QString::fromUtf8(b.caption))
            return b;
    qFatal("no box");
}

} // namespace

void TestClean::init()
{
    m_ended = 0;
    // The lambda captures this, and cleanupTestCase clears the handler so that no later call
    // reaches the finished test object.
    shell::setEndProgramHandler([this] { ++m_ended; });
}

void TestClean::cleanupTestCase()
{
    shell::setEndProgramHandler(nullptr);
}

void TestClean::form()
{
    testkit::Env env;
    TfrmClean f;
    QCOMPARE(f.windowTitle(), QStringLiteral("数据清空"));
    // There are 31 boxes, all unticked: 26 inside the 业务数据 group and 5 inside 基础数据; a box without
    // a QGroupBox parent fails with its own text.
    QCOMPARE(f.myBoxes.size(), 31);
    QStringList groups;
    for (QCheckBox *b : f.myBoxes) {
        QVERIFY(!b->isChecked());
        auto *group = qobject_cast<QGroupBox *>(b->parentWidget());
        QVERIFY2(group, qPrintable(b->text()));
        groups << group->title();
    }
    QCOMPARE(groups.count(QStringLiteral("业务数据")), 26);
    QCOMPARE(groups.count(QStringLiteral("基础数据")), 5);
    // Every table a box names is a table of the schema.
    for (const auto &b : clean::boxes())
        QVERIFY(!clean::tablesOf(b).isEmpty());
}

void TestClean::boxEmptiesExactlyItsTables_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QStringList>("tables");
    const char *const expected[][5] = {
        {"商品订单", "UDD", "UDD_List"},           {"材料订单", "UCDD", "UCDD_List"},
        {"材料采购单", "UCG", "UCG_List"},         {"材料采购退货单", "UCT", "UCT_List"},
        {"商品采购单", "USCG", "USCG_List"},       {"商品采购退货单", "USCT", "USCT_List"},
        {"生产单", "USC", "USC_CL", "USC_SP"},     {"材料领用单", "UCLY", "UCLY_List"},
        {"商品完成单", "USWC", "USWC_List", "USWC_CL"}, {"材料归还单", "UCGH", "UCGH_List"},
        {"商品销售单", "UXS", "UXS_List"},         {"商品销售退货单", "UXT", "UXT_List"},
        {"材料销售单", "UCXS", "UCXS_List"},       {"材料销售退货单", "UCXT", "UCXT_List"},
        {"收款单", "USK"},                         {"付款单", "UFK"},
        {"材料调拨单", "UCDB", "UCDB_List"},       {"商品调拨单", "USDB", "USDB_List"},
        {"材料报损单", "UCBS", "UCBS_List"},       {"商品报损单", "USBS", "USBS_List"},
        {"费用单", "SOType", "UFY"},               {"材料库存", "UCL_KC", "SW_CL", "SCL_List"},
        {"材料信息", "UCL", "ST_CL", "SU_CL"},     {"商品库存", "USP_KC", "SW_SP", "SSP_List"},
        {"商品信息", "USP", "USP_CL", "ST_SP", "SU_SP"},
        {"往来单位信息", "SUnits", "SA_List"},     {"材料流动日志", "SCL_List"},
        {"商品流动日志", "SSP_List"},              {"资金流动日志", "SA_List"},
        {"材料外发出库单", "UCWFO", "UCWFO_List"}, {"材料外发入库单", "UCWFI", "UCWFI_List"},
    };
    QCOMPARE(int(std::size(expected)), int(clean::boxes().size()));
    int i = 0;
    for (const auto &row : expected) {
        // The boxes are worked through in this order.
        QCOMPARE(QString::fromUtf8(clean::boxes()[i++].caption), QString::fromUtf8(row[0]));
        QStringList tables;
        for (int k = 1; k < 5 && row[k]; ++k)
            tables << QString::fromLatin1(row[k]);
        // The caption also names the data row in the test output.
        QTest::newRow(row[0]) << QString::fromUtf8(row[0]) << tables;
    }
}

void TestClean::boxEmptiesExactlyItsTables()
{
    QFETCH(QString, caption);
    QFETCH(QStringList, tables);
    testkit::Env env;
    fillEveryTable(env);
    const auto before = counts(env);

    TfrmClean f;
    f.myBox(caption)->setChecked(true);
    // One answer per ticked box, used by its question; the warning before it takes no answer.
    env.messages.answers = {true};
    QVERIFY(f.BitBtn1Click());

    QCOMPARE(clean::tablesOf(boxOf(caption)), tables);
    for (const auto &t : schema::tables()) {
        // A listed table must be empty afterwards and every other table must keep its snapshot
        // count; SA_List and SCL_List are listed under more than one box.
        const int expected = tables.contains(t.name) ? 0 : before.value(t.name);
        QVERIFY2(env.count(t.name) == expected, qPrintable(t.name));
    }
    QCOMPARE(env.messages.texts(),
             (QStringList{QStringLiteral("您正在清空 全部 ") + caption + QStringLiteral(" 数据，请谨慎操作！"),
                          QStringLiteral("确认要清空 全部 ") + caption + QStringLiteral(" 吗？该清空将不可恢复！"),
                          QStringLiteral("数据清空成功，请重新打开软件！")}));
    // The second message, between the warning and the success text, is the Yes/No question
    // captioned 清空.
    QCOMPARE(env.messages.boxes.at(1).kind, ui::BoxKind::Question);
    QCOMPARE(env.messages.boxes.at(1).caption, QStringLiteral("清空"));
    QCOMPARE(m_ended, 1);
}

void TestClean::answeringNoClearsNothing()
{
    testkit::Env env;
    fillEveryTable(env);
    const auto before = counts(env);
    TfrmClean f;
    f.myBox(QStringLiteral("材料采购单"))->setChecked(true);
    f.myBox(QStringLiteral("往来单位信息"))->setChecked(true);
    // Two Noes still show both boxes' warning and question, then the success text, and the program
    // still ends, yet nothing is deleted.
    env.messages.answers = {false, false};
    QVERIFY(f.BitBtn1Click());
    QCOMPARE(counts(env), before);
    QCOMPARE(env.messages.texts(),
             (QStringList{QStringLiteral("您正在清空 全部 材料采购单 数据，请谨慎操作！"),
                          QStringLiteral("确认要清空 全部 材料采购单 吗？该清空将不可恢复！"),
                          QStringLiteral("您正在清空 全部 往来单位信息 数据，请谨慎操作！"),
                          QStringLiteral("确认要清空 全部 往来单位信息 吗？该清空将不可恢复！"),
                          QStringLiteral("数据清空成功，请重新打开软件！")}));
    QCOMPARE(m_ended, 1);

    // No for one box, Yes for the next: only the second is cleared.
    env.messages.clear();
    // The same form is clicked again; 往来单位信息 empties SUnits and SA_List while UCG keeps its row,
    // and m_ended counts across both clicks.
    env.messages.answers = {false, true};
    QVERIFY(f.BitBtn1Click());
    QCOMPARE(env.count(QStringLiteral("UCG")), 1);
    QCOMPARE(env.count(QStringLiteral("SUnits")), 0);
    QCOMPARE(env.count(QStringLiteral("SA_List")), 0);
    QCOMPARE(m_ended, 2);
}

void TestClean::nothingTickedOnlyEnds()
{
    testkit::Env env;
    fillEveryTable(env);
    const auto before = counts(env);
    TfrmClean f;
    // With nothing ticked, no warning or question appears; only the success text is shown, and the
    // handler still runs.
    QVERIFY(f.BitBtn1Click());
    QCOMPARE(env.messages.texts(), QStringList{QStringLiteral("数据清空成功，请重新打开软件！")});
    QCOMPARE(counts(env), before);
    QCOMPARE(m_ended, 1);
}

void TestClean::failedBoxIsKeptWhole()
{
    testkit::Env env;
    fillEveryTable(env);
    // The purchase box empties UCG first, then fails on its lines.
    env.conn().exec(QStringLiteral("CREATE TEMP TRIGGER refuse BEFORE DELETE ON UCG_List "
                                   "BEGIN SELECT RAISE(ABORT, 'locked'); END"));
    TfrmClean f;
    f.myBox(QStringLiteral("商品订单"))->setChecked(true);     // before: cleared
    f.myBox(QStringLiteral("材料采购单"))->setChecked(true);   // fails
    f.myBox(QStringLiteral("收款单"))->setChecked(true);       // after: not reached
    env.messages.answers = {true, true, true};
    // BitBtn1Click reports failure. 商品订单, handled earlier, stays cleared. UCG still holding its
    // row shows that the failed box's earlier delete was undone. 收款单 keeps USK, the last message
    // is an error, and the program does not end.
    QVERIFY(!f.BitBtn1Click());
    QCOMPARE(env.count(QStringLiteral("UDD")), 0);
    QCOMPARE(env.count(QStringLiteral("UDD_List")), 0);
    QCOMPARE(env.count(QStringLiteral("UCG")), 1);
    QCOMPARE(env.count(QStringLiteral("UCG_List")), 1);
    QCOMPARE(env.count(QStringLiteral("USK")), 1);
    QCOMPARE(env.messages.boxes.last().kind, ui::BoxKind::Error);
    QCOMPARE(m_ended, 0);
}

// The moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestClean)
#include "tst_clean.moc"
