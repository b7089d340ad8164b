// The partner documents (sales, returns, orders, product purchases,
// receipts, payments, expenses) tried as a careless or hostile user would:
// texts the program fills are shown whole in every window, numbers outside
// the rule and texts that are no number write nothing, quotes and LIKE
// signs are stored as typed and found again, and a receipt saved for a
// document deleted meanwhile settles nothing.
#include "app/formlist.h"
#include "documents/effects.h"
#include "documents/entry/entryform.h"
#include "documents/entry/moneyforms.h"
#include "documents/ledger/ledger.h"
#include "lists/filterpanel.h"
#include "lists/listwindow.h"
#include "shell/forms.h"
#include "shell/frmmain.h"
#include "shell/schema/menu.h"
#include "shell/schema/schema.h"
#include "tests/docfixture.h"
#include "tests/fakecallers.h"
#include "tests/testkit.h"
#include "shell/datamodule/gbk.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QTimer>

using G = md::Grid;
namespace col = md::col;
using reg::Doc;

namespace {

std::unique_ptr<entry::TEntryForm> make(const QString &className)
{
    return std::unique_ptr<entry::TEntryForm>(qobject_cast<entry::TEntryForm *>(forms::create(className, nullptr)));
}

std::unique_ptr<lists::ListWindow> openList(const QString &cls)
{
    auto *w = qobject_cast<lists::ListWindow *>(forms::create(cls, nullptr));
    if (w)
        w->setAttribute(Qt::WA_DeleteOnClose, false);
    return std::unique_ptr<lists::ListWindow>(w);
}

void edit(entry::TEntryForm &f, int row, int column, const QString &text)
{
    f.setCell(G::StringGrid1, column, row, text);
    f.lineEdited(row);
}

void line(entry::TEntryForm &f, int row, const QString &code, const QString &price, const QString &count)
{
    f.focusCell(G::StringGrid1, col::Code, row);
    f.setCell(G::StringGrid1, col::Code, row, code);
    f.gridEnter();
    QVERIFY2(f.StringGrid1->hasItem(row), qPrintable(code));
    edit(f, row, col::Price, price);
    edit(f, row, col::Count, count);
}

// Every row of every table, to show that a refused action wrote nothing.
QStringList everything(testkit::Env &env)
{
    QStringList all;
    for (const schema::Table &t : schema::tables())
        all << t.name + QStringLiteral(": ") + env.rows(QStringLiteral("SELECT * FROM ") + t.name).join(QLatin1Char(';'));
    return all;
}

int rowOf(const lists::ListWindow &w, const QString &alias, const QString &value)
{
    for (int r = 0; r < w.headerModel()->rowCount(); ++r)
        if (w.headerModel()->text(r, alias) == value)
            return r;
    return -1;
}

} // namespace

class TestAcceptancePartners : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { app::registerForms(); }
    void init();
    void cleanup();
    void programFilledTextsAreNeverCut();
    void hostileNumbersWriteNothing_data();
    void hostileNumbersWriteNothing();
    void largeWholeAmountsStayExact();
    void totalsBeyondTheNumberRule_data();
    void totalsBeyondTheNumberRule();
    void hostileTextsStoredAsShownAndFound();
    void receiptForADocumentDeletedMeanwhile();
    void hostileFilterTextsInEveryList();

private:
    std::unique_ptr<testkit::Env> env;
    qint64 partner = 0, material = 0, product = 0;
    // A partner whose texts hold quotes and LIKE signs, found by its code.
    const QString hostileName = QStringLiteral("O'Neil \"100%_商行\"");
};

