// Material, product and partner entry forms, driven through their widgets
// and handlers.
#include "app/formlist.h"
#include "documents/entry/entrydesc.h"
#include "masterdata/frmitem_in.h"
#include "masterdata/frmunits_in.h"
#include "shell/datamodule/lookups.h"
#include "shell/forms.h"
#include "shell/schema/schema.h"
#include "tests/fakecallers.h"
#include "tests/testkit.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <limits>
#include <memory>

using testkit::Env;

namespace {

// The table name cannot be a bound parameter, so it is spliced into the SQL text; each name is
// bound, with an empty Remark.
void addNames(Env &env, const char *table, QStringList names)
{
    for (const QString &n : names)
        env.conn().exec(QStringLiteral("INSERT INTO %1 (theName, Remark) VALUES (?, '')").arg(QLatin1String(table)),
                        {n});
}

// These four tables feed the lookup boxes of the item forms. Left empty, the boxes list nothing,
// as firstDayListsSayWhereNamesAreAdded shows.
void prepareLists(Env &env)
{
    addNames(env, "ST_CL", {QStringLiteral("钢材类"), QStringLiteral("辅料")});
    addNames(env, "SU_CL", {QStringLiteral("吨"), QStringLiteral("根")});
    addNames(env, "ST_SP", {QStringLiteral("成品")});
    addNames(env, "SU_SP", {QStringLiteral("台")});
}

// Fills a new material in the form: category, name, unit, price.
void fillItem(TfrmItem_In &f, const QString &name, const QString &price = QString(),
              const QString &type = QStringLiteral("钢材类"), const QString &unit = QStringLiteral("吨"))
{
    // The code (Edit1) is left as the form proposed it, and the attribute boxes stay empty.
    dm::setLookupValue(f.DBLookupComboBox1, type);
    f.Edit2->setText(name);
    dm::setLookupValue(f.DBLookupComboBox2, unit);
    f.Edit5->setText(price);
}

} // namespace

class TestMasterData : public QObject {
    Q_OBJECT
private slots:
    void itemRefusals_data();
    void itemRefusals();
    void newItemFromMenuKeepsOpenWithNextCode();
    void duplicateCodeRefusedUntilHolderDeleted();
    void editItem();
    void longPriceLoadsWholeAndStaysUnchanged();
    void editToAnotherLiveCodeRefused();
    void newItemForCaller_data();
    void newItemForCaller();
    void productForProduction();
    void firstDayListsSayWhereNamesAreAdded_data();
    void firstDayListsSayWhereNamesAreAdded();
    void figuresTypedOrPastedKeepTheRule_data();
    void figuresTypedOrPastedKeepTheRule();
    void partnerRefusals_data();
    void partnerRefusals();
    void partnerNewAndEdit();
    void partnerForCaller_data();
    void partnerForCaller();
    void menuOpensForms();
    void keysUsedUpSaveNothing_data();
    void keysUsedUpSaveNothing();
};

void TestMasterData::itemRefusals_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    // The checks run in this order: the first failing one is reported.
    QTest::newRow("category") << "" << "" << "" << "" << "." << "材料分类 不能为空！" << "DBLookupComboBox1";
    QTest::newRow("code") << "辅料" << "" << "" << "" << "." << "材料编号 不能为空！" << "Edit1";
    QTest::newRow("name") << "辅料" << "CL9" << "" << "" << "." << "材料名称 不能为空！" << "Edit2";
    QTest::newRow("unit") << "辅料" << "CL9" << "钢管" << "" << "." << "材料单位 不能为空！" << "DBLookupComboBox2";
    QTest::newRow("lone point") << "辅料" << "CL9" << "钢管" << "根" << "." << "单价 不是有效的数字，请重新录入！"
                                << "Edit5";
    QTest::newRow("two points") << "辅料" << "CL9" << "钢管" << "根" << "1.2.3"
                                << "单价 不是有效的数字，请重新录入！" << "Edit5";
    // Numbers MONEY cannot keep exactly are refused in a grid's words.
    QTest::newRow("twelve digits") << "辅料" << "CL9" << "钢管" << "根" << "123456789012"
                                   << "单价 超出允许范围！" << "Edit5";
    // Twelve integer digits are out of range, and a fifth decimal is refused with its own message.
    QTest::newRow("five decimals") << "辅料" << "CL9" << "钢管" << "根" << "1.00005"
                                   << "单价 最多4位小数！" << "Edit5";
}

void TestMasterData::itemRefusals()
{
    QFETCH(QString, type);
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(QString, unit);
    QFETCH(QString, price);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    Env env;
    prepareLists(env);
    TfrmCL_In f;
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    dm::setLookupValue(f.DBLookupComboBox1, type);
    f.Edit1->setText(code);
    f.Edit2->setText(name);
    dm::setLookupValue(f.DBLookupComboBox2, unit);
    f.Edit5->setText(price);
    // Focus starts on Edit3, so the focus check proves that a refusal moves it to the failing
    // field.
    f.Edit3->setFocus();
    f.BitBtn1Click();
    QCOMPARE(env.messages.texts(), QStringList{message});
    QCOMPARE(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(), focus);
    // A refusal writes nothing, and the form stays open for correction.
    QCOMPARE(env.count("UCL"), 0);
    QVERIFY(f.isVisible());
}

