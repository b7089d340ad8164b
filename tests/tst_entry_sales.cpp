// Sales, sales returns and product orders through their forms: what each
// shows, the order of its checks, the stock test of the sales, what a save
// leaves in the database, the sale made from a product order, the modify of
// an order, and that the menu opens each form.
#include "app/formlist.h"
#include "documents/effects.h"
#include "documents/entry/orderform.h"
#include "documents/entry/salesforms.h"
#include "documents/ledger/ledger.h"
#include "masterdata/frmitem_in.h"
#include "platform/report/render.h"
#include "shell/datamodule/statements.h"
#include "shell/frmmain.h"
#include "shell/print/dmp.h"
#include "tests/fakecallers.h"
#include "tests/testkit.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

using G = md::Grid;
namespace col = md::col;
using entry::Ctl;
using testkit::editLine;
using testkit::openEntry;
using testkit::typeLine;

namespace {

// A line picked by its code, then priced and counted.
void line(entry::TEntryForm &f, int row, const QString &code, const QString &price, const QString &count)
{
    // Checks that the code resolved to an item before pricing it, and prints the code when it did
    // not.
    typeLine(f, row, code);
    QVERIFY2(f.StringGrid1->hasItem(row), qPrintable(code));
    editLine(f, row, col::Price, price);
    editLine(f, row, col::Count, count);
}

// The default code is the customer's pinyin set in init. modifyMovesTheCustomer passes the other
// partner's code.
void chooseCustomer(entry::TEntryForm &f, const QString &code = QStringLiteral("HDKH"))
{
    f.Edit1->setText(code);
    f.myFindUnits();
}

// The widget Tab moves to from `w`.
QWidget *nextTab(QWidget *w)
{
    // Walks the focus chain and skips widgets without Tab focus, so it lands where the Tab key
    // would go.
    do
        w = w->nextInFocusChain();
    while (!(w->focusPolicy() & Qt::TabFocus));
    return w;
}

} // namespace

class TestEntrySales : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void formsShowTheirRows_data();
    void formsShowTheirRows();
    void checksInOrder_data();
    void checksInOrder();
    void saleAgainstStock_data();
    void saleAgainstStock();
    void balanceAndCash_data();
    void balanceAndCash();
    void numbersSharedByTwinTables();
    void stockTestReadsTheWarehouseNow();
    void materialSearch();
    void saleFromAnOrder();
    void newOrder();
    void modifyKeepsWhatWasStored();
    void modifyRewritesLinesAndBalance();
    void modifyMovesTheCustomer();
    void modifyRefusesADeletedOrder();
    void menuOpensEachForm();

private:
    // An order saved through the form: lathe 1 x 500, press 1 x 300, drill
    // 1 x 200 (total 1000), 200 received, dated 2024-01-20, due 2024-02-10,
    // handler 掌柜, remark "加急".
    QString saveOrder();

    std::unique_ptr<testkit::Env> env;
    // The print form lives for the whole test, because init installs it as the global frmDMP.
    std::unique_ptr<TfrmDMP> dmp;
    // Filled by the preview hook that init installs, one document name for each preview.
    QStringList previews;
    qint64 customer = 0, other = 0, lathe = 0, press = 0, drill = 0, steel = 0;
};

void TestEntrySales::initTestCase()
{
    app::registerForms();
}

void TestEntrySales::init()
{
    env = std::make_unique<testkit::Env>(QStringLiteral("2024-01-05"));
    rt.theUserP = QStringLiteral("否");
    // Both negative-stock switches are off. saleAgainstStock turns on one side per row.
    rt.theCLFKC = rt.theSPFKC = QStringLiteral("否");
    dmp = std::make_unique<TfrmDMP>();
    frmDMP = dmp.get();
    previews.clear();
    // The hook captures this object and appends the name of each previewed document to previews.
    report::setPreviewHook([this](const report::Document &d) { previews << d.name; });
    customer = env->addPartner(QStringLiteral("华东客户"), QStringLiteral("客户"));
    // Sets the pinyin code that chooseCustomer types, the contact person searched in
    // formsShowTheirRows, the phone and address that a sale copies from an order, and a receivable
    // of 500 that the save tests start from.
    env->conn().exec("UPDATE SUnits SET thePY = 'HDKH', thePro = '李四', thePhone = '021-1234', theAdd = '上海', "
                     "theYS = 500 WHERE ID = ?",
                     {customer});
    // A partner of both kinds, found from a sale by the search on "华" and by the code HNSH.
    other = env->addPartner(QStringLiteral("华南商行"), QStringLiteral("两者皆是"));
    env->conn().exec("UPDATE SUnits SET thePY = 'HNSH' WHERE ID = ?", {other});
    env->addPartner(QStringLiteral("华北供应商"), QStringLiteral("供应商"));   // never found from a sale
    lathe = env->addItem("USP", "SP000001", "车床", 1000);
    press = env->addItem("USP", "SP000002", "冲床", 800);
    drill = env->addItem("USP", "SP000003", "钻床", 600);
    steel = env->addItem("UCL", "CL000001", "钢材", 3);
    // The lathe holds 5. The press has a stock row of 0. The drill has no stock row at all.
    ledger::mySaveKC_SP(env->conn(), "商品仓库", lathe, 5);
    ledger::mySaveKC_SP(env->conn(), "商品仓库", press, 0);
    // 10 of steel, the only material stock.
    ledger::mySaveKC_CL(env->conn(), "材料仓库", steel, 10);
}

void TestEntrySales::cleanup()
{
    // Clears the hook and the global pointer before the print form is destroyed, and destroys the
    // database last.
    report::setPreviewHook(nullptr);
    frmDMP = nullptr;
    dmp.reset();
    env.reset();
}