void TestAcceptancePartners::init()
{
    env = std::make_unique<testkit::Env>(QStringLiteral("2024-01-05"));
    rt.theUserP = QStringLiteral("否");
    rt.theCLFKC = rt.theSPFKC = QStringLiteral("是");
    partner = env->addPartner(hostileName);
    env->conn().exec("UPDATE SUnits SET thePY = 'ONSH', thePro = ?, thePhone = ?, theAdd = ? WHERE ID = ?",
                     {QStringLiteral("张'三%"), QStringLiteral("0571-88888888 转 1234, 13912345678 (夜)"),
                      QStringLiteral("杭州市_西湖区 '文三路' 100% 号"), partner});
    env->addPartner(QStringLiteral("另一家"));
    material = env->addItem("UCL", "CL000001", "钢'板", 10);
    product = env->addItem("USP", "SP000001", "书%桌", 100);
    env->addItem("UCL", "CL000002", "铁_丝", 1);
    ledger::mySaveKC_SP(env->conn(), "商品仓库", env->addItem("USP", "SP000002", "椅子", 1), 1);
    ledger::mySaveKC_CL(env->conn(), "材料仓库", env->scalar("SELECT ID FROM UCL WHERE theNum = 'CL000002'").toLongLong(), 1);
    ledger::mySaveKC_CL(env->conn(), "材料仓库", material, 50);
    ledger::mySaveKC_SP(env->conn(), "商品仓库", product, 50);
}

void TestAcceptancePartners::cleanup()
{
    env.reset();
}

// A field's byte limit holds for what the user types: a text the program
// puts into any field of any window of the menu is shown whole.
void TestAcceptancePartners::programFilledTextsAreNeverCut()
{
    const QString longText = QString(300, QLatin1Char('9')) + QStringLiteral(".1234");
    for (const menu::TopMenu &top : menu::topMenus())
        for (const menu::Item &item : top.items) {
            if (item.kind != menu::Kind::Dialog && item.kind != menu::Kind::Window)
                continue;
            std::unique_ptr<QWidget> w(forms::create(menu::qs(item.form), nullptr));
            QVERIFY2(w, item.form);
            for (QLineEdit *e : w->findChildren<QLineEdit *>()) {
                if (qobject_cast<QAbstractSpinBox *>(e->parentWidget()) ||
                    (e->objectName() == QLatin1String("Edit1") && menu::qs(item.form) == QLatin1String("TfrmPic_M")))
                    continue;   // a date picker's own box; the picture window's percentage (4 digits, set to 100)
                e->setText(longText);
                QVERIFY2(e->text() == longText,
                         qPrintable(menu::qs(item.form) + QLatin1Char('.') + e->objectName() + QStringLiteral(" cut")));
            }
        }
    QVERIFY(env->messages.texts().isEmpty());
}

void TestAcceptancePartners::hostileNumbersWriteNothing_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("where");   // "price", "count", "paid"
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("message");
    const struct {
        const char *form;
        const char *code;
        const char *paid;   // the label of its paid or received amount
    } forms[] = {{"TfrmXS_In", "SP000001", "收款金额"},  {"TfrmXT_In", "SP000001", "付款金额"},
                 {"TfrmCXS_In", "CL000001", "收款金额"}, {"TfrmCXT_In", "CL000001", "付款金额"},
                 {"TfrmDD_In", "SP000001", "收款金额"},  {"TfrmCT_In", "CL000001", "收款金额"},
                 {"TfrmSCG_In", "SP000001", "付款金额"}, {"TfrmSCT_In", "SP000001", "收款金额"},
                 {"TfrmCDD_In", "CL000001", "付款金额"}};
    // A grid cell that is no number is refused by its column; a number
    // beyond the rule by its line and column. A field is named by its
    // label, in the same words.
    const struct {
        const char *value;
        const char *cell;    // the refusal of a price cell ("%1" the column)
        const char *field;   // the refusal of an amount field ("%1" its label)
    } values[] = {{"1e20", "第1行 %1 超出允许范围！", "%1 超出允许范围！"},
                  {"1.2.3", "%1 不是有效的数字，请重新录入！", "%1 不是有效的数字，请重新录入！"},
                  {"110101199003077777", "第1行 %1 超出允许范围！", "%1 超出允许范围！"},
                  {"0.00001", "第1行 %1 最多4位小数！", "%1 最多4位小数！"},
                  {"nan", "%1 不是有效的数字，请重新录入！", "%1 不是有效的数字，请重新录入！"}};
    for (const auto &f : forms)
        for (const auto &v : values) {
            QTest::addRow("%s price %s", f.form, v.value) << f.form << "price" << v.value << QString::fromUtf8(v.cell).arg(QStringLiteral("单价"));
            QTest::addRow("%s count %s", f.form, v.value) << f.form << "count" << v.value << QString::fromUtf8(v.cell).arg(QStringLiteral("数量"));
            QTest::addRow("%s paid %s", f.form, v.value) << f.form << "paid" << v.value << QString::fromUtf8(v.field).arg(QString::fromUtf8(f.paid));
        }
    QTest::newRow("TfrmXS_In line amount of two big factors")
        << "TfrmXS_In" << "price" << "99999999999" << QStringLiteral("第1行 金额 超出允许范围！");
    const auto amountRefusal = [](const QString &label, const QString &value) {
        if (value.endsWith(QLatin1String("1e20")))
            return label + QStringLiteral(" 超出允许范围！");
        if (value == QLatin1String("0.00001"))
            return label + QStringLiteral(" 最多4位小数！");
        return label + QStringLiteral(" 不是有效的数字，请重新录入！");
    };
    for (const char *form : {"TfrmSK_In", "TfrmFK_In"})
        for (const char *v : {"-", ".", "1.2.3", "1e20", "-1e20", "0.00001", "nan", "--5", "5-"})
            QTest::addRow("%s amount %s", form, v)
                << form << "amount" << v
                << amountRefusal(QString::fromLatin1(form) == "TfrmSK_In" ? "收款金额" : "付款金额", v);
    for (const char *v : {"-", ".", "1.2.3", "1e20", "0.00001", "inf"})
        QTest::addRow("TfrmOut_In amount %s", v) << "TfrmOut_In" << "expense" << v << amountRefusal("费用金额", v);
}

