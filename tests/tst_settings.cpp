// Company row, attribute captions and entry defaults: each form reads its
// row, saves it (UPDATE, or INSERT when missing) and ends the program with
// its message; the next start loads what was saved.
#include "app/formlist.h"
#include "shell/datamodule/lookups.h"
#include "shell/endprogram.h"
#include "shell/forms.h"
#include "shell/frmcs.h"
#include "shell/frmdept.h"
#include "shell/frmmrx.h"
#include "shell/schema/menu.h"
#include "shell/settings.h"
#include "tests/testkit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <memory>

// Test cases for the three settings forms. Each test function builds its own testkit::Env, so
// every case starts from the initial rows, and m_ended records what the forms asked of the
// end-program handler.
class TestSettings : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs init before every test function, so the counter starts at zero in each one and
    // each test can state exactly how many saves ended the program.
    void init();
    void cleanupTestCase();

    void deptRoundTripAndRestart();
    void deptRefusesEmptyName();
    void deptMissingRowIsInsertedOnceAndThenUpdated();
    void deptDatabaseErrorKeepsProgramRunning();

    void captionsRoundTripAndRestart();
    void captionsRequired_data();
    void captionsRequired();
    void captionsMissingSideIsInsertedWithStandardCaptions();

    void defaultsRoundTripAndRestart();
    void defaultsShowOnlyListedNames();
    void defaultsMissingRowInsertedThenUpdated();

    void menuOpensTheWindows_data();
    void menuOpensTheWindows();

    void rulesAndRowsWithoutAWindow();

private:
    // Number of end-program requests in the current test function: one per successful save, none
    // for a refusal or a database error.
    int m_ended = 0;
};

void TestSettings::init()
{
    // Cleared here and not in the constructor, so a count left by the previous test function never
    // carries over.
    m_ended = 0;
    // Installs a handler that only counts. A save that succeeds is expected to call it once, and a
    // refused or failed save not at all.
    shell::setEndProgramHandler([this] { ++m_ended; });
}

void TestSettings::cleanupTestCase()
{
    // The handler's lambda captures this. Clearing it after the last test leaves no handler
    // pointing at a destroyed test object.
    shell::setEndProgramHandler(nullptr);
}

// Edit3 is emptied to show that only the name is required. The stored row joins to
// "新公司|电话：123||谢谢惠顾|否|是": the empty address gives the two bars, the unchecked CheckBox1 gives 否
// and the checked CheckBox2 gives 是.
void TestSettings::deptRoundTripAndRestart()
{
    testkit::Env env;
    TfrmDept f;
    f.show();
    QVERIFY(f.myRowExists());
    QCOMPARE(f.Edit1->text(), QStringLiteral("Halvoric信息科技有限公司"));
    QVERIFY(!f.CheckBox1->isChecked());
    QVERIFY(!f.CheckBox2->isChecked());

    f.Edit1->setText(QStringLiteral("新公司"));
    f.Edit2->setText(QStringLiteral("电话：123"));
    f.Edit3->setText(QString());
    f.Edit4->setText(QStringLiteral("谢谢惠顾"));
    f.CheckBox2->setChecked(true);
    // True means the row was written. The success message and the single end request follow from
    // that same call.
    QVERIFY(f.BitBtn1Click());
    QCOMPARE(env.messages.texts(), QStringList{QStringLiteral("单位信息 保存成功，请重新打开软件！")});
    QCOMPARE(m_ended, 1);

    QCOMPARE(env.count(QStringLiteral("SDept")), 1);
    QCOMPARE(env.scalar(QStringLiteral("SELECT theName || '|' || thePhone || '|' || theAdd || '|' || theGG || '|' || "
                                       "CLFKC || '|' || SPFKC FROM SDept WHERE ID = 1")),
             QStringLiteral("新公司|电话：123||谢谢惠顾|否|是"));

    // The next start loads the new values; the form shows them again.
    dm::loadDept(env.conn());
    QCOMPARE(rt.theCompany, QStringLiteral("新公司"));
    QCOMPARE(rt.theCLFKC, QStringLiteral("否"));
    QCOMPARE(rt.theSPFKC, QStringLiteral("是"));
    TfrmDept again;
    again.show();
    QCOMPARE(again.Edit4->text(), QStringLiteral("谢谢惠顾"));
    // The unchecked box reads back from 否 and the checked one from 是, so the mapping holds in both
    // directions.
    QVERIFY(!again.CheckBox1->isChecked());
    QVERIFY(again.CheckBox2->isChecked());
}

