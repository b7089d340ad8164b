// The entry layer: the table of entry descriptions against the schema and
// the registry, every form built from its row, the stock test of the moment
// inside the save, and the line grid twice in one form.
#include "documents/entry/entryform.h"
#include "documents/entry/purchaseforms.h"
#include "documents/entry/stocktest.h"
#include "documents/ledger/ledger.h"
#include "documents/manage/purchaselists.h"
#include "lists/filterpanel.h"
#include "masterdata/frmfind.h"
#include "masterdata/frmitem_in.h"
#include "shell/datamodule/statements.h"
#include "shell/schema/schema.h"
#include "tests/fakecallers.h"
#include "tests/testkit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTest>

using G = md::Grid;
namespace col = md::col;
using entry::Check;
using entry::Ctl;
using entry::Field;

namespace {

// A loss report as the layer sees it: one material grid listing the stock
// of the warehouse, the stock test before the warehouse test.
constexpr entry::EntryDesc kLoss{
    .doc = reg::Doc::CBS,
    .gridCount = 1,
    .grids = {{{.rules = {.items = md::ItemKind::Material, .listsStock = true, .needsWarehouse = true,
                          .stockFigure = true, .notFound = md::NotFound::Message}}}},
    .docBox = "报损信息",
    .fields = {{{.field = Field::Date, .at = Ctl::DateTimePicker1, .label = "报损日期："},
                {.field = Field::Warehouse, .at = Ctl::DBLookupComboBox1, .label = "材料仓库："},
                {.field = Field::Handler, .at = Ctl::DBLookupComboBox2, .label = "经  手  人："},
                {.field = Field::Count, .at = Ctl::Edit5, .label = "合计数量："},
                {.field = Field::Money, .at = Ctl::Edit6, .label = "合计金额："},
                {.field = Field::Remark, .at = Ctl::Edit8, .label = "备        注："}}},
    .checks = {{{.check = Check::Lines}, {.check = Check::Stock},
                {.check = Check::Filled, .at = Ctl::DBLookupComboBox1},
                {.check = Check::Filled, .at = Ctl::DBLookupComboBox2}}},
};

// A production document as the layer sees it: materials and products, two
// warehouses, four totals.
constexpr entry::EntryDesc kTwoGrids{
    .doc = reg::Doc::SC,
    .gridCount = 2,
    .grids = {{{.rules = {.items = md::ItemKind::Material, .listsStock = true, .needsWarehouse = true,
                          .stockFigure = true}},
               {.rules = {.items = md::ItemKind::Product, .needsWarehouse = true},
                .warehouse = Ctl::DBLookupComboBox2}}},
    .docBox = "生产信息",
    .fields = {{{.field = Field::Date, .at = Ctl::DateTimePicker1, .label = "生产日期："},
                {.field = Field::Warehouse, .at = Ctl::DBLookupComboBox1, .label = "材料仓库：", .column = "CLCK",
                 .side = reg::Side::Material},
                {.field = Field::Warehouse, .at = Ctl::DBLookupComboBox2, .label = "商品仓库：", .column = "SPCK",
                 .side = reg::Side::Product},
                {.field = Field::Handler, .at = Ctl::DBLookupComboBox3, .label = "经  手  人："},
                {.field = Field::Count, .at = Ctl::Edit1, .label = "材料数量：", .column = "CLCount"},
                {.field = Field::Money, .at = Ctl::Edit2, .label = "材料金额：", .column = "CLMoney"},
                {.field = Field::Count, .at = Ctl::Edit3, .label = "商品数量：", .column = "SPCount", .grid = 1},
                {.field = Field::Money, .at = Ctl::Edit4, .label = "商品金额：", .column = "SPMoney", .grid = 1},
                {.field = Field::Remark, .at = Ctl::Edit5, .label = "备        注："}}},
    .checks = {{{.check = Check::Lines}, {.check = Check::Stock}, {.check = Check::Lines, .grid = 1},
                {.check = Check::Filled, .at = Ctl::DBLookupComboBox1},
                {.check = Check::Filled, .at = Ctl::DBLookupComboBox2},
                {.check = Check::Filled, .at = Ctl::DBLookupComboBox3}}},
    .orderLink = true,
};

// A form of a test description that can act between the checks and the
// save's transaction, and records the bill loadings asked of it.
class Form : public entry::TEntryForm {
public:
    using TEntryForm::TEntryForm;
    std::function<void()> beforeSave;
    QStringList bills;
    void myZDCL(const QString &id) override { bills << id; }

protected:
    void collect(docs::NewDocument &) override
    {
        if (beforeSave)
            beforeSave();
    }
};

void typeLine(md::LineGrid *g, int line, const QString &text)
{
    g->focusCell(col::Code, line);
    g->setCell(col::Code, line, text);
    g->keyPress(QLatin1Char('\r'));
}

void setCount(md::LineGrid *g, int line, const QString &count)
{
    g->setCurrent(col::Count, line);
    g->setCell(col::Count, line, count);
    g->keyUp();
}

QSet<QString> setOf(const QStringList &l)
{
    return QSet<QString>(l.begin(), l.end());
}

} // namespace