QString TestEntrySales::saveOrder()
{
    auto f = openEntry("TfrmDD_In");
    chooseCustomer(*f);
    // Three lines of 500 + 300 + 200 = 1000. The 200 received leaves 800 owed, so the receivable
    // rises from 500 to 1300.
    line(*f, 1, "SP000001", "500", "1");
    line(*f, 2, "SP000002", "300", "1");
    line(*f, 3, "SP000003", "200", "1");
    f->Edit7->setText("200");
    f->DateTimePicker1->setDate(QDate(2024, 1, 20));
    f->DateTimePicker2->setDate(QDate(2024, 2, 10));
    // Sets the handler box DBLookupComboBox2 by its displayed value.
    dm::setLookupValue(f->DBLookupComboBox2, "掌柜");
    f->Edit8->setText("加急");
    // Unticked, so the form keeps its contents after the save.
    f->CheckBox1->setChecked(false);
    env->messages.clear();
    const QString num = f->BitBtn1Click();
    // Messages are cleared both before and after the save, so a caller starts with an empty list
    // even after the success message.
    env->messages.clear();
    return num;
}

// ------------------------------------------------------------------ layout

void TestEntrySales::formsShowTheirRows_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QStringList>("titles");   // grid columns 1 and 2
    QTest::addColumn<QStringList>("boxes");    // grid box, document box
    QTest::addColumn<QStringList>("labels");   // date, warehouse (order: delivery date), paid, payee, method
    QTest::addColumn<bool>("edit2Searches");
    const QString cl = QStringLiteral("材料信息 在材料编号处录入材料编号或材料名称拼音首字母，按回车或鼠标双击...");
    const QString sp = QStringLiteral("商品信息 在商品编号处录入商品编号或商品名称拼音首字母，按回车或鼠标双击...");
    // The sales and the order receive money, and the returns pay it back. The labels differ to
    // match.
    const QStringList received{"收款金额：", "收  款  人：", "收款方式："};
    const QStringList paid{"付款金额：", "付  款  人：", "付款方式："};
    // Of these five forms, only the product sale and the product return search on the contact
    // person.
    QTest::newRow("product sale") << "TfrmXS_In" << "商品销售单" << QStringList{"商品编号", "商品名称"}
                                  << QStringList{sp, "销售信息"} << QStringList{"销售日期：", "商品仓库："} + received << true;
    QTest::newRow("product return") << "TfrmXT_In" << "商品销售退货单" << QStringList{"商品编号", "商品名称"}
                                    << QStringList{sp, "退货信息"} << QStringList{"退货日期：", "商品仓库："} + paid << true;
    QTest::newRow("material sale") << "TfrmCXS_In" << "材料销售单" << QStringList{"材料编号", "材料名称"}
                                   << QStringList{cl, "销售信息"} << QStringList{"销售日期：", "材料仓库："} + received
                                   << false;
    QTest::newRow("material return") << "TfrmCXT_In" << "材料销售退货单" << QStringList{"材料编号", "材料名称"}
                                     << QStringList{cl, "退货信息"} << QStringList{"退货日期：", "材料仓库："} + paid
                                     << false;
    QTest::newRow("product order") << "TfrmDD_In" << "商品订单" << QStringList{"商品编号", "商品名称"}
                                   << QStringList{sp, "订单信息"} << QStringList{"订单日期：", "交货日期："} + received
                                   << false;
}

void TestEntrySales::formsShowTheirRows()
{
    QFETCH(QString, form);
    QFETCH(QString, caption);
    QFETCH(QStringList, titles);
    QFETCH(QStringList, boxes);
    QFETCH(QStringList, labels);
    QFETCH(bool, edit2Searches);
    auto f = openEntry(form);
    QVERIFY(f);
    QCOMPARE(QString::fromLatin1(f->metaObject()->className()), form);
    QCOMPARE(f->windowTitle(), caption);
    // All five forms show the same title on the partner group box.
    QCOMPARE(f->GroupBox1->title(), QStringLiteral("客户信息"));
    QCOMPARE(f->StringGrid1->title(col::Code), titles.at(0));
    QCOMPARE(f->StringGrid1->title(col::Name), titles.at(1));
    QCOMPARE(f->StringGrid1->parentWidget()->property("title").toString(), boxes.at(0));
    QCOMPARE(f->docBox->title(), boxes.at(1));
    const bool order = form == "TfrmDD_In";
    const Ctl second = order ? Ctl::DateTimePicker2 : Ctl::DBLookupComboBox1;
    const Ctl shown[] = {Ctl::DateTimePicker1, second, Ctl::Edit7, Ctl::DBLookupComboBox3, Ctl::DBLookupComboBox4};
    for (int i = 0; i < 5; ++i)
        QCOMPARE(f->label(shown[i])->text(), labels.at(i));
    QCOMPARE(f->control(second)->geometry(), QRect(288, 20, 129, 22));
    QCOMPARE(f->DBLookupComboBox1 == nullptr, order);
    // The material sales return keeps its grid last in the tab order.
    const bool gridLast = form == "TfrmCXT_In";
    // In four forms Tab goes from the last partner edit, Edit4, straight to the grid. In the
    // material sales return the grid comes after CheckBox1.
    QCOMPARE(nextTab(f->Edit4) == f->StringGrid1, !gridLast);
    QCOMPARE(nextTab(f->CheckBox1) == f->StringGrid1, gridLast);

    // Customers and partners of both kinds are found, never a supplier.
    f->Edit1->setText(QStringLiteral("华"));
    const md::SearchQuery partners = f->partnerSearch();
    // Counted on the data module's connection, the search finds 2 rows: the customer and the
    // partner of both kinds, never the supplier, although all three names contain "华".
    QCOMPARE(dm::myRetC(frmDM->ADOConnection1, partners.sql, partners.params), 2);
    // The contact person searches only where all four partner edits do.
    f->Edit1->clear();
    // Edit1 was cleared above, so only the contact person can find the customer here.
    f->Edit2->setText(QStringLiteral("李四"));
    QTest::keyClick(f->Edit2, Qt::Key_Return);
    testkit::settle();
    QCOMPARE(f->myUnitID().isEmpty(), !edit2Searches);
    QVERIFY(env->messages.texts().isEmpty());
}

// ------------------------------------------------------------------ checks

