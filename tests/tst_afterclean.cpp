// A delete reverses exactly the document deleted, whatever 数据清空 emptied
// before: a completion gives back the materials it kept with itself (not
// what the flow log or another completion of the same number says), a
// number is never given twice, so settlements and order progress rows left
// by cleared documents never reach a new one, and the quantities a bill of
// materials derives pass the number rule before anything is written.
#include "app/formlist.h"
#include "documents/detail/dd_jd.h"
#include "documents/entry/productionform.h"
#include "documents/ledger/ledger.h"
#include "documents/lineverbs.h"
#include "shell/endprogram.h"
#include "shell/frmclean.h"
#include "tests/fakecallers.h"
#include "tests/stockdocs.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QTest>

using namespace testkit;
namespace col = md::col;

class TestAfterClean : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase() { shell::setEndProgramHandler(nullptr); }
    void completionGivesBackWhatItKept_data();
    void completionGivesBackWhatItKept();
    void derivedQuantitiesPassTheNumberRule_data();
    void derivedQuantitiesPassTheNumberRule();
    void paidPurchaseOfAnOrderCleared();
    void clearedOrderLeavesNothingToANewOne();
    void settlementsOfClearedDocuments_data();
    void settlementsOfClearedDocuments();
    void progressRowsOfClearedDocuments_data();
    void progressRowsOfClearedDocuments();
};

namespace {

// Desks (bill: steel 0.5 at 2, bolts 2 at 0.1) and shelves (bill: bolts 2),
// both priced 0; 100 of steel and of bolts in 材料仓库.
struct World {
    qint64 steel, bolt, desk, shelf, partner;
};

World world(Env &env)
{
    World w{env.addItem("UCL", "CL000001", "钢板", 2), env.addItem("UCL", "CL000002", "螺丝", 0.1),
            env.addItem("USP", "SP000001", "书桌", 0), env.addItem("USP", "SP000002", "书架", 0),
            env.addPartner("远方家具")};
    ledger::mySaveKC_CL(env.conn(), "材料仓库", w.steel, 100);
    ledger::mySaveKC_CL(env.conn(), "材料仓库", w.bolt, 100);
    env.conn().exec("INSERT INTO USP_CL (SPID, CLID, thePrice, theCount, theMoney, theBH) VALUES "
                    "(?, ?, 2, 0.5, 1, 1), (?, ?, 0.1, 2, 0.2, 2), (?, ?, 0.1, 2, 0.2, 1)",
                    {w.desk, w.steel, w.desk, w.bolt, w.shelf, w.bolt});
    return w;
}

// 数据清空 of one box, answered Yes, through the form.
void clear(Env &env, const char *caption)
{
    TfrmClean f;
    f.myBox(QString::fromUtf8(caption))->setChecked(true);
    env.messages.answers = {true};
    QVERIFY(f.BitBtn1Click());
    env.messages.clear();
}

const clean::Box &boxOf(const reg::DocType &t)
{
    for (const clean::Box &b : clean::boxes())
        if (clean::tablesOf(b).contains(QString::fromLatin1(t.header)))
            return b;
    qFatal("no box");
}

// A product completion saved through its form: products (code, quantity)
// into 商品仓库, their bill materials taken out of 材料仓库.
QString complete(const QVector<std::pair<QString, QString>> &products)
{
    auto f = openEntry("TfrmSWC_In");
    int row = 0;
    for (const auto &[code, count] : products) {
        typeLine(*f, ++row, code);
        editLine(*f, row, col::Count, count);
    }
    choose(f->DBLookupComboBox4, QStringLiteral("掌柜"));
    choose(f->DBLookupComboBox3, QStringLiteral("材料仓库"));
    f->CheckBox2->setChecked(true);
    f->CheckBox1->setChecked(false);
    return f->BitBtn1Click();
}

// Deletes document `number` from the management window `cls`, answering Yes.
void deleteFromList(Env &env, const QString &cls, const QString &number)
{
    auto w = openList(cls);
    w->BitBtn1Click();
    for (int r = 0; r < w->headerModel()->rowCount(); ++r)
        if (w->headerModel()->text(r, QStringLiteral("theNum")) == number)
            w->headerGrid()->setCurrentIndex(w->headerModel()->index(r, 0));
    QCOMPARE(w->current(QStringLiteral("theNum")), number);
    env.messages.clear();
    env.messages.answers = {true};
    w->popupAction(QStringLiteral("D1"))->trigger();
    QCOMPARE(env.messages.texts(), QStringList{"确认要删除吗？该删除将不可恢复！"});
}

QString stock(Env &env, qint64 item)
{
    return env.scalar("SELECT theCount FROM UCL_KC WHERE theCK = '材料仓库' AND CLID = ?", {item});
}

bool removed(const reg::DocType &t, const QString &number)
{
    return dm::runAction(nullptr, [&] { QCOMPARE(docs::remove(frmDM->ADOConnection1, t, number), docs::DeleteResult::Deleted); });
}

} // namespace

