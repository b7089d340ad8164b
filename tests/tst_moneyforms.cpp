// The receipt, payment and expense forms as a user meets them: from the
// menu, from partner management and from the document lists' 收款 / 付款;
// their refusals, what a save leaves in the database, the refreshed list,
// and the delete of a settled document refused from its list.
#include "app/formlist.h"
#include "documents/entry/moneyforms.h"
#include "documents/moneydocs.h"
#include "lists/listwindow.h"
#include "masterdata/frmfind.h"
#include "masterdata/mdmanage.h"
#include "shell/frmmain.h"
#include "tests/docfixture.h"
#include "tests/fakecallers.h"
#include "tests/testkit.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QDropEvent>
#include <QGroupBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <memory>
#include <utility>

using reg::Doc;
using testkit::openList;

namespace {

// A document with a partner and one line of 100, of which `paid` was paid
// or received at once.
QString saveTrade(Doc type, qint64 partner, qint64 item, double paid)
{
    return fixture::save(type, {{"UID", partner}, {"theSJ", paid}}, {{item, 100, 1, 100}});
}

int rowOf(const lists::ListWindow &w, const QString &alias, const QString &value)
{
    for (int r = 0; r < w.headerModel()->rowCount(); ++r)
        if (w.headerModel()->text(r, alias) == value)
            return r;
    return -1;
}

void selectRow(lists::ListWindow &w, int row)
{
    w.headerGrid()->setCurrentIndex(w.headerModel()->index(row, 0));
}

// Triggers a popup command and runs `fn` on the receipt or payment form it
// opens (then closes it, if `fn` did not); false when no form opened.
bool onSettleForm(lists::ListWindow &w, const QString &item, const std::function<void(TSettleForm *)> &fn)
{
    bool opened = false;
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto *f = qobject_cast<TSettleForm *>(QApplication::activeModalWidget())) {
            watch.stop();
            opened = true;
            fn(f);
            if (f->isVisible())
                f->reject();
        }
    });
    watch.start();
    w.popupAction(item)->trigger();
    watch.stop();
    return opened;
}

QString balances(testkit::Env &env, qint64 partner)
{
    return env.rows("SELECT theYS, theYF FROM SUnits WHERE ID = ?", {partner}).value(0);
}

// `text` committed to `field` by an input method, as a Chinese one gives
// what is typed with it.
void commit(QLineEdit *field, const QString &text)
{
    QInputMethodEvent event;
    event.setCommitString(text);
    QCoreApplication::sendEvent(field, &event);
}

// What the clerk does to the focused figure field `field`, as `how` names
// it: "typed" key by key, each box read and dismissed before the next key
// (the window active again after it); "typed ahead", every key before a
// box can show (a character beyond the Latin keyboard's committed by an
// input method); "committed" at once by an input method; "dropped" at the
// field's end; or pasted from the clipboard ("Ctrl+V", "Shift+Insert",
// the field's "粘贴"), which then holds `text`.
void enter(testkit::RealBoxes &boxes, QLineEdit *field, const QString &how, const QString &text)
{
    if (how == QLatin1String("typed")) {
        for (const QChar c : text) {
            const int before = boxes.dismissed;
            testkit::typeFocused(QString(c));
            if (boxes.dismissed != before)
                testkit::backTo(field->window());
        }
    } else if (how == QLatin1String("typed ahead")) {
        for (const QChar c : text)
            if (c.unicode() < 128)
                QTest::keyClick(field, char(c.unicode()));
            else
                commit(field, QString(c));
    } else if (how == QLatin1String("committed")) {
        commit(field, text);
    } else if (how == QLatin1String("dropped")) {
        QMimeData data;
        data.setText(text);
        const QPoint at(field->width() - 4, field->height() / 2);
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(field, &enter);
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(field, &drop);
    } else {
        if (!text.isEmpty())
            QApplication::clipboard()->setText(text);
        if (how == QStringLiteral("粘贴"))
            testkit::pasteFromMenu(field);
        else if (how == QLatin1String("Shift+Insert"))
            testkit::keyFocused(Qt::Key_Insert, Qt::ShiftModifier);
        else
            testkit::keyFocused(Qt::Key_V, Qt::ControlModifier);
    }
}

} // namespace

class TestMoneyForms : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void receiptFromTheMenu();
    void settleFromADocumentList_data();
    void settleFromADocumentList();
    void settledDocumentRefusesItsDelete();
    void receiptWhileAskedRefusesTheDelete();
    void partnerManagement();
    void expenseForm();
    void menuOpensEachForm();
    void filledAmountReplacedByTyping_data();
    void filledAmountReplacedByTyping();
    void pickInTheLookupThenType_data();
    void pickInTheLookupThenType();
    void filledFigureKeepsTheRule();
    void amountFieldsKeepTheRule_data();
    void amountFieldsKeepTheRule();
    void everyFigureField_data();
    void everyFigureField();
    void unfinishedFigureJudgedAtSave_data();
    void unfinishedFigureJudgedAtSave();

private:
    std::unique_ptr<entry::TEntryForm> openFilled(const QString &form);

    std::unique_ptr<testkit::Env> env;
    qint64 partner = 0, material = 0, product = 0;
};

// Form `form` on screen with its amount filled in: the partner, who owes
// 900 either way, picked as the clerk picks it (its letters and Enter), a
// purchase given a line of steel. Null when the form did not come.
std::unique_ptr<entry::TEntryForm> TestMoneyForms::openFilled(const QString &form)
{
    env->conn().exec("UPDATE SUnits SET theYS = 900, theYF = 900 WHERE ID = ?", {partner});
    std::unique_ptr<entry::TEntryForm> f = testkit::openEntry(form);
    if (!f)
        return f;
    f->show();
    if (!QTest::qWaitForWindowActive(f.get()))
        return nullptr;
    f->Edit1->setFocus();
    testkit::typeFocused(QStringLiteral("HDSH"));
    testkit::keyFocused(Qt::Key_Return);
    if (form == QLatin1String("TfrmCG_In"))
        testkit::typeLine(*f, 1, QStringLiteral("CL000001"));
    return f;
}

void TestMoneyForms::initTestCase()
{
    app::registerForms();
}

