// The stock documents without a partner as a user meets them, end to end
// through the entry forms and the list windows: the stock test on the
// stock of the moment (not the figure shown at picking), typed outsourcing
// fees, their totals in the list and its export, and a completion deleted
// after its bill of materials changed. Then the monthly report against a
// plain grouping on a sales table of bench size.
#include "app/formlist.h"
#include "documents/entry/stockforms.h"
#include "documents/ledger/ledger.h"
#include "lists/listwindow.h"
#include "reports/periodwindow.h"
#include "shell/forms.h"
#include "tests/stockdocs.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QTableView>
#include <QTest>

using G = md::Grid;
namespace col = md::col;

namespace {

const QString kStore2 = QStringLiteral("二号仓库");

std::unique_ptr<entry::TEntryForm> make(const QString &className)
{
    return std::unique_ptr<entry::TEntryForm>(qobject_cast<entry::TEntryForm *>(forms::create(className, nullptr)));
}

void typeLine(entry::TEntryForm &f, int row, const QString &code)
{
    f.focusCell(G::StringGrid1, col::Code, row);
    f.setCell(G::StringGrid1, col::Code, row, code);
    f.gridEnter();
}

void edit(entry::TEntryForm &f, int row, int column, const QString &text)
{
    f.setCell(G::StringGrid1, column, row, text);
    f.lineEdited(row);
}

void choose(QComboBox *b, const QString &name)
{
    QVERIFY(b);
    b->setCurrentIndex(b->findText(name));
    QCOMPARE(b->currentText(), name);
}

bool productForm(const entry::TEntryForm &f)
{
    return f.StringGrid1->rules().items == md::ItemKind::Product;
}

} // namespace

class TestAcceptanceStock : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { app::registerForms(); }
    void init();
    void cleanup() { env.reset(); }
    void stockOfTheMomentDecides_data();
    void stockOfTheMomentDecides();
    void stockMessageBeforeTheWarehouse_data();
    void stockMessageBeforeTheWarehouse();
    void typedFees_data();
    void typedFees();
    void feeTotalsOfFormSavedDocuments();
    void completionDeletedAfterItsBillChanged();
    void monthlySalesAgreeWithPlainGroupingAtScale();

private:
    std::unique_ptr<testkit::Env> env;
    qint64 steel = 0, wire = 0, lathe = 0;
};

void TestAcceptanceStock::init()
{
    env = std::make_unique<testkit::Env>(QStringLiteral("2024-01-05"));
    rt.theUserP = QStringLiteral("否");
    rt.theCLFKC = QStringLiteral("否");
    rt.theSPFKC = QStringLiteral("否");
    env->conn().exec("INSERT INTO SW_CL (theName, Remark) VALUES (?, '')", {kStore2});
    steel = env->addItem("UCL", "CL000001", "钢材", 3);
    wire = env->addItem("UCL", "CL000002", "铁线", 2);
    lathe = env->addItem("USP", "SP000001", "车床", 1000);
    ledger::mySaveKC_CL(env->conn(), "材料仓库", steel, 10);
    ledger::mySaveKC_SP(env->conn(), "商品仓库", lathe, 10);
}

void TestAcceptanceStock::stockOfTheMomentDecides_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<double>("meanwhile");     // moved into the warehouse after picking (another user's save)
    QTest::addColumn<QStringList>("counts");   // line 1 picked with its figure ("~": filled in
                                               // without one, as an opener writes it); line 2
                                               // of the same item filled in
    QTest::addColumn<bool>("saved");
    QTest::addColumn<QString>("left");
    QTest::newRow("loss: 7 of 10 issued meanwhile, 5 asked") << "TfrmCBS_In" << -7.0 << QStringList{"5"} << false << "3";
    QTest::newRow("loss: 7 issued meanwhile, 3 asked") << "TfrmCBS_In" << -7.0 << QStringList{"3"} << true << "0";
    QTest::newRow("loss: 5 received meanwhile, 12 asked") << "TfrmCBS_In" << 5.0 << QStringList{"12"} << true << "3";
    QTest::newRow("product loss: issued meanwhile") << "TfrmSBS_In" << -7.0 << QStringList{"5"} << false << "3";
    QTest::newRow("requisition: issued meanwhile") << "TfrmCLY_In" << -7.0 << QStringList{"5"} << false << "3";
    QTest::newRow("loss: one item on two lines, 6 + 5") << "TfrmCBS_In" << 0.0 << QStringList{"6", "5"} << false << "10";
    QTest::newRow("loss: one item on two lines, 6 + 4") << "TfrmCBS_In" << 0.0 << QStringList{"6", "4"} << true << "0";
    QTest::newRow("product loss: two lines, 6 + 5") << "TfrmSBS_In" << 0.0 << QStringList{"6", "5"} << false << "10";
    QTest::newRow("loss: a line without a figure, 11") << "TfrmCBS_In" << 0.0 << QStringList{"~11"} << false << "10";
}