void TestSettings::deptRefusesEmptyName()
{
    testkit::Env env;
    TfrmDept f;
    f.show();
    f.Edit1->clear();
    // The phone is changed too. The stored phone staying "电话：" then proves nothing at all was
    // written, not just that the name was kept.
    f.Edit2->setText(QStringLiteral("changed"));
    QVERIFY(!f.BitBtn1Click());
    QCOMPARE(env.messages.texts(), QStringList{QStringLiteral("单位名称 不能为空！")});
    QCOMPARE(m_ended, 0);
    QCOMPARE(env.scalar(QStringLiteral("SELECT thePhone FROM SDept")), QStringLiteral("电话："));
}

void TestSettings::deptMissingRowIsInsertedOnceAndThenUpdated()
{
    testkit::Env env;
    env.conn().exec(QStringLiteral("DELETE FROM SDept"));
    {
        TfrmDept f;
        f.show();
        // With SDept emptied the form finds no row and opens with empty fields. Its save must
        // therefore insert.
        QVERIFY(!f.myRowExists());
        QVERIFY(f.Edit1->text().isEmpty());
        f.Edit1->setText(QStringLiteral("甲"));
        QVERIFY(f.BitBtn1Click());
    }
    QCOMPARE(env.count(QStringLiteral("SDept")), 1);
    // The inserted row is the one the form reads back, so a second save
    // changes it instead of adding a row nobody reads.
    {
        TfrmDept f;
        f.show();
        QVERIFY(f.myRowExists());
        QCOMPARE(f.Edit1->text(), QStringLiteral("甲"));
        f.Edit1->setText(QStringLiteral("乙"));
        QVERIFY(f.BitBtn1Click());
    }
    QCOMPARE(env.count(QStringLiteral("SDept")), 1);
    // Both saves succeeded, so each ended the program once.
    QCOMPARE(m_ended, 2);
    dm::loadDept(env.conn());
    QCOMPARE(rt.theCompany, QStringLiteral("乙"));
}

void TestSettings::deptDatabaseErrorKeepsProgramRunning()
{
    testkit::Env env;
    // A temporary trigger, living only on this connection, aborts every UPDATE of SDept. The row
    // exists, so the save is an UPDATE and fails.
    env.conn().exec(QStringLiteral("CREATE TEMP TRIGGER refuse BEFORE UPDATE ON SDept BEGIN SELECT RAISE(ABORT, 'locked'); END"));
    TfrmDept f;
    f.show();
    f.Edit1->setText(QStringLiteral("新公司"));
    QVERIFY(!f.BitBtn1Click());
    QCOMPARE(m_ended, 0);
    // The failure shows exactly one box of the error kind and sends no end request, and the
    // company name stays as it was.
    QCOMPARE(env.messages.boxes.size(), 1);
    QCOMPARE(env.messages.boxes.first().kind, ui::BoxKind::Error);
    QCOMPARE(env.scalar(QStringLiteral("SELECT theName FROM SDept")), QStringLiteral("Halvoric信息科技有限公司"));
}

