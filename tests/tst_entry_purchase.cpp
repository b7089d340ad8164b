// The purchase returns, the product purchase and the material order through
// their forms: what each shows, the order of its checks, what a save leaves
// in the database, and that the menu opens each of them.
#include "app/formlist.h"
#include "documents/entry/purchaseforms.h"
#include "documents/ledger/ledger.h"
#include "masterdata/frmfind.h"
#include "platform/report/render.h"
#include "shell/print/dmp.h"
#include "shell/frmmain.h"
#include "shell/schema/schema.h"
#include "tests/fakecallers.h"
#include "tests/testkit.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <limits>

using G = md::Grid;
namespace col = md::col;
using entry::Ctl;
using testkit::editLine;
using testkit::openEntry;
using testkit::typeLine;

namespace {

// Types the supplier's pinyin code set in init and then runs the partner search. That search, not
// the typed text, is what makes the supplier chosen: checksInOrder shows that typing the full name
// alone still fails the supplier check.
void chooseSupplier(entry::TEntryForm &f)
{
    f.Edit1->setText(QStringLiteral("GCGYS"));
    f.myFindUnits();
}

} // namespace

// Each slot runs on a fresh Env built in init and destroyed in cleanup, so no document, stock row
// or balance carries over from one test to the next.
class TestEntryPurchase : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void formsShowTheirRows_data();
    void formsShowTheirRows();
    void checksInOrder_data();
    void checksInOrder();
    void materialReturn_data();
    void materialReturn();
    void productPurchase();
    void productReturn();
    void materialOrder();
    void menuOpensEachForm();
    void keysUsedUpSaveNothing_data();
    void keysUsedUpSaveNothing();

private:
    std::unique_ptr<testkit::Env> env;
    // The keys of the rows that init adds, read back by the assertions on item IDs, stock rows and
    // the supplier's balance.
    qint64 supplier = 0, steel = 0, screw = 0, lathe = 0, press = 0;
};

void TestEntryPurchase::initTestCase()
{
    // Registers the forms once for the whole run, so that openEntry and the main menu can build
    // each form from its class name.
    app::registerForms();
}

void TestEntryPurchase::init()
{
    // Every document number below carries this work date as yymmdd after its prefix. For example,
    // the first material return saved today is CT2401050001.
    env = std::make_unique<testkit::Env>(QStringLiteral("2024-01-05"));
    // Switches the print right off, so that saves show no preview. productReturn switches it on to
    // check the preview.
    rt.theUserP = QStringLiteral("否");
    supplier = env->addPartner(QStringLiteral("钢材供应商"), QStringLiteral("供应商"));
    // Sets three things the tests read later: the pinyin code that chooseSupplier types, the
    // contact person that formsShowTheirRows searches for, and a payable of 500 that the save
    // tests start from.
    env->conn().exec("UPDATE SUnits SET thePY = 'GCGYS', thePro = '张三', theYF = 500 WHERE ID = ?", {supplier});
    env->addPartner(QStringLiteral("钢材客户"), QStringLiteral("客户"));   // never found from a purchase
    // The last argument is the item's price. The assertions show that a purchase overwrites it and
    // that a return leaves it as it is.
    steel = env->addItem("UCL", "CL000001", "钢材", 3);
    screw = env->addItem("UCL", "CL000002", "螺丝", 0.1);
    lathe = env->addItem("USP", "SP000001", "车床", 1000);
    press = env->addItem("USP", "SP000002", "冲床", 800);
    // The only material stock row, 5 of steel. materialReturn lists this 5 and then drives it to
    // -15.
    ledger::mySaveKC_CL(env->conn(), "材料仓库", steel, 5);
    ledger::mySaveKC_SP(env->conn(), "商品仓库", lathe, 5);   // the press has no stock row anywhere
}

void TestEntryPurchase::cleanup()
{
    // Destroys the database, so the next test starts from an empty one again.
    env.reset();
}

