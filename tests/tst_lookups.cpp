// Lookup dialogs: layouts, sorting, what a pick writes into the opener, and
// the item search helpers shared with the openers.
#include "documents/entry/entrydesc.h"
#include "documents/ledger/ledger.h"
#include "masterdata/frmfind.h"
#include "masterdata/itemside.h"
#include "masterdata/records.h"
#include "platform/tablemodel.h"
#include "tests/fakecallers.h"
#include "tests/testkit.h"

#include <QHeaderView>
#include <QTableView>
#include <QTest>

using testkit::Env;

namespace {

// A live material saved the way the entry form saves it (input code included).
QString addMaterial(const QString &code, const QString &name, const QString &price, const QString &f3 = QString())
{
    // The record carries category, unit and price the way the material form fills them. The last
    // argument to saveItem is "0", the key the material form holds for a new item. The returned
    // key comes back as text, and init turns it into a number for the stock ledger.
    md::ItemRecord r;
    r.theType = QStringLiteral("钢材类");
    r.theNum = code;
    r.theName = name;
    r.theF3 = f3;
    r.theUnit = QStringLiteral("吨");
    r.thePrice = price;
    return md::saveItem(frmDM->ADOConnection1, md::materialSide(), r, QStringLiteral("0"));
}

// Opens the stock result of the material purchase for warehouse 材料仓库.
void openStockResult(TfrmFindItem &d)
{
    // The second argument true asks itemSelect for its stock column list, which matches the stock
    // layout checked in materialPickWritesLine. Only live rows (theDel = '否') of the bound
    // warehouse are listed, ordered by name, so the rows come as 钢材, 铜线, 锌锭.
    d.ADOQuery1.open(md::itemSelect(md::materialSide(), true) +
                         QStringLiteral("FROM UCL INNER JOIN UCL_KC ON UCL.ID = UCL_KC.CLID "
                                        "WHERE (theDel = '否') AND (theCK = ?) ORDER BY theName "),
                     {QStringLiteral("材料仓库")});
}

} // namespace

// init and cleanup run around every test function and every data row, so each one starts from a
// fresh Env holding the same three materials and their stock.
class TestLookups : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void nameSearch_data();
    void nameSearch();
    void materialPickWritesLine_data();
    void materialPickWritesLine();
    void productForProduction();
    void escWritesNothing();
    void otherKeysDroppedAndUnknownOpener();
    void titleClickSorts();
    void partnerPick_data();
    void partnerPick();

private:
    // Reset in cleanup, so no database state leaks from one test into the next.
    std::unique_ptr<Env> env;
    // The saved keys of the three materials, as text, exactly as addMaterial returned them.
    QString steel, copper, zinc;
};

void TestLookups::init()
{
    // The Env is built before any material is saved, because the saves below go through frmDM's
    // connection.
    env = std::make_unique<Env>();
    steel = addMaterial(QStringLiteral("CL000001"), QStringLiteral("钢材"), QStringLiteral("4.5"), QStringLiteral("Q235"));
    copper = addMaterial(QStringLiteral("CL000002"), QStringLiteral("铜线"), QStringLiteral("30"));
    zinc = addMaterial(QStringLiteral("CL000003"), QStringLiteral("锌锭"), QStringLiteral("12"));
    // Each stock figure is ten times the material's key. A test can therefore predict the stock of
    // any row from its ID alone, as materialPickWritesLine does for the Stock cell.
    for (const QString &id : {steel, copper, zinc})
        ledger::mySaveKC_CL(frmDM->ADOConnection1, QStringLiteral("材料仓库"), id.toLongLong(), id.toDouble() * 10);
}

void TestLookups::cleanup()
{
    env.reset();
}

void TestLookups::nameSearch_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("fiveFields");
    QTest::addColumn<QStringList>("names");
    // The stored input code of 钢材 is "GC" (see tst_masterdata), so a lower-case search still
    // finding it shows the match ignores Latin case.
    QTest::newRow("input code, lower case") << "gc" << false << QStringList{"钢材"};
    QTest::newRow("part of the name") << "线" << false << QStringList{"铜线"};
    QTest::newRow("code") << "CL000003" << false << QStringList{"锌锭"};
    // Q235 sits in theF3, so it is found only when fiveFields widens the match to the attribute
    // fields.
    QTest::newRow("attribute, three fields") << "Q235" << false << QStringList{};
    QTest::newRow("attribute, five fields") << "q235" << true << QStringList{"钢材"};
    QTest::newRow("empty: everything") << "" << false << QStringList{"钢材", "铜线", "锌锭"};
    // The quoted text has to travel as a bound parameter, not as SQL, and therefore matches no
    // row.
    QTest::newRow("quote is text") << "' OR '1'='1" << true << QStringList{};
}