void TestMasterData::newItemFromMenuKeepsOpenWithNextCode()
{
    Env env;
    prepareLists(env);
    TfrmCL_In f;
    f.show();
    QCOMPARE(f.windowTitle(), QStringLiteral("材料录入"));
    QCOMPARE(f.Label3->text(), QStringLiteral("材料型号："));
    // In an empty table the first proposed code is CL000001.
    QCOMPARE(f.Edit1->text(), QStringLiteral("CL000001"));
    fillItem(f, QStringLiteral("钢材"));
    f.Edit3->setText(QStringLiteral("Q235"));
    f.BitBtn1Click();
    QCOMPARE(env.messages.texts(), QStringList{QStringLiteral("材料信息 保存成功！")});
    // The empty price is stored as 0, and thePY is derived from the name. The date and user come
    // from the test environment, and theDel starts as 否.
    QCOMPARE(env.scalar("SELECT theNum || '|' || theName || '|' || thePrice || '|' || thePY || '|' || theDel || '|' || "
                        "theDate || '|' || UName || '|' || theType || '|' || theUnit || '|' || theF3 FROM UCL"),
             QStringLiteral("CL000001|钢材|0|GC|否|2024-01-05|管理员|钢材类|吨|Q235"));

    // 连续新增: the next code, name and attributes empty, same category and unit.
    QVERIFY(f.isVisible());
    // myID returns to "0", so the next save inserts a new row instead of updating.
    QCOMPARE(f.myID, QStringLiteral("0"));
    QCOMPARE(f.Edit1->text(), QStringLiteral("CL000002"));
    QVERIFY(f.Edit2->text().isEmpty() && f.Edit3->text().isEmpty() && f.Edit5->text().isEmpty());
    QCOMPARE(dm::lookupValue(f.DBLookupComboBox1), QStringLiteral("钢材类"));
    QCOMPARE(dm::lookupValue(f.DBLookupComboBox2), QStringLiteral("吨"));

    // With 连续新增 unticked the form closes after the save. Typed keys: the
    // name takes at most 60 GBK bytes; the price takes digits and points,
    // and refuses another key with its box, which 保存 shows if it has not
    // shown yet, saving nothing.
    f.CheckBox1->setChecked(false);
    // Each of these characters takes two GBK bytes, so 60 bytes hold 30 of them and the 31st is
    // dropped.
    testkit::typeText(f.Edit2, QString(31, QChar(0x94dd)));   // 铝 x 31
    QCOMPARE(f.Edit2->text(), QString(30, QChar(0x94dd)));
    f.Edit2->setText(QStringLiteral("铝材"));
    // The x never reaches the box, but the refusal is remembered: the next 保存 shows its message
    // and saves nothing, and the one after that saves.
    QTest::keyClicks(f.Edit5, QStringLiteral("12.5x"));
    QCOMPARE(f.Edit5->text(), QStringLiteral("12.5"));
    env.messages.clear();
    f.BitBtn1Click();
    QCOMPARE(env.messages.texts(), QStringList{QStringLiteral("“12.5x” 不是有效的数字！")});
    QVERIFY(f.isVisible());
    QCOMPARE(env.count("UCL"), 1);
    f.BitBtn1Click();
    QVERIFY(!f.isVisible());
    // The refused key left no trace in the stored price.
    QCOMPARE(env.scalar("SELECT thePrice FROM UCL WHERE theNum = 'CL000002'"), QStringLiteral("12.5"));
}

void TestMasterData::duplicateCodeRefusedUntilHolderDeleted()
{
    Env env;
    prepareLists(env);
    // A live item already holds CL000001, so the form proposes CL000002.
    const qint64 other = env.addItem("UCL", "CL000001", "旧料");
    TfrmCL_In f;
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    QCOMPARE(f.Edit1->text(), QStringLiteral("CL000002"));
    f.Edit1->setText(QStringLiteral("cl000001"));   // codes compare without Latin case
    fillItem(f, QStringLiteral("新料"));
    f.Edit3->setFocus();
    f.BitBtn1Click();
    QCOMPARE(env.messages.last(), QStringLiteral("材料编号 已存在，请重新录入！"));
    QCOMPARE(QApplication::focusWidget(), f.Edit3);   // the focus stays
    QCOMPARE(env.count("UCL"), 1);

    // The holder is marked deleted, and the same filled form is saved again without retyping
    // anything.
    env.conn().exec("UPDATE UCL SET theDel = '是' WHERE ID = ?", {other});
    f.BitBtn1Click();
    QCOMPARE(env.messages.last(), QStringLiteral("材料信息 保存成功！"));
    // The new item keeps the lower-case code exactly as it was typed.
    QCOMPARE(env.count("UCL", "theNum = 'cl000001' AND theDel = '否'"), 1);
}

