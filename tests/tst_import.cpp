// The imports of materials, products and partners through their dialogs:
// columns by caption in any order, byte cuts that never split a character,
// the skip rules, new categories and units, opening stock with log rows,
// new codes that no live item holds, and one transaction: a refused sheet
// or a failing row leaves the database as it was.
#include "masterdata/frmimport.h"
#include "masterdata/imports.h"
#include "masterdata/mdmanage.h"
#include "shell/datamodule/lookups.h"
#include "tests/testkit.h"
#include "tests/tst_workbook_fixtures.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTest>

// Each slot builds its own testkit::Env, drives an import dialog as a user would, and checks the
// resulting table rows and message boxes.
class TestImport : public QObject {
    Q_OBJECT
private slots:
    void materialsWithSkipsCutsAndStock_data();
    void materialsWithSkipsCutsAndStock();
    void productsStockOnlyWithTheBoxTicked_data();
    void productsStockOnlyWithTheBoxTicked();
    void partners();
    void badCellInRow7ChangesNothing_data();
    void badCellInRow7ChangesNothing();
    void refusedBeforeWriting_data();
    void refusedBeforeWriting();
    void failingRowUndoesTheWholeImport();
    void openingTheWorkbook();
    void tenThousandMaterialsWithStock();

private:
    // Every workbook is written here. Several slots and data rows reuse the same file name.
    QTemporaryDir dir;
};

namespace {

using Cells = QHash<QString, QVariant>;

// Orders one row's cells by the header. A caption missing from cells yields a null QVariant, which
// becomes an empty cell.
fixtures::Row rowOf(const QStringList &header, const Cells &cells)
{
    fixtures::Row r;
    for (const QString &h : header)
        r << cells.value(h);
    return r;
}

// Writes "Sheet1" (behind a first sheet) as .xlsx or .xls.
QString book(QTemporaryDir &dir, const QString &name, const QStringList &header, const QVector<Cells> &rows,
             bool xls = false)
{
    // The sheet being tested is the second sheet, so the importer must find it by name and not by
    // position.
    fixtures::SheetData first{QStringLiteral("说明"), {{QStringLiteral("请看 Sheet1")}}};
    fixtures::SheetData s;
    fixtures::Row head;
    for (const QString &h : header)
        head << h;
    s.rows << head;
    // The data rows follow the caption row, so the first data row is worksheet row 2. That is the
    // number the messages and the grid's vertical header use.
    for (const Cells &c : rows)
        s.rows << rowOf(header, c);
    const QString path = dir.filePath(name + (xls ? QStringLiteral(".xls") : QStringLiteral(".xlsx")));
    const bool ok = xls ? fixtures::writeXls(path, {first, s}) : fixtures::writeXlsx(path, {first, s});
    // qFatal ends the whole test run, not just the current slot.
    if (!ok)
        qFatal("workbook not written");
    return path;
}

// Captures every table an import may write: items, categories, units, stock, stock logs and
// partners. A refused import must leave this list unchanged.
QStringList snapshot(testkit::Env &env)
{
    return env.snapshot({"UCL", "USP", "ST_CL", "SU_CL", "ST_SP", "SU_SP", "UCL_KC", "USP_KC", "SCL_List", "SSP_List",
                         "SUnits"});
}

// The captions are deliberately out of order and include 说明, a column no import reads. The dialogs
// find columns by caption.
const QStringList kMaterialHeader{"备注", "材料名称", "单价", "说明", "材料编号", "库存数量",
                                  "材料分类", "单位", "材料规格", "材料型号"};

// Each row also fills the unread 说明 column. Its text must show up in no table.
Cells material(const QString &type, const QString &code, const QString &name, const QVariant &price,
               const QVariant &count, const QString &unit = QString())
{
    return {{"材料分类", type}, {"材料编号", code}, {"材料名称", name}, {"单价", price}, {"库存数量", count},
            {"单位", unit},     {"说明", QStringLiteral("不导入")}};
}

// Sets the warehouse lookup and then calls the click handler, since setting the value alone does
// not run it.
void chooseWarehouse(TfrmImport &d, const QString &name)
{
    dm::setLookupValue(d.DBLookupComboBox1, name);
    d.DBLookupComboBox1Click();
}

} // namespace