void TestLookups::nameSearch()
{
    QFETCH(QString, text);
    QFETCH(bool, fiveFields);
    QFETCH(QStringList, names);
    // matchClause appends its values to params, and those values must reach open together with the
    // SQL it returns.
    db::Params params;
    // Ordered by theNum, so each expected list follows code order: CL000001, CL000002, CL000003.
    const QString sql = md::itemSelect(md::materialSide(), false) + QStringLiteral("FROM UCL WHERE (theDel = '否') ") +
                        md::matchClause(text, fiveFields, params) + QStringLiteral("ORDER BY theNum ");
    db::Query q(env->conn());
    q.open(sql, params);
    QStringList found;
    for (q.first(); !q.eof(); q.next())
        found << q.field(QStringLiteral("材料名称"));
    QCOMPARE(found, names);
}

void TestLookups::materialPickWritesLine_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("stockWritten");
    // stockWritten says whether the pick fills the opener's Stock cell; a transfer leaves that
    // cell empty.
    QTest::newRow("purchase: stock figure") << "CG" << true;
    QTest::newRow("transfer: none") << "CDB" << false;
    QTest::newRow("material sale: stock layout") << "CXS" << true;
}

void TestLookups::materialPickWritesLine()
{
    QFETCH(QString, code);
    QFETCH(bool, stockWritten);
    testkit::FakeLineTarget opener;
    // The row of StringGrid1 that the pick writes into; every check below reads row 4.
    opener.row1 = 4;
    auto *d = new TfrmFindCL(&opener);
    // prepare takes its caption, myFrom and stock choice from the document that the code names.
    d->prepare(entry::itemCaller(reg::byCode(code)->doc()), &opener);
    QCOMPARE(d->windowTitle(), QStringLiteral("查找 材料"));
    QCOMPARE(d->myFrom, code);
    // withStock holds for all three rows, transfer included, so the stock layout alone does not
    // decide whether the Stock cell gets written.
    QVERIFY(d->withStock());
    openStockResult(*d);
    // Three rows, because init gave every material stock in 材料仓库.
    QCOMPARE(d->ADOQuery1.recordCount(), 3);
    d->show();
    // Stock layout: the key (column 8) hidden, stock 60 and remark 100 wide.
    QVERIFY(d->DBGrid1->isColumnHidden(8));
    QVERIFY(!d->DBGrid1->isColumnHidden(6));
    // The name column; its width is fixed by the stock layout.
    QCOMPARE(d->DBGrid1->columnWidth(1), 210);
    QCOMPARE(d->DBGrid1->columnWidth(7), 100);
    // Column 2 is the theF3 attribute, captioned 材料型号 for materials.
    QCOMPARE(d->DBGrid1->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("材料型号"));

    d->setCurrentRow(1);   // 铜线 (ordered by name: 钢材, 铜线, 锌锭 by code points)
    // Name and key are read before the key press, because the pick closes the dialog.
    const QString name = d->DataSource1->text(1, QStringLiteral("材料名称"));
    const QString id = d->DataSource1->text(1, QStringLiteral("ID"));
    // Return picks the current row; settle lets the queued close run before visibility is checked.
    QTest::keyClick(d->DBGrid1, Qt::Key_Return);
    testkit::settle();
    QVERIFY(!d->isVisible());
    QCOMPARE(opener.cell(md::Grid::StringGrid1, md::col::Name, 4), name);
    QCOMPARE(opener.cell(md::Grid::StringGrid1, md::col::ID, 4), id);
    // The count defaults to 1, so Money = Price × 1 equals Price.
    QCOMPARE(opener.cell(md::Grid::StringGrid1, md::col::Count, 4), QStringLiteral("1"));
    QCOMPARE(opener.cell(md::Grid::StringGrid1, md::col::Money, 4),
             opener.cell(md::Grid::StringGrid1, md::col::Price, 4));
    // From init's rule: a key of 2 gives "20", and so on; with no stock column written the cell
    // stays empty.
    QCOMPARE(opener.cell(md::Grid::StringGrid1, md::col::Stock, 4),
             stockWritten ? QString::number(id.toInt() * 10) : QString());
    // The opener is asked for exactly one recalculation, mySum, and nothing else.
    QCOMPARE(opener.calls, QStringList{"mySum"});
}