void TestMoneyForms::init()
{
    env = std::make_unique<testkit::Env>(QStringLiteral("2024-01-05"));
    rt.theUserP = QStringLiteral("否");   // no preview after a save
    partner = env->addPartner(QStringLiteral("宏达商行"));
    env->conn().exec("UPDATE SUnits SET thePY = 'HDSH', thePro = '王五', thePhone = '0571-8888', theAdd = '杭州' "
                     "WHERE ID = ?",
                     {partner});
    material = env->addItem("UCL", "CL000001", "钢板", 10);
    product = env->addItem("USP", "SP000001", "书桌", 100);
}

void TestMoneyForms::cleanup()
{
    env.reset();
}

// Acceptance: the menu's receipt, its refusals in order and the
// amounts "0.0" and "-50".
void TestMoneyForms::receiptFromTheMenu()
{
    env->conn().exec("UPDATE SUnits SET theYS = 30 WHERE ID = ?", {partner});
    TfrmMain main;
    bool ran = false;
    testkit::whenModal<TfrmSK_In>([&](TfrmSK_In *f) {
        ran = true;
        QCOMPARE(f->windowTitle(), QStringLiteral("收款单"));
        QCOMPARE(f->GroupBox1->title(), QStringLiteral("客户信息"));
        QVERIFY(f->CheckBox1->isVisible() && f->CheckBox1->isChecked());
        auto save = [&](const QString &amount) {
            f->Edit7->setText(amount);
            env->messages.clear();
            return f->BitBtn1Click();
        };
        // A name typed but never searched.
        f->Edit1->setText(QStringLiteral("宏达商行"));
        QCOMPARE(save("10"), QString());
        QCOMPARE(env->messages.texts(), QStringList{"客户 不能为空！"});
        QCOMPARE(f->focusWidget(), f->Edit1);
        // The search of its own fills the partner and the receivable.
        f->Edit1->setText(QStringLiteral("HDSH"));
        f->myFindUnits();
        QCOMPARE(f->myUnitID(), QString::number(partner));
        QCOMPARE(f->Edit7->text(), QStringLiteral("30"));
        QCOMPARE(save("0"), QString());
        QCOMPARE(env->messages.texts(), QStringList{"收款金额 不能为空！"});
        QCOMPARE(f->focusWidget(), f->Edit7);
        for (const char *bad : {"-", ".", "1.2.3"}) {
            QCOMPARE(save(QString::fromLatin1(bad)), QString());
            QCOMPARE(env->messages.texts(), QStringList{"收款金额 不是有效的数字，请重新录入！"});
        }
        QCOMPARE(env->count("USK") + env->count("SA_List"), 0);

        QCOMPARE(save("0.0"), QStringLiteral("SK2401050001"));
        QCOMPARE(env->messages.texts(), QStringList{"收款单 保存成功！"});
        QCOMPARE(env->rows("SELECT theType, theNum, IMoney, OMoney FROM SA_List"), QStringList{"收款单|SK2401050001|0|0"});
        // 连续新增: cleared for the next receipt, payee and method kept.
        QVERIFY(f->isVisible());
        QCOMPARE((QStringList{f->Edit1->text(), f->Edit7->text(), f->myUnitID()}), (QStringList{"", "", ""}));
        QCOMPARE(f->DBLookupComboBox3->currentText(), QStringLiteral("掌柜"));

        f->Edit1->setText(QStringLiteral("宏达"));
        f->myFindUnits();
        QCOMPARE(save("-50"), QStringLiteral("SK2401050002"));
        f->reject();
    });
    main.menuItem(QStringLiteral("N31"))->setVisible(true);
    main.menuItem(QStringLiteral("N31"))->trigger();
    QVERIFY(ran);
    QCOMPARE(balances(*env, partner), QStringLiteral("80|0"));
    QCOMPARE(env->rows("SELECT theMoney, theDX, DT, DNum FROM USK ORDER BY ID"), (QStringList{"0|||", "-50|伍拾元整||"}));
}

void TestMoneyForms::settleFromADocumentList_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("item");          // popup command
    QTest::addColumn<QString>("form");          // the form it opens
    QTest::addColumn<QString>("remark");        // the remark prefix
    QTest::addColumn<QString>("refusal");       // once settled: head, then tail after the number
    QTest::addColumn<QString>("balance");       // theYS|theYF while outstanding
    QTest::addColumn<QString>("twin");          // a type whose first number of the day is the same

    const QString pay = QStringLiteral(" 应付金额为零，不能付款！"), receive = QStringLiteral(" 应收金额为零，不能收款！");
    QTest::newRow("product sale") << "XS" << "S1" << "TfrmSK_In" << "商品销售单号："
                                  << "销售单 |" + receive << "60|0" << "CXS";
    QTest::newRow("material purchase return") << "CT" << "S1" << "TfrmSK_In" << "材料采购退货单号："
                                              << "材料采购退货单 |" + receive << "0|-60" << "SCT";
    QTest::newRow("product purchase return") << "SCT" << "S1" << "TfrmSK_In" << "商品采购退货单号："
                                             << "商品采购退货单 |" + receive << "0|-60" << "CT";
    QTest::newRow("product order") << "DD" << "S1" << "TfrmSK_In" << "商品订单号："
                                   << "商品订单 |" + receive << "60|0" << "CDD";
    QTest::newRow("material sale") << "CXS" << "S1" << "TfrmSK_In" << "材料销售单号："
                                   << "材料销售单 |" + receive << "60|0" << "XS";
    QTest::newRow("material purchase") << "CG" << "F1" << "TfrmFK_In" << "材料采购单号："
                                       << "采购单 |" + pay << "0|60" << "SCG";
    QTest::newRow("product sales return") << "XT" << "F1" << "TfrmFK_In" << "销售退货单号："
                                          << "销售退货单 |" + pay << "-60|0" << "CXT";
    QTest::newRow("material order") << "CDD" << "F1" << "TfrmFK_In" << "材料订单单号："
                                    << "材料订单 |" + pay << "0|60" << "DD";
    QTest::newRow("product purchase") << "SCG" << "F1" << "TfrmFK_In" << "商品采购单号："
                                      << "商品采购单 |" + pay << "0|60" << "CG";
    QTest::newRow("material sales return") << "CXT" << "S1" << "TfrmFK_In" << "材料销售退货单号："
                                           << "材料销售退货单 |" + pay << "-60|0" << "XT";
}