void TestEntrySales::checksInOrder_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("noLines");
    QTest::addColumn<QString>("shortOf");     // the stock message's item, "" where stock is not tested
    QTest::addColumn<QStringList>("boxes");   // box = its message, in the order of the checks
    const QStringList received{"DBLookupComboBox2=请选择 经手人！", "DBLookupComboBox3=请选择 收款人！",
                               "DBLookupComboBox4=请选择 收款方式！"};
    const QStringList paid{"DBLookupComboBox2=请选择 经手人！", "DBLookupComboBox3=请选择 付款人！",
                           "DBLookupComboBox4=请选择 付款方式！"};
    const QString sp = QStringLiteral("商品信息 不能为空！ 请重新选择！");
    const QString cl = QStringLiteral("材料信息 不能为空！ 请重新选择！");
    QTest::newRow("product sale") << "TfrmXS_In" << "SP000001" << sp << "车床"
                                  << QStringList{"DBLookupComboBox1=请选择 商品仓库！"} + received;
    QTest::newRow("product return") << "TfrmXT_In" << "SP000001" << sp << ""
                                    << QStringList{"DBLookupComboBox1=请选择 商品仓库！"} + paid;
    QTest::newRow("material sale") << "TfrmCXS_In" << "CL000001" << cl << "钢材"
                                   << QStringList{"DBLookupComboBox1=请选择 材料仓库！"} + received;
    QTest::newRow("material return") << "TfrmCXT_In" << "CL000001" << cl << ""
                                     << QStringList{"DBLookupComboBox1=请选择 材料仓库！"} + paid;
    // The order has no warehouse box and tests no stock, so its first failure after the lines is
    // the handler box.
    QTest::newRow("product order: no warehouse, no stock") << "TfrmDD_In" << "SP000002" << sp << "" << received;
}

void TestEntrySales::checksInOrder()
{
    QFETCH(QString, form);
    QFETCH(QString, item);
    QFETCH(QString, noLines);
    QFETCH(QString, shortOf);
    QFETCH(QStringList, boxes);
    auto f = openEntry(form);
    auto expect = [&](const QString &message) {
        env->messages.clear();
        QCOMPARE(f->BitBtn1Click(), QString());
        QCOMPARE(env->messages.texts(), QStringList{message});
    };
    expect(QStringLiteral("客户 不能为空！"));
    f->Edit1->setText(QStringLiteral("华东客户"));   // typed, not chosen
    expect(QStringLiteral("客户 不能为空！"));
    chooseCustomer(*f);
    expect(noLines);
    typeLine(*f, 1, item);
    QVERIFY(f->StringGrid1->hasItem(1));
    QList<QComboBox *> all;
    // Fetches the boxes first, so they can all be blanked together and then each one alone.
    for (const QString &b : boxes)
        all << f->findChild<QComboBox *>(b.section('=', 0, 0));
    // The sales test the stock before any box, the warehouse included; the
    // returns never do.
    editLine(*f, 1, col::Count, "99");
    QList<int> was;
    // Blanks every box at once and keeps the indexes so they can be restored.
    for (QComboBox *box : all) {
        was << box->currentIndex();
        box->setCurrentIndex(-1);
    }
    // Even with the warehouse blank, the sales report the short stock first. The returns and the
    // order report their first box's message.
    expect(shortOf.isEmpty() ? boxes.first().section('=', 1) : shortOf + QStringLiteral(" 库存数量不足！"));
    for (int i = 0; i < all.size(); ++i)
        all[i]->setCurrentIndex(was[i]);
    // A count of 1 is within the stock, so the following passes get past the stock test and reach
    // the boxes.
    editLine(*f, 1, col::Count, "1");
    for (int i = 0; i < all.size(); ++i) {
        all[i]->setCurrentIndex(-1);
        expect(boxes[i].section('=', 1));
        all[i]->setCurrentIndex(was[i]);
    }
    // No attempt wrote a header row or a cash row.
    QCOMPARE(env->count(QString::fromLatin1(f->docType().header)), 0);
    QCOMPARE(env->count("SA_List"), 0);
}

// ------------------------------------------------------------------- saves

void TestEntrySales::saleAgainstStock_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("negative");   // the side's negative-stock switch
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("stock");      // the stock row after; "" when refused
    // Selling all 5 lathes leaves 0.
    QTest::newRow("5 of 5") << "TfrmXS_In" << "否" << "5" << "0";
    QTest::newRow("6 of 5 refused") << "TfrmXS_In" << "否" << "6" << "";
    // With the switch on, 6 of 5 is accepted and the stock goes to -1.
    QTest::newRow("6 of 5, negative stock allowed") << "TfrmXS_In" << "是" << "6" << "-1";
    QTest::newRow("material 10 of 10") << "TfrmCXS_In" << "否" << "10" << "0";
    // Fractional counts are tested against the stock too: 10.5 of 10 is refused.
    QTest::newRow("material 10.5 of 10 refused") << "TfrmCXS_In" << "否" << "10.5" << "";
    // 12 of 10 leaves -2.
    QTest::newRow("material, negative stock allowed") << "TfrmCXS_In" << "是" << "12" << "-2";
}