void TestSettings::captionsRoundTripAndRestart()
{
    testkit::Env env;
    TfrmCS f;
    f.show();
    QCOMPARE(f.Edit1->text(), QStringLiteral("材料型号"));
    QCOMPARE(f.Edit2->text(), QStringLiteral("材料规格"));
    QCOMPARE(f.Edit3->text(), QStringLiteral("商品型号"));
    QCOMPARE(f.Edit4->text(), QStringLiteral("商品规格"));
    f.Edit1->setText(QStringLiteral("颜色"));
    f.Edit4->setText(QStringLiteral("商品尺码"));
    // Only Edit1 and Edit4 change. The other two captions must come back unchanged after loadDept.
    QVERIFY(f.BitBtn1Click());
    QCOMPARE(env.messages.texts(), QStringList{QStringLiteral("参数设置 保存成功，请重新打开软件！")});
    QCOMPARE(m_ended, 1);
    // Still two rows: the save updates the material and product rows rather than adding new ones.
    QCOMPARE(env.count(QStringLiteral("SCS")), 2);

    dm::loadDept(env.conn());
    QCOMPARE(rt.theCLF3, QStringLiteral("颜色"));
    QCOMPARE(rt.theCLF4, QStringLiteral("材料规格"));
    QCOMPARE(rt.theSPF3, QStringLiteral("商品型号"));
    QCOMPARE(rt.theSPF4, QStringLiteral("商品尺码"));
}

void TestSettings::captionsRequired_data()
{
    // Field 0 to 3 means Edit1 to Edit4: material first and second caption, then product first and
    // second.
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("message");
    QTest::newRow("material first") << 0 << "材料 参数一 不能为空！";
    QTest::newRow("material second") << 1 << "材料 参数二 不能为空！";
    QTest::newRow("product first") << 2 << "商品 参数一 不能为空！";
    QTest::newRow("product second") << 3 << "商品 参数二 不能为空！";
}

void TestSettings::captionsRequired()
{
    QFETCH(int, field);
    QFETCH(QString, message);
    testkit::Env env;
    TfrmCS f;
    f.show();
    QLineEdit *edits[] = {f.Edit1, f.Edit2, f.Edit3, f.Edit4};
    for (QLineEdit *e : edits)
        e->setText(QStringLiteral("X"));
    // For fields 0 to 2 the last edit is emptied as well, so the message must name the first empty
    // field in order, not the last one.
    edits[field]->clear();
    if (field < 3)
        edits[3]->clear();   // a later empty field is not reached
    QVERIFY(!f.BitBtn1Click());
    QCOMPARE(env.messages.texts(), QStringList{message});
    QCOMPARE(m_ended, 0);
    // No row holds 'X' afterwards, so neither the material row nor the product row was written.
    QCOMPARE(env.count(QStringLiteral("SCS"), QStringLiteral("F3 = 'X' OR F4 = 'X'")), 0);
}

void TestSettings::captionsMissingSideIsInsertedWithStandardCaptions()
{
    testkit::Env env;
    env.conn().exec(QStringLiteral("DELETE FROM SCS WHERE theT = '商品'"));
    TfrmCS f;
    f.show();
    // Only the product row was deleted. The form tells the two sides apart, and the missing side
    // opens empty.
    QVERIFY(f.myMaterialRowExists());
    QVERIFY(!f.myProductRowExists());
    QVERIFY(f.Edit3->text().isEmpty());
    f.Edit3->setText(QStringLiteral("型号"));
    f.Edit4->setText(QStringLiteral("规格"));
    QVERIFY(f.BitBtn1Click());
    // The inserted product row takes the two typed captions as F3 and F4 and standard captions for
    // the other six: 商品编号, 商品名称, 单位, 单价, 数量, 金额.
    QCOMPARE(env.scalar(QStringLiteral("SELECT F1 || F2 || F3 || F4 || F5 || F6 || F7 || F8 FROM SCS WHERE theT = '商品'")),
             QStringLiteral("商品编号商品名称型号规格单位单价数量金额"));
    // Two rows, not three: the existing material row is updated, not duplicated.
    QCOMPARE(env.count(QStringLiteral("SCS")), 2);
}