// 收款 / 付款 on a document with 60 outstanding: the form comes prefilled,
// saves the whole amount, settles exactly that document (not its twin of
// the same number), gives back only the balance the document moved, and
// the list shows it settled. Deleting the receipt or payment from its own
// list reopens the document as it was.
void TestMoneyForms::settleFromADocumentList()
{
    QFETCH(QString, code);
    QFETCH(QString, item);
    QFETCH(QString, form);
    QFETCH(QString, remark);
    QFETCH(QString, refusal);
    QFETCH(QString, balance);
    QFETCH(QString, twin);
    const reg::DocType &t = *reg::byCode(code);
    const reg::DocType &tw = *reg::byCode(twin);
    auto itemOf = [&](const reg::DocType &d) { return d.itemSide == reg::Side::Material ? material : product; };
    const QString num = saveTrade(t.doc(), partner, itemOf(t), 40);
    QCOMPARE(balances(*env, partner), balance);
    QCOMPARE(saveTrade(tw.doc(), partner, itemOf(tw), 40), num);
    env->conn().exec(QStringLiteral("UPDATE SUnits SET theYS = 0, theYF = 0"));   // both documents' balances aside
    const QString twinRow = QStringLiteral("SELECT theSJ, theYE, theDel FROM %1").arg(reg::qs(tw.header));
    const QStringList twinBefore = env->rows(twinRow);
    const int cash = env->count("SA_List");

    auto w = openList(QStringLiteral("Tfrm%1_M").arg(code));
    w->BitBtn1Click();
    selectRow(*w, rowOf(*w, "theNum", num));
    QString paid;
    QVERIFY(onSettleForm(*w, item, [&](TSettleForm *f) {
        QCOMPARE(QString::fromLatin1(f->metaObject()->className()), form);
        QCOMPARE(f->parent(), w.get());
        QCOMPARE((QStringList{f->Edit1->text(), f->Edit2->text(), f->Edit3->text(), f->Edit4->text(), f->Edit7->text(),
                              f->Edit8->text(), f->myUnitID()}),
                 (QStringList{"宏达商行", "王五", "0571-8888", "杭州", "60", remark + num, QString::number(partner)}));
        QCOMPARE((QStringList{f->myFrom, f->myDT, f->myDNum}), (QStringList{code + "_M", reg::qs(t.settleWord), num}));
        QVERIFY(!f->GroupBox1->isEnabled());
        QVERIFY(f->CheckBox1->isHidden() && !f->CheckBox1->isChecked());
        // The remark can still be edited and is saved as it stands.
        f->Edit8->setText(remark + num + QStringLiteral(" 结清"));
        paid = f->BitBtn1Click();
        QVERIFY(!f->isVisible());
    }));
    QVERIFY(!paid.isEmpty());
    // Settled: the list shows it at once; the balance the document moved is
    // given back (and only that one).
    const int row = rowOf(*w, "theNum", num);
    QCOMPARE(w->headerModel()->text(row, "theSJ"), QStringLiteral("100"));
    QCOMPARE(w->headerModel()->text(row, "theYE"), QStringLiteral("0"));
    QStringList back;
    for (const QString &b : balance.split(QLatin1Char('|')))
        back << dm::numText(-b.toDouble());
    QCOMPARE(balances(*env, partner), back.join(QLatin1Char('|')));
    QCOMPARE(env->count("SA_List"), cash + 1);
    const QString table = reg::qs(reg::get(*t.settledBy).header);
    QCOMPARE(env->rows(QStringLiteral("SELECT theNum, theMoney, DT, DNum, DJID, Remark FROM %1").arg(table)),
             QStringList{QString("%1|60|%2|%3|%4|%5 结清").arg(paid, reg::qs(t.settleWord), num).arg(t.id).arg(remark + num)});
    QCOMPARE(env->rows(twinRow), twinBefore);

    // A second 收款 / 付款 is refused with the list's text.
    env->messages.clear();
    selectRow(*w, row);
    QVERIFY(!onSettleForm(*w, item, [](TSettleForm *) {}));
    QCOMPARE(env->messages.texts(), QStringList{refusal.section('|', 0, 0) + num + refusal.section('|', 1)});

    // Deleted from 收款管理 / 付款管理: the document is open again, the balance back.
    auto money = openList(t.settledBy == Doc::SK ? QStringLiteral("TfrmSK_M") : QStringLiteral("TfrmFK_M"));
    money->BitBtn1Click();
    selectRow(*money, rowOf(*money, "theNum", paid));
    env->messages.answers = {true};
    money->popupAction("D1")->trigger();
    QCOMPARE(money->headerModel()->rowCount(), 0);
    QCOMPARE(env->rows(QStringLiteral("SELECT theSJ, theYE, theDel FROM %1").arg(reg::qs(t.header))),
             QStringList{"40|60|否"});
    QCOMPARE(balances(*env, partner), QStringLiteral("0|0"));
    QCOMPARE(env->rows(twinRow), twinBefore);
    const bool in = t.settledBy == Doc::SK;
    QCOMPARE(env->rows("SELECT theType, theNum, IMoney, OMoney FROM SA_List ORDER BY ID DESC LIMIT 1"),
             QStringList{QString("%1|%2|%3|%4").arg(in ? "收款删除" : "付款删除", paid, in ? "0" : "60", in ? "60" : "0")});
}

void TestMoneyForms::settledDocumentRefusesItsDelete()
{
    const QString sale = saveTrade(Doc::XS, partner, product, 30);   // 应收 70
    auto w = openList("TfrmXS_M");
    w->BitBtn1Click();
    selectRow(*w, 0);
    QString receipt;
    QVERIFY(onSettleForm(*w, "S1", [&](TSettleForm *f) { receipt = f->BitBtn1Click(); }));
    QCOMPARE(w->headerModel()->text(0, "theYE"), QStringLiteral("0"));
    QCOMPARE(balances(*env, partner), QStringLiteral("0|0"));

    // Refused before the question, naming the receipt; nothing written.
    auto everything = [&] {
        QStringList all;
        for (const char *t : {"UXS", "USK", "SUnits", "SA_List", "USP_KC", "SSP_List"})
            all << env->rows(QStringLiteral("SELECT * FROM %1").arg(QString::fromLatin1(t)));
        return all;
    };
    env->messages.clear();
    const QStringList before = everything();
    w->popupAction("D1")->trigger();
    QCOMPARE(env->messages.texts(), QStringList{"商品销售单 " + sale + " 已有收款单 " + receipt + "，请先删除！"});
    QCOMPARE(env->messages.boxes.first().kind, ui::BoxKind::Information);
    QCOMPARE(everything(), before);

    // The receipt deleted first, the sale goes; balances and cash net to zero.
    auto receipts = openList("TfrmSK_M");
    receipts->BitBtn1Click();
    selectRow(*receipts, 0);
    env->messages.answers = {true};
    receipts->popupAction("D1")->trigger();
    QCOMPARE(env->rows("SELECT theSJ, theYE FROM UXS"), QStringList{"30|70"});
    env->messages.clear();
    env->messages.answers = {true};
    w->popupAction("D1")->trigger();
    QCOMPARE(env->messages.texts(), QStringList{"确认要删除吗？该删除将不可恢复！"});
    QCOMPARE(w->headerModel()->rowCount(), 0);
    QCOMPARE(balances(*env, partner), QStringLiteral("0|0"));
    QCOMPARE(env->scalar("SELECT SUM(IMoney) - SUM(OMoney) FROM SA_List"), QStringLiteral("0"));
    QCOMPARE(env->count("SA_List"), 4);
    QCOMPARE(env->scalar("SELECT theCount FROM USP_KC"), QStringLiteral("0"));
}