void TestImport::materialsWithSkipsCutsAndStock_data()
{
    QTest::addColumn<bool>("xls");
    QTest::newRow("xlsx") << false;
    QTest::newRow("xls") << true;
}

void TestImport::materialsWithSkipsCutsAndStock()
{
    QFETCH(bool, xls);
    testkit::Env env;
    // These codes are taken. The third item is then marked deleted, which frees its code for
    // reuse.
    env.addItem("UCL", "CL000001", "旧钢板");
    env.addItem("UCL", "CL000006", "旧螺母");
    const qint64 gone = env.addItem("UCL", "CL000007", "旧油漆");
    env.conn().exec("UPDATE UCL SET theDel = '是' WHERE ID = ?", {gone});
    const QStringList before = env.rows("SELECT * FROM UCL ORDER BY ID");

    // "A" plus 40 of 钢 is 81 GBK bytes. The expected name keeps "A" plus 29, which is 59 bytes,
    // because one more 钢 would reach 61.
    const QString fortyChars = QString(40, QChar(0x94A2));   // 钢 × 40
    Cells first = material("板材", "CL900001", "A" + fortyChars, 12.5, 10, "张");
    first.insert("材料型号", "Q235");
    first.insert("材料规格", "2mm");
    first.insert("备注", "首批");
    // Price and quantity arrive as text and must still parse as numbers. The type "abcdefghijk中"
    // is 13 bytes and is stored as its 11 letters, because 中 would be split. The code is cut to 16
    // characters, the model from 22 bytes to 20 and the note from 120 bytes to 100.
    Cells cut = material("abcdefghijk中", "SP-LONG-CODE-12345678", "短", "3", "-2", "个");
    cut.insert("材料型号", QString(11, QChar(0x578B)));    // 型 × 11: 22 bytes
    cut.insert("备注", QString(60, QChar(0x6CE8)));        // 注 × 60: 120 bytes
    // Of the 8 rows, three are skipped without error: row 3 has no name, row 4 reuses a live code,
    // and row 8 repeats row 2's code. Row 5 takes the deleted item's code, rows 6 and 7 get
    // generated codes, and row 9 shows the byte cuts.
    const QString path = book(dir, QStringLiteral("materials"), kMaterialHeader,
                              {
                                  first,                                                  // 2
                                  material("杂项", "CL900002", "", 1, 1, "箱"),            // 3 no name
                                  material("紧固件", "CL000001", "螺丝", 1, 1, "盒"),      // 4 live code
                                  material("", "CL000007", "油漆", QVariant(), QVariant(), "桶"),   // 5 deleted code
                                  material("板材", "", "钢管", 20, 5, "根"),               // 6 new code
                                  material("板材", "", "圆钢", 30, 6, "根"),               // 7 new code
                                  material("板材", "CL900001", "重复", 1, 1, "张"),        // 8 repeated code
                                  cut,                                                    // 9
                              },
                              xls);

    TfrmCL_D d;
    QCOMPARE(d.windowTitle(), QStringLiteral("材料导入"));
    // myOpen returns false when it refuses the workbook. The last message then explains the
    // failure.
    QVERIFY2(d.myOpen(path), qPrintable(env.messages.last()));
    // The count includes the rows that will later be skipped.
    QCOMPARE(d.GroupBox2->title(), QStringLiteral("EXCEL数据  共有 8 条数据"));
    chooseWarehouse(d, "材料仓库");
    // The stock box starts ticked, so choosing a warehouse is enough to write opening stock.
    QVERIFY(d.CheckBox1->isChecked());
    d.BitBtn1Click();
    QCOMPARE(env.messages.texts(), QStringList{"成功导入 5 数据！"});
    QCOMPARE(d.result(), int(QDialog::Accepted));

    // The user name that every new item and log row is stamped with.
    const QString user = rt.theUserName;
    // The shared ending of each item row: not deleted, the input code of the stored name (filled
    // in by arg), the import date and the user.
    const QString tail = "|否|%1|2024-01-05|" + user;
    // The existing rows, including the deleted one, are not touched.
    QCOMPARE(env.rows("SELECT * FROM UCL WHERE ID <= ? ORDER BY ID", {gone}), before);
    // thePY comes from the name after the cut, so 29 of 钢 give 29 G. Row 5's empty price is stored
    // as 0 and its empty type as an empty string.
    QCOMPARE(env.rows("SELECT theType, theNum, theName, theF3, theF4, theUnit, thePrice, Remark, theDel, thePY, "
                       "theDate, UName FROM UCL WHERE ID > ? ORDER BY ID",
                  {gone}),
             (QStringList{
                 "板材|CL900001|A" + QString(29, QChar(0x94A2)) + "|Q235|2mm|张|12.5|首批" + tail.arg("A" + QString(29, 'G')),
                 "|CL000007|油漆|||桶|0|" + tail.arg("YQ"),
                 // The data module's next codes are held by live items: the next free ones.
                 "板材|CL000008|钢管|||根|20|" + tail.arg("GG"),
                 "板材|CL000009|圆钢|||根|30|" + tail.arg("YG"),
                 "abcdefghijk|SP-LONG-CODE-123|短|" + QString(10, QChar(0x578B)) + "||个|3|" + QString(50, QChar(0x6CE8))
                     + tail.arg("D"),
             }));

    // New names only, and those of the skipped live-code row too.
    QCOMPARE(env.rows("SELECT theName, Remark FROM ST_CL ORDER BY ID"),
             (QStringList{"板材|", "紧固件|", "abcdefghijk|"}));
    // Each unit is stored once, so 张 from rows 2 and 8 appears one time. 盒 from the skipped
    // live-code row is added, but 箱 from the nameless row is not.
    QCOMPARE(env.rows("SELECT theName FROM SU_CL ORDER BY ID"), (QStringList{"张", "盒", "桶", "根", "个"}));

    // Opening stock and one log row per imported item, a zero quantity included.
    const QString ids = "SELECT ID FROM UCL WHERE theNum = ? AND theDel = '否'";
    auto id = [&](const char *code) { return env.scalar(ids, {code}); };
    // Row 5's empty quantity becomes a 0 stock row, and the negative −2 is kept as it is.
    QCOMPARE(env.rows("SELECT theCK, CLID, theCount FROM UCL_KC ORDER BY ID"),
             (QStringList{"材料仓库|" + id("CL900001") + "|10", "材料仓库|" + id("CL000007") + "|0",
                          "材料仓库|" + id("CL000008") + "|5", "材料仓库|" + id("CL000009") + "|6",
                          "材料仓库|" + id("SP-LONG-CODE-123") + "|-2"}));
    // Each log row records the quantity as incoming and as the resulting balance, with 0 outgoing,
    // the unit price and an empty number.
    QCOMPARE(env.rows("SELECT theDate, UName, theType, theNum, theCK, CLID, ICount, OCount, thePrice, WCount "
                       "FROM SCL_List ORDER BY ID"),
             (QStringList{"2024-01-05|" + user + "|材料导入||材料仓库|" + id("CL900001") + "|10|0|12.5|10",
                          "2024-01-05|" + user + "|材料导入||材料仓库|" + id("CL000007") + "|0|0|0|0",
                          "2024-01-05|" + user + "|材料导入||材料仓库|" + id("CL000008") + "|5|0|20|5",
                          "2024-01-05|" + user + "|材料导入||材料仓库|" + id("CL000009") + "|6|0|30|6",
                          "2024-01-05|" + user + "|材料导入||材料仓库|" + id("SP-LONG-CODE-123") + "|-2|0|3|-2"}));
}