class TestEntryLayer : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void rowsAgreeWithSchemaAndRegistry();
    void everyFormBuildsFromItsRow();
    void enterWalksPriceQuantityNextLine();
    void shortage_data();
    void shortage();
    void stockTestedAgainInsideTheSave();
    void stockMessageKeepsItsPlace_data();
    void stockMessageKeepsItsPlace();
    void twoGridsInOneForm();
    void searchRulesOfAGrid();
    void datePickersKeepToOneWindow_data();
    void datePickersKeepToOneWindow();

private:
    std::unique_ptr<testkit::Env> env;
    qint64 steel = 0, wire = 0, lathe = 0, press = 0;
};

void TestEntryLayer::init()
{
    env = std::make_unique<testkit::Env>(QStringLiteral("2024-01-05"));
    steel = env->addItem("UCL", "CL000001", "钢材", 3);
    wire = env->addItem("UCL", "CL000002", "铁线", 2);
    lathe = env->addItem("USP", "SP000001", "车床", 1000);
    press = env->addItem("USP", "SP000002", "冲床", 800);
    ledger::mySaveKC_CL(env->conn(), "材料仓库", steel, 5);
    ledger::mySaveKC_CL(env->conn(), "材料仓库", wire, 10);
}

void TestEntryLayer::cleanup()
{
    env.reset();
}

void TestEntryLayer::rowsAgreeWithSchemaAndRegistry()
{
    // Columns a save fills itself, and those a receipt or payment form adds
    // of its own (the settled document).
    const QSet<QString> filledBySave{"theDate", "theDel", "theNum", "UName", "theDX", "theYE"};
    QSet<int> seen;
    for (const entry::EntryDesc &d : entry::descs()) {
        const reg::DocType &t = d.type();
        const QString code = QString::fromLatin1(t.code);
        QVERIFY2(!seen.contains(int(d.doc)), qPrintable(code));
        seen << int(d.doc);

        // Every column it writes is a column of its header table, and every
        // column of the table is written.
        const QStringList tableColumns = schema::table(QString::fromLatin1(t.header))->columnNames();
        QSet<QString> written;
        if (d.partner.caption)
            written << "UID";
        for (const entry::FieldDesc &f : d.fieldList()) {
            const char *c = entry::columnOf(f);
            QVERIFY2(c, qPrintable(code + ": a field without a column"));
            QVERIFY2(!written.contains(QString::fromLatin1(c)), qPrintable(code + " writes twice " + c));
            written << QString::fromLatin1(c);
        }
        if (d.option.column)
            written << QString::fromLatin1(d.option.column);
        QSet<QString> needed = setOf(tableColumns) - filledBySave;
        if (t.shape == reg::Shape::Settlement)
            needed -= QSet<QString>{"DT", "DNum", "DJID"};
        QCOMPARE(written - setOf(tableColumns), QSet<QString>{});
        QVERIFY2(needed - written == QSet<QString>{}, qPrintable(code));

        // The registry agrees: partner side, grids and their items, stock
        // test, order link.
        QCOMPARE(d.partner.caption != nullptr, t.partner != reg::Partner::None);
        int tables = 0;
        for (const char *l : t.lines)
            tables += l ? 1 : 0;
        QCOMPARE(d.gridCount, tables);
        if (d.gridCount > 0)
            QCOMPARE(d.grids[0].rules.items == md::ItemKind::Product, t.itemSide == reg::Side::Product);
        bool checksStock = false;
        for (const entry::SaveCheck &s : d.checkList()) {
            if (s.check == Check::Stock) {
                checksStock = true;
                QCOMPARE(d.grids[s.grid].rules.items == md::ItemKind::Product, t.stockCheck == reg::Side::Product);
                QVERIFY(d.grids[s.grid].rules.listsStock);
            }
            if (s.at != Ctl::None)
                QVERIFY2(d.fieldAt(s.at), qPrintable(code + ": a check of a control it does not have"));
            if (s.check == Check::Lines || s.check == Check::Stock)
                QVERIFY(s.grid < d.gridCount);
        }
        QCOMPARE(checksStock, t.stockCheck != reg::Side::None);
        QCOMPARE(d.orderLink, t.progressWord != nullptr);
        for (int g = 0; g < d.gridCount; ++g) {
            const entry::FieldDesc *w = d.fieldAt(d.grids[g].warehouse);
            if (d.grids[g].rules.needsWarehouse)
                QVERIFY2(w && w->field == Field::Warehouse, qPrintable(code));
            QVERIFY(!d.grids[g].rules.stockFigure || d.grids[g].rules.listsStock);
        }
        // One control per name; partner edits never reused below.
        QSet<int> controls;
        for (const entry::FieldDesc &f : d.fieldList()) {
            QVERIFY2(!controls.contains(int(f.at)), qPrintable(code));
            controls << int(f.at);
            if (d.partner.caption)
                QVERIFY(f.at != Ctl::Edit1 && f.at != Ctl::Edit2 && f.at != Ctl::Edit3 && f.at != Ctl::Edit4);
        }
    }
    QCOMPARE(seen.size(), 24);
}

