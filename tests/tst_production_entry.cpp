// The production form and the product order's follow-through: bill lines
// loaded, rescaled and removed with their product, the stock test of the
// summed materials, what a save leaves in the database, the order window's
// hand-overs (gated by the menu, lines read again for the current order),
// its order editing, and 复制 of the production management.
#include "app/formlist.h"
#include "documents/entry/orderform.h"
#include "documents/entry/productionform.h"
#include "documents/entry/salesforms.h"
#include "documents/entry/stockforms.h"
#include "documents/ledger/ledger.h"
#include "documents/manage/productionlists.h"
#include "shell/frmmain.h"
#include "tests/gridlines.h"
#include "tests/stockdocs.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace testkit;
using G = md::Grid;
namespace col = md::col;

class TestProductionEntry : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { app::registerForms(); }
    void billLinesFollowTheirProduct();
    void oneMoreRefusedByItsBill_data();
    void oneMoreRefusedByItsBill();
    void sameMaterialTestedAsOneSum();
    void saveMovesStockAndLinksTheOrder();
    void orderHandovers();
    void handoverReadsTheCurrentOrder();
    void deletedOrderIsHandedToNoForm_data();
    void deletedOrderIsHandedToNoForm();
    void orderDeletedWhileItsFormIsOpen_data();
    void orderDeletedWhileItsFormIsOpen();
    void orderEditing();
    void fillOpensAnUnsavedProduction();
};

namespace {

struct Items {
    qint64 steel, bolt, glue, paint, desk, shelf;
};

// Three materials in the desk's bill (by name: 胶水, 螺丝, 钢板), two more
// for picking by hand, all with stock 100 in 材料仓库; a shelf whose bill
// shares the steel.
Items items(Env &env)
{
    Items i{env.addItem("UCL", "CL000001", "钢板", 2), env.addItem("UCL", "CL000002", "螺丝", 0.5),
            env.addItem("UCL", "CL000003", "胶水", 3), env.addItem("UCL", "CL000004", "油漆", 4),
            env.addItem("USP", "SP000001", "书桌", 50), env.addItem("USP", "SP000002", "书架", 40)};
    for (qint64 m : {i.steel, i.bolt, i.glue, i.paint})
        ledger::mySaveKC_CL(env.conn(), "材料仓库", m, 100);
    const qint64 other = env.addItem("UCL", "CL000005", "木板", 1);
    ledger::mySaveKC_CL(env.conn(), "材料仓库", other, 100);
    auto bill = [&](qint64 p, qint64 m, double price, double count, int bh) {
        env.conn().exec("INSERT INTO USP_CL (SPID, CLID, thePrice, theCount, theMoney, theBH) VALUES (?, ?, ?, ?, ?, ?)",
                        {p, m, price, count, price * count, bh});
    };
    bill(i.desk, i.steel, 2.5, 0.25, 1);
    bill(i.desk, i.bolt, 0.5, 8, 2);
    bill(i.desk, i.glue, 3, 0.5, 3);
    bill(i.shelf, i.steel, 2.5, 1, 1);
    return i;
}

std::unique_ptr<TfrmSC_In> form()
{
    return std::unique_ptr<TfrmSC_In>(qobject_cast<TfrmSC_In *>(forms::create("TfrmSC_In", nullptr)));
}

// Types `text` into the code cell of a line and presses Enter, then the key
// is released, as a user does.
void type(md::LineGrid *g, int line, const QString &text)
{
    g->setCurrent(col::Code, line);
    g->setCell(col::Code, line, text);
    g->keyPress(QLatin1Char('\r'));
    g->keyUp();
}

void edit(md::LineGrid *g, int line, int column, const QString &text)
{
    g->setCurrent(column, line);
    g->setCell(column, line, text);
    g->keyUp();
}

QStringList materialLines(const TfrmSC_In &f)
{
    QStringList out;
    for (int r = 1; r <= md::kLines; ++r)
        if (!f.StringGrid1->cell(col::Code, r).isEmpty())
            out << QStringLiteral("%1:%2 %3x%4=%5").arg(r).arg(f.StringGrid1->cell(col::Name, r),
                                                             f.StringGrid1->cell(col::Price, r),
                                                             f.StringGrid1->cell(col::Count, r),
                                                             f.StringGrid1->cell(col::Money, r));
    return out;
}

// Runs `inside` on the modal dialog that the next action shows, then closes it.
template <class Fn>
void whenModal(Fn inside)
{
    QTimer::singleShot(0, [inside] {
        QWidget *w = QApplication::activeModalWidget();
        if (!w)
            return;
        inside(w);
        if (auto *d = qobject_cast<QDialog *>(w))
            d->done(QDialog::Rejected);   // closed unsaved without the question
    });
}

} // namespace