void TestImport::productsStockOnlyWithTheBoxTicked_data()
{
    QTest::addColumn<bool>("ticked");
    QTest::newRow("box ticked") << true;
    QTest::newRow("warehouse shown, box unticked") << false;
}

void TestImport::productsStockOnlyWithTheBoxTicked()
{
    QFETCH(bool, ticked);
    testkit::Env env;
    const QStringList header{"商品分类", "商品编号", "商品名称", "商品型号", "商品规格", "单位", "单价", "库存数量", "备注"};
    // This workbook is written as .xls. The second row has only a name and the non-numeric
    // quantity 十.
    const QString path = book(dir, QStringLiteral("products"), header,
                              {{{"商品分类", "家具"}, {"商品名称", "书桌"}, {"单价", 350}, {"库存数量", 4}, {"单位", "张"}},
                               {{"商品名称", "椅子"}, {"库存数量", "十"}}},
                              true);
    TfrmSP_D d;
    QCOMPARE(d.CheckBox1->text(), QStringLiteral("商品仓库"));
    QVERIFY(d.myOpen(path));
    chooseWarehouse(d, "商品仓库");
    // Here a warehouse is chosen but the box is cleared, so no stock is wanted.
    if (!ticked)
        d.CheckBox1->setChecked(false);
    d.BitBtn1Click();
    if (!ticked) {
        // The quantity column is not read: "十" does not stop the import.
        QCOMPARE(env.messages.texts(), QStringList{"成功导入 2 数据！"});
        // Codes are generated in sequence. The missing price is stored as 0, and the empty
        // category adds nothing to ST_SP.
        QCOMPARE(env.rows("SELECT theNum, theName, theType, thePrice FROM USP ORDER BY ID"),
                 (QStringList{"SP000001|书桌|家具|350", "SP000002|椅子||0"}));
        QCOMPARE(env.count("USP_KC"), 0);
        QCOMPARE(env.count("SSP_List"), 0);
        QCOMPARE(env.rows("SELECT theName FROM ST_SP"), QStringList{"家具"});
        // The product import writes nothing to the material category or unit tables.
        QCOMPARE(env.count("ST_CL") + env.count("SU_CL"), 0);
    } else {
        // With the box ticked the quantity column is read, so 十 refuses the whole sheet and names
        // worksheet row 3.
        QCOMPARE(env.messages.last(), QStringLiteral("第 3 行 库存数量 不是有效的数字，没有导入任何数据."));
        QCOMPARE(env.count("USP"), 0);
    }
}