void TestEntryPurchase::formsShowTheirRows_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QStringList>("titles");    // grid columns 1 to 4
    QTest::addColumn<QStringList>("boxes");     // partner, grid, document box
    QTest::addColumn<QStringList>("labels");    // date, warehouse (or receipt date), paid, payer, method
    // Whether pressing Enter in the contact-person edit runs the partner search. In this table
    // only the material return does.
    QTest::addColumn<bool>("edit2Searches");
    // The title of the group box around the grid, one text for the material forms and one for the
    // product forms.
    const QString cl = QStringLiteral("材料信息 在材料编号处录入材料编号或材料名称拼音首字母，按回车或鼠标双击...");
    const QString sp = QStringLiteral("商品信息 在商品编号处录入商品编号或商品名称拼音首字母，按回车或鼠标双击...");
    QTest::newRow("material return") << "TfrmCT_In" << "材料采购退货单"
                                     << QStringList{"材料编号", "材料名称", "材料型号", "材料规格"}
                                     << QStringList{"供应商信息", cl, "退货信息"}
                                     << QStringList{"退货日期：", "材料仓库：", "收款金额：", "收  款  人：", "收款方式："}
                                     << true;
    QTest::newRow("product purchase") << "TfrmSCG_In" << "商品采购单"
                                      << QStringList{"商品编号", "商品名称", "商品型号", "商品规格"}
                                      << QStringList{"供应商信息", sp, "采购信息"}
                                      << QStringList{"采购日期：", "商品仓库：", "付款金额：", "付  款  人：", "付款方式："}
                                      << false;
    QTest::newRow("product return") << "TfrmSCT_In" << "商品采购退货单"
                                    << QStringList{"商品编号", "商品名称", "商品型号", "商品规格"}
                                    << QStringList{"供应商信息", sp, "退货信息"}
                                    << QStringList{"退货日期：", "商品仓库：", "收款金额：", "收  款  人：", "收款方式："}
                                    << false;
    // The order has no warehouse. Its second label is the receipt date, which stands where the
    // other forms place the warehouse.
    QTest::newRow("material order") << "TfrmCDD_In" << "材料订单"
                                    << QStringList{"材料编号", "材料名称", "材料型号", "材料规格"}
                                    << QStringList{"供应商信息", cl, "订单信息"}
                                    << QStringList{"订单日期：", "收货日期：", "付款金额：", "付  款  人：", "付款方式："}
                                    << false;
}

void TestEntryPurchase::formsShowTheirRows()
{
    QFETCH(QString, form);
    QFETCH(QString, caption);
    QFETCH(QStringList, titles);
    QFETCH(QStringList, boxes);
    QFETCH(QStringList, labels);
    QFETCH(bool, edit2Searches);
    auto f = openEntry(form);
    QVERIFY(f);
    // Compares the exact class name, so the test fails if the registry builds a shared base class
    // in place of the named form.
    QCOMPARE(QString::fromLatin1(f->metaObject()->className()), form);
    QCOMPARE(f->windowTitle(), caption);
    for (int c = 1; c <= 4; ++c)
        QCOMPARE(f->StringGrid1->title(c), titles.at(c - 1));
    QCOMPARE(f->GroupBox1->title(), boxes.at(0));
    // The grid's group box is reached through the grid's parent widget, and its text is read from
    // the widget's "title" property.
    QCOMPARE(f->StringGrid1->parentWidget()->property("title").toString(), boxes.at(1));
    QCOMPARE(f->docBox->title(), boxes.at(2));
    // The warehouse, or in an order the receipt date, stands in the second place.
    const Ctl second = form == "TfrmCDD_In" ? Ctl::DateTimePicker2 : Ctl::DBLookupComboBox1;
    // The five controls are listed in the same order as the labels column, so label i must match
    // labels[i].
    const Ctl shown[] = {Ctl::DateTimePicker1, second, Ctl::Edit7, Ctl::DBLookupComboBox3, Ctl::DBLookupComboBox4};
    for (int i = 0; i < 5; ++i)
        QCOMPARE(f->label(shown[i])->text(), labels.at(i));
    // Whichever control holds the second place sits at the same rectangle. This is how the order's
    // receipt date takes over the warehouse box's spot.
    QCOMPARE(f->control(second)->geometry(), QRect(288, 20, 129, 22));
    // Only the order form builds no warehouse combo box, so there its pointer is null.
    QCOMPARE(f->DBLookupComboBox1 == nullptr, form == "TfrmCDD_In");

    // The contact person searches only where all four partner edits do.
    f->Edit2->setText(QStringLiteral("张三"));
    QTest::keyClick(f->Edit2, Qt::Key_Return);
    // Lets queued events run, so that a search started by the Enter key has finished before
    // myUnitID is read.
    testkit::settle();
    QCOMPARE(f->myUnitID().isEmpty(), !edit2Searches);
    // Neither case shows a message: a search that never runs stays silent, and so does one that
    // finds the supplier.
    QVERIFY(env->messages.texts().isEmpty());
}