void TestProductionEntry::billLinesFollowTheirProduct()
{
    Env env;
    const Items i = items(env);
    auto f = form();
    QVERIFY(f->CheckBox2->isChecked());
    QCOMPARE(f->CheckBox2->text(), QStringLiteral("选商品自动加载材料"));

    // Lines 1 and 3 taken by hand: the bill fills 2, 4 and 5, by name.
    type(f->StringGrid1, 1, "油漆");
    type(f->StringGrid1, 3, "木板");
    type(f->StringGrid2, 1, "书桌");
    QCOMPARE(materialLines(*f), (QStringList{"1:油漆 4x1=4", "2:胶水 3x0.5=1.5", "3:木板 1x1=1", "4:螺丝 0.5x8=4",
                                             "5:钢板 2.5x0.25=0.625"}));
    QCOMPARE(f->StringGrid1->cell(col::Link, 5), QString::number(i.desk));
    QCOMPARE(f->StringGrid1->cell(col::Stock, 5), QString());
    QCOMPARE(f->Edit1->text(), QStringLiteral("10.75"));
    QCOMPARE(f->Edit2->text(), QStringLiteral("11.125"));

    // Four desks: each bill line four times its quantity per desk.
    edit(f->StringGrid2, 1, col::Count, "4");
    QCOMPARE(materialLines(*f).mid(1),
             (QStringList{"2:胶水 3x2=6", "3:木板 1x1=1", "4:螺丝 0.5x32=16", "5:钢板 2.5x1=2.5"}));
    QCOMPARE(f->Edit4->text(), QStringLiteral("200"));

    // One more desk typed again on a new line: the bill lines follow too.
    type(f->StringGrid2, 2, "书桌");
    QCOMPARE(f->StringGrid2->cell(col::Count, 1), QStringLiteral("5"));
    QCOMPARE(f->StringGrid2->cell(col::Code, 2), QString());
    QCOMPARE(f->StringGrid1->cell(col::Count, 4), QStringLiteral("40"));
    QCOMPARE(f->Edit1->text(), QStringLiteral("45.75"));

    // The shelf's bill shares the steel: a line of its own.
    type(f->StringGrid2, 2, "书架");
    QCOMPARE(materialLines(*f).last(), QStringLiteral("6:钢板 2.5x1=2.5"));

    // Emptying the desk removes its own lines only.
    edit(f->StringGrid2, 1, col::Code, "");
    QCOMPARE(materialLines(*f), (QStringList{"1:油漆 4x1=4", "3:木板 1x1=1", "6:钢板 2.5x1=2.5"}));
    QCOMPARE(f->StringGrid2->cell(col::ID, 1), QString());
    QCOMPARE(f->Edit1->text(), QStringLiteral("3"));
    // Keys on an empty product line touch no material line.
    edit(f->StringGrid2, 3, col::Code, "");
    QCOMPARE(materialLines(*f).size(), 3);

    // Unticked: picking a product loads nothing.
    f->myNew();
    f->CheckBox2->setChecked(false);
    type(f->StringGrid2, 1, "书桌");
    QVERIFY(f->StringGrid2->hasItem(1));
    QVERIFY(materialLines(*f).isEmpty());
    QVERIFY(env.messages.boxes.isEmpty());
}