void TestImport::partners()
{
    testkit::Env env;
    // An existing partner and a deleted one, to test whether a name is free.
    env.addPartner("旧客户", "客户");
    const qint64 gone = env.addPartner("已删客户", "客户");
    env.conn().exec("UPDATE SUnits SET theDel = '是' WHERE ID = ?", {gone});
    const QStringList header{"应付金额", "单位名称", "联系电话", "单位类型", "联系人", "联系地址", "备注", "应收金额"};
    // Four rows are imported: rows 1, 5, 6 and 8. Row 3 repeats row 2's name, row 4 names a live
    // partner, and row 7 has no name, so those three are skipped. Row 5 reuses the deleted
    // partner's name.
    const QString path = book(dir, QStringLiteral("partners"), header,
                              {
                                  {{"单位名称", "宏达五金"}, {"联系人", "王五"}, {"联系电话", "0571-8888"},
                                   {"联系地址", "杭州"}, {"备注", "老客户"}, {"应收金额", 1200}},
                                  {{"单位类型", "供应商"}, {"单位名称", "宏达五金"}},
                                  {{"单位类型", "客户"}, {"单位名称", "旧客户"}},
                                  {{"单位类型", "客户"}, {"单位名称", "已删客户"}, {"联系电话", 13800138000.0},
                                   {"应付金额", "-30.5"}},
                                  {{"单位类型", "长长长长长"}, {"单位名称", "新公司"}},
                                  {{"单位类型", "客户"}, {"联系人", "无名"}},
                                  {{"单位类型", "ABCDEFGHIJ"}, {"单位名称", "abc"}},
                              });
    TfrmUnits_D d;
    QCOMPARE(d.windowTitle(), QStringLiteral("往来单位导入"));
    // The partner dialog has no stock box at all.
    QVERIFY(!d.CheckBox1);
    QCOMPARE(d.Label1->text(), QStringLiteral("注：单位名称重复将不导入。"));
    QVERIFY(d.myOpen(path));
    d.BitBtn1Click();
    QCOMPARE(env.messages.texts(), QStringList{"成功导入 4 数据！"});
    // Row 2, which had no type, is stored as 两者皆是. The phone given as a double comes out with no
    // exponent or decimals. Types are cut to 8 bytes: five 长 (10 bytes) keep four, and ABCDEFGHIJ
    // keeps ABCDEFGH.
    QCOMPARE(env.rows("SELECT theType, theName, thePro, thePhone, theAdd, Remark, theYS, theYF, thePY, theDel "
                       "FROM SUnits WHERE ID > ? ORDER BY ID",
                  {gone}),
             (QStringList{"两者皆是|宏达五金|王五|0571-8888|杭州|老客户|1200|0|HDWJ|否",
                          "客户|已删客户||13800138000|||0|-30.5|YSKH|否", "长长长长|新公司|||||0|0|XGS|否",
                          "ABCDEFGH|abc|||||0|0|ABC|否"}));
    // Opening balances write no account log rows.
    QCOMPARE(env.count("SA_List"), 0);

    // The partner list shows the opening balances at once.
    TfrmUnits_M w;
    // The list shows the live partners, the existing one plus the four new ones. Its totals add up
    // the receivable and payable columns.
    w.BitBtn1Click();
    QCOMPARE(w.headerModel()->rowCount(), 5);
    QCOMPARE(w.headerModel()->text(3, "theName"), QStringLiteral("宏达五金"));
    QCOMPARE(w.headerModel()->text(3, "theYS"), QStringLiteral("1200"));
    QCOMPARE(w.totalTexts().mid(0, 3), (QStringList{"记录：5", "应收金额：1200", "应付金额：-30.5"}));
}