void TestEntryPurchase::checksInOrder_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("noLines");
    QTest::addColumn<QStringList>("boxes");   // box name = its message, in the order of the checks
    QTest::newRow("material return") << "TfrmCT_In" << "CL000001" << "材料信息 不能为空！ 请重新选择！"
                                     << QStringList{"DBLookupComboBox1=请选择 材料仓库！", "DBLookupComboBox2=请选择 经手人！",
                                                    "DBLookupComboBox3=请选择 收款人！", "DBLookupComboBox4=请选择 收款方式！"};
    QTest::newRow("product purchase") << "TfrmSCG_In" << "SP000002" << "商品信息 不能为空！ 请重新选择！"
                                      << QStringList{"DBLookupComboBox1=请选择 商品仓库！", "DBLookupComboBox2=请选择 经手人！",
                                                     "DBLookupComboBox3=请选择 付款人！", "DBLookupComboBox4=请选择 付款方式！"};
    QTest::newRow("product return") << "TfrmSCT_In" << "SP000001" << "商品信息 不能为空！ 请重新选择！"
                                    << QStringList{"DBLookupComboBox1=请选择 商品仓库！", "DBLookupComboBox2=请选择 经手人！",
                                                   "DBLookupComboBox3=请选择 收款人！", "DBLookupComboBox4=请选择 收款方式！"};
    // The order has no warehouse box, so it checks one box fewer than the other three forms.
    QTest::newRow("material order: no warehouse") << "TfrmCDD_In" << "CL000002" << "材料信息 不能为空！ 请重新选择！"
                                                  << QStringList{"DBLookupComboBox2=请选择 经手人！",
                                                                 "DBLookupComboBox3=请选择 付款人！",
                                                                 "DBLookupComboBox4=请选择 付款方式！"};
}

void TestEntryPurchase::checksInOrder()
{
    QFETCH(QString, form);
    QFETCH(QString, item);
    QFETCH(QString, noLines);
    QFETCH(QStringList, boxes);
    auto f = openEntry(form);
    // Every refused save must return an empty document number and raise exactly one message. The
    // message list is cleared first, so only this attempt counts.
    auto expect = [&](const QString &message) {
        env->messages.clear();
        QCOMPARE(f->BitBtn1Click(), QString());
        QCOMPARE(env->messages.texts(), QStringList{message});
    };
    expect(QStringLiteral("供应商 不能为空！"));
    f->Edit1->setText(QStringLiteral("钢材供应商"));   // typed, not chosen
    expect(QStringLiteral("供应商 不能为空！"));
    chooseSupplier(*f);
    // Once the supplier is chosen, the next failure is the empty grid.
    expect(noLines);
    typeLine(*f, 1, item);
    // hasItem proves that the typed code resolved to a stored item. Without it the box checks
    // below would stop at the empty-grid message.
    QVERIFY(f->StringGrid1->hasItem(1));
    // Each box is blanked alone while the others keep their defaults, so the one message raised
    // must be that box's message. The box is then restored so the next one can be tested.
    for (const QString &b : boxes) {
        // The part before '=' is the box's object name. section('=', 1) gives the message text.
        auto *box = f->findChild<QComboBox *>(b.section('=', 0, 0));
        QVERIFY(box);
        const int was = box->currentIndex();
        box->setCurrentIndex(-1);
        expect(b.section('=', 1));
        box->setCurrentIndex(was);
    }
    // docType().header names the document's header table. A count of 0 shows that none of the
    // refused attempts wrote a document.
    const QString header = QString::fromLatin1(f->docType().header);
    QCOMPARE(env->count(header), 0);
}

void TestEntryPurchase::materialReturn_data()
{
    QTest::addColumn<QString>("refund");
    QTest::addColumn<QString>("payable");   // theYF after the save, from 500
    QTest::addColumn<QString>("cash");      // SA_List IMoney|OMoney
    // Refund 100 of a total of 100, so nothing stays owed back and the payable stays at 500.
    QTest::newRow("full refund") << "100" << "500" << "100|0";
    // Nothing received, so 100 stays owed back and the payable falls from 500 to 400.
    QTest::newRow("nothing received") << "0" << "400" << "0|0";
}