void TestEntrySales::saleAgainstStock()
{
    QFETCH(QString, form);
    QFETCH(QString, negative);
    QFETCH(QString, count);
    QFETCH(QString, stock);
    const bool product = form == "TfrmXS_In";
    (product ? rt.theSPFKC : rt.theCLFKC) = negative;
    auto f = openEntry(form);
    chooseCustomer(*f);
    // Price 1200 on the single line, with the count taken from the row.
    line(*f, 1, product ? "SP000001" : "CL000001", "1200", count);
    f->CheckBox1->setChecked(false);
    const QString number = f->BitBtn1Click();
    const qint64 item = product ? lathe : steel;
    const QString stockSql = product ? "SELECT theCount FROM USP_KC WHERE SPID = ?" : "SELECT theCount FROM UCL_KC WHERE CLID = ?";
    const QString log = product ? "SSP_List" : "SCL_List";
    // When a save is refused, the test checks for exactly one stock message, no header, log or
    // cash rows, and the stock as init left it.
    if (stock.isEmpty()) {
        QCOMPARE(number, QString());
        QCOMPARE(env->messages.texts(), QStringList{(product ? "车床" : "钢材") + QStringLiteral(" 库存数量不足！")});
        QCOMPARE(env->count(product ? "UXS" : "UCXS") + env->count(log) + env->count("SA_List"), 0);
        QCOMPARE(env->scalar(stockSql, {item}), product ? "5" : "10");
        return;
    }
    // The product and material sales share the XS prefix.
    QCOMPARE(number, QStringLiteral("XS2401050001"));
    QCOMPARE(env->messages.texts(), QStringList{f->windowTitle() + " 保存成功！"});
    QCOMPARE(env->scalar(stockSql, {item}), stock);
    // The log row holds 0 in, the count sold, the stock after and the sale price.
    QCOMPARE(env->rows(QStringLiteral("SELECT theType, theNum, ICount, OCount, WCount, thePrice FROM %1").arg(log)),
             QStringList{QStringLiteral("%1|XS2401050001|0|%2|%3|1200").arg(f->windowTitle(), count, stock)});
    // The product sale sets the product's price; the material sale leaves it.
    QCOMPARE(env->scalar(product ? "SELECT thePrice FROM USP WHERE ID = ?" : "SELECT thePrice FROM UCL WHERE ID = ?",
                         {item}),
             product ? "1200" : "3");
}

void TestEntrySales::balanceAndCash_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("paid");       // received or paid back, of a total of 100
    // The total of 100 minus the amount paid. For example, the material sale receiving 130 leaves
    // -30.
    QTest::addColumn<QString>("theYE");
    QTest::addColumn<QString>("theYS");      // the customer's receivable after, from 500
    QTest::addColumn<QString>("cash");       // SA_List IMoney|OMoney
    QTest::addColumn<QString>("stock");      // the stock row after (lathe 5, steel 10 before)
    // 70 left unpaid raises the receivable from 500 to 570. 5 of the 5 lathes are sold, leaving 0.
    QTest::newRow("sale, 30 received") << "TfrmXS_In" << "30" << "70" << "570" << "30|0" << "0";
    // 100 owed back lowers the receivable from 500 to 400. The 5 returned lathes bring the stock
    // to 10.
    QTest::newRow("return, nothing paid back") << "TfrmXT_In" << "0" << "100" << "400" << "0|0" << "10";
    QTest::newRow("return, all paid back") << "TfrmXT_In" << "100" << "0" << "500" << "0|100" << "10";
    // 30 paid over the total lowers the receivable from 500 to 470. 10 - 5 = 5 of steel remain.
    QTest::newRow("material sale, 130 received") << "TfrmCXS_In" << "130" << "-30" << "470" << "130|0" << "5";
    // 60 still owed back lowers the receivable from 500 to 440. 10 + 5 = 15 of steel.
    QTest::newRow("material return, 40 paid back") << "TfrmCXT_In" << "40" << "60" << "440" << "0|40" << "15";
}

void TestEntrySales::balanceAndCash()
{
    QFETCH(QString, form);
    QFETCH(QString, paid);
    QFETCH(QString, theYE);
    QFETCH(QString, theYS);
    QFETCH(QString, cash);
    QFETCH(QString, stock);
    auto f = openEntry(form);
    const bool product = form == "TfrmXS_In" || form == "TfrmXT_In";
    chooseCustomer(*f);
    // Price 20 times count 5 gives the count 5 and the total 100 checked next.
    line(*f, 1, product ? "SP000001" : "CL000001", "20", "5");
    QCOMPARE(f->Edit5->text(), QStringLiteral("5"));
    QCOMPARE(f->Edit6->text(), QStringLiteral("100"));
    QCOMPARE(f->Edit7->text(), QStringLiteral("100"));   // the received amount starts at the total
    f->Edit7->setText(paid);
    f->Edit8->setText("备注");
    f->CheckBox1->setChecked(false);
    const QString number = f->BitBtn1Click();
    // docType supplies the header table, the line tables, the number prefix and the document name
    // used in the queries below.
    const reg::DocType &t = f->docType();
    const QString header = QString::fromLatin1(t.header);
    QCOMPARE(number, QString::fromLatin1(t.prefix) + "2401050001");
    // Both dates are the work date. The handler is the default 店小二. theDX writes out 100. UName is
    // the logged-in user.
    QCOMPARE(env->rows(QStringLiteral("SELECT theDate, theDel, myDate, UID, theCK, theJSR, theCount, theMoney, theSJ, "
                                      "theMW, theMT, Remark, theDX, theYE, UName FROM %1")
                           .arg(header)),
             QStringList{QStringLiteral("2024-01-05|否|2024-01-05|%1|%2|店小二|5|100|%3|掌柜|现金|备注|壹佰元整|%4|管理员")
                             .arg(customer)
                             .arg(product ? "商品仓库" : "材料仓库", paid, theYE)});
    // lines[0] is the document's first line table.
    QCOMPARE(env->rows(QStringLiteral("SELECT theNum, theID, thePrice, theCount, theMoney, theBH FROM %1").arg(QLatin1String(t.lines[0]))),
             QStringList{QStringLiteral("%1|%2|20|5|100|1").arg(number).arg(product ? lathe : steel)});
    QCOMPARE(env->scalar("SELECT theYS FROM SUnits WHERE ID = ?", {customer}), theYS);
    // Sales log the amount received as money in (IMoney). Returns log it as money out (OMoney), as
    // the cash column of each row shows.
    QCOMPARE(env->rows("SELECT theType, theNum, theMT, UID, IMoney, OMoney FROM SA_List"),
             QStringList{QStringLiteral("%1|%2|现金|%3|%4").arg(reg::qs(t.name), number).arg(customer).arg(cash)});
    QCOMPARE(env->scalar(product ? "SELECT theCount FROM USP_KC WHERE SPID = ?" : "SELECT theCount FROM UCL_KC WHERE CLID = ?",
                         {product ? lathe : steel}),
             stock);
    // None of these documents writes to UDD_P.
    QCOMPARE(env->count("UDD_P"), 0);
}