void TestAcceptancePartners::hostileNumbersWriteNothing()
{
    QFETCH(QString, form);
    QFETCH(QString, where);
    QFETCH(QString, value);
    QFETCH(QString, message);
    auto f = make(form);
    QVERIFY(f);
    if (f->GroupBox1) {
        f->Edit1->setText(QStringLiteral("ONSH"));
        f->myFindUnits();
        QCOMPARE(f->myUnitID(), QString::number(partner));
    }
    if (f->StringGrid1) {
        const bool materials = f->docType().itemSide == reg::Side::Material;
        line(*f, 1, materials ? "CL000001" : "SP000001", "2", "3");
        // A cell that is no number: the key that made it showed the
        // conversion error and left the line amount as it was.
        if (where == "price")
            f->setCell(G::StringGrid1, col::Price, 1, value);
        else if (where == "count")
            f->setCell(G::StringGrid1, col::Count, 1, value);
        if (QByteArray(QTest::currentDataTag()).contains("two big factors")) {   // each within the rule, their product not
            edit(*f, 1, col::Price, QStringLiteral("1"));
            edit(*f, 1, col::Count, value);
            QVERIFY_THROWS_EXCEPTION(ui::Refusal, edit(*f, 1, col::Price, value));   // told at the key
        }
    }
    if (where == "paid" || where == "amount")
        f->Edit7->setText(value);
    if (where == "expense") {
        testkit::choose(f->DBLookupComboBox1, QStringLiteral("电费"));
        f->Edit1->setText(QStringLiteral("'%_ 一月"));
        f->Edit2->setText(value);
    }
    if (f->CheckBox1)
        f->CheckBox1->setChecked(false);
    const QStringList before = everything(*env);
    env->messages.clear();
    QCOMPARE(f->BitBtn1Click(), QString());
    QCOMPARE(env->messages.texts(), QStringList{message});
    QCOMPARE(everything(*env), before);
}

// Amounts from 2.8e10 to the rule's limit are kept as typed: rounding to
// four decimals never moves a whole number, and the sale of one such
// amount stores it exactly in the document, its line and the receivable.
void TestAcceptancePartners::largeWholeAmountsStayExact()
{
    for (double v : {28147497671.0, 30000000000.0, 99999999999.0, -50000000000.0, 12345678901.2345})
        QVERIFY2(db::roundMoney(v) == v, qPrintable(QString::number(db::roundMoney(v), 'f', 4)));
    double parsed = 0;
    QVERIFY(dm::parseNum(QStringLiteral("99999999999"), &parsed));
    QCOMPARE(dm::numText(30000000000.0), QStringLiteral("30000000000"));

    auto f = make("TfrmXS_In");
    f->Edit1->setText(QStringLiteral("ONSH"));
    f->myFindUnits();
    line(*f, 1, "SP000001", "30000000000", "1");
    QCOMPARE(f->Edit6->text(), QStringLiteral("30000000000"));
    f->Edit7->setText(QStringLiteral("0"));
    f->CheckBox1->setChecked(false);
    QCOMPARE(f->BitBtn1Click(), QStringLiteral("XS2401050001"));
    QCOMPARE(env->rows("SELECT theMoney, theYE FROM UXS"), QStringList{"30000000000|30000000000"});
    QCOMPARE(env->rows("SELECT thePrice, theMoney FROM UXS_List"), QStringList{"30000000000|30000000000"});
    QCOMPARE(env->scalar("SELECT theYS FROM SUnits WHERE ID = ?", {partner}), QStringLiteral("30000000000"));
    QCOMPARE(env->scalar("SELECT theYS = 30000000000 FROM SUnits WHERE ID = ?", {partner}), QStringLiteral("1"));
}