void TestMasterData::editItem()
{
    Env env;
    prepareLists(env);
    env.conn().exec("INSERT INTO UCL (theType, theNum, theName, theF3, theF4, theUnit, thePrice, Remark, theDel, "
                    "thePY, theDate, UName) VALUES ('辅料', 'CL000001', '钢材', 'a', 'b', '根', 3.5, 'r', '否', "
                    "'GC', '2023-12-01', '张三')");
    const QString id = env.scalar("SELECT ID FROM UCL");
    TfrmCL_In f;
    QSignalSpy saved(&f, &TfrmItem_In::saved);
    // myID must be set before show, which loads that row into the widgets.
    f.myID = id;
    f.show();
    QCOMPARE(dm::lookupValue(f.DBLookupComboBox1), QStringLiteral("辅料"));
    QCOMPARE(f.Edit1->text(), QStringLiteral("CL000001"));
    QCOMPARE(f.Edit5->text(), QStringLiteral("3.5"));
    QCOMPARE(dm::lookupValue(f.DBLookupComboBox2), QStringLiteral("根"));
    f.Edit2->setText(QStringLiteral("铝材"));
    // An emptied price is saved as 0, just as for a new item.
    f.Edit5->setText(QString());
    f.BitBtn1Click();
    QCOMPARE(env.messages.texts(), QStringList{QStringLiteral("材料信息 保存成功！")});
    QVERIFY(!f.isVisible());   // an edit closes the form
    // The edit emits saved once, carrying the key of the row.
    QCOMPARE(saved.count(), 1);
    QCOMPARE(saved.at(0).at(0).toString(), id);
    QCOMPARE(env.count("UCL"), 1);
    // Name and input code follow the new name, while the original date and user are kept.
    QCOMPARE(env.scalar("SELECT theName || '|' || thePY || '|' || thePrice || '|' || theDate || '|' || UName FROM UCL"),
             QStringLiteral("铝材|LC|0|2023-12-01|张三"));

    // An ID that matches no row behaves as a new item.
    TfrmCL_In g;
    // No row has key 999, so show resets myID to "0" and proposes the next code, CL000002.
    g.myID = QStringLiteral("999");
    g.show();
    QCOMPARE(g.myID, QStringLiteral("0"));
    QCOMPARE(g.Edit1->text(), QStringLiteral("CL000002"));
}

// A stored price longer than the ten characters the price box takes from
// the keyboard is shown whole, and an unchanged save keeps it.
void TestMasterData::longPriceLoadsWholeAndStaysUnchanged()
{
    Env env;
    prepareLists(env);
    env.conn().exec("INSERT INTO UCL (theType, theNum, theName, theF3, theF4, theUnit, thePrice, Remark, theDel, "
                    "thePY, theDate, UName) VALUES ('辅料', 'CL000001', '钢材', '', '', '根', 123456.7891, '', '否', "
                    "'GC', '2023-12-01', '张三')");
    TfrmCL_In f;
    f.myID = env.scalar("SELECT ID FROM UCL");
    f.show();
    QCOMPARE(f.Edit5->text(), QStringLiteral("123456.7891"));
    f.BitBtn1Click();
    QCOMPARE(env.messages.texts(), QStringList{QStringLiteral("材料信息 保存成功！")});
    QCOMPARE(env.scalar("SELECT thePrice FROM UCL"), QStringLiteral("123456.7891"));
    // The SQL comparison yields 1, so the stored value equals the number and not merely its text.
    QCOMPARE(env.scalar("SELECT thePrice = 123456.7891 FROM UCL"), QStringLiteral("1"));

    // Typed, a price is as long as the rule lets it be.
    TfrmCL_In g;
    g.show();
    // Eleven integer digits plus a decimal pass, whereas twelve integer digits are refused.
    QTest::keyClicks(g.Edit5, QStringLiteral("12345678901.5"));
    QCOMPARE(g.Edit5->text(), QStringLiteral("12345678901.5"));
}

void TestMasterData::editToAnotherLiveCodeRefused()
{
    Env env;
    prepareLists(env);
    const qint64 a = env.addItem("UCL", "CL000001", "甲");
    const qint64 b = env.addItem("UCL", "CL000002", "乙");
    // Both items get a category and unit that the lists hold, so an edit passes every check before
    // the code check.
    env.conn().exec("UPDATE UCL SET theType = '辅料', theUnit = '根'");
    TfrmCL_In f;
    f.myID = QString::number(b);
    f.show();
    f.Edit1->setText(QStringLiteral("CL000001"));
    f.BitBtn1Click();
    QCOMPARE(env.messages.texts(), QStringList{QStringLiteral("材料编号 已存在，请重新录入！")});
    // The refused edit left item b's code untouched.
    QCOMPARE(env.scalar("SELECT theNum FROM UCL WHERE ID = ?", {b}), QStringLiteral("CL000002"));

    // Its own code is no duplicate; a deleted holder does not count either.
    f.Edit1->setText(QStringLiteral("CL000002"));
    // The same form is saved again: the item's own code is not counted as a duplicate.
    f.BitBtn1Click();
    QCOMPARE(env.messages.last(), QStringLiteral("材料信息 保存成功！"));
    env.conn().exec("UPDATE UCL SET theDel = '是' WHERE ID = ?", {a});
    TfrmCL_In g;
    g.myID = QString::number(b);
    g.show();
    g.Edit1->setText(QStringLiteral("CL000001"));
    // With the holder of CL000001 deleted, item b may take that code.
    g.BitBtn1Click();
    QCOMPARE(env.messages.last(), QStringLiteral("材料信息 保存成功！"));
    QCOMPARE(env.scalar("SELECT theNum FROM UCL WHERE ID = ?", {b}), QStringLiteral("CL000001"));
}