void TestEntrySales::numbersSharedByTwinTables()
{
    // Product and material twins share a prefix and count in their own tables.
    auto sell = [&](const QString &form, const QString &item) {
        auto f = openEntry(form);
        chooseCustomer(*f);
        line(*f, 1, item, "1", "1");
        return f->BitBtn1Click();
    };
    QCOMPARE(sell("TfrmXS_In", "SP000001"), QStringLiteral("XS2401050001"));
    // The material sale gets 0001 again although a product sale already took it, because each
    // counts in its own table.
    QCOMPARE(sell("TfrmCXS_In", "CL000001"), QStringLiteral("XS2401050001"));
    QCOMPARE(sell("TfrmXS_In", "SP000001"), QStringLiteral("XS2401050002"));
    // The return prefix XT starts its own count at 0001.
    QCOMPARE(sell("TfrmXT_In", "SP000001"), QStringLiteral("XT2401050001"));
    QCOMPARE(sell("TfrmCXT_In", "CL000001"), QStringLiteral("XT2401050001"));
}

void TestEntrySales::stockTestReadsTheWarehouseNow()
{
    // Adds a second product warehouse, holding 1 lathe.
    env->conn().exec("INSERT INTO SW_SP (theName, Remark) VALUES ('二号仓库', '')");
    ledger::mySaveKC_SP(env->conn(), "二号仓库", lathe, 1);
    auto f = openEntry("TfrmXS_In");
    chooseCustomer(*f);

    // Picked with 5 listed in 商品仓库, then the warehouse changed: the
    // test reads the one chosen now.
    line(*f, 1, "SP000001", "1000", "3");
    // The grid shows the 5 listed in the first warehouse when the line was picked.
    QCOMPARE(f->StringGrid1->cell(col::Stock, 1), QStringLiteral("5"));
    dm::setLookupValue(f->DBLookupComboBox1, "二号仓库");
    // 3 lathes wanted but only 1 in the warehouse chosen now, so the save is refused.
    QCOMPARE(f->BitBtn1Click(), QString());
    QCOMPARE(env->messages.texts(), QStringList{"车床 库存数量不足！"});
    QCOMPARE(env->count("UXS") + env->count("SSP_List"), 0);

    // Lines without a stock figure (carried over from an order) are tested on the
    // warehouse's stock too, one item's lines summed.
    env->messages.clear();
    // A stored order built by hand: two lathe lines, 4 + 2 = 6 of the 5 in stock. addOrder
    // registers its number.
    entry::StoredOrder order;
    order.number = "DD2401040001";
    env->addOrder(order.number);
    order.unitID = QString::number(customer);
    order.name = "华东客户";
    order.count = "6";
    order.money = "6000";
    order.lines = {{"SP000001", "车床", "", "", "台", "1000", "4", "4000", QString::number(lathe)},
                   {"SP000001", "车床", "", "", "台", "1000", "2", "2000", QString::number(lathe)}};
    // Built directly, without openEntry, and filled by the takeOrder overload that takes a
    // StoredOrder.
    auto g = std::make_unique<TfrmXS_In>(nullptr);
    g->takeOrder(order);
    // Lines taken from an order carry no stock figure.
    QCOMPARE(g->StringGrid1->cell(col::Stock, 1), QString());
    g->CheckBox1->setChecked(false);
    // 4 + 2 = 6 of 5 is refused although neither line shows a stock figure.
    QCOMPARE(g->BitBtn1Click(), QString());
    QCOMPARE(env->messages.texts(), QStringList{"车床 库存数量不足！"});
    env->messages.clear();
    // Sets the cell and then runs lineEdited, as a user edit would, so the totals are recomputed.
    g->setCell(G::StringGrid1, col::Count, 2, "1");
    g->lineEdited(2);
    QCOMPARE(g->BitBtn1Click(), QStringLiteral("XS2401050001"));   // 4 + 1 of 5
    // All 5 lathes in the first warehouse are sold.
    QCOMPARE(env->scalar("SELECT theCount FROM USP_KC WHERE SPID = ? AND theCK = '商品仓库'", {lathe}), "0");

    // Within the stock of the warehouse chosen now, the first form saves there.
    env->messages.clear();
    // 1 of the 1 lathe in the second warehouse.
    editLine(*f, 1, col::Count, "1");
    // The second sale today, after g's save, gets 0002.
    QCOMPARE(f->BitBtn1Click(), QStringLiteral("XS2401050002"));
    QCOMPARE(env->scalar("SELECT theCount FROM USP_KC WHERE SPID = ? AND theCK = '二号仓库'", {lathe}), "0");
}

void TestEntrySales::materialSearch()
{
    env->addItem("UCL", "CL000002", "铁线", 2);   // no stock row anywhere
    auto f = openEntry("TfrmCXS_In");
    // A single hit: the key and the stock listed for the warehouse.
    typeLine(*f, 1, "钢材");
    QCOMPARE(f->StringGrid1->cell(col::ID, 1), QString::number(steel));
    QCOMPARE(f->StringGrid1->cell(col::Stock, 1), QStringLiteral("10"));
    // After the single hit the grid's line() is 2.
    QCOMPARE(f->StringGrid1->line(), 2);
    // Nothing found: the message, never the new-material form; a material
    // sales return does not list stock figures.
    bool formOpened = false;
    // If the new-material dialog opens as a modal, the watch records it and rejects it, so the
    // test keeps running instead of blocking.
    testkit::ModalWatch watch = testkit::whenModal<TfrmCL_In>([&](TfrmCL_In *d) {
        formOpened = true;
        d->reject();
    });
    // Nothing matches this text.
    typeLine(*f, 2, "铝");
    QCOMPARE(env->messages.texts(), QStringList{"材料不存在，请重新选择！"});
    env->messages.clear();
    // A material the warehouse never held, typed alone: the text stays and
    // the message says why.
    typeLine(*f, 2, "铁线");
    QCOMPARE(env->messages.texts(), QStringList{"铁线 在 材料仓库 没有库存！"});
    QCOMPARE(f->StringGrid1->cell(col::Code, 2), QStringLiteral("铁线"));
    QVERIFY(!f->StringGrid1->hasItem(2));
    QVERIFY(!formOpened);
    // Stops the watch before the return form is opened.
    watch.cancel();
    auto r = openEntry("TfrmCXT_In");
    typeLine(*r, 1, "钢材");
    QCOMPARE(r->StringGrid1->cell(col::ID, 1), QString::number(steel));
    QCOMPARE(r->StringGrid1->cell(col::Stock, 1), QString());
}