// The losses and the requisition test the stock of the moment of the save,
// summed over the lines of one item, whatever figure the grid showed.
void TestAcceptanceStock::stockOfTheMomentDecides()
{
    QFETCH(QString, form);
    QFETCH(double, meanwhile);
    QFETCH(QStringList, counts);
    QFETCH(bool, saved);
    QFETCH(QString, left);
    auto f = make(form);
    QVERIFY(f);
    const bool products = productForm(*f);
    const QString name = products ? QStringLiteral("车床") : QStringLiteral("钢材");
    const qint64 item = products ? lathe : steel;
    if (form == "TfrmCLY_In")
        choose(f->DBLookupComboBox2, QStringLiteral("掌柜"));
    f->CheckBox1->setChecked(false);
    for (int i = 0; i < counts.size(); ++i) {
        QString count = counts.at(i);
        if (i == 0 && !count.startsWith('~')) {
            typeLine(*f, 1, name);
            QCOMPARE(f->StringGrid1->cell(col::Stock, 1), QStringLiteral("10"));
        } else {
            count.remove('~');
            md::writeItemLine(*f, G::StringGrid1, i + 1,
                              {products ? "SP000001" : "CL000001", name, "", "", "", "3", "", QString::number(item)}, false);
            QCOMPARE(f->StringGrid1->cell(col::Stock, i + 1), QString());
        }
        edit(*f, i + 1, col::Count, count);
    }
    if (products)
        ledger::mySaveKC_SP(env->conn(), "商品仓库", lathe, meanwhile);
    else
        ledger::mySaveKC_CL(env->conn(), "材料仓库", steel, meanwhile);
    const QString header = QString::fromLatin1(f->docType().header);

    const QString num = f->BitBtn1Click();
    QCOMPARE(!num.isEmpty(), saved);
    QCOMPARE(env->messages.texts(),
             QStringList{saved ? reg::qs(f->docType().name) + " 保存成功！" : name + " 库存数量不足！"});
    const QString held = products ? "SELECT theCount FROM USP_KC WHERE SPID = ? AND theCK = '商品仓库'"
                                  : "SELECT theCount FROM UCL_KC WHERE CLID = ? AND theCK = '材料仓库'";
    QCOMPARE(env->scalar(held, {item}), left);
    QCOMPARE(env->count(header), saved ? 1 : 0);
    QCOMPARE(env->count(products ? "SSP_List" : "SCL_List"), saved ? f->StringGrid1->itemLines().size() : 0);
    if (!saved)
        QCOMPARE(f->focusWidget(), f->StringGrid1);
}

void TestAcceptanceStock::stockMessageBeforeTheWarehouse_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("message");
    QTest::newRow("requisition, above the figure") << "TfrmCLY_In" << "11" << "钢材 库存数量不足！";
    QTest::newRow("requisition, equal to it") << "TfrmCLY_In" << "10" << "请选择 材料仓库！";
    QTest::newRow("product loss, above the figure") << "TfrmSBS_In" << "10.5" << "车床 库存数量不足！";
    QTest::newRow("product loss, equal to it") << "TfrmSBS_In" << "10" << "请选择 商品仓库！";
}