void TestProductionEntry::oneMoreRefusedByItsBill_data()
{
    QTest::addColumn<QString>("steelPrice");   // of the desk's bill, which takes 1000 of steel a desk
    QTest::addColumn<bool>("bill");            // 选商品自动加载材料
    QTest::addColumn<QString>("typed");        // the desks typed into line 1
    QTest::addColumn<QString>("box");          // what one more is refused with; "" taken
    // 33,333,334 desks take steel for more than the rule keeps, 100,000,000
    // desks more steel than it keeps; 2,000,000,000 desks at 50 are more
    // than it keeps themselves.
    QTest::newRow("steel's amount") << "3" << true << "33333333" << "材料信息 第2行 金额 超出允许范围！";
    QTest::newRow("steel's quantity") << "0" << true << "99999999" << "材料信息 第2行 数量 超出允许范围！";
    QTest::newRow("the desks' own amount") << "3" << false << "1999999999" << "第1行 金额 超出允许范围！";
    QTest::newRow("within the rule") << "3" << true << "33333332" << "";
}

// One more desk picked again through the search, with real keys: where it
// would take a line beyond the number rule it is refused at once, as a
// typed quantity is, the box naming that line; the code typed goes, every
// quantity and amount stays as it was and the clerk is where he typed.
// Saved then, the document holds what was shown.
void TestProductionEntry::oneMoreRefusedByItsBill()
{
    QFETCH(QString, steelPrice);
    QFETCH(bool, bill);
    QFETCH(QString, typed);
    QFETCH(QString, box);
    Env env;
    const Items i = items(env);
    // The desk's bill: the steel alone.
    env.conn().exec("DELETE FROM USP_CL WHERE SPID = ? AND CLID <> ?", {i.desk, i.steel});
    env.conn().exec("UPDATE USP_CL SET theCount = 1000, thePrice = ?, theMoney = ? WHERE SPID = ?",
                    {steelPrice.toDouble(), 1000 * steelPrice.toDouble(), i.desk});
    rt.theUserP = QStringLiteral("否");
    rt.theCLFKC = QStringLiteral("是");   // stock may go below zero: the numbers decide
    auto f = form();
    f->CheckBox2->setChecked(bill);
    f->show();
    QVERIFY(QTest::qWaitForWindowActive(f.get()));
    md::LineGrid &products = *f->StringGrid2, &materials = *f->StringGrid1;
    const auto shown = [&] { return testkit::gridLines({&materials, &products}); };
    const auto totals = [&] {
        return QStringList{f->Edit1->text(), f->Edit2->text(), f->Edit3->text(), f->Edit4->text()};
    };
    const auto backToForm = [&] {
        settle();
        f->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.get()));
    };

    RealBoxes boxes(env.messages);
    // 油漆 by hand on line 1, then the desk: its steel comes on line 2.
    materials.focusCell(col::Code, 1);
    typeFocused("CL000004");
    keyFocused(Qt::Key_Return);
    products.focusCell(col::Code, 1);
    typeFocused("SP000001");
    keyFocused(Qt::Key_Return);
    products.focusCell(col::Count, 1);
    typeFocused(typed);
    keyFocused(Qt::Key_Tab);
    QCOMPARE(products.cell(col::Count, 1), typed);
    QCOMPARE(materials.itemLines().size(), bill ? 2 : 1);
    if (bill)
        QCOMPARE(materials.cell(col::Count, 2), dm::numText(1000 * typed.toDouble()));
    QCOMPARE(env.messages.boxes.size(), 0);
    const QStringList before = shown(), totalsBefore = totals();

    // The desk again, on line 2.
    products.focusCell(col::Code, 2);
    typeFocused("SP000001");
    keyFocused(Qt::Key_Return);
    QCOMPARE(products.cell(col::Code, 2), QString());
    QVERIFY(!products.hasItem(2));
    if (box.isEmpty()) {
        const QString more = dm::numText(typed.toDouble() + 1);
        QCOMPARE(products.cell(col::Count, 1), more);
        QCOMPARE(materials.cell(col::Count, 2), dm::numText(1000 * more.toDouble()));
        QVERIFY(env.messages.boxes.isEmpty());
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(boxes.dismissed, 1, testkit::kWaitMs);
    backToForm();
    QCOMPARE(env.messages.texts(), QStringList{box});
    QCOMPARE(shown(), before);
    QCOMPARE(totals(), totalsBefore);
    QCOMPARE(QApplication::focusWidget(), &products);
    QCOMPARE(products.line(), 2);
    QCOMPARE(products.column(), int(col::Code));

    QTest::mouseClick(f->BitBtn1, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(boxes.dismissed, 2, testkit::kWaitMs);
    QCOMPARE(env.messages.last(), QStringLiteral("生产单 保存成功！"));
    QCOMPARE(env.rows("SELECT theID, thePrice, theCount, theMoney FROM USC_CL ORDER BY theBH") +
                 env.rows("SELECT theID, thePrice, theCount, theMoney FROM USC_SP ORDER BY theBH"),
             before);
}

// The desk and the shelf both take steel from the bill: 1 + 0.25 of a stock
// of 1.2 is refused although each line alone would pass.
void TestProductionEntry::sameMaterialTestedAsOneSum()
{
    Env env;
    const Items i = items(env);
    env.conn().exec("UPDATE UCL_KC SET theCount = 1.2 WHERE CLID = ?", {i.steel});
    rt.theCLFKC = QStringLiteral("否");
    auto f = form();
    type(f->StringGrid2, 1, "书桌");
    type(f->StringGrid2, 2, "书架");
    QCOMPARE(f->BitBtn1Click(), QString());
    QCOMPARE(env.messages.last(), QStringLiteral("钢板 库存数量不足！"));
    QCOMPARE(env.count("USC"), 0);
    QCOMPARE(env.count("SCL_List"), 0);

    // Allowed below zero: saved, the steel at 1.2 - 1.25.
    rt.theCLFKC = QStringLiteral("是");
    QVERIFY(!f->BitBtn1Click().isEmpty());
    QCOMPARE(env.scalar("SELECT theCount FROM UCL_KC WHERE CLID = ? AND theCK = '材料仓库'", {i.steel}), "-0.05");
}

void TestProductionEntry::saveMovesStockAndLinksTheOrder()
{
    Env env;
    const Items i = items(env);
    env.addOrder("DD2401050001");
    auto f = form();
    f->fromOrder("DD2401050001", {{"SP000001", "书桌", "", "", "", "50", "2", "100", QString::number(i.desk)}});
    QCOMPARE(f->Edit5->text(), QStringLiteral("订单：DD2401050001"));
    QCOMPARE(f->Edit3->text(), QStringLiteral("2"));
    // Handed over without material lines: refused before anything is written.
    QCOMPARE(f->BitBtn1Click(), QString());
    QCOMPARE(env.messages.last(), QStringLiteral("材料信息 不能为空！ 请重新选择！"));

    type(f->StringGrid1, 1, "油漆");
    edit(f->StringGrid1, 1, col::Count, "3");
    type(f->StringGrid1, 2, "螺丝");
    type(f->StringGrid2, 2, "书架");   // with its bill: one steel
    f->CheckBox1->setChecked(false);
    const QString num = f->BitBtn1Click();
    QCOMPARE(num, QStringLiteral("SC2401050001"));
    QCOMPARE(env.messages.last(), QStringLiteral("生产单 保存成功！"));
    QCOMPARE(env.rows("SELECT CLCK, SPCK, theJSR, CLCount, CLMoney, SPCount, SPMoney, Remark FROM USC"),
             QStringList{"材料仓库|商品仓库|店小二|5|15|3|140|订单：DD2401050001"});
    QCOMPARE(env.rows("SELECT theBH, theID, theCount FROM USC_CL ORDER BY theBH"),
             (QStringList{QStringLiteral("1|%1|3").arg(i.paint), QStringLiteral("2|%1|1").arg(i.bolt),
                          QStringLiteral("3|%1|1").arg(i.steel)}));
    QCOMPARE(env.rows("SELECT theBH, theID, theCount FROM USC_SP ORDER BY theBH"),
             (QStringList{QStringLiteral("1|%1|2").arg(i.desk), QStringLiteral("2|%1|1").arg(i.shelf)}));
    QCOMPARE(env.scalar("SELECT theCount FROM UCL_KC WHERE CLID = ? AND theCK = '材料仓库'", {i.paint}), "97");
    QCOMPARE(env.scalar("SELECT theCount FROM USP_KC WHERE SPID = ? AND theCK = '商品仓库'", {i.desk}), "2");
    QCOMPARE(env.rows("SELECT theType, ICount, OCount FROM SCL_List ORDER BY ID"),
             (QStringList{"生产单|0|3", "生产单|0|1", "生产单|0|1"}));
    QCOMPARE(env.rows("SELECT theType, ICount, OCount FROM SSP_List ORDER BY ID"),
             (QStringList{"生产单|2|0", "生产单|1|0"}));
    QCOMPARE(env.rows("SELECT theNum, theType, theTNum, CLCount, CLMoney, SPCount, SPMoney FROM UDD_P"),
             QStringList{"DD2401050001|生产|SC2401050001|5|15|3|140"});
}

namespace {

struct OrderWorld {
    Items i;
    qint64 customer;
    QString a, b;   // order A: desk 2 and shelf 1, paint...; order B: one shelf
};

OrderWorld orders(Env &env)
{
    OrderWorld w{items(env), env.addPartner("远方家具"), {}, {}};
    w.a = saveDoc("DD", {{"UID", w.customer}},
                  {{w.i.desk, 50, 2, 100}, {w.i.shelf, 40, 1, 40}, {w.i.desk, 45, 1, 45}});
    w.b = saveDoc("DD", {{"UID", w.customer}}, {{w.i.shelf, 40, 5, 200}});
    return w;
}

// The order window with the user's menu: only the given gate items visible.
struct OrderWindow {
    TfrmMain main;
    std::unique_ptr<lists::ListWindow> w = openList("TfrmDD_M");
    explicit OrderWindow(const QStringList &visible)
    {
        for (const char *gate : {"N19", "N21", "N114", "N119", "N20", "N187"})
            main.menuItem(QString::fromLatin1(gate))->setVisible(visible.contains(QLatin1String(gate)));
        w->BitBtn1Click();
    }
    // Makes the row of order `number` current; `click` also loads its lines.
    void select(const QString &number, bool click)
    {
        for (int r = 0; r < w->headerModel()->rowCount(); ++r)
            if (w->headerModel()->text(r, QStringLiteral("theNum")) == number) {
                const QModelIndex at = w->headerGrid()->model()->index(r, 1);
                w->headerGrid()->setCurrentIndex(at);
                if (click)
                    w->DBGrid1CellClick(at);
            }
        QCOMPARE(w->current(QStringLiteral("theNum")), number);
    }
};

} // namespace

// The gate is the menu item of the same entry form: a user who sees 生产单
// but not 商品完成单 gets the production, and 完成 does nothing. 销售 takes
// the customer, the totals and the lines; its save is linked to the order.
void TestProductionEntry::orderHandovers()
{
    Env env;
    const OrderWorld o = orders(env);
    OrderWindow win({"N21", "N20"});
    win.select(o.a, true);

    bool opened = false;
    whenModal([&](QWidget *) { opened = true; });
    win.w->popupAction("W1")->trigger();
    QTest::qWait(20);
    QVERIFY(!opened);
    QVERIFY(frmSWC_In.isNull());

    QStringList seen;
    whenModal([&](QWidget *w) {
        auto *f = qobject_cast<TfrmSC_In *>(w);
        QVERIFY(f && f == frmSC_In);
        seen << f->myDDNum << f->Edit5->text() << f->Edit3->text() << f->Edit4->text()
             << QString::number(f->StringGrid2->itemLines().size()) << f->StringGrid2->cell(col::Unit, 3)
             << QString::number(f->StringGrid1->itemLines().size());
    });
    win.w->popupAction("N5")->trigger();
    QCOMPARE(seen, (QStringList{o.a, "订单：" + o.a, "4", "185", "3", "", "0"}));
    QTRY_VERIFY_WITH_TIMEOUT(frmSC_In.isNull(), testkit::kWaitMs);   // freed once closed

    whenModal([&](QWidget *w) {
        auto *f = qobject_cast<TfrmXS_In *>(w);
        QVERIFY(f);
        QCOMPARE(f->myUnitID(), QString::number(o.customer));
        QCOMPARE(f->Edit1->text(), QStringLiteral("远方家具"));
        QCOMPARE(f->Edit5->text(), QStringLiteral("4"));
        QCOMPARE(f->Edit6->text(), QStringLiteral("185"));
        QCOMPARE(f->Edit7->text(), QStringLiteral("185"));
        QCOMPARE(f->StringGrid1->itemLines(), (QVector<int>{1, 2, 3}));
        QCOMPARE(f->StringGrid1->cell(col::Price, 3), QStringLiteral("45"));
        QCOMPARE(f->StringGrid1->cell(col::Stock, 1), QString());
        f->CheckBox1->setChecked(false);
        QVERIFY(!f->BitBtn1Click().isEmpty());
    });
    env.conn().exec("INSERT INTO USP_KC (SPID, theCK, theCount) VALUES (?, '商品仓库', 10), (?, '商品仓库', 10)",
                    {o.i.desk, o.i.shelf});
    win.w->popupAction("X1")->trigger();
    QCOMPARE(env.rows("SELECT theNum, theType, SPCount, SPMoney FROM UDD_P"),
             QStringList{o.a + QStringLiteral("|销售|4|185")});

    // 采购, 领用, 外发: gated the same way; closed here.
    for (const char *item : {"C1", "L1", "N61"}) {
        opened = false;
        whenModal([&](QWidget *) { opened = true; });
        win.w->popupAction(QString::fromLatin1(item))->trigger();
        QTest::qWait(20);
        QVERIFY2(!opened, item);
    }
    // Open: each its own form, linked to the order, the lines only where
    // the form takes them.
    for (const char *gate : {"N19", "N114", "N119", "N187"})
        win.main.menuItem(QString::fromLatin1(gate))->setVisible(true);
    const struct {
        const char *item, *form;
        int lines;
    } opens[] = {{"C1", "TfrmCG_In", 0}, {"L1", "TfrmCLY_In", 0}, {"W1", "TfrmSWC_In", 3}, {"N61", "TfrmCWFO_In", 0}};
    for (const auto &o2 : opens) {
        QString form, link, remark;
        int lines = -1;
        whenModal([&](QWidget *w) {
            auto *f = qobject_cast<entry::TEntryForm *>(w);
            form = QString::fromLatin1(w->metaObject()->className());
            link = f->myDDNum;
            remark = f->Edit8->text();
            lines = f->StringGrid1->itemLines().size();
        });
        win.w->popupAction(QString::fromLatin1(o2.item))->trigger();
        QCOMPARE(form, QString::fromLatin1(o2.form));
        QCOMPARE(link, o.a);
        QCOMPARE(remark, "订单：" + o.a);
        QCOMPARE(lines, o2.lines);
    }
}

// Moving to another order without loading its lines: the hand-over still
// carries the lines of the order it names.
void TestProductionEntry::handoverReadsTheCurrentOrder()
{
    Env env;
    const OrderWorld o = orders(env);
    OrderWindow win({"N21"});
    win.select(o.b, true);     // B's lines shown
    win.select(o.a, false);    // A current, B's lines still shown
    QStringList seen;
    whenModal([&](QWidget *w) {
        auto *f = qobject_cast<TfrmSC_In *>(w);
        seen << f->myDDNum << QString::number(f->StringGrid2->itemLines().size()) << f->Edit3->text();
    });
    win.w->popupAction("N5")->trigger();
    QCOMPARE(seen, (QStringList{o.a, "3", "4"}));
}

void TestProductionEntry::deletedOrderIsHandedToNoForm_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("verb");
    QTest::newRow("采购") << "C1" << "采购";
    QTest::newRow("生产") << "N5" << "生产";
    QTest::newRow("领用") << "L1" << "领用";
    QTest::newRow("完成") << "W1" << "完成";
    QTest::newRow("销售") << "X1" << "销售";
    QTest::newRow("外发") << "N61" << "外发";
    QTest::newRow("修改") << "M1" << "修改";
}