void TestEntryLayer::everyFormBuildsFromItsRow()
{
    for (const entry::EntryDesc &d : entry::descs()) {
        entry::TEntryForm f(d.doc, nullptr);
        const QString code = QString::fromLatin1(d.type().code);
        QCOMPARE(f.windowTitle(), reg::qs(d.type().name));
        QCOMPARE(f.objectName(), reg::qs(d.type().entryForm).mid(1));
        QCOMPARE(f.StringGrid1 != nullptr, d.gridCount > 0);
        QCOMPARE(f.StringGrid2 != nullptr, d.gridCount > 1);
        QCOMPARE(f.GroupBox1 != nullptr, d.partner.caption != nullptr);
        QCOMPARE(f.CheckBox2 != nullptr, d.option.label != nullptr);
        QVERIFY(f.CheckBox1->isChecked());
        for (const entry::FieldDesc &fd : d.fieldList()) {
            QWidget *w = f.control(fd.at);
            QVERIFY2(w, qPrintable(code));
            if (fd.field == Field::Date)
                QCOMPARE(f.text(fd.at), QStringLiteral("2024-01-05"));
            if (fd.field == Field::DueDate)
                QCOMPARE(f.text(fd.at), QStringLiteral("2024-01-12"));
            if (auto *picker = qobject_cast<QDateEdit *>(w)) {
                // The dates every list and report can show, no other.
                QCOMPARE(picker->minimumDate(), dm::kFirstWorkDate);
                QCOMPARE(picker->maximumDate(), dm::kLastWorkDate);
            }
            if (fd.field == Field::Count || fd.field == Field::Money) {
                // Totals: read, never typed into, passed over by Tab.
                auto *total = qobject_cast<QLineEdit *>(w);
                QVERIFY(total && total->isReadOnly() && !(total->focusPolicy() & Qt::TabFocus));
            }
        }
        // Saving an empty form stops at the row's first check, writing nothing.
        env->messages.clear();
        QCOMPARE(f.BitBtn1Click(), QString());
        QCOMPARE(env->messages.boxes.size(), 1);
        QCOMPARE(env->messages.boxes.first().kind, ui::BoxKind::Information);
    }
    QCOMPARE(env->count("SA_List"), 0);

    // The material purchase keeps its geometry: 900 by 550, three boxes.
    TfrmCG_In cg(nullptr);
    QCOMPARE(cg.size(), QSize(900, 550));
    QCOMPARE(cg.GroupBox1->geometry(), QRect(16, 8, 849, 86));
    QCOMPARE(cg.docBox->geometry(), QRect(16, 340, 849, 117));
    QCOMPARE(cg.Edit8->geometry(), QRect(80, 84, 753, 22));
    QCOMPARE(cg.BitBtn2->geometry(), QRect(776, 470, 75, 25));
}