void TestEntrySales::saleFromAnOrder()
{
    // saveOrder opens the order form itself and returns the number it saved.
    const QString order = saveOrder();
    QCOMPARE(order, QStringLiteral("DD2401050001"));
    TfrmXS_In f(nullptr);
    // An order number that does not exist is refused.
    QVERIFY(!f.takeOrder(QStringLiteral("DD2401059999")));
    // This overload takes the order by its number.
    QVERIFY(f.takeOrder(order));
    QCOMPARE(f.myDDNum, order);
    // The remark names the order the sale is made from.
    QCOMPARE(f.Edit8->text(), QStringLiteral("订单：DD2401050001"));
    QCOMPARE(f.myUnitID(), QString::number(customer));
    QCOMPARE((QStringList{f.Edit1->text(), f.Edit2->text(), f.Edit3->text(), f.Edit4->text()}),
             (QStringList{"华东客户", "李四", "021-1234", "上海"}));
    // Count 3 and total 1000 come from the order. The received amount starts at the full 1000, not
    // at the 200 the order received.
    QCOMPARE((QStringList{f.Edit5->text(), f.Edit6->text(), f.Edit7->text()}), (QStringList{"3", "1000", "1000"}));
    QCOMPARE(f.StringGrid1->itemLines(), (QVector<int>{1, 2, 3}));
    QStringList cells;
    for (int c = col::Code; c <= col::Stock; ++c)
        cells << f.StringGrid1->cell(c, 2);
    QCOMPARE(cells, (QStringList{"SP000002", "冲床", "", "", "", "300", "1", "300", QString::number(press), ""}));
    // The warehouse, date and people keep their defaults; 连续新增 stays ticked.
    QCOMPARE(f.DBLookupComboBox1->currentText(), QStringLiteral("商品仓库"));
    QCOMPARE(f.DBLookupComboBox2->currentText(), QStringLiteral("店小二"));
    QVERIFY(f.CheckBox1->isChecked());
    f.show();
    // When the form is shown, the focus lands on the grid.
    QCOMPARE(f.focusWidget(), f.StringGrid1);

    // The press has no stock: the stock test of the warehouse refuses it.
    QCOMPARE(f.BitBtn1Click(), QString());
    QCOMPARE(env->messages.texts(), QStringList{"冲床 库存数量不足！"});
    env->messages.clear();
    // Gives the press and the drill 1 each. The lathe still holds 5.
    ledger::mySaveKC_SP(env->conn(), "商品仓库", press, 1);
    ledger::mySaveKC_SP(env->conn(), "商品仓库", drill, 1);
    // Receiving 600 of 1000 leaves 400 owed.
    f.Edit7->setText("600");
    QCOMPARE(f.BitBtn1Click(), QStringLiteral("XS2401050001"));
    // The UDD_P row ties the order to the sale. It records 3 products for 1000, 0 materials, and
    // the default handler.
    QCOMPARE(env->rows("SELECT theNum, theType, theTNum, myDate, theJSR, CLCount, CLMoney, SPCount, SPMoney FROM UDD_P"),
             QStringList{"DD2401050001|销售|XS2401050001|2024-01-05|店小二|0|0|3|1000"});
    QCOMPARE(env->scalar("SELECT theYS FROM SUnits WHERE ID = ?", {customer}), "1700");   // 500 + 800 + 400
    // 连续新增: cleared, the remark too, but still made from the order.
    QCOMPARE(f.Edit8->text(), QString());
    QCOMPARE(f.Edit1->text(), QString());
    // The cleared form stays tied to the order, so the next save adds a second UDD_P row.
    QCOMPARE(f.myDDNum, order);
    chooseCustomer(f);
    // A second lathe sale. 4 remain after the first sale, so 1 passes the stock test.
    line(f, 1, "SP000001", "1000", "1");
    QCOMPARE(f.BitBtn1Click(), QStringLiteral("XS2401050002"));
    QCOMPARE(env->rows("SELECT theTNum, SPCount FROM UDD_P ORDER BY ID"),
             (QStringList{"XS2401050001|3", "XS2401050002|1"}));
    f.close();
}

// ------------------------------------------------------------------ orders