void TestMasterData::newItemForCaller_data()
{
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("shown");
    QTest::newRow("price") << "8.25" << "8.25";
    // An empty price appears in the caller's line as "0", in both the price and money cells.
    QTest::newRow("empty price") << "" << "0";
}

void TestMasterData::newItemForCaller()
{
    QFETCH(QString, price);
    QFETCH(QString, shown);
    Env env;
    prepareLists(env);
    testkit::FakeLineTarget caller;
    caller.row1 = 3;
    // The Stock cell is filled in advance to show that a new item leaves it as it was.
    caller.setCell(md::Grid::StringGrid1, md::col::Stock, 3, QStringLiteral("keep"));
    TfrmCL_In f(&caller);
    // Opened for a caller, the form's caption changes and the 连续新增 box is both hidden and
    // disabled.
    f.prepareForCaller(entry::itemCaller(reg::Doc::CG), &caller);
    f.show();
    QCOMPARE(f.windowTitle(), QStringLiteral("新增 材料"));
    QVERIFY(!f.CheckBox1->isVisible() && !f.CheckBox1->isEnabled());
    fillItem(f, QStringLiteral("钢材"), price);
    f.Edit3->setText(QStringLiteral("Q235"));
    f.Edit4->setText(QStringLiteral("6m"));
    f.BitBtn1Click();

    // For a caller the save stays silent and closes the form with Accepted.
    QVERIFY(env.messages.texts().isEmpty());   // no message for a caller
    QVERIFY(!f.isVisible());
    QCOMPARE(f.result(), int(QDialog::Accepted));
    const QString id = env.scalar("SELECT ID FROM UCL");
    // The caller's line reads: code, name, two attributes, unit, price, count 1, money (price ×
    // 1), key, then the untouched Stock cell.
    QCOMPARE(caller.line(3), (QStringList{"CL000001", "钢材", "Q235", "6m", "吨", shown, "1", shown, id, "keep"}));
    QCOMPARE(caller.calls, QStringList{"mySum"});
    QVERIFY(caller.line(1).join(QString()).isEmpty());
}

void TestMasterData::productForProduction()
{
    Env env;
    prepareLists(env);
    testkit::FakeLineTarget caller;
    caller.row1 = 1;
    // Both rows are set; for production only the StringGrid2 row is written.
    caller.row2 = 2;
    TfrmSP_In f(&caller);
    f.prepareForCaller(entry::itemCaller(reg::Doc::SC, 1), &caller);
    f.show();
    QCOMPARE(f.windowTitle(), QStringLiteral("新增 商品"));
    QCOMPARE(f.Edit1->text(), QStringLiteral("SP000001"));
    fillItem(f, QStringLiteral("机床"), QStringLiteral("100"), QStringLiteral("成品"), QStringLiteral("台"));
    f.BitBtn1Click();
    // The first eight cells of the StringGrid2 line; the empty attributes come through as empty
    // cells.
    QCOMPARE(caller.line(2, 9, md::Grid::StringGrid2).mid(0, 8),
             (QStringList{"SP000001", "机床", "", "", "台", "100", "1", "100"}));
    QVERIFY(caller.line(1).join(QString()).isEmpty());
    // Only the product totals: a new product has no bill to load.
    QCOMPARE(caller.calls, QStringList{"mySum2"});

    // A caller that is gone receives nothing; the item is still saved.
    auto *gone = new testkit::FakeLineTarget;
    TfrmSP_In g;
    g.prepareForCaller(entry::itemCaller(reg::Doc::XS), gone);
    g.show();
    // The caller is deleted after prepareForCaller. The save still inserts and still shows no
    // message, since the form was opened for a caller.
    delete gone;
    fillItem(g, QStringLiteral("车床"), QStringLiteral("1"), QStringLiteral("成品"), QStringLiteral("台"));
    g.BitBtn1Click();
    QVERIFY(env.messages.texts().isEmpty());
    QCOMPARE(env.count("USP"), 2);
    QVERIFY(!g.isVisible());
}

void TestMasterData::firstDayListsSayWhereNamesAreAdded_data()
{
    QTest::addColumn<QString>("form");
    // The rows where names is empty leave both lists of the form empty.
    QTest::addColumn<QString>("names");   // a list that holds a name ("" for none)
    QTest::addColumn<QString>("box");
    QTest::newRow("材料录入, no category") << "TfrmCL_In" << ""
                                          << "材料分类 不能为空！\n请先在 基础【B】 → 材料分类设置 中添加材料分类！";
    QTest::newRow("商品录入, no category") << "TfrmSP_In" << ""
                                          << "商品分类 不能为空！\n请先在 基础【B】 → 商品分类设置 中添加商品分类！";
    QTest::newRow("材料录入, categories but no unit")
        << "TfrmCL_In" << "ST_CL" << "材料单位 不能为空！\n请先在 基础【B】 → 材料单位设置 中添加材料单位！";
    QTest::newRow("商品录入, categories but no unit")
        << "TfrmSP_In" << "ST_SP" << "商品单位 不能为空！\n请先在 基础【B】 → 商品单位设置 中添加商品单位！";
}