void TestSettings::defaultsRoundTripAndRestart()
{
    testkit::Env env;
    // The name is added to ST_CL first, so the list behind combo 1 offers it and the later
    // setLookupValue can select it.
    env.conn().exec(QStringLiteral("INSERT INTO ST_CL (theName, Remark) VALUES ('钢材', '')"));
    TfrmMRX f;
    f.show();
    QVERIFY(f.myRowExists());
    QStringList shown;
    for (QComboBox *c : f.DBLookupComboBox)
        shown << dm::lookupValue(c);
    // The nine combos follow SMRX's columns: CLW, CLT, CLU, SPW, SPT, SPU, MT, MW, MJ. The initial
    // row fills only the warehouses and the money type, plus 掌柜 for MW and 店小二 for MJ.
    QCOMPARE(shown, (QStringList{"材料仓库", "", "", "商品仓库", "", "", "现金", "掌柜", "店小二"}));

    dm::setLookupValue(f.DBLookupComboBox[1], QStringLiteral("钢材"));
    dm::setLookupValue(f.DBLookupComboBox[6], QStringLiteral("汇款"));
    dm::setLookupValue(f.DBLookupComboBox[8], QStringLiteral("掌柜"));
    // Combo 3 (SPW) is cleared, so theDefSPW loads back empty while CLW keeps its initial 材料仓库.
    dm::setLookupValue(f.DBLookupComboBox[3], QString());
    QVERIFY(f.BitBtn1Click());
    QCOMPARE(env.messages.texts(), QStringList{QStringLiteral("默认项 保存成功，请重新打开软件！")});
    QCOMPARE(m_ended, 1);

    dm::loadMRX(env.conn());
    QCOMPARE(rt.theDefCLW, QStringLiteral("材料仓库"));
    QCOMPARE(rt.theDefCLT, QStringLiteral("钢材"));
    QCOMPARE(rt.theDefSPW, QString());
    QCOMPARE(rt.theDefMT, QStringLiteral("汇款"));
    QCOMPARE(rt.theDefMW, QStringLiteral("掌柜"));
    QCOMPARE(rt.theDefMJ, QStringLiteral("掌柜"));
}

void TestSettings::defaultsShowOnlyListedNames()
{
    // A default whose name was removed from its list shows empty, and the
    // save writes what is shown.
    testkit::Env env;
    env.conn().exec(QStringLiteral("DELETE FROM SWorker WHERE theName = '店小二'"));
    TfrmMRX f;
    f.show();
    QCOMPARE(dm::lookupValue(f.DBLookupComboBox[8]), QString());
    QVERIFY(f.BitBtn1Click());
    QCOMPARE(env.scalar(QStringLiteral("SELECT MJ FROM SMRX")), QString());
    // MW still names a listed worker, so it is written back unchanged beside the emptied MJ.
    QCOMPARE(env.scalar(QStringLiteral("SELECT MW FROM SMRX")), QStringLiteral("掌柜"));
}

void TestSettings::defaultsMissingRowInsertedThenUpdated()
{
    testkit::Env env;
    env.conn().exec(QStringLiteral("DELETE FROM SMRX"));
    {
        TfrmMRX f;
        f.show();
        QVERIFY(!f.myRowExists());
        // With no SMRX row every combo shows empty, and the save inserts a row holding only CLW.
        for (QComboBox *c : f.DBLookupComboBox)
            QCOMPARE(dm::lookupValue(c), QString());
        dm::setLookupValue(f.DBLookupComboBox[0], QStringLiteral("材料仓库"));
        QVERIFY(f.BitBtn1Click());
    }
    QCOMPARE(env.count(QStringLiteral("SMRX")), 1);
    // The new row has another key than the first one; the next save still
    // changes it.
    {
        TfrmMRX f;
        f.show();
        QVERIFY(f.myRowExists());
        QCOMPARE(dm::lookupValue(f.DBLookupComboBox[0]), QStringLiteral("材料仓库"));
        dm::setLookupValue(f.DBLookupComboBox[7], QStringLiteral("店小二"));
        QVERIFY(f.BitBtn1Click());
    }
    QCOMPARE(env.count(QStringLiteral("SMRX")), 1);
    // The second save changed MW and kept the CLW chosen in the first, so the row holds both.
    QCOMPARE(env.scalar(QStringLiteral("SELECT CLW || '|' || MW FROM SMRX")), QStringLiteral("材料仓库|店小二"));
    QCOMPARE(m_ended, 2);
}