void TestLookups::productForProduction()
{
    md::ItemRecord r;
    r.theType = QStringLiteral("成品");
    r.theUnit = QStringLiteral("台");
    for (const char *name : {"机床", "车床"}) {
        r.theNum = QString::fromUtf8(name);
        r.theName = QString::fromUtf8(name);
        r.thePrice = QStringLiteral("100");
        // Two products, each with its code equal to its name; saved as new items with key "0".
        md::saveItem(frmDM->ADOConnection1, md::productSide(), r, QStringLiteral("0"));
    }
    testkit::FakeLineTarget opener;
    // A production pick writes the product line into StringGrid2 at this row.
    opener.row2 = 2;
    TfrmFindSP d(&opener);
    d.prepare(entry::itemCaller(reg::Doc::SC, 1), &opener);
    QVERIFY(!d.withStock());
    // Every USP row, ordered by name, without stock columns, matching withStock() being false.
    d.ADOQuery1.open(md::itemSelect(md::productSide(), false) + QStringLiteral("FROM USP ORDER BY theName"));
    d.show();
    // Without stock: the remark is column 6 (160 wide), the key column 7 hidden.
    QVERIFY(d.DBGrid1->isColumnHidden(7));
    QCOMPARE(d.DBGrid1->columnWidth(6), 160);
    d.setCurrentRow(0);
    // A double click picks the current row, exactly as Enter does.
    d.DBGrid1DblClick();
    const QString id = d.DataSource1->text(0, QStringLiteral("ID"));
    // Cell 8 of the StringGrid2 line holds the picked product's key.
    QCOMPARE(opener.line(2, 9, md::Grid::StringGrid2).at(8), id);
    // Row 1 of StringGrid1 stays empty: a product pick does not touch the material grid.
    QVERIFY(opener.line(1).join(QString()).isEmpty());
    // The order matters: mySum2 comes first, then myZDCL with the picked key.
    QCOMPARE(opener.calls, (QStringList{"mySum2", "myZDCL:" + id}));
}

void TestLookups::escWritesNothing()
{
    testkit::FakeLineTarget opener;
    TfrmFindCL d(&opener);
    d.prepare(entry::itemCaller(reg::Doc::CG), &opener);
    openStockResult(d);
    // The callback has to be registered before exec, which blocks until the dialog closes; it
    // presses Escape once the dialog runs modally.
    testkit::whenModal<TfrmFindCL>([](TfrmFindCL *dlg) { QTest::keyClick(dlg->DBGrid1, Qt::Key_Escape); });
    QCOMPARE(d.exec(), int(QDialog::Rejected));
    // Neither a cell nor a call reaches the opener after Escape.
    QVERIFY(opener.cells.isEmpty());
    QVERIFY(opener.calls.isEmpty());
}

void TestLookups::otherKeysDroppedAndUnknownOpener()
{
    testkit::FakeLineTarget opener;
    TfrmFindCL d(&opener);   // never told of an opener
    openStockResult(d);
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    d.DBGrid1->setFocus();
    d.setCurrentRow(0);
    // Typed letters neither search nor move the cursor, so the row stays at 0.
    testkit::typeText(d.DBGrid1, QStringLiteral("锌x"));   // no keyboard search
    QCOMPARE(d.currentRow(), 0);
    QTest::keyClick(d.DBGrid1, Qt::Key_Down);
    QCOMPARE(d.currentRow(), 1);
    // Keypad Enter still closes the dialog, but with no opener given nothing is written.
    QTest::keyClick(d.DBGrid1, Qt::Key_Enter);
    testkit::settle();
    QVERIFY(!d.isVisible());
    QVERIFY(opener.cells.isEmpty() && opener.calls.isEmpty());

    // An opener that is gone is never written.
    auto *gone = new testkit::FakeLineTarget;
    TfrmFindCL e;
    e.prepare(entry::itemCaller(reg::Doc::CG), gone);
    openStockResult(e);
    e.show();
    // The opener is deleted after prepare and before the pick, so myLoad finds it gone; the dialog
    // still closes.
    delete gone;
    e.myLoad();
    QVERIFY(!e.isVisible());
}