// A fresh database: the categories and units are still to be made. 保存 of
// a new material or product with a list that is empty says that the name
// is missing, as always, and where such names are added, as the main menu
// names the place; the form stays, and nothing is written.
void TestMasterData::firstDayListsSayWhereNamesAreAdded()
{
    QFETCH(QString, form);
    QFETCH(QString, names);
    QFETCH(QString, box);
    Env env;
    // The table name is turned into the byte string that addNames splices into its SQL.
    if (!names.isEmpty())
        addNames(env, names.toLatin1().constData(), {QStringLiteral("一类")});
    std::unique_ptr<TfrmItem_In> f;
    if (form == QLatin1String("TfrmCL_In"))
        f = std::make_unique<TfrmCL_In>();
    else
        f = std::make_unique<TfrmSP_In>();
    f->show();
    QVERIFY(QTest::qWaitForWindowActive(f.get()));
    // The unit list is empty in every row, and the category list holds only what this row added.
    QCOMPARE(f->DBLookupComboBox1->count(), names.isEmpty() ? 0 : 1);
    QCOMPARE(f->DBLookupComboBox2->count(), 0);
    // When no category exists, this leaves the box without a value, so the category check is the
    // one that fires.
    dm::setLookupValue(f->DBLookupComboBox1, QStringLiteral("一类"));
    f->Edit2->setFocus();
    testkit::typeFocused(QStringLiteral("车床"));
    testkit::RealBoxes boxes(env.messages);
    QTest::mouseClick(f->BitBtn1, Qt::LeftButton);
    // The click opens a real modal box, so the test waits until RealBoxes reports it closed.
    QTRY_COMPARE_WITH_TIMEOUT(boxes.dismissed, 1, testkit::kWaitMs);
    QCOMPARE(env.messages.texts(), QStringList{box});
    QVERIFY(f->isVisible());
    // side().table names the table the form writes to, UCL or USP, which must stay empty.
    QCOMPARE(env.count(f->side().table), 0);
}

void TestMasterData::figuresTypedOrPastedKeepTheRule_data()
{
    QTest::addColumn<QString>("field");    // 单价 of 材料录入, 应收金额 or 应付金额 of 往来单位录入
    QTest::addColumn<QString>("how");      // "typed", or the way it is pasted
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("box");      // "" for none
    QTest::addColumn<QString>("stored");   // what the field holds after, and 保存 stores
    // "Ctrl+V" and "粘贴" are the two paste paths, the key and the context menu.
    QTest::newRow("单价, letters pasted") << "单价" << "Ctrl+V" << "12x" << "“12x” 不是有效的数字！" << "2.5";
    QTest::newRow("单价, 12 digits pasted") << "单价" << "粘贴" << "123456789012" << "单价 超出允许范围！" << "2.5";
    // A copied cell's surrounding spaces and line break are dropped, leaving 7.
    QTest::newRow("单价, a copied cell pasted") << "单价" << "Ctrl+V" << " 7\r\n" << "" << "7";
    QTest::newRow("单价, eleven digits pasted") << "单价" << "粘贴" << "99999999999" << "" << "99999999999";
    QTest::newRow("单价, a full-width copied cell pasted") << "单价" << "Ctrl+V" << " １２．５\r\n" << "" << "12.5";
    // Typed after "2.5", the full-width ０ and ５ go in as 0 and 5, giving 2.505.
    QTest::newRow("应收金额, full-width digits typed") << "应收金额" << "typed" << "０５" << "" << "2.505";
    QTest::newRow("应付金额, full-width digits pasted") << "应付金额" << "Ctrl+V" << "１２" << "" << "12";
    // After "2.5", the keys 1, 2, 3 give 2.5123; the 5 would make a fifth decimal, so it is
    // refused and the field keeps 2.5123.
    QTest::newRow("应收金额, a fifth decimal typed") << "应收金额" << "typed" << "1235" << "应收金额 最多4位小数！"
                                                << "2.5123";
    QTest::newRow("应付金额, a fifth decimal pasted") << "应付金额" << "Ctrl+V" << "1.12345" << "应付金额 最多4位小数！"
                                                 << "2.5";
}