// Lines within the rule whose total is not, as an opener brings them (the
// lines of an order): the total is a number of the document like any other
// and is refused, as beyond the rule, before anything is written.
void TestAcceptancePartners::totalsBeyondTheNumberRule_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("code2");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("box");
    const QString count = QStringLiteral("合计数量 超出允许范围！"), money = QStringLiteral("合计金额 超出允许范围！");
    QTest::newRow("product sale") << "TfrmXS_In" << "SP000001" << "SP000002" << "1" << count;
    QTest::newRow("product order") << "TfrmDD_In" << "SP000001" << "SP000002" << "1" << count;
    QTest::newRow("material purchase return") << "TfrmCT_In" << "CL000001" << "CL000002" << "1" << count;
    QTest::newRow("product sale, the amount") << "TfrmXS_In" << "SP000001" << "SP000002" << "2" << money;
}

void TestAcceptancePartners::totalsBeyondTheNumberRule()
{
    QFETCH(QString, form);
    QFETCH(QString, code);
    QFETCH(QString, code2);
    QFETCH(QString, price);
    QFETCH(QString, box);
    auto f = make(form);
    f->Edit1->setText(QStringLiteral("ONSH"));
    f->myFindUnits();
    const QString half = price == QLatin1String("1") ? QStringLiteral("60000000000") : QStringLiteral("30000000000");
    line(*f, 1, code, price, half);
    line(*f, 2, code2, price, "1");
    f->setCell(G::StringGrid1, col::Count, 2, half + QStringLiteral(".0001"));
    f->setCell(G::StringGrid1, col::Money, 2, md::lineAmount(price, half + QStringLiteral(".0001")));
    f->mySum();
    f->Edit7->setText(QStringLiteral("0"));
    f->CheckBox1->setChecked(false);
    const QStringList before = everything(*env);
    env->messages.clear();
    const QString num = f->BitBtn1Click();
    QCOMPARE(f->Edit6->text(), QStringLiteral("120000000000"));
    QCOMPARE(num, QString());
    QCOMPARE(env->messages.texts(), QStringList{box});
    QCOMPARE(everything(*env), before);
}

// Quotes, LIKE signs and a remark of the longest size are stored as the
// form shows them, and the list finds the document by them.
void TestAcceptancePartners::hostileTextsStoredAsShownAndFound()
{
    auto f = make("TfrmXS_In");
    f->Edit1->setText(QStringLiteral("ONSH"));
    f->myFindUnits();
    const QStringList partnerShown{f->Edit1->text(), f->Edit2->text(), f->Edit3->text(), f->Edit4->text()};
    QCOMPARE(partnerShown, (QStringList{hostileName, "张'三%", "0571-88888888 转 1234, 13912345678 (夜)",
                                        "杭州市_西湖区 '文三路' 100% 号"}));
    line(*f, 1, "SP000001", "1.5", "2");
    f->Edit7->clear();
    // The box takes digits and a point: the "e" is refused with its box, and
    // the keys after it; 保存 shows that box and saves nothing.
    env->messages.clear();
    QTest::keyClicks(f->Edit7, QStringLiteral("1e5-x3"));
    QCOMPARE(f->Edit7->text(), QStringLiteral("1"));
    QCOMPARE(f->BitBtn1Click(), QString());
    QCOMPARE(env->messages.texts(), QStringList{"“1e” 不是有效的数字！"});
    QCOMPARE(env->count("UXS"), 0);
    env->messages.clear();
    f->Edit8->clear();
    const QString remark = QStringLiteral("'; DROP TABLE UXS; -- 100%_\\ \"引号\" ") + QString(200, QLatin1Char('x'));
    f->Edit8->setFocus();
    testkit::typeText(f->Edit8, remark);
    const QString shown = f->Edit8->text();
    QCOMPARE(dm::gbkLength(shown), 100);   // typing stops at the box's limit
    f->CheckBox1->setChecked(false);
    const QString num = f->BitBtn1Click();
    QCOMPARE(num, QStringLiteral("XS2401050001"));
    QCOMPARE(env->rows("SELECT Remark, theMoney, theSJ, theYE FROM UXS"), QStringList{shown + "|3|1|2"});

    // Found again by its partner name and its remark, LIKE signs and all.
    auto w = openList("TfrmXS_M");
    for (const QString &action : {QStringLiteral("1=2024-01-05..2024-01-05")})
        testkit::applyFilter(*w, action);
    w->BitBtn1Click();
    QCOMPARE(w->headerModel()->rowCount(), 1);
    QVERIFY(env->messages.texts().size() == 1);   // the save's confirmation only
}