// Each case places one bad cell in worksheet row 7 of eight otherwise valid rows. The expected
// message names that row and the column caption.
void TestImport::badCellInRow7ChangesNothing_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QVariant>("bad");
    QTest::addColumn<bool>("warehouse");
    QTest::addColumn<QString>("message");
    QTest::newRow("price") << "material" << "单价" << QVariant("12元") << false
                           << "第 7 行 单价 不是有效的数字，没有导入任何数据.";
    QTest::newRow("price, a lone minus") << "material" << "单价" << QVariant("-") << false
                                         << "第 7 行 单价 不是有效的数字，没有导入任何数据.";
    QTest::newRow("quantity with a warehouse") << "material" << "库存数量" << QVariant("1.2.3") << true
                                               << "第 7 行 库存数量 不是有效的数字，没有导入任何数据.";
    QTest::newRow("receivable") << "partner" << "应收金额" << QVariant("一千") << false
                                << "第 7 行 应收金额 不是有效的数字，没有导入任何数据.";
    // A thousands separator is not accepted as part of a number.
    QTest::newRow("payable") << "partner" << "应付金额" << QVariant("1,200") << false
                             << "第 7 行 应付金额 不是有效的数字，没有导入任何数据.";
    // Numbers MONEY cannot keep exactly are refused the same way.
    QTest::newRow("price 1e308") << "material" << "单价" << QVariant(1e308) << false
                                 << "第 7 行 单价 不是有效的数字，没有导入任何数据.";
    QTest::newRow("quantity 1e20") << "material" << "库存数量" << QVariant(1e20) << true
                                   << "第 7 行 库存数量 不是有效的数字，没有导入任何数据.";
    // An 18-digit string is refused just like the large doubles.
    QTest::newRow("an ID number as quantity") << "material" << "库存数量" << QVariant("110101199003077777") << true
                                              << "第 7 行 库存数量 不是有效的数字，没有导入任何数据.";
    // Five decimals cannot be kept exactly, so the value is refused instead of rounded.
    QTest::newRow("price with five decimals") << "material" << "单价" << QVariant(0.00001) << false
                                              << "第 7 行 单价 不是有效的数字，没有导入任何数据.";
    QTest::newRow("receivable 1e15") << "partner" << "应收金额" << QVariant(1e15) << false
                                     << "第 7 行 应收金额 不是有效的数字，没有导入任何数据.";
    // Cut to 20 bytes the unit still has 13 letters: the unit column and
    // the unit list hold 12 characters.
    QTest::newRow("unit of 13 letters") << "material" << "单位" << QVariant("ABCDEFGHIJKLM") << false
                                        << "第 7 行 单位 超过 12 个字符，没有导入任何数据.";
    // Thirty letters cut to 20 bytes still leave 20 letters, which is more than 12.
    QTest::newRow("unit of 30 letters") << "material" << "单位" << QVariant(QString(30, QLatin1Char('u'))) << true
                                        << "第 7 行 单位 超过 12 个字符，没有导入任何数据.";
}