// The price of a new material and the opening balances of a new partner
// keep the number rule as they are typed or pasted, as a grid's price does:
// typed after "2.5", or pasted over it, a full-width figure goes in as its
// own, what the rule refuses is refused at once with its box, the field
// keeping what it held, and 保存 stores what the field shows.
void TestMasterData::figuresTypedOrPastedKeepTheRule()
{
    QFETCH(QString, field);
    QFETCH(QString, how);
    QFETCH(QString, text);
    QFETCH(QString, box);
    QFETCH(QString, stored);
    Env env;
    prepareLists(env);
    const bool item = field == QStringLiteral("单价");
    std::unique_ptr<QDialog> form;
    if (item)
        form = std::make_unique<TfrmCL_In>();
    else
        form = std::make_unique<TfrmUnits_In>();
    form->show();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    QLineEdit *edit = nullptr;
    QPushButton *save = nullptr;
    if (auto *f = qobject_cast<TfrmCL_In *>(form.get())) {
        fillItem(*f, QStringLiteral("钢管"), QString(), QStringLiteral("辅料"), QStringLiteral("根"));
        edit = f->Edit5;
        save = f->BitBtn1;
    } else if (auto *p = qobject_cast<TfrmUnits_In *>(form.get())) {
        p->Edit1->setText(QStringLiteral("甲公司"));
        dm::setLookupValue(p->DBLookupComboBox1, QStringLiteral("客户"));
        edit = field == QStringLiteral("应收金额") ? p->Edit6 : p->Edit7;
        save = p->BitBtn1;
    }
    QVERIFY(edit);
    edit->setFocus();
    // "2.5" is typed first, so a refused paste can be seen leaving the old value in place.
    testkit::typeFocused(QStringLiteral("2.5"));
    testkit::RealBoxes boxes(env.messages);
    QApplication::clipboard()->setText(text);
    if (how == QLatin1String("typed")) {
        testkit::typeFocused(text);
    } else {
        // Ctrl+A selects all, so a paste replaces the field's content instead of inserting into
        // it.
        testkit::keyFocused(Qt::Key_A, Qt::ControlModifier);
        if (how == QStringLiteral("粘贴"))
            testkit::pasteFromMenu(edit);
        else
            testkit::keyFocused(Qt::Key_V, Qt::ControlModifier);
    }
    // dismissedNow counts boxes closed so far, which is either the refusal box or none.
    QCOMPARE(boxes.dismissedNow(), box.isEmpty() ? 0 : 1);
    // Focus is taken back to the form after any box, before the field and focus are checked.
    testkit::backTo(form.get());
    QCOMPARE(env.messages.texts(), box.isEmpty() ? QStringList() : QStringList{box});
    QCOMPARE(edit->text(), stored);
    QCOMPARE(QApplication::focusWidget(), edit);

    env.messages.clear();
    QTest::mouseClick(save, Qt::LeftButton);
    // The count carries on from before: the success box of 保存 adds one to any earlier refusal box.
    QCOMPARE(boxes.dismissedNow(), box.isEmpty() ? 1 : 2);
    QVERIFY(env.messages.last().endsWith(QStringLiteral(" 保存成功！")));
    const QString column = item                              ? QStringLiteral("thePrice FROM UCL")
                           : field == QStringLiteral("应收金额") ? QStringLiteral("theYS FROM SUnits")
                                                                : QStringLiteral("theYF FROM SUnits");
    // The stored column must read exactly what the field showed.
    QCOMPARE(env.scalar(QStringLiteral("SELECT ") + column), stored);
    QApplication::clipboard()->clear();
}

void TestMasterData::partnerRefusals_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("ys");
    QTest::addColumn<QString>("yf");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    // The "." balances are reached only after the earlier checks pass, so the order of the checks
    // shows through.
    QTest::newRow("name") << "" << "" << "." << "." << "单位名称 不能为空！" << "Edit1";
    QTest::newRow("type") << "甲公司" << "" << "." << "." << "单位类型 不能为空！" << "DBLookupComboBox1";
    QTest::newRow("receivable") << "甲公司" << "客户" << "." << "." << "应收金额 不是有效的数字，请重新录入！"
                                << "Edit6";
    QTest::newRow("payable") << "甲公司" << "客户" << "1" << "1.2.3" << "应付金额 不是有效的数字，请重新录入！"
                             << "Edit7";
    // Empty balances are accepted, so only the live duplicate name is refused.
    QTest::newRow("duplicate") << "老客户" << "客户" << "" << "" << "单位名称 已存在，请重新录入！" << "Edit1";
}

void TestMasterData::partnerRefusals()
{
    QFETCH(QString, name);
    QFETCH(QString, type);
    QFETCH(QString, ys);
    QFETCH(QString, yf);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    Env env;
    env.addPartner(QStringLiteral("老客户"), QStringLiteral("客户"));
    TfrmUnits_In f;
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    QCOMPARE(dm::lookupValue(f.DBLookupComboBox1), QString());   // no type preselected
    f.Edit1->setText(name);
    dm::setLookupValue(f.DBLookupComboBox1, type);
    f.Edit6->setText(ys);
    f.Edit7->setText(yf);
    // Focus starts on Edit5, so the check proves that the refusal moves it.
    f.Edit5->setFocus();
    f.BitBtn1Click();
    QCOMPARE(env.messages.texts(), QStringList{message});
    QCOMPARE(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(), focus);
    // Only the partner that the Env added exists.
    QCOMPARE(env.count("SUnits"), 1);
}