// A receipt another copy saves while the clerk reads the delete's question
// settles the sale after the check before the question: the delete's own
// transaction refuses it in the same words, in the same plain box over the
// list, once it has rolled back, and nothing of the delete stays.
void TestMoneyForms::receiptWhileAskedRefusesTheDelete()
{
    const QString sale = saveTrade(Doc::XS, partner, product, 30);   // 应收 70
    auto w = openList("TfrmXS_M");
    w->BitBtn1Click();
    selectRow(*w, 0);

    struct ReceiptAtQuestion : testkit::MessageRecorder {
        std::function<void()> atQuestion;
        bool answer(const ui::Box &box, bool defaultYes) override
        {
            if (atQuestion)
                std::exchange(atQuestion, {})();
            return MessageRecorder::answer(box, defaultYes);
        }
    } sink;
    QString receipt;
    testkit::OtherCopy other;
    sink.atQuestion = [&] {
        docs::SettlementInput in;
        in.partnerName = QStringLiteral("宏达商行");
        in.unitId = QString::number(partner);
        in.myDate = QStringLiteral("2024-01-05");
        in.amount = QStringLiteral("70");
        in.person = QStringLiteral("张三");
        in.method = QStringLiteral("现金");
        in.settles = {&reg::get(Doc::XS), sale};
        QVERIFY(other.run([&] { receipt = docs::save(frmDM->ADOConnection1, in); }));
    };
    sink.answers = {true};
    const QStringList before = env->rows("SELECT theDel, theYE FROM UXS");
    ui::setMessageSink(&sink);
    w->popupAction("D1")->trigger();
    ui::setMessageSink(&env->messages);

    QVERIFY(!receipt.isEmpty());
    QCOMPARE(sink.texts(), (QStringList{"确认要删除吗？该删除将不可恢复！",
                                       "商品销售单 " + sale + " 已有收款单 " + receipt + "，请先删除！"}));
    QCOMPARE(sink.boxes.last().kind, ui::BoxKind::Information);
    QCOMPARE(before, QStringList{"否|70"});
    QCOMPARE(env->rows("SELECT theDel, theYE FROM UXS"), QStringList{"否|0"});   // the receipt's, not the delete's
    QCOMPARE(env->count("SA_List"), 2);   // the sale's and the receipt's cash rows
    QCOMPARE(env->conn().transactionDepth(), 0);
}

// 付款 / 收款 of the partner management: the whole balance, the partner box
// open to another search, the list refreshed after the save.
void TestMoneyForms::partnerManagement()
{
    const qint64 other = env->addPartner(QStringLiteral("远东贸易"));
    env->conn().exec("UPDATE SUnits SET theYF = 350, theYS = 120.5 WHERE ID = ?", {partner});
    env->conn().exec("UPDATE SUnits SET thePY = 'YDMY', theYS = 40 WHERE ID = ?", {other});
    auto w = openList("TfrmUnits_M");
    w->BitBtn1Click();
    selectRow(*w, rowOf(*w, "theName", "宏达商行"));
    QVERIFY(onSettleForm(*w, "N1", [&](TSettleForm *f) {
        QCOMPARE(QString::fromLatin1(f->metaObject()->className()), QStringLiteral("TfrmFK_In"));
        QCOMPARE((QStringList{f->myFrom, f->myUnitID(), f->Edit1->text(), f->Edit7->text()}),
                 (QStringList{"U", QString::number(partner), "宏达商行", "350"}));
        QVERIFY(f->GroupBox1->isEnabled() && f->CheckBox1->isHidden());
        QCOMPARE(f->focusWidget(), f->Edit7);
        QVERIFY(!f->BitBtn1Click().isEmpty());
    }));
    QCOMPARE(w->headerModel()->text(rowOf(*w, "theName", "宏达商行"), "theYF"), QStringLiteral("0"));

    // A new search replaces the partner and the amount.
    selectRow(*w, rowOf(*w, "theName", "宏达商行"));
    QVERIFY(onSettleForm(*w, "S1", [&](TSettleForm *f) {
        QCOMPARE(f->Edit7->text(), QStringLiteral("120.5"));
        f->Edit1->setText("YDMY");
        f->Edit2->clear();
        f->Edit3->clear();
        f->Edit4->clear();
        f->myFindUnits();
        QCOMPARE((QStringList{f->myUnitID(), f->Edit7->text()}), (QStringList{QString::number(other), "40"}));
        QVERIFY(!f->BitBtn1Click().isEmpty());
    }));
    QCOMPARE(balances(*env, partner), QStringLiteral("120.5|0"));
    QCOMPARE(balances(*env, other), QStringLiteral("0|0"));
    QCOMPARE(w->headerModel()->text(rowOf(*w, "theName", "远东贸易"), "theYS"), QStringLiteral("0"));
    QCOMPARE(env->rows("SELECT DT, DNum, DJID FROM USK"), QStringList{"||0"});
}