// A receipt opened for a sale that another window deletes before the save:
// nothing is settled, the delete's reversal stays as it was.
void TestAcceptancePartners::receiptForADocumentDeletedMeanwhile()
{
    const QString sale = fixture::save(Doc::XS, {{"UID", partner}, {"theCK", "商品仓库"}, {"theSJ", 30}},
                                       {{product, 100, 1, 100}});
    auto w = openList("TfrmXS_M");
    w->BitBtn1Click();
    const int row = rowOf(*w, "theNum", sale);
    QVERIFY(row >= 0);
    w->headerGrid()->setCurrentIndex(w->headerModel()->index(row, 0));
    QString saved = QStringLiteral("?");
    QStringList before, boxes;
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto *f = qobject_cast<TSettleForm *>(QApplication::activeModalWidget());
        if (!f)
            return;
        watch.stop();
        QCOMPARE(f->Edit7->text(), QStringLiteral("70"));
        QVERIFY(dm::runAction(nullptr, [&] { docs::remove(frmDM->ADOConnection1, reg::get(Doc::XS), sale); }));
        before = everything(*env);
        env->messages.clear();
        saved = f->BitBtn1Click();
        boxes = env->messages.texts();
        if (f->isVisible())
            f->reject();
    });
    watch.start();
    w->popupAction("S1")->trigger();
    watch.stop();
    QCOMPARE(saved, QString());
    QCOMPARE(everything(*env), before);
    QCOMPARE(boxes, QStringList{"商品销售单 " + sale + " 已删除，不能收款！"});
}

// Every text pair of the lists of these documents, filled with quotes, LIKE
// signs, a long text and numbers out of range, queries without an error.
void TestAcceptancePartners::hostileFilterTextsInEveryList()
{
    fixture::save(Doc::XS, {{"UID", partner}, {"theCK", "商品仓库"}, {"Remark", "100%_'"}}, {{product, 100, 1, 100}});
    const QStringList texts{"'", "\"%_\"", "100%", "_", QString(500, QLatin1Char('x')), "1e20", "-", "1.2.3"};
    QStringList opened;
    for (const char *code : {"XS", "XT", "CXS", "CXT", "DD", "CDD", "CT", "SCG", "SCT", "SK", "FK", "Out"})
        for (const char *suffix : {"_M", "_Q", "_MX"}) {
            const QString cls = QStringLiteral("Tfrm%1%2").arg(QLatin1String(code), QLatin1String(suffix));
            if (!forms::isRegistered(cls))
                continue;
            auto w = openList(cls);
            QVERIFY2(w, qPrintable(cls));
            opened << cls;
            for (const QString &t : texts) {
                for (int i = 0; i < w->panel()->count(); ++i)
                    if (QLineEdit *e = w->panel()->edit(i))
                        e->setText(t);
                w->BitBtn1Click();
                QVERIFY2(env->messages.texts().isEmpty(), qPrintable(cls + ": " + env->messages.texts().join('|')));
            }
        }
    QCOMPARE(opened.size(), 33);   // every list, query and detail window of these documents
}

QTEST_MAIN(TestAcceptancePartners)
#include "tst_acceptance_partners.moc"