// The stock message keeps its place before the warehouse check: with the
// warehouse box emptied after picking, the figure listed at picking decides.
void TestAcceptanceStock::stockMessageBeforeTheWarehouse()
{
    QFETCH(QString, form);
    QFETCH(QString, count);
    QFETCH(QString, message);
    auto f = make(form);
    const bool products = productForm(*f);
    typeLine(*f, 1, products ? QStringLiteral("车床") : QStringLiteral("钢材"));
    edit(*f, 1, col::Count, count);
    f->DBLookupComboBox1->setCurrentIndex(-1);
    QCOMPARE(f->BitBtn1Click(), QString());
    QCOMPARE(env->messages.texts(), QStringList{message});
    QCOMPARE(f->focusWidget(), message.contains("库存") ? static_cast<QWidget *>(f->StringGrid1) : f->DBLookupComboBox1);
    QCOMPARE(env->count(QString::fromLatin1(f->docType().header)), 0);
}

void TestAcceptanceStock::typedFees_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("fee");
    QTest::addColumn<QString>("stored");    // "" refused
    QTest::addColumn<QString>("refusal");   // what follows the fee's name
    const QString notNumber = QStringLiteral(" 不是有效的数字，请重新录入！");
    for (const char *form : {"TfrmCWFO_In", "TfrmCWFI_In"}) {
        const auto row = [&](const char *what, const QString &fee, const QString &stored,
                             const QString &refusal = QString()) {
            QTest::addRow("%s %s", form, what) << QString::fromLatin1(form) << fee << stored << refusal;
        };
        row("two points", "1.2.3", "", notNumber);
        row("a point alone", ".", "", notNumber);
        row("five decimals", "50.12345", "", QStringLiteral(" 最多4位小数！"));
        row("beyond the largest amount", "1e20", "", QStringLiteral(" 超出允许范围！"));
        row("letters", "五十", "", notNumber);
        row("empty", "", "0");
        row("a dash", "-", "0");
        row("leading zeros", "0050", "50");
        row("four decimals", "12.3456", "12.3456");
    }
}

// A fee the form holds is read as a number before anything is written: a
// text that is no amount, or one the number rule refuses, is refused with
// the form's number message and leaves no row; a number is stored as a
// number.
void TestAcceptanceStock::typedFees()
{
    QFETCH(QString, form);
    QFETCH(QString, fee);
    QFETCH(QString, stored);
    QFETCH(QString, refusal);
    auto f = make(form);
    typeLine(*f, 1, QStringLiteral("钢材"));
    choose(f->DBLookupComboBox2, QStringLiteral("掌柜"));
    f->CheckBox1->setChecked(false);
    f->Edit1->setText(QStringLiteral("外协加工厂"));
    f->Edit2->setText(fee);
    const bool issue = form == "TfrmCWFO_In";
    const QString header = issue ? QStringLiteral("UCWFO") : QStringLiteral("UCWFI");
    const QString column = issue ? QStringLiteral("theWLF") : QStringLiteral("theJGF");

    const QString num = f->BitBtn1Click();
    QCOMPARE(num.isEmpty(), stored.isEmpty());
    if (stored.isEmpty()) {
        QCOMPARE(env->messages.texts(), QStringList{(issue ? "物流费" : "加工费") + refusal});
        QCOMPARE(f->focusWidget(), f->Edit2);
        QCOMPARE(env->count(header) + env->count(header + "_List") + env->count("SCL_List"), 0);
        QCOMPARE(env->scalar("SELECT theCount FROM UCL_KC WHERE CLID = ? AND theCK = '材料仓库'", {steel}), "10");
        return;
    }
    QCOMPARE(env->rows(QStringLiteral("SELECT %1, typeof(%1) IN ('integer', 'real') FROM %2").arg(column, header)),
             QStringList{stored + "|1"});
    QCOMPARE(env->scalar("SELECT theCount FROM UCL_KC WHERE CLID = ? AND theCK = '材料仓库'", {steel}), issue ? "9" : "11");
}