void TestEntryLayer::enterWalksPriceQuantityNextLine()
{
    TfrmCG_In f(nullptr);
    md::LineGrid *g = f.StringGrid1;
    md::writeItemLine(f, G::StringGrid1, 1, {"CL000001", "钢材", "", "", "", "3", "5", QString::number(steel)}, true);
    QCOMPARE(g->cell(col::Stock, 1), QStringLiteral("5"));
    g->setCurrent(col::Code, 1);
    QVERIFY(g->keyPress(QLatin1Char('\r')));
    QCOMPARE(g->column(), col::Price);
    QVERIFY(g->keyPress(QLatin1Char('\r')));
    QCOMPARE(g->column(), col::Count);
    QVERIFY(g->keyPress(QLatin1Char('\r')));
    QCOMPARE(g->line(), 2);
    QCOMPARE(g->column(), col::Code);
    // The price is typed here: every key passes (the figure rule judges the
    // text it makes); the name's keys do not.
    g->setCurrent(col::Price, 1);
    QVERIFY(g->keyPress(QLatin1Char('7')));
    QVERIFY(g->keyPress(QLatin1Char('a')));
    g->setCurrent(col::Name, 1);
    QVERIFY(!g->keyPress(QLatin1Char('\r')));
    QCOMPARE(g->column(), col::Name);
}

void TestEntryLayer::shortage_data()
{
    QTest::addColumn<QStringList>("counts");   // "line:item:count", item s(teel) or w(ire)
    QTest::addColumn<QString>("held");         // stock of steel in 材料仓库 ("" none)
    QTest::addColumn<int>("shortLine");        // 0: none
    QTest::newRow("equal to the stock") << QStringList{"1:s:5"} << "5" << 0;
    QTest::newRow("above it") << QStringList{"1:s:6"} << "5" << 1;
    QTest::newRow("one item on two lines, summed") << QStringList{"2:w:1", "3:s:3", "7:s:3"} << "5" << 3;
    QTest::newRow("no stock row holds 0") << QStringList{"1:s:0.5"} << "" << 1;
    QTest::newRow("decimals as shown") << QStringList{"1:s:0.1", "2:s:0.2"} << "0.3" << 0;
    QTest::newRow("negative stock fails even 0") << QStringList{"1:s:0"} << "-1" << 1;
}

void TestEntryLayer::shortage()
{
    QFETCH(QStringList, counts);
    QFETCH(QString, held);
    QFETCH(int, shortLine);
    env->conn().exec("DELETE FROM UCL_KC WHERE CLID = ?", {steel});
    if (!held.isEmpty())
        ledger::mySaveKC_CL(env->conn(), "材料仓库", steel, held.toDouble());
    QVector<entry::stock::Line> lines;
    for (const QString &c : counts) {
        const QStringList p = c.split(':');
        const bool s = p[1] == "s";
        lines.append({.line = p[0].toInt(), .item = s ? steel : wire, .count = p[2].toDouble(),
                      .name = s ? QStringLiteral("钢材") : QStringLiteral("铁线")});
    }
    const auto found = entry::stock::shortage(env->conn(), md::ItemKind::Material, "材料仓库", lines);
    QCOMPARE(found ? found->line : 0, shortLine);
    if (found)
        QCOMPARE(entry::stock::refusalText(*found), QStringLiteral("钢材 库存数量不足！"));

    // Inside an action: the refusal undoes what the action wrote, and shows
    // its plain message only after the rollback.
    env->messages.clear();
    const bool done = dm::runAction(nullptr, [&](db::Connection &conn) {
        ledger::mySaveKC_CL(conn, "材料仓库", wire, 1);
        entry::stock::require(conn, md::ItemKind::Material, "材料仓库", lines);
    });
    QCOMPARE(done, shortLine == 0);
    QCOMPARE(env->scalar("SELECT theCount FROM UCL_KC WHERE CLID = ?", {wire}), shortLine ? "10" : "11");
    QCOMPARE(env->messages.texts(), shortLine ? QStringList{"钢材 库存数量不足！"} : QStringList{});
    // Negative stock allowed: nothing is refused.
    rt.theCLFKC = QStringLiteral("是");
    QVERIFY(dm::runAction(nullptr, [&](db::Connection &conn) { entry::stock::require(conn, md::ItemKind::Material, "材料仓库", lines); }));
}