void TestAfterClean::initTestCase()
{
    app::registerForms();
    shell::setEndProgramHandler([] {});
}

void TestAfterClean::completionGivesBackWhatItKept_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<bool>("another");   // a new one-desk completion saved after the clear, then deleted
    QTest::newRow("the material flow log cleared") << "材料流动日志" << false;
    QTest::newRow("the completions cleared, a new one deleted") << "商品完成单" << true;
}

// 5 desks take 2.5 steel and 10 bolts. Whatever was cleared, the delete
// from 商品完成管理 gives back exactly what the deleted completion took.
void TestAfterClean::completionGivesBackWhatItKept()
{
    QFETCH(QString, box);
    QFETCH(bool, another);
    Env env;
    const World w = world(env);
    const QString first = complete({{"SP000001", "5"}});
    QCOMPARE(first, QStringLiteral("WC2401050001"));
    QCOMPARE(stock(env, w.steel) + "/" + stock(env, w.bolt), QStringLiteral("97.5/90"));
    clear(env, box.toUtf8().constData());

    QString deleted = first;
    if (another) {
        QCOMPARE(env.count("USWC_CL"), 0);   // cleared with the completions
        deleted = complete({{"SP000001", "1"}});
        QCOMPARE(deleted, QStringLiteral("WC2401050002"));
        QCOMPARE(stock(env, w.steel) + "/" + stock(env, w.bolt), QStringLiteral("97/88"));
    }
    deleteFromList(env, "TfrmSWC_M", deleted);
    QCOMPARE(stock(env, w.steel) + "/" + stock(env, w.bolt), another ? QStringLiteral("97.5/90") : QStringLiteral("100/100"));
    QCOMPARE(env.rows("SELECT theNum, CLID, ICount, OCount, thePrice FROM SCL_List WHERE theType = '商品完成删除' ORDER BY ID"),
             another ? (QStringList{QString("%1|%2|0.5|0|2").arg(deleted).arg(w.steel),
                                    QString("%1|%2|2|0|0.1").arg(deleted).arg(w.bolt)})
                     : (QStringList{QString("%1|%2|2.5|0|2").arg(deleted).arg(w.steel),
                                    QString("%1|%2|10|0|0.1").arg(deleted).arg(w.bolt)}));
    QCOMPARE(env.scalar("SELECT theCount FROM USP_KC WHERE SPID = ?", {w.desk}), another ? "5" : "0");
}

void TestAfterClean::derivedQuantitiesPassTheNumberRule_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QStringList>("products");   // "code=quantity"
    QTest::addColumn<bool>("saved");
    QTest::addColumn<QString>("bolts");           // left in stock
    const QString sixty = QStringLiteral("60000000000"), thirty = QStringLiteral("30000000000");
    QTest::newRow("completion: 60,000,000,000 desks x 2 bolts")
        << "TfrmSWC_In" << QStringList{"SP000001=" + sixty} << false << "100";
    QTest::newRow("completion: each within the rule, their bolts beyond it")
        << "TfrmSWC_In" << QStringList{"SP000001=" + thirty, "SP000002=" + thirty} << false << "100";
    QTest::newRow("completion: 40,000,000,000 desks x 2 bolts")
        << "TfrmSWC_In" << QStringList{"SP000001=40000000000"} << true << "-79999999900";
    QTest::newRow("production: 60,000,000,000 desks x 2 bolts")
        << "TfrmSC_In" << QStringList{"SP000001=" + sixty} << false << "100";
}