// The order was deleted in another window after the list was loaded: each
// hand-over and 修改 says so, and no form opens, so nothing can be linked
// to the deleted order.
void TestProductionEntry::deletedOrderIsHandedToNoForm()
{
    QFETCH(QString, item);
    QFETCH(QString, verb);
    Env env;
    const OrderWorld o = orders(env);
    OrderWindow win({"N19", "N21", "N114", "N119", "N20", "N187"});
    win.select(o.a, true);
    QVERIFY(dm::runAction(nullptr, [&] { docs::remove(frmDM->ADOConnection1, reg::get(reg::Doc::DD), o.a); }));
    bool opened = false;
    whenModal([&](QWidget *) { opened = true; });
    win.w->popupAction(item)->trigger();
    QTest::qWait(20);
    QVERIFY(!opened);
    QCOMPARE(env.messages.texts(), QStringList{"商品订单 " + o.a + " 已删除，不能" + verb + "！"});
    QCOMPARE(env.count("UDD_P"), 0);
}

void TestProductionEntry::orderDeletedWhileItsFormIsOpen_data()
{
    deletedOrderIsHandedToNoForm_data();
}

// Another copy deleted the order while the form handed over from it was
// open: its save reads the order again inside its transaction and refuses,
// with the words of the other hand-overs; nothing is written, the form
// stays open.
void TestProductionEntry::orderDeletedWhileItsFormIsOpen()
{
    QFETCH(QString, item);
    QFETCH(QString, verb);
    if (item == QLatin1String("M1"))
        QSKIP("修改 saves through the order form, which refuses a deleted order already");
    Env env;
    const OrderWorld o = orders(env);
    const qint64 supplier = env.addPartner("宏达五金", "供应商");
    env.conn().exec("INSERT INTO USP_KC (SPID, theCK, theCount) VALUES (?, '商品仓库', 10), (?, '商品仓库', 10)",
                    {o.i.desk, o.i.shelf});
    OrderWindow win({"N19", "N21", "N114", "N119", "N20", "N187"});
    win.select(o.a, true);
    const QStringList tables{"UCG", "USC", "UCLY", "USWC", "UXS", "UCWFO", "UCG_List", "USC_CL", "USC_SP", "UCLY_List",
                             "USWC_List", "UXS_List", "UCWFO_List", "UDD_P", "UCL_KC", "USP_KC", "SCL_List",
                             "SSP_List", "SA_List", "SUnits", "SNum"};
    QStringList before, after;
    bool stillOpen = false;
    whenModal([&](QWidget *w) {
        auto *f = qobject_cast<entry::TEntryForm *>(w);
        QVERIFY(f);
        QCOMPARE(f->myDDNum, o.a);
        // Filled to be saved: a partner where the form has one, a line of
        // 钢板 where it has none, every empty list its first name.
        if (f->GroupBox1 && f->myUnitID().isEmpty()) {
            f->setMyUnitID(QString::number(supplier));
            f->setPartnerText(md::PartnerEdit::Edit1, QStringLiteral("宏达五金"));
        }
        if (f->StringGrid1->itemLines().isEmpty()) {
            type(f->StringGrid1, 1, QStringLiteral("钢板"));
            edit(f->StringGrid1, 1, col::Count, QStringLiteral("2"));
        }
        for (QComboBox *b : f->findChildren<QComboBox *>())
            if (b->currentText().isEmpty() && b->count() > 0)
                b->setCurrentIndex(0);
        f->CheckBox1->setChecked(false);
        OtherCopy other;
        QVERIFY(other.run([&] { docs::remove(frmDM->ADOConnection1, reg::get(reg::Doc::DD), o.a); }));
        before = env.snapshot(tables);
        QTest::mouseClick(f->BitBtn1, Qt::LeftButton);
        after = env.snapshot(tables);
        stillOpen = f->isVisible();
    });
    win.w->popupAction(item)->trigger();
    QCOMPARE(env.messages.texts(), QStringList{"商品订单 " + o.a + " 已删除，不能" + verb + "！"});
    QVERIFY(!before.isEmpty());
    QCOMPARE(after, before);
    QVERIFY(stillOpen);
    QCOMPARE(env.count("UDD_P"), 0);
}