void TestEntryLayer::stockTestedAgainInsideTheSave()
{
    Form f(kLoss, nullptr);
    typeLine(f.StringGrid1, 1, "CL000001");   // picked with 5 in stock
    QCOMPARE(f.StringGrid1->cell(col::Stock, 1), QStringLiteral("5"));
    setCount(f.StringGrid1, 1, "4");
    f.CheckBox1->setChecked(false);
    // Between the checks and the save another user takes 3 of the 5.
    f.beforeSave = [&] { ledger::mySaveKC_CL(env->conn(), "材料仓库", steel, -3); };
    QCOMPARE(f.BitBtn1Click(), QString());
    QCOMPARE(env->messages.texts(), QStringList{"钢材 库存数量不足！"});
    QCOMPARE(env->messages.boxes.last().kind, ui::BoxKind::Information);
    QCOMPARE(env->count("UCBS") + env->count("UCBS_List") + env->count("SCL_List"), 0);
    QCOMPARE(env->scalar("SELECT theCount FROM UCL_KC WHERE CLID = ?", {steel}), QStringLiteral("2"));
    QCOMPARE(f.StringGrid1->cell(col::ID, 1), QString::number(steel));   // the form keeps the entry

    // One item on two lines (as an opener writes them) needs their sum.
    f.beforeSave = nullptr;
    env->messages.clear();
    setCount(f.StringGrid1, 1, "1");
    md::writeItemLine(f, G::StringGrid1, 4, {"CL000001", "钢材", "", "", "", "3", "", QString::number(steel)}, false);
    f.lineEdited(4);
    QCOMPARE(f.Edit5->text(), QStringLiteral("2"));
    QVERIFY(!f.BitBtn1Click().isEmpty());   // 1 + 1 of 2
    QCOMPARE(env->scalar("SELECT theCount FROM UCL_KC WHERE CLID = ?", {steel}), QStringLiteral("0"));
    QCOMPARE(env->rows("SELECT theBH, theCount FROM UCBS_List ORDER BY theBH"), (QStringList{"1|1", "2|1"}));
    QCOMPARE(env->messages.texts(), QStringList{"材料报损单 保存成功！"});
}

void TestEntryLayer::stockMessageKeepsItsPlace_data()
{
    QTest::addColumn<QString>("negative");    // theCLFKC
    QTest::addColumn<bool>("warehouse");      // chosen when saving
    QTest::addColumn<QString>("count");
    QTest::addColumn<bool>("handler");
    QTest::addColumn<QString>("message");
    QTest::newRow("no warehouse, above the picked figure") << "否" << false << "6" << true << "钢材 库存数量不足！";
    QTest::newRow("no warehouse, within it") << "否" << false << "5" << true << "请选择 材料仓库！";
    QTest::newRow("short before the handler") << "否" << true << "6" << false << "钢材 库存数量不足！";
    QTest::newRow("negative stock allowed") << "是" << false << "6" << true << "请选择 材料仓库！";
    QTest::newRow("allowed, the handler") << "是" << true << "6" << false << "请选择 经手人！";
}

void TestEntryLayer::stockMessageKeepsItsPlace()
{
    QFETCH(QString, negative);
    QFETCH(bool, warehouse);
    QFETCH(QString, count);
    QFETCH(bool, handler);
    QFETCH(QString, message);
    Form f(kLoss, nullptr);
    rt.theCLFKC = negative;
    typeLine(f.StringGrid1, 1, "钢材");
    setCount(f.StringGrid1, 1, count);
    if (!warehouse)
        f.DBLookupComboBox1->setCurrentIndex(-1);
    if (!handler)
        f.DBLookupComboBox2->setCurrentIndex(-1);
    QCOMPARE(f.BitBtn1Click(), QString());
    QCOMPARE(env->messages.texts(), QStringList{message});
    QCOMPARE(env->count("UCBS"), 0);
}