// The bolts a bill derives are numbers like every typed one: beyond the
// rule they are refused (the production form's as the quantity is typed,
// the completion's at the save) and nothing is written, not even the
// number.
void TestAfterClean::derivedQuantitiesPassTheNumberRule()
{
    QFETCH(QString, form);
    QFETCH(QStringList, products);
    QFETCH(bool, saved);
    QFETCH(QString, bolts);
    Env env;
    const World w = world(env);
    rt.theCLFKC = QStringLiteral("是");   // stock may go below zero: the number decides
    const QStringList tables{"USWC", "USWC_List", "USWC_CL", "USC", "USC_CL", "USC_SP", "UCL_KC",
                             "USP_KC", "SCL_List", "SSP_List", "SNum"};
    const QStringList before = env.snapshot(tables);
    QString num;
    if (form == QLatin1String("TfrmSWC_In")) {
        QVector<std::pair<QString, QString>> lines;
        for (const QString &p : products)
            lines.append({p.section('=', 0, 0), p.section('=', 1)});
        num = complete(lines);
    } else {
        // Typed key by key: the code and Enter load the bill, each digit of
        // the quantity typed in its cell then rescales it.
        auto f = std::unique_ptr<TfrmSC_In>(qobject_cast<TfrmSC_In *>(forms::create(form, nullptr)));
        QVERIFY(f->CheckBox2->isChecked());
        f->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.get()));
        int row = 0;
        for (const QString &p : products) {
            f->StringGrid2->setFocus();
            f->StringGrid2->setCurrent(col::Code, ++row);
            typeFocused(p.section('=', 0, 0));
            testkit::keyFocused(Qt::Key_Return);
            f->StringGrid2->setCurrent(col::Count, row);
            typeFocused(p.section('=', 1));
            testkit::keyFocused(Qt::Key_Return);
        }
        // The digit that takes the bolts beyond the rule is refused as it
        // is typed, and the quantities are put back.
        QCOMPARE(f->StringGrid2->cell(col::Count, 1), QStringLiteral("1"));
        QCOMPARE(f->StringGrid1->cell(col::Count, 1), QStringLiteral("2"));
    }
    QCOMPARE(!num.isEmpty(), saved);
    if (!saved) {
        // The production form names the bill line as it is typed; the
        // completion derives its bolts at the save.
        QCOMPARE(env.messages.last(), form == QLatin1String("TfrmSC_In") ? QStringLiteral("材料信息 第1行 数量 超出允许范围！")
                                                                         : QStringLiteral("数量 不是有效的数字，请重新录入！"));
        QCOMPARE(env.snapshot(tables), before);
    }
    QCOMPARE(stock(env, w.bolt), bolts);
}

// The purchase CG…0001 of an order, paid 60 by FK…0001, is cleared; the
// next purchase gets CG…0002, and neither the old payment nor the old
// progress row reaches it.
void TestAfterClean::paidPurchaseOfAnOrderCleared()
{
    Env env;
    const World w = world(env);
    const QString order = saveDoc("DD", {{"UID", w.partner}}, {{w.desk, 50, 1, 50}});
    const QString old = saveDoc("CG", {{"UID", w.partner}}, {{w.steel, 2, 50, 100}}, {}, order);
    const QString payment = saveDoc("FK", {{"UID", w.partner}, {"theMoney", 60}}, {}, {}, {},
                                    {&reg::get(reg::Doc::CG), old});
    clear(env, "材料采购单");
    const QString fresh = saveDoc("CG", {{"UID", w.partner}}, {{w.steel, 2, 50, 100}});
    QCOMPARE(fresh, QStringLiteral("CG2401050002"));
    const QString owed = QStringLiteral("SELECT theYF FROM SUnits WHERE ID = ?");
    QCOMPARE(env.scalar(owed, {w.partner}), "140");

    deleteFromList(env, "TfrmFK_M", payment);
    QCOMPARE(env.rows("SELECT theSJ, theYE FROM UCG WHERE theNum = ?", {fresh}), QStringList{"0|100"});
    QCOMPARE(env.scalar(owed, {w.partner}), "200");

    deleteFromList(env, "TfrmCG_M", fresh);
    QCOMPARE(env.scalar("SELECT theDel FROM UCG WHERE theNum = ?", {fresh}), "是");
    QCOMPARE(env.rows("SELECT theNum, IMoney, OMoney FROM SA_List WHERE theType = '材料采购删除'"),
             QStringList{fresh + "|0|0"});
    QCOMPARE(env.scalar(owed, {w.partner}), "100");

    // The order's progress still lists the cleared purchase; its material
    // details name it as gone and show the lines of no other purchase.
    auto progress = openList("TfrmDD_JD");
    progress->BitBtn1Click();
    QCOMPARE(column(*progress, "theTNum"), QStringList{old});
    bool opened = false;
    ModalWatch watch = whenModal<TfrmDD_JD_Lines>([&](TfrmDD_JD_Lines *d) {
        opened = true;
        d->reject();
    });
    env.messages.clear();
    qobject_cast<TfrmDD_JD *>(progress.get())->N2Click();
    watch.cancel();
    QVERIFY(!opened);
    QCOMPARE(env.messages.texts(), QStringList{"材料采购单 " + old + " 已删除！"});
}