void TestMoneyForms::expenseForm()
{
    TfrmMain main;
    bool ran = false;
    testkit::whenModal<TfrmOut_In>([&](TfrmOut_In *f) {
        ran = true;
        QCOMPARE(f->windowTitle(), QStringLiteral("费用单"));
        QVERIFY(!f->GroupBox1 && !f->StringGrid1);
        env->messages.clear();
        QCOMPARE(f->BitBtn1Click(), QString());
        QCOMPARE(env->messages.texts(), QStringList{"请选择 费用名称！"});
        QCOMPARE(f->focusWidget(), f->DBLookupComboBox1);
        testkit::choose(f->DBLookupComboBox1, QStringLiteral("电费"));
        f->Edit1->setText(QStringLiteral("一月"));
        f->Edit2->setText(QStringLiteral("-"));
        env->messages.clear();
        QCOMPARE(f->BitBtn1Click(), QString());
        QCOMPARE(env->messages.texts(), QStringList{"费用金额 不是有效的数字，请重新录入！"});
        QCOMPARE(f->focusWidget(), f->Edit2);
        f->Edit2->setText(QStringLiteral("0"));
        QCOMPARE(f->BitBtn1Click(), QStringLiteral("FY2401050001"));
        // 连续新增 keeps the expense name and the people; focus on the description.
        QCOMPARE(f->DBLookupComboBox1->currentText(), QStringLiteral("电费"));
        QCOMPARE(f->focusWidget(), f->Edit1);
        f->Edit1->setText(QStringLiteral("二月"));
        f->Edit2->setText(QStringLiteral("-88.8"));
        QCOMPARE(f->BitBtn1Click(), QStringLiteral("FY2401050002"));
        f->reject();
    });
    main.menuItem(QStringLiteral("N126"))->setVisible(true);
    main.menuItem(QStringLiteral("N126"))->trigger();
    QVERIFY(ran);
    QCOMPARE(env->rows("SELECT theNum, theOType, theOMemo, theMoney, theMW, theMT, theJSR, theDX FROM UFY ORDER BY ID"),
             (QStringList{"FY2401050001|电费|一月|0|掌柜|现金|店小二|", "FY2401050002|电费|二月|-88.8|掌柜|现金|店小二|捌拾捌元捌角"}));
    QCOMPARE(env->count("SA_List"), 0);
}

void TestMoneyForms::menuOpensEachForm()
{
    TfrmMain main;
    const struct {
        const char *item;
        const char *form;
        const char *box;
    } items[] = {{"N31", "TfrmSK_In", "收款信息"}, {"N27", "TfrmFK_In", "付款信息"}, {"N126", "TfrmOut_In", "费用信息"}};
    for (const auto &i : items) {
        QString opened, box;
        testkit::whenModal<entry::TEntryForm>([&](entry::TEntryForm *f) {
            opened = QString::fromLatin1(f->metaObject()->className());
            box = f->docBox->title();
            f->reject();
        });
        main.menuItem(QLatin1String(i.item))->setVisible(true);
        main.menuItem(QLatin1String(i.item))->trigger();
        QCOMPARE(opened, QLatin1String(i.form));
        QCOMPARE(box, QString::fromUtf8(i.box));
    }
    QVERIFY(env->messages.texts().isEmpty());
}

void TestMoneyForms::filledAmountReplacedByTyping_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("filled");
    QTest::newRow("收款单: what the customer owes") << "TfrmSK_In" << "900";
    QTest::newRow("付款单: what is owed to the supplier") << "TfrmFK_In" << "900";
    QTest::newRow("材料采购单: the amount paid, the total") << "TfrmCG_In" << "10";
}

// An amount the form fills in (the balance a partner pick brings, the
// amount paid a purchase sets to its total) is selected when the clerk
// comes to it, by a click or Tab or where the pick puts him, so what he
// types replaces it; a click into it once he has typed there puts the
// cursor as in any field.
void TestMoneyForms::filledAmountReplacedByTyping()
{
    QFETCH(QString, form);
    QFETCH(QString, filled);
    env->conn().exec("UPDATE SUnits SET theType = '两者皆是', theYS = 900, theYF = 900 WHERE ID = ?", {partner});
    std::unique_ptr<entry::TEntryForm> f = testkit::openEntry(form);
    QVERIFY(f);
    f->show();
    QVERIFY(QTest::qWaitForWindowActive(f.get()));
    const bool pick = form != QLatin1String("TfrmCG_In");
    const auto fill = [&] {
        if (pick) {
            f->Edit1->setText(QStringLiteral("宏达"));
            f->myFindUnits();
        } else {
            testkit::typeLine(*f, 1, QStringLiteral("CL000001"));
        }
        QCOMPARE(f->Edit7->text(), filled);
    };
    const auto clickAtTheEnd = [](QLineEdit *e) {
        QTest::mouseClick(e, Qt::LeftButton, Qt::NoModifier, QPoint(e->width() - 4, e->height() / 2));
    };
    fill();
    if (pick) {
        // The pick puts the clerk on the amount.
        QCOMPARE(QApplication::focusWidget(), f->Edit7);
        testkit::typeFocused(QStringLiteral("5"));
        QCOMPARE(f->Edit7->text(), QStringLiteral("5"));
        fill();   // picked again: the field keeps the focus, and the figure is new
    }

    clickAtTheEnd(f->Edit7);
    QCOMPARE(QApplication::focusWidget(), f->Edit7);
    testkit::typeFocused(QStringLiteral("600"));
    QCOMPARE(f->Edit7->text(), QStringLiteral("600"));
    // A second click inside puts the cursor where it lands.
    clickAtTheEnd(f->Edit7);
    testkit::typeFocused(QStringLiteral("1"));
    QCOMPARE(f->Edit7->text(), QStringLiteral("6001"));
    // Left and clicked into again.
    clickAtTheEnd(f->Edit8);
    QCOMPARE(QApplication::focusWidget(), f->Edit8);
    clickAtTheEnd(f->Edit7);
    testkit::typeFocused(QStringLiteral("7"));
    QCOMPARE(f->Edit7->text(), QStringLiteral("7"));
    // Left with Shift+Tab, come back with Tab.
    testkit::keyFocused(Qt::Key_Backtab, Qt::ShiftModifier);
    QVERIFY(QApplication::focusWidget() != f->Edit7);
    testkit::keyFocused(Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), f->Edit7);
    testkit::typeFocused(QStringLiteral("8"));
    QCOMPARE(f->Edit7->text(), QStringLiteral("8"));
}

void TestMoneyForms::pickInTheLookupThenType_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("pick");   // how the row is taken in the lookup dialog
    QTest::addColumn<QString>("owed");   // the balance the pick fills in
    for (const char *pick : {"Enter", "double click"}) {
        QTest::addRow("收款单, %s", pick) << "TfrmSK_In" << pick << "609493.89";
        QTest::addRow("付款单, %s", pick) << "TfrmFK_In" << pick << "320621.5175";
    }
}