void TestEntryLayer::twoGridsInOneForm()
{
    env->conn().exec("INSERT INTO USP_CL (SPID, CLID, thePrice, theCount, theMoney, theBH) VALUES (?, ?, 3, 2, 6, 1)",
                     {lathe, steel});
    Form f(kTwoGrids, nullptr);
    md::LineGrid *materials = f.StringGrid1, *products = f.StringGrid2;
    QVERIFY(materials && products && materials != products);
    QCOMPARE(products->title(col::Code), QStringLiteral("商品编号"));
    QCOMPARE(f.DBLookupComboBox2->currentText(), QStringLiteral("商品仓库"));

    // A product's single hit lands in the product grid, with its totals and
    // the bill loading asked of the form.
    typeLine(products, 1, "车床");
    QCOMPARE(products->cell(col::ID, 1), QString::number(lathe));
    QCOMPARE(products->line(), 2);
    QCOMPARE(f.Edit3->text(), QStringLiteral("1"));
    QCOMPARE(f.Edit4->text(), QStringLiteral("1000"));
    QCOMPARE(f.bills, QStringList{QString::number(lathe)});
    QVERIFY(!materials->hasItem(1));
    QCOMPARE(f.Edit1->text(), QString());

    // The product dialog writes into the product grid too.
    typeLine(products, 2, QString());   // only 冲床 is left: taken at once
    QCOMPARE(products->cell(col::ID, 2), QString::number(press));
    env->addItem("USP", "SP000003", "钻床", 500);
    env->addItem("USP", "SP000004", "磨床", 600);
    testkit::whenModal<TfrmFindSP>([](TfrmFindSP *d) {
        d->setCurrentRow(0);
        d->myLoad();
    });
    typeLine(products, 3, QString());
    QVERIFY(products->hasItem(3));
    QCOMPARE(f.bills.size(), 3);
    QCOMPARE(f.Edit3->text(), QStringLiteral("3"));

    // A material with its stock figure; a bill line of a product keeps its
    // link in a cell of its own.
    typeLine(materials, 1, "钢材");
    QCOMPARE(materials->cell(col::Stock, 1), QStringLiteral("5"));
    QCOMPARE(materials->cell(col::Link, 1), QString());
    md::writeItemLine(f, G::StringGrid1, 2, {"CL000002", "铁线", "", "", "", "2", "", QString::number(wire)}, false);
    f.setCell(G::StringGrid1, col::Link, 2, QString::number(lathe));
    f.setCell(G::StringGrid1, col::BomCount, 2, "0.5");
    f.mySum();
    QCOMPARE(f.Edit1->text(), QStringLiteral("2"));
    QStringList erased;
    materials->erased = [&](int line, const QString &item) { erased << QStringLiteral("%1:%2").arg(line).arg(item); };
    materials->setCurrent(col::Code, 2);
    materials->setCell(col::Code, 2, QString());
    materials->keyUp();
    QCOMPARE(erased, QStringList{"2:" + QString::number(wire)});
    for (int c = col::Name; c <= col::Last; ++c)
        QCOMPARE(materials->cell(c, 2), QString());
    QCOMPARE(f.Edit1->text(), QStringLiteral("1"));

    // Saved: both line tables numbered on their own, both stocks moved.
    f.myDDNum = QStringLiteral("DD2401040001");
    env->addOrder(f.myDDNum);
    f.CheckBox1->setChecked(false);
    const QString num = f.BitBtn1Click();
    QCOMPARE(num, QStringLiteral("SC2401050001"));
    QCOMPARE(env->rows("SELECT CLCK, SPCK, CLCount, CLMoney, SPCount, SPMoney FROM USC"),
             QStringList{"材料仓库|商品仓库|1|3|3|2400"});
    QCOMPARE(env->count("USC_CL"), 1);
    QCOMPARE(env->rows("SELECT theBH FROM USC_SP ORDER BY theBH"), (QStringList{"1", "2", "3"}));
    QCOMPARE(env->scalar("SELECT theCount FROM UCL_KC WHERE CLID = ?", {steel}), QStringLiteral("4"));
    QCOMPARE(env->scalar("SELECT theCount FROM USP_KC WHERE SPID = ?", {lathe}), QStringLiteral("1"));
    QCOMPARE(env->scalar("SELECT theType FROM UDD_P"), QStringLiteral("生产"));
}