void TestEntryPurchase::materialReturn()
{
    QFETCH(QString, refund);
    QFETCH(QString, payable);
    QFETCH(QString, cash);
    auto f = openEntry("TfrmCT_In");
    chooseSupplier(*f);
    typeLine(*f, 1, "CL000001");
    // The stock column shows the 5 that init stored for the material warehouse.
    QCOMPARE(f->StringGrid1->cell(col::Stock, 1), QStringLiteral("5"));
    editLine(*f, 1, col::Price, "5");
    // Price 5 times count 20 gives the total of 100 checked in Edit6 below.
    editLine(*f, 1, col::Count, "20");   // more than the 5 in stock: a return is not tested
    QCOMPARE(f->Edit6->text(), QStringLiteral("100"));
    QCOMPARE(f->Edit7->text(), QStringLiteral("100"));   // the refund starts at the total
    f->Edit7->setText(refund);
    // Unticks CheckBox1, the 连续新增 box that materialOrder shows clearing the form after a save.
    f->CheckBox1->setChecked(false);

    QCOMPARE(f->BitBtn1Click(), QStringLiteral("CT2401050001"));
    QCOMPARE(env->messages.texts(), QStringList{"材料采购退货单 保存成功！"});
    // theSJ is the refund and theYE is 100 minus the refund. For example, refund 0 gives theYE
    // 100. The boxes were left at their defaults, so the payee and the payment method are the
    // first entries of their lists.
    QCOMPARE(env->rows("SELECT theCK, theCount, theMoney, theSJ, theYE, theMW, theMT FROM UCT"),
             QStringList{QStringLiteral("材料仓库|20|100|%1|%2|掌柜|现金").arg(refund).arg(100 - refund.toInt())});
    // One line row holds the item key, price 5, count 20, money 100 and line number 1.
    QCOMPARE(env->rows("SELECT theID, thePrice, theCount, theMoney, theBH FROM UCT_List"),
             QStringList{QString::number(steel) + "|5|20|100|1"});
    // The payable falls by theYE: 500 - 0 = 500 for the full refund, and 500 - 100 = 400 when
    // nothing was received.
    QCOMPARE(env->scalar("SELECT theYF FROM SUnits WHERE ID = ?", {supplier}), payable);
    QCOMPARE(env->rows("SELECT theType, IMoney, OMoney FROM SA_List"), QStringList{"材料采购退货单|" + cash});
    // The stock falls below zero and the log shows it; the price stays.
    QCOMPARE(env->scalar("SELECT theCount FROM UCL_KC WHERE CLID = ?", {steel}), QStringLiteral("-15"));
    // The log row holds 0 in, 20 out and the balance after, -15.
    QCOMPARE(env->rows("SELECT theType, ICount, OCount, WCount FROM SCL_List"),
             QStringList{"材料采购退货单|0|20|-15"});
    QCOMPARE(env->scalar("SELECT thePrice FROM UCL WHERE ID = ?", {steel}), QStringLiteral("3"));
    // The return writes no row to UDD_P.
    QCOMPARE(env->count("UDD_P"), 0);
}