void TestEntrySales::newOrder()
{
    rt.theWorkDate = QStringLiteral("2024-01-30");
    auto f = openEntry("TfrmDD_In");
    // The order date takes the work date. The delivery date is proposed seven days later.
    QCOMPARE(f->DateTimePicker1->date(), QDate(2024, 1, 30));
    QCOMPARE(f->DateTimePicker2->date(), QDate(2024, 2, 6));
    // Snapshot of every product stock row, compared after the save.
    const QStringList stockBefore = env->rows("SELECT theCK, SPID, theCount FROM USP_KC ORDER BY ID");
    chooseCustomer(*f);
    // Any live product, stocked or not, no warehouse asked.
    line(*f, 1, "SP000002", "400", "2");
    line(*f, 2, "SP000003", "200", "1");
    QCOMPARE(f->StringGrid1->cell(col::Stock, 1), QString());
    f->Edit7->setText("200");
    // Print right on, so the saved order is previewed.
    rt.theUserP = QStringLiteral("是");
    QCOMPARE(f->BitBtn1Click(), QStringLiteral("DD2401300001"));
    QCOMPARE(env->messages.texts(), QStringList{"商品订单 保存成功！"});
    QCOMPARE(previews, QStringList{"商品订单 DD2401300001"});
    QCOMPARE(env->rows("SELECT theDate, myDate, UID, JHDate, theJSR, theCount, theMoney, theSJ, theMW, theMT, theDX, theYE, "
                       "UName FROM UDD"),
             QStringList{QStringLiteral("2024-01-30|2024-01-30|%1|2024-02-06|店小二|3|1000|200|掌柜|现金|壹仟元整|800|管理员")
                             .arg(customer)});
    QCOMPARE(env->rows("SELECT theID, thePrice, theCount, theMoney, theBH FROM UDD_List ORDER BY theBH"),
             (QStringList{QString::number(press) + "|400|2|800|1", QString::number(drill) + "|200|1|200|2"}));
    // The 800 owed raises the receivable from 500 to 1300.
    QCOMPARE(env->scalar("SELECT theYS FROM SUnits WHERE ID = ?", {customer}), "1300");
    QCOMPARE(env->rows("SELECT theType, theNum, IMoney, OMoney FROM SA_List"),
             QStringList{"商品订单|DD2401300001|200|0"});
    // The order moves no stock, logs no product, and writes no UDD_P row.
    QCOMPARE(env->rows("SELECT theCK, SPID, theCount FROM USP_KC ORDER BY ID"), stockBefore);
    QCOMPARE(env->count("SSP_List") + env->count("UDD_P"), 0);
    // 连续新增: a new order, the delivery date proposed again.
    QCOMPARE(f->DateTimePicker2->date(), QDate(2024, 2, 6));
    // The grid is emptied for the next order.
    QVERIFY(!f->StringGrid1->hasItem(1));
}

void TestEntrySales::modifyKeepsWhatWasStored()
{
    const QString num = saveOrder();
    // SELECT * captures every column of the header, so any rewritten column would show up in the
    // comparison.
    const QString orderRow = QStringLiteral("SELECT * FROM UDD");
    const QString lineRows = QStringLiteral("SELECT theNum, theID, thePrice, theCount, theMoney, theBH FROM UDD_List ORDER BY theBH");
    const QStringList stored = env->rows(orderRow), storedLines = env->rows(lineRows);
    // 500 + 800 owed by the saved order.
    QCOMPARE(env->scalar("SELECT theYS FROM SUnits WHERE ID = ?", {customer}), "1300");
    rt.theWorkDate = QStringLiteral("2024-02-01");   // a later day
    // Print right on. The empty preview list at the end shows that a modify save does not preview.
    rt.theUserP = QStringLiteral("是");

    TfrmDD_In f(nullptr);
    // myEdit loads the stored order into the form, and myEditNum reports the number being
    // modified.
    QVERIFY(f.myEdit(num));
    QCOMPARE(f.myEditNum(), num);
    // The order as stored: customer, dates, people, remark, the money received.
    QCOMPARE(f.Edit1->text(), QStringLiteral("华东客户"));
    QCOMPARE(f.DateTimePicker1->date(), QDate(2024, 1, 20));
    QCOMPARE(f.DateTimePicker2->date(), QDate(2024, 2, 10));
    QCOMPARE(f.DBLookupComboBox2->currentText(), QStringLiteral("掌柜"));
    QCOMPARE(f.DBLookupComboBox3->currentText(), QStringLiteral("掌柜"));
    QCOMPARE(f.DBLookupComboBox4->currentText(), QStringLiteral("现金"));
    QCOMPARE(f.Edit8->text(), QStringLiteral("加急"));
    QCOMPARE((QStringList{f.Edit5->text(), f.Edit6->text(), f.Edit7->text()}), (QStringList{"3", "1000", "200"}));
    // The received amount is shown but cannot be edited in modify mode.
    QVERIFY(!f.Edit7->isEnabled());
    QCOMPARE(f.StringGrid1->cell(col::Name, 3), QStringLiteral("钻床"));
    // No 连续新增 in modify mode.
    QVERIFY(!f.CheckBox1->isChecked());
    QVERIFY(!f.CheckBox1->isEnabled());
    // A line edit recomputes the totals, never the money received.
    editLine(f, 1, col::Count, "1");
    QCOMPARE(f.Edit7->text(), QStringLiteral("200"));

    // Saved unchanged: the stored order stays exactly as it was.
    QSignalSpy saved(&f, &entry::TEntryForm::saved);
    f.show();
    QCOMPARE(f.BitBtn1Click(), num);
    QCOMPARE(env->messages.texts(), QStringList{"商品订单 保存成功！"});
    QCOMPARE(saved.count(), 1);
    QVERIFY(!f.isVisible());
    // A successful modify closes the dialog with Accepted.
    QCOMPARE(f.result(), int(QDialog::Accepted));
    // The header, the lines and the receivable are identical after the save, including the
    // original dates, although the work date is later.
    QCOMPARE(env->rows(orderRow), stored);
    QCOMPARE(env->rows(lineRows), storedLines);
    QCOMPARE(env->scalar("SELECT theYS FROM SUnits WHERE ID = ?", {customer}), "1300");
    // The modify adds no cash row. The one row is from saveOrder.
    QCOMPARE(env->count("SA_List"), 1);
    QVERIFY(previews.isEmpty());
}