void TestMasterData::partnerNewAndEdit()
{
    Env env;
    const qint64 old = env.addPartner(QStringLiteral("老客户"), QStringLiteral("客户"));
    // The old partner is marked deleted, which frees its name for reuse.
    env.conn().exec("UPDATE SUnits SET theDel = '是' WHERE ID = ?", {old});
    TfrmUnits_In f;
    f.show();
    f.Edit1->setText(QStringLiteral("老客户"));   // a deleted partner's name may be used again
    dm::setLookupValue(f.DBLookupComboBox1, QStringLiteral("两者皆是"));
    f.Edit2->setText(QStringLiteral("王五"));
    f.Edit6->setText(QStringLiteral("100.5"));
    f.BitBtn1Click();
    QCOMPARE(env.messages.texts(), QStringList{QStringLiteral("往来单位 保存成功！")});
    const QString id = env.scalar("SELECT ID FROM SUnits WHERE theDel = '否'");
    // The empty payable is stored as 0, and thePY is derived from the name.
    QCOMPARE(env.scalar("SELECT theType || '|' || thePro || '|' || theYS || '|' || theYF || '|' || thePY FROM SUnits "
                        "WHERE ID = ?",
                        {id}),
             QStringLiteral("两者皆是|王五|100.5|0|LKH"));
    QVERIFY(f.isVisible());   // 连续新增: ready for the next one, type kept
    // The name and balances clear for the next partner, while the type is kept.
    QVERIFY(f.Edit1->text().isEmpty() && f.Edit6->text().isEmpty());
    QCOMPARE(dm::lookupValue(f.DBLookupComboBox1), QStringLiteral("两者皆是"));

    // Edit: balances shown but not written; another live name is refused.
    env.addPartner(QStringLiteral("乙厂"), QStringLiteral("供应商"));
    TfrmUnits_In e;
    QSignalSpy saved(&e, &TfrmUnits_In::saved);
    e.myID = id;
    e.show();
    QCOMPARE(e.Edit6->text(), QStringLiteral("100.5"));
    // On an edit the balance boxes are disabled and 连续新增 is hidden.
    QVERIFY(!e.Edit6->isEnabled() && !e.Edit7->isEnabled() && !e.CheckBox1->isVisible());
    e.Edit1->setText(QStringLiteral("乙厂"));
    e.BitBtn1Click();
    QCOMPARE(env.messages.last(), QStringLiteral("单位名称 已存在，请重新录入！"));
    // A refused edit emits nothing.
    QCOMPARE(saved.count(), 0);
    e.Edit1->setText(QStringLiteral("丙店"));
    // Although Edit6 now holds 999, the stored receivable stays 100.5, since an edit never writes
    // the balances.
    e.Edit6->setText(QStringLiteral("999"));
    e.BitBtn1Click();
    QCOMPARE(env.messages.last(), QStringLiteral("往来单位 保存成功！"));
    QCOMPARE(saved.count(), 1);
    QVERIFY(!e.isVisible());
    QCOMPARE(env.scalar("SELECT theName || '|' || theYS || '|' || thePY FROM SUnits WHERE ID = ?", {id}),
             QStringLiteral("丙店|100.5|BD"));
}

void TestMasterData::partnerForCaller_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("focus");
    QTest::newRow("purchase") << "CG" << "新增 供应商" << "供应商" << "grid";
    QTest::newRow("sale") << "XS" << "新增 客户" << "客户" << "grid";
    QTest::newRow("receipt") << "SK" << "新增 客户" << "客户" << "Edit7";
    QTest::newRow("payment") << "FK" << "新增 供应商" << "供应商" << "Edit7";
}

void TestMasterData::partnerForCaller()
{
    QFETCH(QString, code);
    QFETCH(QString, caption);
    QFETCH(QString, type);
    QFETCH(QString, focus);
    Env env;
    testkit::FakePartnerTarget caller;
    // The caller's amount box is filled in advance to show that a new partner leaves it alone.
    caller.setPartnerText(md::PartnerEdit::Edit7, QStringLiteral("50"));
    TfrmUnits_In f(&caller);
    f.prepareForCaller(entry::partnerCaller(reg::byCode(code)->doc()), &caller);
    f.show();
    QCOMPARE(f.windowTitle(), caption);
    // The type is preselected from the document: supplier for purchase and payment, customer for
    // sale and receipt.
    QCOMPARE(dm::lookupValue(f.DBLookupComboBox1), type);
    QVERIFY(!f.CheckBox1->isVisible() && !f.CheckBox1->isChecked());
    f.Edit1->setText(QStringLiteral("新单位"));
    f.Edit2->setText(QStringLiteral("李四"));
    f.Edit3->setText(QStringLiteral("123"));
    f.Edit4->setText(QStringLiteral("北京"));
    f.BitBtn1Click();
    QVERIFY(env.messages.texts().isEmpty());
    QVERIFY(!f.isVisible());
    // The caller receives the new row's key as text.
    QCOMPARE(caller.unitID, env.scalar("SELECT ID FROM SUnits WHERE theName = '新单位'"));
    QCOMPARE(caller.edits.value(1), QStringLiteral("新单位"));
    QCOMPARE(caller.edits.value(2), QStringLiteral("李四"));
    QCOMPARE(caller.edits.value(3), QStringLiteral("123"));
    QCOMPARE(caller.edits.value(4), QStringLiteral("北京"));
    QCOMPARE(caller.edits.value(7), QStringLiteral("50"));   // the amount box keeps its content
    QCOMPARE(caller.focus, QStringList{focus});
    QCOMPARE(env.scalar("SELECT theType FROM SUnits"), type);
}