void TestEntryPurchase::productPurchase()
{
    auto f = openEntry("TfrmSCG_In");
    chooseSupplier(*f);
    // Any live product, also one never stocked, and no warehouse needed to search.
    f->DBLookupComboBox1->setCurrentIndex(-1);
    typeLine(*f, 1, "冲床");
    QCOMPARE(f->StringGrid1->cell(col::ID, 1), QString::number(press));
    // The press has no stock row, so its stock cell stays empty instead of showing 0.
    QCOMPARE(f->StringGrid1->cell(col::Stock, 1), QString());
    // Restores the first warehouse before saving. Without it the warehouse check would refuse the
    // save.
    f->DBLookupComboBox1->setCurrentIndex(0);
    editLine(*f, 1, col::Price, "900");
    // 900 times 3 gives a total of 2700. The payment of 700 leaves theYE at 2000.
    editLine(*f, 1, col::Count, "3");
    f->Edit7->setText("700");
    f->CheckBox1->setChecked(false);

    // Numbered like the material purchase, counted in its own table.
    QCOMPARE(f->BitBtn1Click(), QStringLiteral("CG2401050001"));
    QCOMPARE(env->messages.texts(), QStringList{"商品采购单 保存成功！"});
    QCOMPARE(env->rows("SELECT theCK, theCount, theMoney, theSJ, theYE FROM USCG"),
             QStringList{"商品仓库|3|2700|700|2000"});
    // No stock row existed for the press, so the save creates one in the chosen warehouse holding
    // 3.
    QCOMPARE(env->scalar("SELECT theCount FROM USP_KC WHERE SPID = ? AND theCK = '商品仓库'", {press}), "3");
    // The purchase overwrites the product's price with the line price, 900, in place of 800.
    QCOMPARE(env->scalar("SELECT thePrice FROM USP WHERE ID = ?", {press}), "900");
    QCOMPARE(env->rows("SELECT theType, ICount, OCount, WCount, thePrice FROM SSP_List"),
             QStringList{"商品采购单|3|0|3|900"});
    // The payable rises by the unpaid 2000: 500 + 2000 = 2500.
    QCOMPARE(env->scalar("SELECT theYF FROM SUnits WHERE ID = ?", {supplier}), "2500");
    // The payment of 700 is logged as money going out.
    QCOMPARE(env->rows("SELECT theType, IMoney, OMoney FROM SA_List"), QStringList{"商品采购单|0|700"});
    // The material purchase tables stay empty, so the product form writes only its own tables.
    QCOMPARE(env->count("UCG") + env->count("SCL_List"), 0);
}

void TestEntryPurchase::productReturn()
{
    auto f = openEntry("TfrmSCT_In");
    chooseSupplier(*f);
    // Only products with a stock row in the warehouse are listed: the press,
    // typed alone, keeps its text and the message says why.
    typeLine(*f, 1, "SP000002");
    QVERIFY(!f->StringGrid1->hasItem(1));
    QCOMPARE(f->StringGrid1->cell(col::Code, 1), QStringLiteral("SP000002"));
    QCOMPARE(env->messages.texts(), QStringList{"冲床 在 商品仓库 没有库存！"});
    env->messages.clear();
    // Unlike the purchase, the return's product search needs a warehouse: with none chosen, the
    // search only asks for one.
    f->DBLookupComboBox1->setCurrentIndex(-1);
    typeLine(*f, 1, "SP000001");
    QCOMPARE(env->messages.texts(), QStringList{"请选择 商品仓库！"});
    f->DBLookupComboBox1->setCurrentIndex(0);
    env->messages.clear();
    typeLine(*f, 1, "SP000001");
    QCOMPARE(f->StringGrid1->cell(col::ID, 1), QString::number(lathe));
    // 950 times 2 gives a refund total of 1900. Edit7 starts at this total and is left there.
    editLine(*f, 1, col::Price, "950");
    editLine(*f, 1, col::Count, "2");
    f->CheckBox1->setChecked(false);
    // With the print right the saved return is previewed.
    rt.theUserP = QStringLiteral("是");
    TfrmDMP dmp;
    // Installs a local print form as the global frmDMP for the print path. It is set back to null
    // after the save, before the local object goes out of scope.
    frmDMP = &dmp;
    QStringList previews;
    // The hook records each previewed document's name in place of showing it.
    report::setPreviewHook([&](const report::Document &d) { previews << d.name; });

    // The return uses the CT prefix, the same as the material return.
    QCOMPARE(f->BitBtn1Click(), QStringLiteral("CT2401050001"));
    // The hook captures the local list by reference, so it is removed before anything else runs.
    report::setPreviewHook(nullptr);
    frmDMP = nullptr;
    QCOMPARE(previews, QStringList{"商品采购退货单 CT2401050001"});
    QCOMPARE(env->messages.texts(), QStringList{"商品采购退货单 保存成功！"});
    // 5 in stock minus the 2 returned leaves 3.
    QCOMPARE(env->scalar("SELECT theCount FROM USP_KC WHERE SPID = ?", {lathe}), "3");
    QCOMPARE(env->rows("SELECT theType, ICount, OCount, WCount, thePrice FROM SSP_List"),
             QStringList{"商品采购退货单|0|2|3|950"});
    QCOMPARE(env->scalar("SELECT thePrice FROM USP WHERE ID = ?", {lathe}), "1000");   // a return sets no price
    // The whole 1900 was received back, so nothing stays owed and the payable stays at 500.
    QCOMPARE(env->scalar("SELECT theYF FROM SUnits WHERE ID = ?", {supplier}), "500");
    // The refund of 1900 is logged as money coming in.
    QCOMPARE(env->rows("SELECT theType, IMoney, OMoney FROM SA_List"), QStringList{"商品采购退货单|1900|0"});
    // One line row in USCT_List, the only line typed.
    QCOMPARE(env->count("USCT_List"), 1);
}