// The clerk types a name two partners match and Enter; the lookup lists
// both and he takes one (Enter or a double click): the amount is filled
// with what the partner owes and, once the desktop gives the form back its
// activation, the figure is selected, so the 600 he types replaces it. 保存
// stores 600 and takes 600 off the balance.
void TestMoneyForms::pickInTheLookupThenType()
{
    QFETCH(QString, form);
    QFETCH(QString, pick);
    QFETCH(QString, owed);
    const bool receipt = form == QLatin1String("TfrmSK_In");
    const QString balance = receipt ? QStringLiteral("theYS") : QStringLiteral("theYF");
    env->addPartner(QStringLiteral("宏达五金"));   // listed first
    env->conn().exec(QStringLiteral("UPDATE SUnits SET %1 = ?").arg(balance), {owed.toDouble()});
    rt.theUserP = QStringLiteral("否");   // no preview after a save
    std::unique_ptr<entry::TEntryForm> f = testkit::openEntry(form);
    QVERIFY(f);
    f->show();
    QVERIFY(QTest::qWaitForWindowActive(f.get()));
    testkit::RealBoxes boxes(env->messages);

    int listed = 0;
    testkit::whenModal<TfrmFindUnits>([&](TfrmFindUnits *d) {
        listed = d->ADOQuery1.recordCount();
        QAbstractItemView *rows = d->DBGrid1;
        if (pick == QLatin1String("Enter")) {
            QTest::keyClick(rows, Qt::Key_Return);
        } else {
            // A double click as the platform delivers it: press, release,
            // the double click, release.
            const QPoint at = rows->visualRect(rows->currentIndex()).center();
            QTest::mouseClick(rows->viewport(), Qt::LeftButton, Qt::NoModifier, at);
            QTest::mouseDClick(rows->viewport(), Qt::LeftButton, Qt::NoModifier, at);
            QTest::mouseRelease(rows->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        }
    });
    f->Edit1->setFocus();
    testkit::typeFocused(QStringLiteral("宏达"));
    testkit::keyFocused(Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(!f->myUnitID().isEmpty(), testkit::kWaitMs);
    QCOMPARE(listed, 2);
    QCOMPARE(f->Edit1->text(), QStringLiteral("宏达五金"));
    QCOMPARE(f->Edit7->text(), owed);
    // The dialog has gone; the desktop activates the form again.
    testkit::settle();
    f->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.get()));
    QCOMPARE(QApplication::focusWidget(), f->Edit7);

    testkit::typeFocused(QStringLiteral("600"));
    QCOMPARE(f->Edit7->text(), QStringLiteral("600"));
    QTest::mouseClick(f->BitBtn1, Qt::LeftButton);
    QCOMPARE(boxes.dismissedNow(), 1);
    QCOMPARE(env->messages.texts(), QStringList{f->windowTitle() + QStringLiteral(" 保存成功！")});
    const QString table = receipt ? QStringLiteral("USK") : QStringLiteral("UFK");
    const QString picked = env->scalar("SELECT ID FROM SUnits WHERE theName = '宏达五金'");
    QCOMPARE(env->rows(QStringLiteral("SELECT UID, theMoney FROM %1").arg(table)), QStringList{picked + "|600"});
    QCOMPARE(env->scalar(QStringLiteral("SELECT %1 FROM SUnits WHERE ID = ?").arg(balance), {picked}),
             dm::numText(owed.toDouble() - 600));
    QCOMPARE(env->scalar(QStringLiteral("SELECT %1 FROM SUnits WHERE ID = ?").arg(balance), {partner}), owed);
}

// A figure the form filled in, with its four decimals: a digit typed
// after it would be a fifth, a letter no figure; each is refused with its
// box as it is typed, never dropped without a word, and the clerk goes on
// where he was. It may be edited in place or shortened, and 保存 stores
// what the field shows.
void TestMoneyForms::filledFigureKeepsTheRule()
{
    env->conn().exec("UPDATE SUnits SET theType = '两者皆是', theYF = 320621.5175 WHERE ID = ?", {partner});
    rt.theUserP = QStringLiteral("否");
    std::unique_ptr<entry::TEntryForm> f = testkit::openEntry(QStringLiteral("TfrmFK_In"));
    QVERIFY(f);
    f->show();
    QVERIFY(QTest::qWaitForWindowActive(f.get()));
    testkit::RealBoxes boxes(env->messages);
    f->Edit1->setFocus();
    testkit::typeFocused(QStringLiteral("HDSH"));
    testkit::keyFocused(Qt::Key_Return);
    QCOMPARE(f->Edit7->text(), QStringLiteral("320621.5175"));
    QCOMPARE(QApplication::focusWidget(), f->Edit7);
    // A click selects the figure, a second puts the cursor at its end.
    const QPoint end(f->Edit7->width() - 4, f->Edit7->height() / 2);
    QTest::mouseClick(f->Edit7, Qt::LeftButton, Qt::NoModifier, end);
    QTest::mouseClick(f->Edit7, Qt::LeftButton, Qt::NoModifier, end);
    QVERIFY(!f->Edit7->hasSelectedText());
    enter(boxes, f->Edit7, QStringLiteral("typed"), QStringLiteral("6x"));
    QCOMPARE(env->messages.texts(), (QStringList{"付款金额 最多4位小数！", "“320621.5175x” 不是有效的数字！"}));
    QCOMPARE(f->Edit7->text(), QStringLiteral("320621.5175"));
    QCOMPARE(QApplication::focusWidget(), f->Edit7);
    testkit::keyFocused(Qt::Key_Left, Qt::ShiftModifier);
    testkit::typeFocused(QStringLiteral("9"));
    QCOMPARE(f->Edit7->text(), QStringLiteral("320621.5179"));
    testkit::keyFocused(Qt::Key_Backspace);
    testkit::typeFocused(QStringLiteral("4"));
    QCOMPARE(f->Edit7->text(), QStringLiteral("320621.5174"));

    env->messages.clear();
    QTest::mouseClick(f->BitBtn1, Qt::LeftButton);
    QCOMPARE(boxes.dismissedNow(), 3);
    QCOMPARE(env->messages.texts(), QStringList{"付款单 保存成功！"});
    QCOMPARE(env->scalar("SELECT theMoney FROM UFK"), QStringLiteral("320621.5174"));
    QCOMPARE(balances(*env, partner), QStringLiteral("0|0.0001"));
}