void TestSettings::menuOpensTheWindows_data()
{
    QTest::addColumn<QString>("mnum");
    QTest::addColumn<QString>("caption");
    // Each row pairs a menu code with the window title that the form it opens must show.
    const char *const rows[][2] = {
        {"0000", "单位信息"},     {"0001", "收付款方式设置"}, {"0003", "参数设置"},     {"0004", "默认项设置"},
        {"0007", "员工设置"},     {"0011", "数据清空"},       {"0900", "费用分类设置"}, {"1100", "材料仓库设置"},
        {"1101", "材料分类设置"}, {"1102", "材料单位设置"},   {"1109", "商品仓库设置"}, {"1110", "商品分类设置"},
        {"1111", "商品单位设置"},
    };
    for (const auto &r : rows)
        QTest::newRow(r[0]) << QString::fromLatin1(r[0]) << QString::fromUtf8(r[1]);
}

void TestSettings::menuOpensTheWindows()
{
    QFETCH(QString, mnum);
    QFETCH(QString, caption);
    testkit::Env env;
    // Called in every data row before forms::create looks up the form named by the menu item.
    app::registerForms();
    const menu::Item *item = menu::findItem(mnum);
    QVERIFY(item);
    QCOMPARE(item->kind, menu::Kind::Dialog);
    // Created with no parent, so the unique_ptr alone owns and deletes the window.
    std::unique_ptr<QWidget> w(forms::create(menu::qs(item->form), nullptr));
    QVERIFY(qobject_cast<QDialog *>(w.get()));
    QCOMPARE(w->windowTitle(), caption);
}

// The checks and the statements of the three forms, called without them.
void TestSettings::rulesAndRowsWithoutAWindow()
{
    testkit::Env env;
    settings::DeptRow dept;
    // A default DeptRow has an empty name, so checkDept returns a refusal text. value_or makes an
    // unexpected empty optional fail the comparison instead of crashing.
    QCOMPARE(settings::checkDept(dept).value_or(QString()), QStringLiteral("单位名称 不能为空！"));
    dept.theName = QStringLiteral("新公司");
    dept.CLFKC = dept.SPFKC = settings::kNo;
    // Once the name is set and both switches are kNo, checkDept returns no refusal.
    QVERIFY(!settings::checkDept(dept));
    // runAction returns true when the write inside it raised no error.
    QVERIFY(dm::runAction(nullptr, [&] { settings::writeDept(env.conn(), dept, true); }));
    settings::DeptRow read;
    // readDept returns true when it found a row, and fills read from it.
    QVERIFY(settings::readDept(env.conn(), &read));
    QCOMPARE(read.theName, QStringLiteral("新公司"));

    const settings::Captions full{QStringLiteral("型号"), QStringLiteral("规格")};
    // Both sides fully captioned means no refusal.
    QVERIFY(!settings::checkCaptions(full, full));
    // Each case names the first empty caption in checking order. For example, material {"a",
    // empty} stops at position 1, and product {empty, "b"} stops at 2 even though its second
    // caption is filled.
    const struct {
        settings::Captions material, product;
        int position;
        const char *text;
    } cases[] = {
        {{}, {}, 0, "材料 参数一 不能为空！"},
        {{QStringLiteral("a"), {}}, {}, 1, "材料 参数二 不能为空！"},
        {full, {{}, QStringLiteral("b")}, 2, "商品 参数一 不能为空！"},
        {full, {QStringLiteral("a"), {}}, 3, "商品 参数二 不能为空！"},
    };
    for (const auto &c : cases) {
        const auto refusal = settings::checkCaptions(c.material, c.product);
        QVERIFY(refusal);
        QCOMPARE(refusal->position, c.position);
        QCOMPARE(refusal->text, QString::fromUtf8(c.text));
    }
}

QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