// After 商品订单 is cleared, a new order is DD…0002: the progress window
// shows nothing of the old order's sale, and the old receipt does not
// stand in the way of deleting the new order.
void TestAfterClean::clearedOrderLeavesNothingToANewOne()
{
    Env env;
    const World w = world(env);
    const QString old = saveDoc("DD", {{"UID", w.partner}}, {{w.desk, 50, 2, 100}});
    saveDoc("SK", {{"UID", w.partner}, {"theMoney", 30}}, {}, {}, {}, {&reg::get(reg::Doc::DD), old});
    saveDoc("XS", {{"UID", w.partner}}, {{w.desk, 50, 1, 50}}, {}, old);
    clear(env, "商品订单");
    const QString fresh = saveDoc("DD", {{"UID", w.partner}}, {{w.desk, 50, 1, 50}});
    QCOMPARE(fresh, QStringLiteral("DD2401050002"));
    auto progress = openList("TfrmDD_JD");
    progress->BitBtn1Click();
    QCOMPARE(progress->headerModel()->rowCount(), 0);
    deleteFromList(env, "TfrmDD_M", fresh);
    QCOMPARE(env.scalar("SELECT theDel FROM UDD WHERE theNum = ?", {fresh}), "是");
}

void TestAfterClean::settlementsOfClearedDocuments_data()
{
    QTest::addColumn<QString>("code");
    for (const reg::DocType &t : reg::docTypes())
        if (t.settledBy)
            QTest::newRow(t.name) << QString::fromLatin1(t.code);
}

// Every type a receipt or payment settles: after its box is cleared, the
// new document's delete is not refused for the old settlement, and
// deleting the old receipt or payment leaves the new document as it is.
void TestAfterClean::settlementsOfClearedDocuments()
{
    QFETCH(QString, code);
    Env env;
    const World w = world(env);
    const reg::DocType &t = *reg::byCode(code);
    const qint64 item = t.itemSide == reg::Side::Material ? w.steel : w.desk;
    const QString old = saveDoc(code, {{"UID", w.partner}}, {{item, 10, 5, 50}});
    const reg::DocType &payer = reg::get(*t.settledBy);
    const QString payment = saveDoc(QString::fromLatin1(payer.code), {{"UID", w.partner}, {"theMoney", 10}}, {}, {}, {},
                                    {&t, old});
    clean::clearBox(env.conn(), boxOf(t));
    const QString fresh = saveDoc(code, {{"UID", w.partner}}, {{item, 10, 5, 50}});
    QCOMPARE(fresh, QString::fromLatin1(t.prefix) + "2401050002");
    const QString settled = QStringLiteral("SELECT theSJ, theYE FROM %1 WHERE theNum = ?").arg(QLatin1String(t.header));
    QVERIFY(removed(t, fresh));
    QVERIFY(env.messages.boxes.isEmpty());
    QVERIFY(removed(payer, payment));
    QCOMPARE(env.rows(settled, {fresh}), QStringList{"0|50"});
}

void TestAfterClean::progressRowsOfClearedDocuments_data()
{
    QTest::addColumn<QString>("code");
    for (const reg::DocType &t : reg::docTypes())
        if (t.progressWord)
            QTest::newRow(t.name) << QString::fromLatin1(t.code);
}

// Every type that writes order progress: after its box is cleared, a new
// document not made from an order is deleted (a production first loses a
// line) and the progress row of the cleared one stays as it was.
void TestAfterClean::progressRowsOfClearedDocuments()
{
    QFETCH(QString, code);
    Env env;
    const World w = world(env);
    const reg::DocType &t = *reg::byCode(code);
    const QString order = saveDoc("DD", {{"UID", w.partner}}, {{w.desk, 50, 1, 50}});
    const bool production = t.shape == reg::Shape::Production;
    const QVector<docs::Line> materials{{w.steel, 2, 5, 10}, {w.bolt, 0.1, 10, 1}}, products{{w.desk, 50, 1, 50}};
    const QVector<docs::Line> &first = production || t.itemSide == reg::Side::Material ? materials : products;
    const QVector<docs::Line> second = production ? products : QVector<docs::Line>{};
    const QString old = saveDoc(code, {{"UID", w.partner}}, first, second, order);
    const QString rows = QStringLiteral("SELECT theNum, theType, theTNum, CLCount, CLMoney, SPCount, SPMoney FROM UDD_P");
    const QStringList progress = env.rows(rows);
    QCOMPARE(progress.size(), 1);
    clean::clearBox(env.conn(), boxOf(t));
    const QString fresh = saveDoc(code, {{"UID", w.partner}}, first, second);
    QCOMPARE(fresh, QString::fromLatin1(t.prefix) + "2401050002");
    if (production) {
        const qint64 line = env.scalar("SELECT MIN(ID) FROM USC_CL WHERE theNum = ?", {fresh}).toLongLong();
        QVERIFY(dm::runAction(nullptr, [&] {
            QCOMPARE(docs::removeProductionLine(frmDM->ADOConnection1, docs::ProductionSide::Materials, line), docs::LineDeleteResult::Deleted);
        }));
    }
    QVERIFY(removed(t, fresh));
    QCOMPARE(env.rows(rows), progress);
}

QTEST_MAIN(TestAfterClean)
#include "tst_afterclean.moc"