void TestMasterData::menuOpensForms()
{
    Env env;
    // The forms have to be registered before forms::create can build them by class name.
    app::registerForms();
    const char *classes[] = {"TfrmUnits_In", "TfrmCL_In", "TfrmSP_In"};
    const char *titles[] = {"往来单位录入", "材料录入", "商品录入"};
    for (int i = 0; i < 3; ++i) {
        // The unique_ptr owns each parentless form and deletes it at the end of the iteration.
        std::unique_ptr<QWidget> w(forms::create(QLatin1String(classes[i]), nullptr));
        QVERIFY(qobject_cast<QDialog *>(w.get()));
        QCOMPARE(w->windowTitle(), QString::fromUtf8(titles[i]));
    }
}

// A table whose keys another tool has used up (a key, or the engine's count
// of the keys, set to 2^63-1) takes no new record: 保存, clicked, shows one
// error box that names what the table holds and says that nothing was
// saved, not that the disk is full; the box goes with Enter, the form stays
// as it was typed, and the file holds what it held.
void TestMasterData::keysUsedUpSaveNothing_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("set");     // what the other tool did, in plain SQL
    QTest::addColumn<QString>("words");   // the error box's sentence
    // The largest qint64 value, used here as the final key.
    const QString last = QString::number(std::numeric_limits<qint64>::max());
    QTest::newRow("材料录入, a material's key set to the last")
        << "材料录入" << "UPDATE UCL SET ID = " + last
        << "数据库中材料的记录序号已经用到最大值，不能再新增，这次没有保存任何内容";
    // This row leaves the rows alone and raises only the engine's counter of keys for USP.
    QTest::newRow("商品录入, the count of the keys set to the last")
        << "商品录入" << "UPDATE sqlite_sequence SET seq = " + last + " WHERE name = 'USP'"
        << "数据库中商品的记录序号已经用到最大值，不能再新增，这次没有保存任何内容";
    QTest::newRow("往来单位录入, a partner written at the last key")
        << "往来单位录入" << "INSERT INTO SUnits (ID, theType, theName, theDel) VALUES (" + last + ", '客户', '远方', '否')"
        << "数据库中往来单位的记录序号已经用到最大值，不能再新增，这次没有保存任何内容";
}

void TestMasterData::keysUsedUpSaveNothing()
{
    QFETCH(QString, form);
    QFETCH(QString, set);
    QFETCH(QString, words);
    Env env;
    prepareLists(env);
    env.addItem(QStringLiteral("UCL"), QStringLiteral("CL000001"), QStringLiteral("旧料"));
    env.addItem(QStringLiteral("USP"), QStringLiteral("SP000001"), QStringLiteral("旧品"));
    env.addPartner(QStringLiteral("老客户"), QStringLiteral("客户"));
    env.conn().exec(set);
    QStringList tables;
    // Every table of the schema, plus the engine's key counters, is captured before the save, so
    // any write at all would show up.
    for (const schema::Table &t : schema::tables())
        tables << t.name;
    const auto held = [&] { return env.snapshot(tables) + env.rows("SELECT name, seq FROM sqlite_sequence ORDER BY name"); };
    const QStringList before = held();

    // The form shown, then filled as a clerk does.
    std::unique_ptr<QDialog> f;
    QPushButton *save = nullptr;
    QLineEdit *name = nullptr;
    const bool partner = form == QStringLiteral("往来单位录入");
    const bool material = form == QStringLiteral("材料录入");
    // Exactly one of u and i is built; f owns it and deletes it, and the raw pointers serve only
    // for typed access.
    TfrmUnits_In *u = partner ? new TfrmUnits_In : nullptr;
    TfrmItem_In *i = partner ? nullptr : material ? static_cast<TfrmItem_In *>(new TfrmCL_In) : new TfrmSP_In;
    f.reset(partner ? static_cast<QDialog *>(u) : i);
    // The title is checked before show, so it comes from construction alone.
    QCOMPARE(f->windowTitle(), form);
    f->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.get()));
    if (partner) {
        u->Edit1->setText(QStringLiteral("新单位"));
        dm::setLookupValue(u->DBLookupComboBox1, QStringLiteral("客户"));
        save = u->BitBtn1;
        name = u->Edit1;
    } else {
        fillItem(*i, QStringLiteral("新品"), QStringLiteral("12.5"), material ? QStringLiteral("钢材类") : QStringLiteral("成品"),
                 material ? QStringLiteral("吨") : QStringLiteral("台"));
        save = i->BitBtn1;
        name = i->Edit2;
    }
    {
        testkit::RealBoxes boxes(env.messages);
        QTest::mouseClick(save, Qt::LeftButton);
        QCOMPARE(boxes.dismissedNow(), 1);
    }
    // errorText wraps the sentence in the form an error box displays.
    QCOMPARE(env.messages.texts(), QStringList{ui::errorText(words)});
    QCOMPARE(env.messages.boxes.first().kind, ui::BoxKind::Error);
    QVERIFY(f->isVisible());
    QCOMPARE(name->text(), partner ? QStringLiteral("新单位") : QStringLiteral("新品"));
    // No transaction is left open after the failed insert.
    QCOMPARE(env.conn().transactionDepth(), 0);
    // Every table and every key counter reads exactly as before the click.
    QCOMPARE(held(), before);
}

QTEST_MAIN(TestMasterData)
#include "tst_masterdata.moc"