void TestEntryPurchase::materialOrder()
{
    // Set before the form opens. The order date takes the work date, and the receipt date is
    // proposed seven days later.
    rt.theWorkDate = QStringLiteral("2024-01-30");
    auto f = openEntry("TfrmCDD_In");
    QCOMPARE(f->DateTimePicker1->date(), QDate(2024, 1, 30));
    QCOMPARE(f->DateTimePicker2->date(), QDate(2024, 2, 6));
    f->DateTimePicker1->setDate(QDate(2024, 1, 20));   // the receipt date does not follow
    QCOMPARE(f->DateTimePicker2->date(), QDate(2024, 2, 6));
    // Snapshot of every material stock row, so the test can show afterwards that the order left
    // stock untouched.
    const QStringList stockBefore = env->rows("SELECT theCK, CLID, theCount FROM UCL_KC ORDER BY ID");

    chooseSupplier(*f);
    typeLine(*f, 1, "CL000002");   // the screw, stocked nowhere
    QCOMPARE(f->StringGrid1->cell(col::ID, 1), QString::number(screw));
    editLine(*f, 1, col::Price, "0.5");
    // 0.5 times 100 gives a total of 50.
    editLine(*f, 1, col::Count, "100");
    f->Edit7->setText("0");   // no deposit
    // The number takes its date part from the work date, not from the order date changed above.
    // The header row still stores the changed order date.
    QCOMPARE(f->BitBtn1Click(), QStringLiteral("DD2401300001"));
    QCOMPARE(env->messages.texts(), QStringList{"材料订单 保存成功！"});
    // theYE is 50 - 0 = 50. theDX is the total written as an amount in Chinese characters.
    QCOMPARE(env->rows("SELECT myDate, SHDate, UID, theCount, theMoney, theSJ, theYE, theDX FROM UCDD"),
             QStringList{QStringLiteral("2024-01-20|2024-02-06|%1|100|50|0|50|伍拾元整").arg(supplier)});
    QCOMPARE(env->rows("SELECT theID, thePrice, theCount, theMoney, theBH FROM UCDD_List"),
             QStringList{QString::number(screw) + "|0.5|100|50|1"});
    // It moves no stock, sets no price, logs no item; the payable takes the
    // unpaid order and the cash log gets its row.
    QCOMPARE(env->rows("SELECT theCK, CLID, theCount FROM UCL_KC ORDER BY ID"), stockBefore);
    QCOMPARE(env->scalar("SELECT thePrice FROM UCL WHERE ID = ?", {screw}), "0.1");
    QCOMPARE(env->count("SCL_List"), 0);
    // The whole 50 is unpaid, so the payable rises from 500 to 550.
    QCOMPARE(env->scalar("SELECT theYF FROM SUnits WHERE ID = ?", {supplier}), "550");
    // The cash log gets its row even with 0 in and 0 out.
    QCOMPARE(env->rows("SELECT theType, IMoney, OMoney FROM SA_List"), QStringList{"材料订单|0|0"});

    // 连续新增: cleared for the next order, the dates back to their proposals.
    QVERIFY(f->CheckBox1->isChecked());
    QCOMPARE(f->Edit1->text(), QString());
    // The dates go back to the work date and the date seven days later, not to the order date
    // typed above.
    QCOMPARE(f->DateTimePicker1->date(), QDate(2024, 1, 30));
    QCOMPARE(f->DateTimePicker2->date(), QDate(2024, 2, 6));
    QVERIFY(!f->StringGrid1->hasItem(1));
}

void TestEntryPurchase::menuOpensEachForm()
{
    // A real main window. entryOpenedByMenu fires the action with the given object name and
    // returns the class name of the entry form that opens.
    TfrmMain main;
    const struct {
        const char *item;
        const char *form;
    } items[] = {{"N19", "TfrmCG_In"}, {"N41", "TfrmCT_In"}, {"N159", "TfrmSCG_In"}, {"N164", "TfrmSCT_In"},
                 {"N174", "TfrmCDD_In"}};
    for (const auto &i : items)
        QCOMPARE(testkit::entryOpenedByMenu(main, QLatin1String(i.item)), QLatin1String(i.form));
    // Opening the five forms raises no message.
    QVERIFY(env->messages.texts().isEmpty());
}