void TestImport::badCellInRow7ChangesNothing()
{
    QFETCH(QString, kind);
    QFETCH(QString, caption);
    QFETCH(QVariant, bad);
    QFETCH(bool, warehouse);
    QFETCH(QString, message);
    testkit::Env env;
    const bool partner = kind == QLatin1String("partner");
    const QStringList header = partner ? QStringList{"单位类型", "单位名称", "联系人", "联系电话", "联系地址", "备注",
                                                     "应收金额", "应付金额"}
                                       : kMaterialHeader;
    QVector<Cells> sheet;
    // Each row brings a new category and a new unit, so rows 2–6 would write to every table in the
    // snapshot before row 7 fails.
    for (int r = 2; r <= 9; ++r) {
        const QString name = QStringLiteral("名称%1").arg(r);
        Cells c = partner ? Cells{{"单位名称", name}, {"应收金额", r}}
                          : material("新类" + QString::number(r), QString(), name, r, r, "新单位" + QString::number(r));
        if (r == 7)
            c.insert(caption, bad);
        sheet << c;
    }
    const QString path = book(dir, QStringLiteral("bad"), header, sheet);
    const QStringList before = snapshot(env);

    // Both dialogs are driven through the TfrmImport base, so one body covers materials and
    // partners.
    std::unique_ptr<TfrmImport> d(partner ? static_cast<TfrmImport *>(new TfrmUnits_D)
                                          : static_cast<TfrmImport *>(new TfrmCL_D));
    QVERIFY(d->myOpen(path));
    // Quantity cells are only read when a warehouse is chosen with the box ticked, so those cases
    // choose one.
    if (warehouse)
        chooseWarehouse(*d, "材料仓库");
    d->BitBtn1Click();
    QCOMPARE(env.messages.boxes.size(), 1);
    QCOMPARE(env.messages.boxes.first().kind, ui::BoxKind::Error);
    QCOMPARE(env.messages.last(), message);
    // The rows of worksheet rows 2–6 are undone as well.
    QCOMPARE(snapshot(env), before);
    QVERIFY(d->result() != QDialog::Accepted);
    // The import button stays enabled after a refused sheet.
    QVERIFY(d->BitBtn1->isEnabled());   // the user may mend the file and try again
}

void TestImport::refusedBeforeWriting_data()
{
    QTest::addColumn<QString>("missing");
    QTest::addColumn<bool>("tickedWithoutWarehouse");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("kind");
    QTest::newRow("no 库存数量 column") << "库存数量" << false << "表格头部缺少 库存数量." << int(ui::BoxKind::Error);
    QTest::newRow("no 材料型号 column") << "材料型号" << false << "表格头部缺少 材料型号." << int(ui::BoxKind::Error);
    QTest::newRow("box ticked, no warehouse") << "" << true << "请选择 材料仓库！" << int(ui::BoxKind::Information);
}