void TestEntryLayer::searchRulesOfAGrid()
{
    env->conn().exec("INSERT INTO SW_CL (theName, Remark) VALUES ('二号仓库', '')");
    constexpr static md::GridRules kTransfer{.items = md::ItemKind::Material, .listsStock = true,
                                             .needsWarehouse = true, .warehouseMessage = "请选择 调拨仓库！",
                                             .notFound = md::NotFound::Message};
    testkit::FakeLineTarget host;
    md::LineGrid g(kTransfer, &host);
    g.attach(&host, G::StringGrid1, "CDB");
    QComboBox warehouse(&host);
    dm::DBComSW_CL(&warehouse);
    g.setWarehouse(&warehouse);
    QCOMPARE(g.caller().from, "CDB");

    // No warehouse: the grid's own message, nothing searched.
    warehouse.setCurrentIndex(-1);
    g.setCell(col::Code, 1, "钢");
    g.search();
    QCOMPARE(env->messages.texts(), QStringList{"请选择 调拨仓库！"});
    QVERIFY(host.cells.isEmpty());

    // An item without a stock row there, typed alone: the typed text stays
    // and the message says why. Nothing at all: the message, no
    // new-material form.
    dm::setLookupValue(&warehouse, "二号仓库");
    env->messages.clear();
    g.search();
    QCOMPARE(env->messages.texts(), QStringList{"钢材 在 二号仓库 没有库存！"});
    QCOMPARE(g.cell(col::Code, 1), QStringLiteral("钢"));
    env->messages.clear();
    bool formOpened = false;
    testkit::ModalWatch watch = testkit::whenModal<TfrmCL_In>([&](TfrmCL_In *d) {
        formOpened = true;
        d->reject();
    });
    g.setCell(col::Code, 1, "铝");
    g.search();
    QCOMPARE(env->messages.texts(), QStringList{"材料不存在，请重新选择！"});
    QVERIFY(!formOpened);
    watch.cancel();

    // The statement lists the warehouse's items, the ones on the grid left
    // out, and binds every typed text.
    dm::setLookupValue(&warehouse, "材料仓库");
    g.setCell(col::ID, 5, QString::number(wire));
    const md::SearchQuery q = g.searchQuery("' OR 1=1 --");
    QVERIFY(q.sql.contains("INNER JOIN UCL_KC"));
    QVERIFY(!q.sql.contains("OR 1=1"));
    QCOMPARE(dm::myRetC(frmDM->ADOConnection1, g.searchQuery(QString()).sql, g.searchQuery(QString()).params), 1);   // 钢材 only
}

// A date typed into the date of a document, or into the period of a list's
// filter, takes only within the window of dates every list and report can
// show (2000-01-01 to 2099-12-31): a purchase dated 1999-12-31 could never
// be found again.
void TestEntryLayer::datePickersKeepToOneWindow_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("takes");
    QTest::newRow("inside") << "20250203" << true;
    QTest::newRow("first day") << "20000101" << true;
    QTest::newRow("last day") << "20991231" << true;
    QTest::newRow("a day before") << "19991231" << false;
    QTest::newRow("a day after") << "21000101" << false;
}

void TestEntryLayer::datePickersKeepToOneWindow()
{
    QFETCH(QString, typed);
    QFETCH(bool, takes);
    const QDate wanted = QDate::fromString(typed, QStringLiteral("yyyyMMdd"));
    auto check = [&](QDateEdit *picker) {
        QCOMPARE(picker->minimumDate(), dm::kFirstWorkDate);
        QCOMPARE(picker->maximumDate(), dm::kLastWorkDate);
        const QDate got = testkit::typeDate(picker, typed);
        QCOMPARE(got == wanted, takes);
        QVERIFY(dm::workDateAllowed(got));
    };
    TfrmCG_In form(nullptr);
    check(form.DateTimePicker1);
    form.close();
    TfrmCG_Q list;
    check(list.panel()->dateFrom(1));
    check(list.panel()->dateTo(1));
}

QTEST_MAIN(TestEntryLayer)
#include "tst_entrylayer.moc"