// Two outsourcing issues saved through the form with fees 50 and 30: the
// query window's totals bar and its export's 合计 row show 物流费 80.
void TestAcceptanceStock::feeTotalsOfFormSavedDocuments()
{
    auto f = make("TfrmCWFO_In");
    choose(f->DBLookupComboBox2, QStringLiteral("掌柜"));
    for (const char *fee : {"50", "30"}) {
        typeLine(*f, 1, QStringLiteral("钢材"));
        edit(*f, 1, col::Count, "2");
        f->Edit2->setText(QString::fromLatin1(fee));
        QVERIFY(!f->BitBtn1Click().isEmpty());   // 连续新增 keeps the form open
    }
    QCOMPARE(env->messages.texts(), QStringList(2, QStringLiteral("材料外发出库单 保存成功！")));

    auto w = testkit::openList("TfrmCWFO_Q");
    w->BitBtn1Click();
    QCOMPARE(w->totalTexts().mid(0, 4), (QStringList{"记录：2", "合计数量：4", "合计金额：12", "物流费：80"}));
    const QString path = env->home() + "wfo.xlsx";
    QCOMPARE(w->myExcel(path), lists::ExportResult::Written);
    const xlsx::Sheet s = testkit::readBack(path);
    QCOMPARE(testkit::rowTexts(s, 1, 6).at(5), QStringLiteral("物流费"));
    QCOMPARE(testkit::rowTexts(s, 4, 6), (QStringList{"合计", "", "", "", "", "80"}));
    QCOMPARE(env->scalar("SELECT theCount FROM UCL_KC WHERE CLID = ?", {steel}), "6");
}

// A completion of 5 lathes (bill: steel 0.5, wire 2) with its materials
// taken from the second warehouse, saved through the form; the bill then
// says steel 3; the delete from 商品完成管理 gives back 2.5 and 10.
void TestAcceptanceStock::completionDeletedAfterItsBillChanged()
{
    env->conn().exec("INSERT INTO USP_CL (SPID, CLID, thePrice, theCount, theMoney, theBH) VALUES (?, ?, 2, 0.5, 1, 1), "
                     "(?, ?, 1.5, 2, 3, 2)",
                     {lathe, steel, lathe, wire});
    auto f = make("TfrmSWC_In");
    typeLine(*f, 1, QStringLiteral("SP000001"));
    edit(*f, 1, col::Count, "5");
    choose(f->DBLookupComboBox4, QStringLiteral("掌柜"));
    choose(f->DBLookupComboBox3, kStore2);
    f->CheckBox2->setChecked(true);
    f->CheckBox1->setChecked(false);
    const QString num = f->BitBtn1Click();
    QVERIFY(!num.isEmpty());
    QCOMPARE(env->rows("SELECT theCL, theCLCK FROM USWC"), QStringList{"是|" + kStore2});
    const QString held = QStringLiteral("SELECT CLID, theCount FROM UCL_KC WHERE theCK = ? ORDER BY CLID");
    QCOMPARE(env->rows(held, {kStore2}), (QStringList{QString("%1|-2.5").arg(steel), QString("%1|-10").arg(wire)}));
    QCOMPARE(env->scalar("SELECT theCount FROM USP_KC WHERE SPID = ?", {lathe}), "15");

    env->conn().exec("UPDATE USP_CL SET theCount = 3, theMoney = 6 WHERE SPID = ? AND CLID = ?", {lathe, steel});
    env->messages.clear();
    env->messages.answers << true;
    auto w = testkit::openList("TfrmSWC_M");
    w->BitBtn1Click();
    QCOMPARE(w->current("theNum"), num);
    w->popupAction("D1")->trigger();
    QCOMPARE(env->messages.texts(), QStringList{"确认要删除吗？该删除将不可恢复！"});
    QCOMPARE(env->rows(held, {kStore2}), (QStringList{QString("%1|0").arg(steel), QString("%1|0").arg(wire)}));
    QCOMPARE(env->scalar("SELECT theCount FROM USP_KC WHERE SPID = ?", {lathe}), "10");
    QCOMPARE(env->rows("SELECT CLID, ICount, OCount, thePrice FROM SCL_List WHERE theType = '商品完成删除' ORDER BY ID"),
             (QStringList{QString("%1|2.5|0|2").arg(steel), QString("%1|10|0|1.5").arg(wire)}));
    QCOMPARE(env->scalar("SELECT theDel FROM USWC"), QStringLiteral("是"));
    QCOMPARE(w->headerModel()->rowCount(), 0);
}