void TestLookups::titleClickSorts()
{
    testkit::FakeLineTarget opener;
    TfrmFindCL d(&opener);
    d.prepare(entry::itemCaller(reg::Doc::CG), &opener);
    openStockResult(d);
    d.show();
    QAbstractItemModel *m = d.DBGrid1->model();
    // Reads column 1, the name, of each row in the order the view shows it now.
    auto names = [&] {
        QStringList l;
        for (int r = 0; r < m->rowCount(); ++r)
            l << m->index(r, 1).data().toString();
        return l;
    };
    const int price = 5;   // 单价: 4.5, 30, 12 sort as numbers
    // The first click sorts ascending and marks the title red and bold. As numbers, 4.5 < 12 < 30
    // gives 钢材, 锌锭, 铜线; sorted as text the order would differ.
    d.DBGrid1TitleClick(price);
    QCOMPARE(names(), (QStringList{"钢材", "锌锭", "铜线"}));
    QCOMPARE(m->headerData(price, Qt::Horizontal, Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    QVERIFY(m->headerData(price, Qt::Horizontal, Qt::FontRole).value<QFont>().bold());
    // Emitting the header's signal goes down the same path as a real click on the title.
    d.DBGrid1->horizontalHeader()->sectionClicked(price);   // the same title again: descending
    QCOMPARE(names(), (QStringList{"铜线", "锌锭", "钢材"}));
    QCOMPARE(m->headerData(price, Qt::Horizontal, Qt::ForegroundRole).value<QColor>(), QColor(Qt::blue));
    d.DBGrid1TitleClick(0);   // another title: the first one back to normal
    // Clicking another title clears the old one's colour role entirely, rather than setting a
    // neutral colour.
    QVERIFY(!m->headerData(price, Qt::Horizontal, Qt::ForegroundRole).isValid());
    QCOMPARE(m->headerData(0, Qt::Horizontal, Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    d.DBGrid1TitleClick(price);
    // Back on price, the first click sorts ascending and the second descending, so row 0 becomes
    // 铜线, at price 30.
    d.DBGrid1TitleClick(price);

    // Enter writes the row under the cursor of the sorted list.
    d.setCurrentRow(0);
    // row1 is not set on this opener, and the written line is read from row 1.
    d.myLoad();
    QCOMPARE(opener.cell(md::Grid::StringGrid1, md::col::Name, 1), QStringLiteral("铜线"));
    // Copper was saved without an attribute, so its F3 cell comes out empty.
    QCOMPARE(opener.cell(md::Grid::StringGrid1, md::col::F3, 1), QString());
    QCOMPARE(opener.cell(md::Grid::StringGrid1, md::col::Price, 1), QStringLiteral("30"));
}

void TestLookups::partnerPick_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("caption");
    // edit7 is what the opener's Edit7 receives: the receivable for a receipt, the payable for a
    // payment, and nothing for purchase or sale.
    QTest::addColumn<QString>("edit7");
    QTest::addColumn<QString>("focus");
    QTest::newRow("purchase") << "CG" << "供应商 查找" << "" << "grid";
    QTest::newRow("sale") << "XS" << "客户 查找" << "" << "grid";
    QTest::newRow("receipt: receivable") << "SK" << "客户 查找" << "250.5" << "Edit7";
    QTest::newRow("payment: payable") << "FK" << "供应商 查找" << "80" << "Edit7";
}

void TestLookups::partnerPick()
{
    QFETCH(QString, code);
    QFETCH(QString, caption);
    QFETCH(QString, edit7);
    QFETCH(QString, focus);
    const qint64 a = env->addPartner(QStringLiteral("甲厂"));
    env->addPartner(QStringLiteral("乙厂"));
    // Only the first partner gets contact data and both balances, 250.5 receivable and 80 payable.
    env->conn().exec("UPDATE SUnits SET thePro = '张三', thePhone = '123', theAdd = '北京', theYS = 250.5, "
                     "theYF = 80 WHERE ID = ?",
                     {a});
    testkit::FakePartnerTarget opener;
    TfrmFindUnits d(&opener);
    d.prepare(entry::partnerCaller(reg::byCode(code)->doc()), &opener);
    QCOMPARE(d.windowTitle(), caption);
    // Columns 5 to 7 are ID, theYS and theYF: the dialog reads them but keeps them hidden.
    d.ADOQuery1.open("SELECT theName AS 单位名称, thePro AS 联系人, thePhone AS 联系电话, theAdd AS 联系地址, "
                     "Remark AS 备注, ID, theYS, theYF FROM SUnits WHERE (theDel = '否') ORDER BY ID");
    d.show();
    for (int c = 5; c <= 7; ++c)
        QVERIFY(d.DBGrid1->isColumnHidden(c));
    QCOMPARE(d.DBGrid1->columnWidth(0), 200);
    d.setCurrentRow(0);   // 甲厂
    d.DBGrid1DblClick();
    // The key arrives in the opener as text.
    QCOMPARE(opener.unitID, QString::number(a));
    QCOMPARE(opener.edits.value(1), QStringLiteral("甲厂"));
    QCOMPARE(opener.edits.value(2), QStringLiteral("张三"));
    QCOMPARE(opener.edits.value(3), QStringLiteral("123"));
    QCOMPARE(opener.edits.value(4), QStringLiteral("北京"));
    QCOMPARE(opener.edits.value(7), edit7);
    // Exactly one focus request, on the grid or on Edit7 depending on the document.
    QCOMPARE(opener.focus, QStringList{focus});
}

QTEST_MAIN(TestLookups)
#include "tst_lookups.moc"