// Any table a purchase writes whose keys another tool has used up (the
// engine's count of them, or a key, set to 2^63-1) has the whole save
// refused: one error box, gone with Enter, that names what that table
// holds and says that nothing was saved; the form keeps its lines, and the
// file holds what it held.
void TestEntryPurchase::keysUsedUpSaveNothing_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<bool>("key");        // a key set to the last, else the count of the keys
    QTest::addColumn<QString>("words");   // the error box's sentence
    // %1 is filled with the description of the table whose keys are used up.
    const QString sentence = QStringLiteral("数据库中%1的记录序号已经用到最大值，不能再新增，这次没有保存任何内容");
    QTest::newRow("the documents") << "USCG" << false << sentence.arg("商品采购单");
    QTest::newRow("their lines") << "USCG_List" << false << sentence.arg("商品采购单明细");
    QTest::newRow("the numbering") << "SNum" << false << sentence.arg("单据编号");
    // The only row that raises a key rather than the sequence entry. At this point USP_KC holds
    // one row, the lathe's from init, so the UPDATE that sets every row's ID to the same value
    // breaks no uniqueness.
    QTest::newRow("the stock, a key") << "USP_KC" << true << sentence.arg("商品库存");
    QTest::newRow("the product flow log") << "SSP_List" << false << sentence.arg("商品流动日志");
    QTest::newRow("the cash flow log") << "SA_List" << false << sentence.arg("资金流动日志");
}

void TestEntryPurchase::keysUsedUpSaveNothing()
{
    QFETCH(QString, table);
    QFETCH(bool, key);
    QFETCH(QString, words);
    // The largest qint64 in decimal text, spliced into the SQL below.
    const QString last = QString::number(std::numeric_limits<qint64>::max());
    if (key) {
        env->conn().exec(QStringLiteral("UPDATE %1 SET ID = %2").arg(table, last));
    } else {
        // Deletes the sequence entry first, so the table holds exactly one entry for this table
        // whether or not one existed before.
        env->conn().exec(QStringLiteral("DELETE FROM sqlite_sequence WHERE name = ?"), {table});
        env->conn().exec(QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES (?, %1)").arg(last), {table});
    }
    QStringList tables;
    for (const schema::Table &t : schema::tables())
        tables << t.name;
    // A snapshot of every schema table plus all sequence entries. It is taken after the setup, so
    // the comparison at the end covers only the save.
    const auto held = [&] { return env->snapshot(tables) + env->rows("SELECT name, seq FROM sqlite_sequence ORDER BY name"); };
    const QStringList before = held();

    auto f = openEntry("TfrmSCG_In");
    // Shown and exposed, so that the real message box can open over a visible form.
    f->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.get()));
    chooseSupplier(*f);
    typeLine(*f, 1, "SP000002");   // the press: a stock row of its own is made
    editLine(*f, 1, col::Price, "900");
    editLine(*f, 1, col::Count, "3");
    f->Edit7->setText("700");
    {
        // While this object is in scope, message boxes are real and are recorded into
        // env->messages. dismissedNow counts the boxes closed so far.
        testkit::RealBoxes boxes(env->messages);
        // Clicks the button itself, so the save runs through the button's signal instead of a
        // direct call.
        QTest::mouseClick(f->BitBtn1, Qt::LeftButton);
        QCOMPARE(boxes.dismissedNow(), 1);
    }
    // The one message is the sentence wrapped by ui::errorText, and its kind is Error.
    QCOMPARE(env->messages.texts(), QStringList{ui::errorText(words)});
    QCOMPARE(env->messages.boxes.first().kind, ui::BoxKind::Error);
    QVERIFY(f->isVisible());
    QCOMPARE(f->StringGrid1->cell(col::ID, 1), QString::number(press));
    // No transaction is left open after the refused save.
    QCOMPARE(env->conn().transactionDepth(), 0);
    // Every table and sequence entry holds exactly what it held before the click.
    QCOMPARE(held(), before);
}

QTEST_MAIN(TestEntryPurchase)
#include "tst_entry_purchase.moc"