void TestImport::refusedBeforeWriting()
{
    QFETCH(QString, missing);
    QFETCH(bool, tickedWithoutWarehouse);
    QFETCH(QString, message);
    QFETCH(int, kind);
    testkit::Env env;
    QStringList header = kMaterialHeader;
    // The warehouse case removes "", which matches no caption and leaves the full header.
    header.removeAll(missing);
    const QString path = book(dir, QStringLiteral("refused"), header,
                              {material("板材", "", "钢管", 20, 5, "根"), material("型材", "", "角钢", 20, 5, "箱")});
    const QStringList before = snapshot(env);
    TfrmCL_D d;
    QVERIFY(d.myOpen(path));
    // The missing-column cases clear the box, so a missing warehouse cannot be the reason for the
    // refusal.
    d.CheckBox1->setChecked(tickedWithoutWarehouse);
    d.BitBtn1Click();
    QCOMPARE(env.messages.texts(), QStringList{message});
    QCOMPARE(int(env.messages.boxes.last().kind), kind);
    QCOMPARE(snapshot(env), before);
}

// A row that the database refuses undoes the rows imported before it,
// their new categories and units, stock rows and log rows.
void TestImport::failingRowUndoesTheWholeImport()
{
    testkit::Env env;
    const QString path = book(dir, QStringLiteral("failing"), kMaterialHeader,
                              {material("板材", "", "钢管", 20, 5, "根"), material("型材", "", "角钢", 20, 5, "箱"),
                               material("型材", "", "槽钢", 20, 5, "条")});
    // This SQLite trigger aborts the insert of the third row, after two rows and their categories,
    // units, stock and logs have already been written.
    env.conn().exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON UCL WHEN NEW.theName = '槽钢' "
                                   "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    const QStringList before = snapshot(env);
    TfrmCL_D d;
    QVERIFY(d.myOpen(path));
    chooseWarehouse(d, "材料仓库");
    d.BitBtn1Click();
    QCOMPARE(env.messages.boxes.size(), 1);
    QCOMPARE(env.messages.boxes.first().kind, ui::BoxKind::Error);
    QCOMPARE(snapshot(env), before);
    QVERIFY(d.result() != QDialog::Accepted);
}