void TestMoneyForms::amountFieldsKeepTheRule_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("how");      // what the clerk does (enter), or "typed, 保存": 保存 clicked before the box has shown
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("box");      // "" for none
    QTest::addColumn<QString>("field");    // what the field holds after
    QTest::addColumn<QString>("stored");   // what 保存 then stores
    const QString notNumber = QStringLiteral(" 不是有效的数字！");
    const auto quoted = [&](const char *text) { return "“" + QString::fromUtf8(text) + "”" + notNumber; };
    const struct {
        const char *form;
        const char *label;
        const char *held;   // the figure the form filled in
        bool negative;      // whether the field takes a sign
    } forms[] = {{"TfrmFK_In", "付款金额", "900", true},
                 {"TfrmSK_In", "收款金额", "900", true},
                 {"TfrmCG_In", "付款金额", "10", false}};
    for (const auto &f : forms) {
        const QString label = QString::fromUtf8(f.label), held = QString::fromLatin1(f.held);
        const auto row = [&](const char *name, const char *how, const char *text, const QString &box,
                             const QString &field, const QString &stored = {}) {
            QTest::addRow("%s: %s", f.form, name)
                << f.form << how << QString::fromUtf8(text) << box << field << (stored.isEmpty() ? field : stored);
        };
        // What the rule says in the field's own words, in each form.
        row("12 digits", "Ctrl+V", "123456789012", label + " 超出允许范围！", held);
        row("12 digits typed", "typed", "123456789012", label + " 超出允许范围！", "12345678901");
        row("a fifth decimal", "Ctrl+V", "1.12345", label + " 最多4位小数！", held);
        row("keys typed ahead of the box", "typed ahead", "1.123456", label + " 最多4位小数！", "1.1234");
        // A receipt or payment may be negative; the amount paid of a purchase not.
        if (f.negative) {
            row("a negative figure", "Ctrl+V", "-5", "", "-5");
            row("a full-width minus and the point first", "typed", "－.5", "", "-.5", "-0.5");
        } else {
            row("a negative figure", "Ctrl+V", "-5", quoted("-5"), held);
            row("a full-width minus", "typed ahead", "－.5", quoted("-"), held);
        }
        if (QByteArray(f.form) != "TfrmFK_In")
            continue;
        // The same keys reach every figure field: the payment's shows them.
        row("letters", "Ctrl+V", "12x", quoted("12x"), held);
        row("letters, 粘贴", "粘贴", "12x", quoted("12x"), held);
        row("letters typed ahead", "typed ahead", "12x", quoted("12x"), "12");
        row("a letter typed", "typed", "12x5", quoted("12x"), "125");
        row("an exponent", "Ctrl+V", "1e5", quoted("1e5"), held);
        row("an exponent typed ahead", "typed ahead", "1e5", quoted("1e"), "1");
        row("a second point typed", "typed", "1.2.", quoted("1.2."), "1.2");
        row("a unit committed", "committed", "12元", quoted("12元"), held);
        row("full-width digits", "Ctrl+V", "１２", "", "12");
        row("full-width digits typed", "typed", "１２．５", "", "12.5");
        row("full-width digits typed ahead", "typed ahead", "１２．５", "", "12.5");
        row("an input method's digit typed ahead of the box", "typed ahead", "1x２", quoted("1x"), "1");
        row("the ideographic full stop typed", "typed", "１２。５", "", "12.5");
        row("full-width digits committed", "committed", "１２．５", "", "12.5");
        row("a copied cell's blanks and line end", "Ctrl+V", " １２．５\r\n", "", "12.5");
        row("a copied cell dropped", "dropped", " １２\r\n", "", held + "12");
        row("the point first", "typed", ".5", "", ".5", "0.5");
        row("eleven digits", "Ctrl+V", "99999999999", "", "99999999999");
        row("eleven digits typed", "typed", "99999999999", "", "99999999999");
        row("the largest figure, 粘贴", "粘贴", "-99999999999.9999", "", "-99999999999.9999");
        row("a fifth decimal, Shift+Insert", "Shift+Insert", "1.12345", label + " 最多4位小数！", held);
        row("a fifth decimal typed", "typed", "1.12345", label + " 最多4位小数！", "1.1234");
        row("保存 clicked before the box", "typed, 保存", "1.12345", label + " 最多4位小数！", "1.1234");
    }
}

// Into the amount of a payment or a receipt, and the amount paid of a
// purchase, filled in by the form and selected as the clerk comes to it
// with Tab: what the clerk types or pastes keeps the number rule at once,
// as a grid's cell does. A full-width figure goes in as its own, and a
// figure begun with its point or sign waits for the rest. Any other text is
// refused with the box a cell would show, once the key's handling is over,
// and the field keeps what it held (keys typed before the box has shown go
// with the refused one; 保存 clicked then shows the box and saves nothing);
// a copied cell's blanks are left out. 保存 then stores what the field
// shows.
void TestMoneyForms::amountFieldsKeepTheRule()
{
    QFETCH(QString, form);
    QFETCH(QString, how);
    QFETCH(QString, text);
    QFETCH(QString, box);
    QFETCH(QString, field);
    QFETCH(QString, stored);
    std::unique_ptr<entry::TEntryForm> f = openFilled(form);
    QVERIFY(f);
    QCOMPARE(f->myUnitID(), QString::number(partner));
    const bool purchase = form == QLatin1String("TfrmCG_In");
    const QString held = f->Edit7->text();
    QCOMPARE(held, purchase ? QStringLiteral("10") : QStringLiteral("900"));
    f->Edit7->setFocus(Qt::TabFocusReason);
    QVERIFY(f->Edit7->hasSelectedText());

    const QString table = form == QLatin1String("TfrmFK_In")   ? QStringLiteral("UFK")
                          : form == QLatin1String("TfrmSK_In") ? QStringLiteral("USK")
                                                               : QStringLiteral("UCG");
    testkit::RealBoxes boxes(env->messages);
    if (how == QStringLiteral("typed, 保存")) {
        // The box comes with the click, in place of the one waiting; nothing is saved.
        enter(boxes, f->Edit7, QStringLiteral("typed ahead"), text);
        QTest::mouseClick(f->BitBtn1, Qt::LeftButton);
        QCOMPARE(boxes.dismissed, 1);
        QCOMPARE(env->count(table), 0);
    } else {
        enter(boxes, f->Edit7, how, text);
    }
    QCOMPARE(boxes.dismissedNow(), box.isEmpty() ? 0 : 1);
    testkit::backTo(f.get());
    QCOMPARE(env->messages.texts(), box.isEmpty() ? QStringList() : QStringList{box});
    QCOMPARE(f->Edit7->text(), field);
    QCOMPARE(QApplication::focusWidget(), f->Edit7);

    env->messages.clear();
    QTest::mouseClick(f->BitBtn1, Qt::LeftButton);
    QCOMPARE(boxes.dismissedNow(), box.isEmpty() ? 1 : 2);
    QCOMPARE(env->messages.texts(), QStringList{f->windowTitle() + QStringLiteral(" 保存成功！")});
    QCOMPARE(env->scalar(QStringLiteral("SELECT %1 FROM %2").arg(purchase ? "theSJ" : "theMoney", table)), stored);
    QApplication::clipboard()->clear();
}