// 修改 opens the order itself, with its own lines whatever the line grid
// shows; the save rewrites it in place and refreshes the window.
void TestProductionEntry::orderEditing()
{
    Env env;
    const OrderWorld o = orders(env);
    OrderWindow win({});
    win.select(o.b, true);
    win.select(o.a, false);
    int refreshed = 0;
    connect(win.w.get(), &lists::ListWindow::refreshed, this, [&] { ++refreshed; });
    whenModal([&](QWidget *w) {
        auto *f = qobject_cast<TfrmDD_In *>(w);
        QVERIFY(f && f->myEditNum() == o.a);
        QCOMPARE(f->StringGrid1->itemLines().size(), 3);
        QVERIFY(!f->CheckBox1->isChecked());
        edit(f->StringGrid1, 3, col::Count, "2");
        QCOMPARE(f->BitBtn1Click(), o.a);
    });
    win.w->popupAction("M1")->trigger();
    QCOMPARE(env.rows("SELECT theCount, theMoney FROM UDD WHERE theNum = ?", {o.a}), QStringList{"5|230"});
    QCOMPARE(env.count("UDD_List", "theNum = ?", {o.a}), 3);
    QCOMPARE(env.count("UDD"), 2);
    QCOMPARE(refreshed, 1);
}

// 复制 of 生产管理: a new production with both grids filled and 连续新增
// unticked; nothing is written until it is saved.
void TestProductionEntry::fillOpensAnUnsavedProduction()
{
    Env env;
    const Items i = items(env);
    saveDoc("SC", {}, {{i.steel, 2, 5, 10}, {i.bolt, 0.5, 4, 2}}, {{i.desk, 50, 1, 50}});
    auto w = openList("TfrmSC_M");
    w->BitBtn1Click();
    QStringList seen;
    whenModal([&](QWidget *d) {
        auto *f = qobject_cast<TfrmSC_In *>(d);
        QVERIFY(f && f == frmSC_In);
        seen << materialLines(*f).join(';') << f->Edit1->text() << f->Edit4->text() << f->myDDNum
             << QString::number(f->CheckBox1->isChecked());
    });
    w->popupAction("C1")->trigger();
    QCOMPARE(seen, (QStringList{"1:钢板 2x5=10;2:螺丝 0.5x4=2", "9", "50", "", "0"}));
    QTRY_VERIFY_WITH_TIMEOUT(frmSC_In.isNull(), testkit::kWaitMs);   // freed once closed
    QCOMPARE(env.count("USC"), 1);
    QCOMPARE(env.count("SCL_List"), 2);
}

QTEST_MAIN(TestProductionEntry)
#include "tst_production_entry.moc"