// A bench-sized sales table (200,000 headers over five years, a tenth of
// them deleted, fractional quantities and amounts): the monthly report's
// count, quantity, amount, 已收 and 应收 per month equal a plain GROUP BY
// over the header table, and the daily report over the same days agrees on
// every total.
void TestAcceptanceStock::monthlySalesAgreeWithPlainGroupingAtScale()
{
    env.reset();
    env = std::make_unique<testkit::Env>(QStringLiteral("2024-12-31"));
    const schema::Table *t = schema::table(QStringLiteral("UXS"));
    const QStringList names = t->columnNames();
    const QString insert = QStringLiteral("INSERT INTO UXS (%1) VALUES (%2)")
                               .arg(names.join(", "), QStringList(names.size(), "?").join(", "));
    QRandomGenerator rng(2024);
    const QDate first(2020, 1, 1);
    {
        db::Transaction tx(env->conn());
        for (int i = 0; i < 200000; ++i) {
            QVariantMap row;
            for (const schema::Column &c : t->columns)
                row.insert(c.name, c.type.startsWith("VARCHAR") ? QVariant(QString()) : QVariant(0));
            const double count = (1 + rng.bounded(40)) / 4.0;
            const double money = (1 + rng.bounded(1000000)) / 100.0;
            const double paid = db::roundMoney(money * rng.bounded(3) / 2.0);
            row["theNum"] = QStringLiteral("XS%1").arg(i, 10, 10, QLatin1Char('0'));
            row["myDate"] = first.addDays(rng.bounded(5 * 365 + 2)).toString(Qt::ISODate);
            row["theDate"] = row["myDate"];
            row["theDel"] = rng.bounded(10) == 0 ? QStringLiteral("是") : QStringLiteral("否");
            row["theJSR"] = QStringLiteral("店小二");
            row["theCount"] = count;
            row["theMoney"] = money;
            row["theSJ"] = paid;
            row["theYE"] = db::roundMoney(money - paid);
            db::Params p;
            for (const QString &n : names)
                p << row.value(n);
            env->conn().exec(insert, p);
        }
        tx.commit();
    }
    TfrmBB_M m;
    m.DateTimePicker1->setDate(first);
    m.DateTimePicker2->setDate(QDate(2024, 12, 31));
    m.BitBtn1Click();   // only 销售 ticked
    QCOMPARE(m.rows()->rowCount(), 60);
    QStringList shown;
    for (int r = 0; r < m.rows()->rowCount(); ++r) {
        QStringList cells{m.rows()->text(r, "myDate")};
        for (const char *c : {"XS1", "XS2", "XS3", "XS4", "XS5"})
            cells << m.rows()->text(r, QLatin1String(c));
        shown << cells.join('|');
    }
    QStringList plain;
    for (const QString &r : env->rows("SELECT substr(myDate, 1, 7), COUNT(*), ROUND(SUM(theCount), 4), ROUND(SUM(theMoney), 4), "
                                      "ROUND(SUM(theSJ), 4), ROUND(SUM(theYE), 4) FROM UXS WHERE theDel = '否' "
                                      "GROUP BY substr(myDate, 1, 7) ORDER BY 1 DESC")) {
        QStringList cells = r.split('|');
        for (int i = 1; i < cells.size(); ++i)
            cells[i] = dm::numText(cells[i].toDouble());
        plain << cells.join('|');
    }
    QCOMPARE(shown, plain);

    TfrmBB_D d;
    d.DateTimePicker1->setDate(first);
    d.DateTimePicker2->setDate(QDate(2024, 12, 31));
    d.BitBtn1Click();
    QCOMPARE(d.rows()->rowCount(), first.daysTo(QDate(2024, 12, 31)) + 1);   // two leap days
    for (int i = 0; i < period::measureColumns().size(); ++i)
        QCOMPARE(db::valueToText(d.totals().at(i)), db::valueToText(m.totals().at(i)));
    QVERIFY(env->messages.boxes.isEmpty());
}

QTEST_MAIN(TestAcceptanceStock)
#include "tst_acceptance_stock.moc"