void TestMoneyForms::everyFigureField_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("field");   // its object name
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("negative");   // whether it takes a sign
    QTest::newRow("付款单 付款金额") << "TfrmFK_In" << "Edit7" << "付款金额" << true;
    QTest::newRow("收款单 收款金额") << "TfrmSK_In" << "Edit7" << "收款金额" << true;
    QTest::newRow("费用单 费用金额") << "TfrmOut_In" << "Edit2" << "费用金额" << true;
    QTest::newRow("材料采购单 付款金额") << "TfrmCG_In" << "Edit7" << "付款金额" << false;
    QTest::newRow("商品销售单 收款金额") << "TfrmXS_In" << "Edit7" << "收款金额" << false;
    QTest::newRow("外发出库单 物流费") << "TfrmCWFO_In" << "Edit2" << "物流费" << false;
    QTest::newRow("外发入库单 加工费") << "TfrmCWFI_In" << "Edit2" << "加工费" << false;
}

// Every figure field of the documents takes the same keys: a full-width
// figure as its own, the eleven digits the rule allows; it refuses a key
// no figure has (a sign where it takes none) and a fifth decimal with the
// box naming it, keys typed before the box going with it.
void TestMoneyForms::everyFigureField()
{
    QFETCH(QString, form);
    QFETCH(QString, field);
    QFETCH(QString, label);
    QFETCH(bool, negative);
    std::unique_ptr<entry::TEntryForm> f = testkit::openEntry(form);
    QVERIFY(f);
    f->show();
    QVERIFY(QTest::qWaitForWindowActive(f.get()));
    auto *e = f->findChild<QLineEdit *>(field);
    QVERIFY(e);
    e->setFocus(Qt::TabFocusReason);
    testkit::RealBoxes boxes(env->messages);
    const QString notNumber = QStringLiteral(" 不是有效的数字！");
    const struct {
        bool over;   // over the whole figure (Ctrl+A first), else after it
        const char *how, *text;
        QString box, after;
    } actions[] = {
        {true, "typed ahead", "1e5", "“1e”" + notNumber, "1"},
        {false, "typed", "１．５", "", "11.5"},
        {true, "Ctrl+V", "1.12345", label + " 最多4位小数！", "11.5"},
        {true, "typed ahead", "－.5", negative ? QString() : "“-”" + notNumber, negative ? "-.5" : "11.5"},
        {true, "Ctrl+V", " 99999999999\r\n", "", "99999999999"},
    };
    QStringList told;
    for (const auto &action : actions) {
        if (action.over)
            testkit::keyFocused(Qt::Key_A, Qt::ControlModifier);
        enter(boxes, e, QString::fromLatin1(action.how), QString::fromUtf8(action.text));
        if (!action.box.isEmpty())
            told << action.box;
        QCOMPARE(boxes.dismissedNow(), told.size());
        testkit::backTo(f.get());
        QCOMPARE(env->messages.texts(), told);
        QCOMPARE(e->text(), action.after);
        QCOMPARE(QApplication::focusWidget(), e);
    }
    QApplication::clipboard()->clear();
}

void TestMoneyForms::unfinishedFigureJudgedAtSave_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("box");   // 保存's
    QTest::newRow("付款单, -.") << "TfrmFK_In" << "-." << "付款金额 不是有效的数字，请重新录入！";
    QTest::newRow("收款单, a lone point") << "TfrmSK_In" << "." << "收款金额 不是有效的数字，请重新录入！";
    QTest::newRow("收款单, a lone minus") << "TfrmSK_In" << "-" << "收款金额 不是有效的数字，请重新录入！";
    QTest::newRow("材料采购单, a lone point") << "TfrmCG_In" << "." << "付款金额 不是有效的数字，请重新录入！";
}

// A point or a sign typed first is a figure begun, no box while it is
// typed; left as it stands, 保存 refuses it in the field's words, puts the
// clerk back in the field and writes nothing.
void TestMoneyForms::unfinishedFigureJudgedAtSave()
{
    QFETCH(QString, form);
    QFETCH(QString, typed);
    QFETCH(QString, box);
    std::unique_ptr<entry::TEntryForm> f = openFilled(form);
    QVERIFY(f);
    QCOMPARE(f->myUnitID(), QString::number(partner));
    f->Edit7->setFocus(Qt::TabFocusReason);
    testkit::RealBoxes boxes(env->messages);
    enter(boxes, f->Edit7, QStringLiteral("typed"), typed);
    QCOMPARE(f->Edit7->text(), typed);
    testkit::keyFocused(Qt::Key_Tab);
    QCOMPARE(boxes.dismissedNow(), 0);

    const QStringList before = env->snapshot({"UFK", "USK", "UCG", "SUnits", "SA_List"});
    QTest::mouseClick(f->BitBtn1, Qt::LeftButton);
    QCOMPARE(boxes.dismissedNow(), 1);
    testkit::backTo(f.get());
    QCOMPARE(env->messages.texts(), QStringList{box});
    QCOMPARE(QApplication::focusWidget(), f->Edit7);
    QCOMPARE(f->Edit7->text(), typed);
    QCOMPARE(env->snapshot({"UFK", "USK", "UCG", "SUnits", "SA_List"}), before);
}

QTEST_MAIN(TestMoneyForms)
#include "tst_moneyforms.moc"