void TestEntrySales::modifyRewritesLinesAndBalance()
{
    const QString num = saveOrder();
    // A progress row already tied to the order. The count of 1 at the end shows that the modify
    // keeps it.
    env->conn().exec("INSERT INTO UDD_P (theNum, theType, theTNum, myDate, theJSR, CLCount, CLMoney, SPCount, SPMoney) "
                     "VALUES (?, '销售', 'XS2401050001', '2024-01-05', '掌柜', 0, 0, 1, 500)",
                     {num});
    TfrmDD_In f(nullptr);
    QVERIFY(f.myEdit(num));
    // A receipt of 300 is saved by another window meanwhile.
    env->conn().exec("UPDATE UDD SET theSJ = theSJ + 300, theYE = theYE - 300 WHERE theNum = ?", {num});
    env->conn().exec("UPDATE SUnits SET theYS = theYS - 300 WHERE ID = ?", {customer});

    // The press is taken off (line 2 erased), the lathe raised to 3, the
    // order date changed.
    f.focusCell(G::StringGrid1, col::Code, 2);
    f.setCell(G::StringGrid1, col::Code, 2, QString());
    f.lineEdited(2);
    // 3 times 500 plus the drill's 200 gives 1700.
    editLine(f, 1, col::Count, "3");
    QCOMPARE(f.Edit6->text(), QStringLiteral("1700"));
    f.DateTimePicker1->setDate(QDate(2024, 1, 21));
    QCOMPARE(f.BitBtn1Click(), num);

    // Owed: 1700 less the 500 received so far; the receivable follows the
    // change (1300 - 300 by the receipt, + 700 by the modify).
    QCOMPARE(env->rows("SELECT theNum, theDate, theDel, myDate, JHDate, theCount, theMoney, theSJ, theYE, theDX, Remark, "
                       "UName FROM UDD"),
             QStringList{num + "|2024-01-05|否|2024-01-21|2024-02-10|4|1700|500|1200|壹仟柒佰元整|加急|管理员"});
    QCOMPARE(env->rows("SELECT theID, theCount, theMoney, theBH FROM UDD_List ORDER BY theBH"),
             (QStringList{QString::number(lathe) + "|3|1500|1", QString::number(drill) + "|1|200|2"}));
    QCOMPARE(env->scalar("SELECT theYS FROM SUnits WHERE ID = ?", {customer}), "1700");
    QCOMPARE(env->count("SA_List"), 1);
    // The modify adds no cash row and removes no UDD_P row.
    QCOMPARE(env->count("UDD_P"), 1);
}

void TestEntrySales::modifyMovesTheCustomer()
{
    const QString num = saveOrder();   // 800 owed by the customer
    TfrmDD_In f(nullptr);
    QVERIFY(f.myEdit(num));
    // Empties the contact, phone and address, so only the new code stands in the partner edits
    // when the search runs.
    for (QLineEdit *e : {f.Edit2, f.Edit3, f.Edit4})
        e->clear();
    chooseCustomer(f, QStringLiteral("HNSH"));
    QCOMPARE(f.myUnitID(), QString::number(other));
    // Two drills raise the total to 500 + 300 + 400 = 1200. After the 200 received, 1000 is owed.
    editLine(f, 3, col::Count, "2");   // total 1200
    QCOMPARE(f.BitBtn1Click(), num);
    QCOMPARE(env->rows("SELECT UID, theMoney, theSJ, theYE FROM UDD"),
             QStringList{QStringLiteral("%1|1200|200|1000").arg(other)});
    // The first customer loses the 800 the order added and is back at 500.
    QCOMPARE(env->scalar("SELECT theYS FROM SUnits WHERE ID = ?", {customer}), "500");
    // The new partner takes the whole 1000 still owed.
    QCOMPARE(env->scalar("SELECT theYS FROM SUnits WHERE ID = ?", {other}), "1000");
}

void TestEntrySales::modifyRefusesADeletedOrder()
{
    const QString num = saveOrder();
    const QString refusal = QStringLiteral("商品订单 %1 已删除，不能修改！").arg(num);
    // Deleted while the form is open: refused after the rollback, nothing
    // rewritten, the form still open.
    TfrmDD_In f(nullptr);
    QVERIFY(f.myEdit(num));
    // The form holds an edit that must not reach the database.
    editLine(f, 1, col::Count, "5");
    // Deletes the order through the document registry on the data module's connection. runAction
    // returns true when the action succeeded.
    QVERIFY(dm::runAction(nullptr, [&] { docs::remove(frmDM->ADOConnection1, reg::get(reg::Doc::DD), num); }));
    const QStringList afterDelete = env->rows("SELECT * FROM UDD");
    const QString ys = env->scalar("SELECT theYS FROM SUnits WHERE ID = ?", {customer});
    // The delete already took the order's 800 back off the receivable.
    QCOMPARE(ys, "500");
    f.show();
    QCOMPARE(f.BitBtn1Click(), QString());
    QCOMPARE(env->messages.texts(), QStringList{refusal});
    // The refused form stays open, so the user still sees the edit.
    QVERIFY(f.isVisible());
    QCOMPARE(env->rows("SELECT * FROM UDD"), afterDelete);
    // The line rows keep their stored counts of 1, not the 5 edited in the form.
    QCOMPARE(env->rows("SELECT theCount FROM UDD_List ORDER BY theBH"), (QStringList{"1", "1", "1"}));
    QCOMPARE(env->scalar("SELECT theYS FROM SUnits WHERE ID = ?", {customer}), ys);
    f.close();

    // A deleted order, or none, is not opened for modify.
    env->messages.clear();
    TfrmDD_In g(nullptr);
    // A fresh form refuses the deleted order with the same message and stays in new-order mode: no
    // edit number, and CheckBox1 enabled.
    QVERIFY(!g.myEdit(num));
    QCOMPARE(env->messages.texts(), QStringList{refusal});
    QVERIFY(g.myEditNum().isEmpty());
    QVERIFY(g.CheckBox1->isEnabled());
}

void TestEntrySales::menuOpensEachForm()
{
    // A real main window. Each menu action's object name must open the named entry form.
    TfrmMain main;
    const struct {
        const char *item;
        const char *form;
    } items[] = {{"N138", "TfrmDD_In"}, {"N20", "TfrmXS_In"}, {"N52", "TfrmXT_In"}, {"N147", "TfrmCXS_In"},
                 {"N153", "TfrmCXT_In"}};
    for (const auto &i : items)
        QCOMPARE(testkit::entryOpenedByMenu(main, QLatin1String(i.item)), QLatin1String(i.form));
    // Opening the five forms raises no message.
    QVERIFY(env->messages.texts().isEmpty());
}

QTEST_MAIN(TestEntrySales)
#include "tst_entry_sales.moc"