void TestImport::openingTheWorkbook()
{
    testkit::Env env;
    TfrmCL_D d;
    // Before any workbook is opened there is nothing to import.
    QVERIFY(!d.BitBtn1->isEnabled());
    QVERIFY(TfrmImport::fileFilter().contains("*.xls *.xlsx"));

    // Only captions: nothing to import.
    const QString empty = book(dir, QStringLiteral("captions"), kMaterialHeader, {});
    // A sheet with only captions opens but counts 0 rows, keeps the button disabled, and a click
    // shows no box.
    QVERIFY(d.myOpen(empty));
    QCOMPARE(d.GroupBox2->title(), QStringLiteral("EXCEL数据  共有 0 条数据"));
    QVERIFY(!d.BitBtn1->isEnabled());
    d.BitBtn1Click();
    QVERIFY(env.messages.boxes.isEmpty());

    const QString good = book(dir, QStringLiteral("good"), kMaterialHeader, {material("板材", "", "钢管", 20, 5, "根")});
    QVERIFY(d.myOpen(good));
    QVERIFY(d.BitBtn1->isEnabled());
    QCOMPARE(d.DBGrid1->model()->rowCount(), 1);
    // The vertical header numbers rows by their worksheet row, so the first data row shows 2.
    QCOMPARE(d.DBGrid1->model()->headerData(0, Qt::Vertical).toInt(), 2);   // the worksheet row
    QCOMPARE(d.DBGrid1->columnWidth(2), 200);

    // A workbook without "Sheet1": the standard error box, the grid empty.
    const QString other = dir.filePath(QStringLiteral("other.xlsx"));
    QVERIFY(fixtures::writeXlsx(other, {{QStringLiteral("Data"), {{QStringLiteral("材料名称")}}}}));
    // A failed open also clears the grid loaded earlier and drops the count from the title.
    QVERIFY(!d.myOpen(other));
    QCOMPARE(env.messages.texts(), QStringList{"Excel文件中没有工作表 Sheet1."});
    QCOMPARE(d.DBGrid1->model()->rowCount(), 0);
    QCOMPARE(d.GroupBox2->title(), QStringLiteral("EXCEL数据"));
    // The click shows no further box and writes nothing.
    d.BitBtn1Click();   // nothing to import
    QCOMPARE(env.messages.boxes.size(), 1);
    QCOMPARE(env.count("UCL"), 0);

    // A few kilobytes naming the last cell of a sheet: refused, not read.
    const QString far = dir.filePath(QStringLiteral("far.xlsx"));
    // The sheet names a cell in the last row and last column. Loading the good workbook first
    // shows that a refused open clears a grid that was already filled.
    QVERIFY(fixtures::writeRawXlsx(far, QStringLiteral("Sheet1"),
                                   "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>材料名称</t></is></c></row>"
                                   "<row r=\"1048576\"><c r=\"XFD1048576\"><v>1</v></c></row>"));
    QVERIFY(d.myOpen(good));
    // Clearing the messages lets the next checks see only the error from the far workbook.
    env.messages.clear();
    QVERIFY(!d.myOpen(far));
    QCOMPARE(env.messages.boxes.size(), 1);
    QCOMPARE(env.messages.boxes.first().kind, ui::BoxKind::Error);
    QVERIFY(env.messages.last().startsWith(QStringLiteral("无法读取Excel文件")));
    QCOMPARE(d.DBGrid1->model()->rowCount(), 0);
}

// A workbook of 10,000 materials read and imported with opening stock.
void TestImport::tenThousandMaterialsWithStock()
{
    // Skips the dialog: it reads the sheet and calls md::importItems inside dm::runAction with the
    // material side and a warehouse.
    testkit::Env env;
    const int n = 10000;
    fixtures::SheetData s;
    s.rows << fixtures::Row{"材料分类", "材料编号", "材料名称", "材料型号", "材料规格", "单位", "单价", "库存数量", "备注"};
    // Odd rows leave the code empty so that one is generated, and even rows give M<i>. i % 20
    // gives 20 categories, and i % 50 includes zero quantities.
    for (int i = 1; i <= n; ++i)
        s.rows << fixtures::Row{QStringLiteral("分类%1").arg(i % 20), i % 2 ? QString() : QStringLiteral("M%1").arg(i),
                                QStringLiteral("材料%1号").arg(i), QStringLiteral("型号%1").arg(i % 7), "", "个",
                                1.5 + i % 10, double(i % 50), QStringLiteral("批量")};
    const QString path = dir.filePath(QStringLiteral("big.xlsx"));
    QVERIFY(fixtures::writeXlsx(path, {s}));

    workbook::Table sheet;
    QVERIFY(workbook::readSheet(path, QStringLiteral("Sheet1"), &sheet));
    int count = 0;
    QVERIFY(dm::runAction(nullptr, [&](db::Connection &conn) { count = md::importItems(conn, md::materialSide(), sheet, "材料仓库"); }));
    QCOMPARE(count, n);
    QCOMPARE(env.count("UCL_KC"), n);
    // Each imported item gets one stock row and one log row.
    QCOMPARE(env.count("SCL_List", "theType = '材料导入'"), n);
    QCOMPARE(env.count("ST_CL"), 20);
    // All n codes are distinct, so the generated codes never clash with the M codes.
    QCOMPARE(env.scalar("SELECT COUNT(DISTINCT theNum) FROM UCL"), QString::number(n));
}

QTEST_MAIN(TestImport)
#include "tst_import.moc"
