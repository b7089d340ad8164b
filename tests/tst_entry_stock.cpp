// The stock documents without a partner through their forms: requisitions
// and returns to store, completions, transfers, loss reports and outsourced
// processing. What each form shows, its checks in order, its search rules,
// what a save leaves in the database, the order link, the print module, and
// that the menu opens each of them.
#include "app/formlist.h"
#include "documents/entry/stockforms.h"
#include "documents/ledger/ledger.h"
#include "masterdata/frmfind.h"
#include "masterdata/frmitem_in.h"
#include "platform/report/render.h"
#include "platform/tablemodel.h"
#include "shell/frmmain.h"
#include "shell/print/dmp.h"
#include "shell/schema/menu.h"
#include "tests/fakecallers.h"
#include "tests/testkit.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using G = md::Grid;
namespace col = md::col;
using entry::Ctl;
using testkit::editLine;
using testkit::openEntry;
using testkit::typeLine;

namespace {

const QString kStore2 = QStringLiteral("二号仓库");

// Finds the list by object name; if it is missing, QVERIFY2 fails naming the box and returns from
// this helper. findText gives -1 for a name the list lacks, and setting index -1 leaves the list
// with nothing chosen.
void choose(entry::TEntryForm &f, const QString &box, const QString &name)
{
    auto *b = f.findChild<QComboBox *>(box);
    QVERIFY2(b, qPrintable(box));
    b->setCurrentIndex(b->findText(name));
}

// Walks the Ctl values from DateTimePicker1 through Edit8 in enum order and returns the first
// whose widget has this object name. Absent widgets are skipped, and Ctl::None comes back when
// nothing matches, which the caller reports with the field text.
Ctl ctlNamed(const entry::TEntryForm &f, const QString &name)
{
    for (int i = int(Ctl::DateTimePicker1); i <= int(Ctl::Edit8); ++i)
        if (QWidget *w = f.control(Ctl(i)); w && w->objectName() == name)
            return Ctl(i);
    return Ctl::None;
}

// Decides by the grid's item kind rather than the form class, so each test picks 车床/钻床 on product
// forms and 钢材/铝材 on material forms.
bool productForm(const entry::TEntryForm &f)
{
    return f.StringGrid1->rules().items == md::ItemKind::Product;
}

// A form filled to be saved: a line of 钢材 (车床 on product forms) unless
// it has lines, every list that shows nothing set to its first name other
// than the first warehouse's, 连续新增 off.
void fillForSaving(entry::TEntryForm &f)
{
    // Only an empty grid gets a line, so lines handed over by fromOrder are kept as they are.
    if (f.StringGrid1->itemLines().isEmpty())
        typeLine(f, 1, productForm(f) ? QStringLiteral("车床") : QStringLiteral("钢材"));
    QVERIFY(f.StringGrid1->hasItem(1));
    // The source warehouse is read before the loop so that no empty list, such as a transfer's
    // 入库仓库, is set to it. checksInOrder shows that the same warehouse on both sides is refused.
    const QString source = f.DBLookupComboBox1->currentText();
    // Each list showing nothing takes the first entry whose text differs from the source. Lists
    // that already show a value keep it.
    for (QComboBox *b : f.findChildren<QComboBox *>())
        if (b->currentText().isEmpty())
            for (int i = 0; i < b->count(); ++i)
                if (b->itemText(i) != source) {
                    b->setCurrentIndex(i);
                    break;
                }
    // 连续新增 is unticked so a save does not clear the form; callers that want the clearing tick it
    // again afterwards.
    f.CheckBox1->setChecked(false);
}

// While it lives: rejects any new-item form that opens, telling its caption.
class NewItemWatch {
public:
    // The 10 ms timer only fires while an event loop runs, which includes the local loop of a
    // modal dialog. That lets it see a TfrmItem_In opened by a search, record its caption and
    // reject it, so the typing call returns.
    NewItemWatch()
    {
        m_timer.setInterval(10);
        // The connection's context is the timer itself, so the lambda stops with the watch and
        // never runs on a destroyed object.
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
            if (auto *d = qobject_cast<TfrmItem_In *>(QApplication::activeModalWidget())) {
                opened << d->windowTitle();
                d->reject();
            }
        });
        m_timer.start();
    }
    // Captions of the rejected new-item forms, in the order they appeared.
    QStringList opened;

private:
    QTimer m_timer;
};

} // namespace

// Each *_data slot feeds rows to the slot of the same name. init and cleanup run around every row,
// so each row starts on a new database.
class TestEntryStock : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void formsShowTheirRows_data();
    void formsShowTheirRows();
    void checksInOrder_data();
    void checksInOrder();
    void searchRules_data();
    void searchRules();
    void unstockedItemTypedByKeys();
    void transfer_data();
    void transfer();
    void completion_data();
    void completion();
    void semiFinishedAndReturnAddStock();
    void lossStockTest_data();
    void lossStockTest();
    void requisitionTestsTheStockOfTheMoment();
    void outsourcingCharges();
    void madeFromAnOrder_data();
    void madeFromAnOrder();
    void printsThroughItsModule_data();
    void printsThroughItsModule();
    void menuOpensEachFormOnAFreshDatabase();

private:
    // Rebuilt by init for every test function and data row, and released in cleanup.
    std::unique_ptr<testkit::Env> env;
    // Ids of the items made in init. 铝材 and 钻床 are stocked in no warehouse, which the search and
    // saving tests rely on.
    qint64 steel = 0, wire = 0, alu = 0, lathe = 0, press = 0, drill = 0;
};

void TestEntryStock::initTestCase()
{
    // Registers the form classes once for the whole run, before openEntry or the menu create any
    // of them.
    app::registerForms();
}

void TestEntryStock::init()
{
    // The date 2024-01-05 shows up in the saved numbers, e.g. DB2401050001, and in UDD_P.myDate.
    env = std::make_unique<testkit::Env>(QStringLiteral("2024-01-05"));
    // With "否" a save opens no preview. printsThroughItsModule sets "是" to see the preview.
    rt.theUserP = QStringLiteral("否");
    // The second warehouse goes into both warehouse lists, so it can be chosen on material and
    // product forms alike.
    env->conn().exec("INSERT INTO SW_CL (theName, Remark) VALUES (?, '')", {kStore2});
    env->conn().exec("INSERT INTO SW_SP (theName, Remark) VALUES (?, '')", {kStore2});
    // The last argument is the price: a requisition of 10 steel is saved with money 30, and the
    // lathe line with price 1000.
    steel = env->addItem("UCL", "CL000001", "钢材", 3);
    wire = env->addItem("UCL", "CL000002", "铁线", 2);
    alu = env->addItem("UCL", "CL000003", "铝材", 5);      // stocked nowhere
    lathe = env->addItem("USP", "SP000001", "车床", 1000);
    press = env->addItem("USP", "SP000002", "冲床", 800);
    drill = env->addItem("USP", "SP000003", "钻床", 600);   // stocked nowhere
    // Steel and wire each hold 10 in 材料仓库, lathe and press 10 in 商品仓库. These figures feed every
    // stock check and every WCount below.
    ledger::mySaveKC_CL(env->conn(), "材料仓库", steel, 10);
    ledger::mySaveKC_CL(env->conn(), "材料仓库", wire, 10);
    ledger::mySaveKC_SP(env->conn(), "商品仓库", lathe, 10);
    ledger::mySaveKC_SP(env->conn(), "商品仓库", press, 10);
}

void TestEntryStock::cleanup()
{
    env.reset();
}

// ------------------------------------------------------------ layout, checks

void TestEntryStock::formsShowTheirRows_data()
{
    // One row per form: its class, caption, group titles, item word, expected fields and window
    // height.
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("docBox");
    QTest::addColumn<QString>("items");      // 材料 / 商品
    // Each entry splits on '=' into three parts. An empty third part means the control shows
    // nothing after creation, since split keeps the trailing empty part.
    QTest::addColumn<QStringList>("fields"); // control=label=shown after creation
    QTest::addColumn<int>("height");
    // The material warehouse row shared by most material forms, filled with 材料仓库 when the form
    // opens.
    const QString wh = "DBLookupComboBox1=材料仓库：=材料仓库";
    // The handler on DBLookupComboBox3 defaults to 店小二.
    const QString handler3 = "DBLookupComboBox3=经  手  人：=店小二";
    QTest::newRow("requisition") << "TfrmCLY_In" << "材料领用单" << "领用信息" << "材料"
                                 << QStringList{"DateTimePicker1=领用日期：=2024-01-05", wh,
                                                "DBLookupComboBox2=领  用  人：=", handler3}
                                 << 430;
    QTest::newRow("return to store") << "TfrmCGH_In" << "材料归还单" << "归还信息" << "材料"
                                     << QStringList{"DateTimePicker1=归还日期：=2024-01-05", wh,
                                                    "DBLookupComboBox2=归  还  人：=", handler3}
                                     << 430;
    // The completion places its boxes differently: handler on Box2, the finishing person on Box4,
    // and the deduction's material warehouse on Box3.
    QTest::newRow("completion") << "TfrmSWC_In" << "商品完成单" << "完成信息" << "商品"
                                << QStringList{"DateTimePicker1=完成日期：=2024-01-05",
                                               "DBLookupComboBox1=商品仓库：=商品仓库",
                                               "DBLookupComboBox4=完  成  人：=",
                                               "DBLookupComboBox2=经  手  人：=店小二",
                                               "DBLookupComboBox3=材料仓库：=材料仓库"}
                                << 430;
    QTest::newRow("semi-finished") << "TfrmCBCP_In" << "半成品完成单" << "完成信息" << "材料"
                                   << QStringList{"DateTimePicker1=完成日期：=2024-01-05", wh,
                                                  "DBLookupComboBox2=完  成  人：=", handler3}
                                   << 430;
    QTest::newRow("material transfer") << "TfrmCDB_In" << "材料调拨单" << "调拨信息" << "材料"
                                       << QStringList{"DateTimePicker1=调拨日期：=2024-01-05",
                                                      "DBLookupComboBox1=调拨仓库：=材料仓库",
                                                      "DBLookupComboBox2=入库仓库：=", handler3}
                                       << 430;
    QTest::newRow("product transfer") << "TfrmSDB_In" << "商品调拨单" << "调拨信息" << "商品"
                                      << QStringList{"DateTimePicker1=调拨日期：=2024-01-05",
                                                     "DBLookupComboBox1=调拨仓库：=商品仓库",
                                                     "DBLookupComboBox2=入库仓库：=", handler3}
                                      << 430;
    QTest::newRow("material loss") << "TfrmCBS_In" << "材料报损单" << "报损信息" << "材料"
                                   << QStringList{"DateTimePicker1=报损日期：=2024-01-05", wh,
                                                  "DBLookupComboBox2=经  手  人：=店小二"}
                                   << 430;
    QTest::newRow("product loss") << "TfrmSBS_In" << "商品报损单" << "报损信息" << "商品"
                                  << QStringList{"DateTimePicker1=报损日期：=2024-01-05",
                                                 "DBLookupComboBox1=商品仓库：=商品仓库",
                                                 "DBLookupComboBox2=经  手  人：=店小二"}
                                  << 430;
    // The outsourcing forms have two more rows (processor and charge, payment method defaulting to
    // 现金), hence height 460 instead of 430.
    QTest::newRow("outsourcing issue") << "TfrmCWFO_In" << "材料外发出库单" << "外发出库信息" << "材料"
                                       << QStringList{"DateTimePicker1=出库日期：=2024-01-05", wh,
                                                      "Edit1=加  工  商：=", "Edit2=物  流  费：=",
                                                      "DBLookupComboBox4=付款方式：=现金",
                                                      "DBLookupComboBox2=出  库  人：=", handler3}
                                       << 460;
    QTest::newRow("outsourcing receipt") << "TfrmCWFI_In" << "材料外发入库单" << "外发入库信息" << "材料"
                                         << QStringList{"DateTimePicker1=入库日期：=2024-01-05", wh,
                                                        "Edit1=加  工  商：=", "Edit2=加  工  费：=",
                                                        "DBLookupComboBox4=付款方式：=现金",
                                                        "DBLookupComboBox2=入  库  人：=", handler3}
                                         << 460;
}

void TestEntryStock::formsShowTheirRows()
{
    QFETCH(QString, form);
    QFETCH(QString, caption);
    QFETCH(QString, docBox);
    QFETCH(QString, items);
    QFETCH(QStringList, fields);
    QFETCH(int, height);
    auto f = openEntry(form);
    QVERIFY(f);
    // Checks that openEntry built exactly the named class, not a shared base form.
    QCOMPARE(QString::fromLatin1(f->metaObject()->className()), form);
    QCOMPARE(f->windowTitle(), caption);
    QCOMPARE(f->size(), QSize(900, height));
    QVERIFY(!f->GroupBox1);   // a person in place of the partner, no payment box
    QVERIFY(!f->Edit7);
    QCOMPARE(f->docBox->title(), docBox);
    // The hint title of the grid's group box is built from the item word four times, e.g. "材料信息
    // 在材料编号处录入…".
    QCOMPARE(f->StringGrid1->parentWidget()->property("title").toString(),
             items + "信息 在" + items + "编号处录入" + items + "编号或" + items + "名称拼音首字母，按回车或鼠标双击...");
    QCOMPARE(f->StringGrid1->title(col::Code), items + "编号");
    QCOMPARE(f->StringGrid1->title(col::F3), items + "型号");
    // For each field, the control is found by name, then its label text and its shown text are
    // compared with parts two and three.
    for (const QString &fd : fields) {
        const QStringList p = fd.split('=');
        const Ctl at = ctlNamed(*f, p[0]);
        QVERIFY2(at != Ctl::None, qPrintable(fd));
        QCOMPARE(f->label(at)->text(), p[1]);
        QCOMPARE(f->text(at), p[2]);
    }
    // Edit5 and Edit6 show the totals of count and money, as madeFromAnOrder reads them (3.5 and
    // 3200). The user cannot edit them.
    QVERIFY(f->Edit5->isReadOnly() && f->Edit6->isReadOnly());
    // Only the completion has the box that deducts the bills, unticked.
    QCOMPARE(f->CheckBox2 != nullptr, form == "TfrmSWC_In");
    if (f->CheckBox2) {
        QCOMPARE(f->CheckBox2->text(), QStringLiteral("减少商品材料库存"));
        QVERIFY(!f->CheckBox2->isChecked());
    }
    // 连续新增 starts ticked on every form.
    QVERIFY(f->CheckBox1->isChecked());
    // Opening a form must raise no message box.
    QVERIFY(env->messages.texts().isEmpty());
}

void TestEntryStock::checksInOrder_data()
{
    QTest::addColumn<QString>("form");
    // An empty box name stands for the grid lines. The bare token "CheckBox2" ticks the
    // completion's deduction box without expecting a message.
    QTest::addColumn<QStringList>("actions");   // box=message it gives while empty=name then chosen
    // The message for an empty grid on material forms; product forms use the 商品 wording.
    const QString cl = "材料信息 不能为空！ 请重新选择！";
    QTest::newRow("requisition") << "TfrmCLY_In"
                                 << QStringList{"=" + cl, "DBLookupComboBox1=请选择 材料仓库！=材料仓库",
                                                "DBLookupComboBox2=请选择 领用人！=掌柜",
                                                "DBLookupComboBox3=请选择 经手人！=店小二"};
    QTest::newRow("return to store") << "TfrmCGH_In"
                                     << QStringList{"=" + cl, "DBLookupComboBox1=请选择 材料仓库！=材料仓库",
                                                    "DBLookupComboBox2=请选择 归还人！=掌柜",
                                                    "DBLookupComboBox3=请选择 经手人！=店小二"};
    // The material warehouse of the deduction only while the box is ticked.
    QTest::newRow("completion") << "TfrmSWC_In"
                                << QStringList{"=商品信息 不能为空！ 请重新选择！",
                                               "DBLookupComboBox1=请选择 商品仓库！=商品仓库",
                                               "DBLookupComboBox4=请选择 完成人！=掌柜",
                                               "DBLookupComboBox2=请选择 经手人！=店小二",
                                               "CheckBox2", "DBLookupComboBox3=请选择 材料仓库！=二号仓库"};
    QTest::newRow("semi-finished") << "TfrmCBCP_In"
                                   << QStringList{"=" + cl, "DBLookupComboBox1=请选择 材料仓库！=材料仓库",
                                                  "DBLookupComboBox2=请选择 完成人！=掌柜",
                                                  "DBLookupComboBox3=请选择 经手人！=店小二"};
    // The same warehouse on both sides is refused, even with all else filled.
    const QString same = "DBLookupComboBox2=调拨仓库 和 入库仓库 相同，请选择 入库仓库！=二号仓库";
    QTest::newRow("material transfer") << "TfrmCDB_In"
                                       << QStringList{"=" + cl, "DBLookupComboBox1=请选择 调拨仓库！=材料仓库",
                                                      "DBLookupComboBox2=请选择 入库仓库！=材料仓库", same,
                                                      "DBLookupComboBox3=请选择 经手人！=店小二"};
    QTest::newRow("product transfer") << "TfrmSDB_In"
                                      << QStringList{"=商品信息 不能为空！ 请重新选择！",
                                                     "DBLookupComboBox1=请选择 调拨仓库！=商品仓库",
                                                     "DBLookupComboBox2=请选择 入库仓库！=商品仓库", same,
                                                     "DBLookupComboBox3=请选择 经手人！=店小二"};
    QTest::newRow("material loss") << "TfrmCBS_In"
                                   << QStringList{"=" + cl, "DBLookupComboBox1=请选择 材料仓库！=材料仓库",
                                                  "DBLookupComboBox2=请选择 经手人！=店小二"};
    QTest::newRow("product loss") << "TfrmSBS_In"
                                  << QStringList{"=商品信息 不能为空！ 请重新选择！",
                                                 "DBLookupComboBox1=请选择 商品仓库！=商品仓库",
                                                 "DBLookupComboBox2=请选择 经手人！=店小二"};
    // The payment method is required although no payment is recorded; the
    // processor and the charge may stay empty.
    QTest::newRow("outsourcing issue") << "TfrmCWFO_In"
                                       << QStringList{"=" + cl, "DBLookupComboBox1=请选择 材料仓库！=材料仓库",
                                                      "DBLookupComboBox4=请选择 付款方式！=现金",
                                                      "DBLookupComboBox2=请选择 出库人！=掌柜",
                                                      "DBLookupComboBox3=请选择 经手人！=店小二"};
    QTest::newRow("outsourcing receipt") << "TfrmCWFI_In"
                                         << QStringList{"=" + cl, "DBLookupComboBox1=请选择 材料仓库！=材料仓库",
                                                        "DBLookupComboBox4=请选择 付款方式！=现金",
                                                        "DBLookupComboBox2=请选择 入库人！=掌柜",
                                                        "DBLookupComboBox3=请选择 经手人！=店小二"};
}

void TestEntryStock::checksInOrder()
{
    QFETCH(QString, form);
    QFETCH(QStringList, actions);
    auto f = openEntry(form);
    // The header table is named by the document type, e.g. UCWFO for the outsourcing issue.
    const QString header = QString::fromLatin1(f->docType().header);
    // Every list emptied; then each check in turn refuses until its box is chosen.
    for (QComboBox *b : f->findChildren<QComboBox *>())
        b->setCurrentIndex(-1);
    // For each action the save must return no number and show exactly one message, the expected
    // one. Only then is that item satisfied, so the checks are proven to run in the listed order.
    for (const QString &action : actions) {
        if (action == "CheckBox2") {
            f->CheckBox2->setChecked(true);
            continue;
        }
        const QStringList p = action.split('=');
        env->messages.clear();
        QCOMPARE(f->BitBtn1Click(), QString());
        QCOMPARE(env->messages.texts(), QStringList{p[1]});
        // A search needs a warehouse on most forms, so one is chosen just for the typing and
        // emptied again. That way the warehouse check still fires on the next save.
        if (p[0].isEmpty()) {   // the lines, picked from the warehouse of the search
            const bool products = productForm(*f);
            choose(*f, "DBLookupComboBox1", products ? QStringLiteral("商品仓库") : QStringLiteral("材料仓库"));
            typeLine(*f, 1, products ? QStringLiteral("车床") : QStringLiteral("钢材"));
            QVERIFY(f->StringGrid1->hasItem(1));
            f->DBLookupComboBox1->setCurrentIndex(-1);
        } else {
            choose(*f, p[0], p[2]);
        }
    }
    // No header row and no stock log row may exist after all the refused saves.
    QCOMPARE(env->count(header), 0);
    QCOMPARE(env->count("SCL_List") + env->count("SSP_List"), 0);
    env->messages.clear();
    // With 连续新增 off, the last save returns a non-empty number and writes exactly one header.
    f->CheckBox1->setChecked(false);
    QVERIFY(!f->BitBtn1Click().isEmpty());
    QCOMPARE(env->messages.texts(), QStringList{reg::qs(f->docType().name) + " 保存成功！"});
    QCOMPARE(env->count(header), 1);
}

void TestEntryStock::searchRules_data()
{
    // Each row states how one form's grid search behaves: whether it needs a warehouse, finds
    // unstocked items, and what happens when nothing matches.
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("noWarehouse");   // message while no warehouse is chosen; "" searches
    QTest::addColumn<bool>("unstockedFound");   // an item without a stock row in the warehouse is found
    QTest::addColumn<bool>("newItemForm");      // nothing found opens the new-item form (else a message)
    QTest::newRow("requisition") << "TfrmCLY_In" << "请选择 材料仓库！" << false << false;
    QTest::newRow("return to store") << "TfrmCGH_In" << "请选择 材料仓库！" << true << false;
    QTest::newRow("completion") << "TfrmSWC_In" << "" << true << true;
    QTest::newRow("semi-finished") << "TfrmCBCP_In" << "请选择 材料仓库！" << true << false;
    QTest::newRow("material transfer") << "TfrmCDB_In" << "请选择 调拨仓库！" << false << false;
    QTest::newRow("product transfer") << "TfrmSDB_In" << "请选择 商品仓库！" << false << false;
    QTest::newRow("material loss") << "TfrmCBS_In" << "请选择 材料仓库！" << false << false;
    QTest::newRow("product loss") << "TfrmSBS_In" << "请选择 商品仓库！" << false << false;
    QTest::newRow("outsourcing issue") << "TfrmCWFO_In" << "请选择 材料仓库！" << false << false;
    QTest::newRow("outsourcing receipt") << "TfrmCWFI_In" << "请选择 材料仓库！" << true << false;
}

void TestEntryStock::searchRules()
{
    QFETCH(QString, form);
    QFETCH(QString, noWarehouse);
    QFETCH(bool, unstockedFound);
    QFETCH(bool, newItemForm);
    auto f = openEntry(form);
    // The unstocked item and its id depend on the item kind: 钻床 for products, 铝材 for materials,
    // neither held anywhere.
    const bool products = productForm(*f);
    const QString unstocked = products ? QStringLiteral("钻床") : QStringLiteral("铝材");
    const qint64 unstockedId = products ? drill : alu;
    const QString word = products ? QStringLiteral("商品") : QStringLiteral("材料");

    // With no warehouse chosen, forms that need one refuse the search with a message.
    f->DBLookupComboBox1->setCurrentIndex(-1);
    typeLine(*f, 1, unstocked);
    QCOMPARE(env->messages.texts(), noWarehouse.isEmpty() ? QStringList{} : QStringList{noWarehouse});
    // After that refusal the line stays empty and focus moves to the warehouse list. Index 0 is
    // then chosen and the same text typed again.
    if (!noWarehouse.isEmpty()) {
        QVERIFY(!f->StringGrid1->hasItem(1));
        QCOMPARE(f->focusWidget(), f->DBLookupComboBox1);
        f->DBLookupComboBox1->setCurrentIndex(0);
        env->messages.clear();
        typeLine(*f, 1, unstocked);
    }
    // An item the warehouse holds no row of is listed only by the searches
    // without stock; else its code, typed alone, stays and the message says
    // why.
    QCOMPARE(f->StringGrid1->cell(col::ID, 1), unstockedFound ? QString::number(unstockedId) : QString());
    if (unstockedFound) {
        QVERIFY(env->messages.texts().isEmpty());
    } else {
        QCOMPARE(f->StringGrid1->cell(col::Code, 1), unstocked);
        QCOMPARE(env->messages.texts(),
                 QStringList{unstocked + " 在 " + f->DBLookupComboBox1->currentText() + " 没有库存！"});
        env->messages.clear();
    }

    // Typed again on a new line: one more on its line, the new line empty.
    if (unstockedFound) {
        typeLine(*f, 2, unstocked);
        QCOMPARE(f->StringGrid1->cell(col::Count, 1), QStringLiteral("2"));
        QCOMPARE(f->StringGrid1->cell(col::Code, 2), QString());
        QCOMPARE(f->Edit5->text(), QStringLiteral("2"));
    }

    // A text that matches nothing.
    NewItemWatch watch;
    typeLine(*f, 3, QStringLiteral("无此物"));
    QCOMPARE(watch.opened, newItemForm ? QStringList{"新增 " + word} : QStringList{});
    QCOMPARE(env->messages.texts(), newItemForm ? QStringList{} : QStringList{word + "不存在，请重新选择！"});
    QVERIFY(!f->StringGrid1->hasItem(3));
}

// A requisition as the user types it: the code of a material the warehouse
// holds no row of stays, with the message why; the lookup dialog lists only
// the materials of the warehouse.
void TestEntryStock::unstockedItemTypedByKeys()
{
    auto f = openEntry("TfrmCLY_In");
    // The form must be shown and active so the simulated keys reach the focused cell editor.
    f->show();
    QVERIFY(QTest::qWaitForWindowActive(f.get()));
    f->focusCell(G::StringGrid1, col::Code, 1);
    // CL000003 is 铝材's code. The message names the item by name although its code was typed.
    testkit::typeFocused(QStringLiteral("CL000003"));
    testkit::keyFocused(Qt::Key_Return);
    QCOMPARE(env->messages.texts(), QStringList{"铝材 在 材料仓库 没有库存！"});
    QCOMPARE(f->StringGrid1->cell(col::Code, 1), QStringLiteral("CL000003"));
    QVERIFY(!f->StringGrid1->hasItem(1));

    QStringList listed;
    // When the material lookup dialog opens modally, its rows' 材料名称 values are collected and the
    // dialog is rejected.
    testkit::whenModal<TfrmFindCL>([&](TfrmFindCL *d) {
        for (int r = 0; r < d->DataSource1->rowCount(); ++r)
            listed << d->DataSource1->text(r, QStringLiteral("材料名称"));
        d->reject();
    });
    f->focusCell(G::StringGrid1, col::Code, 2);
    testkit::keyFocused(Qt::Key_Return);
    // Only the two materials held in 材料仓库 are listed, in this order; 铝材 is left out.
    QCOMPARE(listed, (QStringList{"钢材", "铁线"}));
}

// ------------------------------------------------------------------- saves

void TestEntryStock::transfer_data()
{
    QTest::addColumn<QString>("form");
    // The stock table and its item key column differ by kind, as does the log table.
    QTest::addColumn<QString>("stock");   // UCL_KC / USP_KC
    QTest::addColumn<QString>("key");     // CLID / SPID
    QTest::addColumn<QString>("log");
    QTest::addColumn<QStringList>("codes");
    QTest::newRow("materials") << "TfrmCDB_In" << "UCL_KC" << "CLID" << "SCL_List"
                               << QStringList{"CL000001", "CL000002"};
    QTest::newRow("products") << "TfrmSDB_In" << "USP_KC" << "SPID" << "SSP_List"
                              << QStringList{"SP000001", "SP000002"};
}

void TestEntryStock::transfer()
{
    QFETCH(QString, form);
    QFETCH(QString, stock);
    QFETCH(QString, key);
    QFETCH(QString, log);
    QFETCH(QStringList, codes);
    auto f = openEntry(form);
    // The source is the warehouse the form shows on opening.
    const QString source = f->DBLookupComboBox1->currentText();
    const QString name = reg::qs(f->docType().name);
    typeLine(*f, 1, codes[0]);
    typeLine(*f, 2, codes[1]);
    // Counts 5 and 2 lead to totals of 7 and, with prices 3 and 2 or 1000 and 800, money of 19 or
    // 6600.
    editLine(*f, 1, col::Count, "5");
    editLine(*f, 2, col::Count, "2");
    const qint64 a = f->StringGrid1->cell(col::ID, 1).toLongLong();
    const qint64 b = f->StringGrid1->cell(col::ID, 2).toLongLong();
    // A transfer line shows no stock figure, unlike the loss forms whose line shows 10.
    QCOMPARE(f->StringGrid1->cell(col::Stock, 1), QString());   // a transfer keeps no stock figure

    // The same warehouse on both sides is refused, nothing written.
    choose(*f, "DBLookupComboBox2", source);
    QCOMPARE(f->BitBtn1Click(), QString());
    QCOMPARE(env->messages.texts(), QStringList{"调拨仓库 和 入库仓库 相同，请选择 入库仓库！"});
    QCOMPARE(f->focusWidget(), f->DBLookupComboBox2);
    QCOMPARE(env->count(QString::fromLatin1(f->docType().header)), 0);

    env->messages.clear();
    choose(*f, "DBLookupComboBox2", kStore2);
    const QString num = f->BitBtn1Click();
    // The number is the DB prefix, the date 240105 and the sequence 0001 for this table.
    QCOMPARE(num, QStringLiteral("DB2401050001"));
    QCOMPARE(env->messages.texts(), QStringList{name + " 保存成功！"});
    const QString header = QString::fromLatin1(f->docType().header);
    QCOMPARE(env->rows(QStringLiteral("SELECT theCK, theRK, theJSR, theCount, theMoney, theDel FROM %1").arg(header)),
             QStringList{QStringLiteral("%1|%2|店小二|7|%3|否").arg(source, kStore2, form == "TfrmCDB_In" ? "19" : "6600")});
    // Out of the source, into the target, the target's rows created.
    const QString held = QStringLiteral("SELECT theCount FROM %1 WHERE theCK = ? AND %2 = ?").arg(stock, key);
    // The first item moves 10 − 5 = 5 out of the source, and the second 10 − 2 = 8. The target had
    // no rows and now holds 5 and 2.
    QCOMPARE(env->scalar(held, {source, a}), QStringLiteral("5"));
    QCOMPARE(env->scalar(held, {source, b}), QStringLiteral("8"));
    QCOMPARE(env->scalar(held, {kStore2, a}), QStringLiteral("5"));
    QCOMPARE(env->scalar(held, {kStore2, b}), QStringLiteral("2"));
    // Per line an out row then an in row, each with the stock after its move.
    QCOMPARE(env->rows(QStringLiteral("SELECT theType, theNum, theCK, %1, ICount, OCount, WCount FROM %2 ORDER BY ID").arg(key, log)),
             (QStringList{QStringLiteral("%1|%2|%3|%4|0|5|5").arg(name, num, source).arg(a),
                          QStringLiteral("%1|%2|%3|%4|5|0|5").arg(name, num, kStore2).arg(a),
                          QStringLiteral("%1|%2|%3|%4|0|2|8").arg(name, num, source).arg(b),
                          QStringLiteral("%1|%2|%3|%4|2|0|2").arg(name, num, kStore2).arg(b)}));
    // 连续新增: cleared, both warehouses and the handler still chosen.
    QVERIFY(!f->StringGrid1->hasItem(1));
    QCOMPARE(f->DBLookupComboBox2->currentText(), kStore2);
    QCOMPARE(f->DBLookupComboBox3->currentText(), QStringLiteral("店小二"));
    // A transfer writes no SA_List row and no UDD_P order progress.
    QCOMPARE(env->count("SA_List") + env->count("UDD_P"), 0);
}

void TestEntryStock::completion_data()
{
    QTest::addColumn<bool>("deduct");
    QTest::newRow("materials deducted") << true;
    QTest::newRow("box unticked") << false;
}

void TestEntryStock::completion()
{
    QFETCH(bool, deduct);
    // The lathe's bill: 0.5 steel at 2, 2 wire at 1.5.
    env->conn().exec("INSERT INTO USP_CL (SPID, CLID, thePrice, theCount, theMoney, theBH) VALUES (?, ?, 2, 0.5, 1, 1)",
                     {lathe, steel});
    env->conn().exec("INSERT INTO USP_CL (SPID, CLID, thePrice, theCount, theMoney, theBH) VALUES (?, ?, 1.5, 2, 3, 2)",
                     {lathe, wire});
    // Wire holds 4 in 二号仓库 before the completion. Steel has no row there.
    ledger::mySaveKC_CL(env->conn(), kStore2, wire, 4);
    auto f = openEntry("TfrmSWC_In");
    typeLine(*f, 1, "SP000001");
    editLine(*f, 1, col::Count, "5");
    choose(*f, "DBLookupComboBox4", "掌柜");
    choose(*f, "DBLookupComboBox3", kStore2);   // shown either way
    f->CheckBox2->setChecked(deduct);
    f->Edit8->setText("一批");

    const QString num = f->BitBtn1Click();
    // WC prefix with the date and sequence, as for the other forms.
    QCOMPARE(num, QStringLiteral("WC2401050001"));
    QCOMPARE(env->messages.texts(), QStringList{"商品完成单 保存成功！"});
    // theDX is the money 5000 in capital Chinese numerals. theCL records the box as 是/否, and
    // theCLCK stores the warehouse only when the box is ticked, though Box3 shows it either way.
    QCOMPARE(env->rows("SELECT theCK, theJSR, theWCR, theCount, theMoney, Remark, theDX, theCL, theCLCK FROM USWC"),
             QStringList{QStringLiteral("商品仓库|店小二|掌柜|5|5000|一批|伍仟元整|%1")
                             .arg(deduct ? "是|二号仓库" : "否|")});
    // One document line: the lathe at its item price 1000, count 5, money 5000.
    QCOMPARE(env->rows("SELECT theID, thePrice, theCount, theMoney, theBH FROM USWC_List"),
             QStringList{QString::number(lathe) + "|1000|5|5000|1"});
    // The lathe goes from 10 to 15 in 商品仓库, with one product log in-row carrying price 1000.
    QCOMPARE(env->scalar("SELECT theCount FROM USP_KC WHERE SPID = ? AND theCK = '商品仓库'", {lathe}), "15");
    QCOMPARE(env->rows("SELECT theType, theNum, ICount, OCount, WCount, thePrice FROM SSP_List"),
             QStringList{"商品完成单|" + num + "|5|0|15|1000"});
    // The bill's materials leave the chosen material warehouse, priced as
    // the bill prices them, never tested against stock.
    const QString steelHeld = env->scalar("SELECT theCount FROM UCL_KC WHERE CLID = ? AND theCK = ?", {steel, kStore2});
    const QString wireHeld = env->scalar("SELECT theCount FROM UCL_KC WHERE CLID = ? AND theCK = ?", {wire, kStore2});
    QCOMPARE(steelHeld, deduct ? QStringLiteral("-2.5") : QString());
    QCOMPARE(wireHeld, deduct ? QStringLiteral("-6") : QStringLiteral("4"));
    const QStringList deducted{QStringLiteral("商品完成单|%1|二号仓库|%2|0|2.5|-2.5|2").arg(num).arg(steel),
                               QStringLiteral("商品完成单|%1|二号仓库|%2|0|10|-6|1.5").arg(num).arg(wire)};
    QCOMPARE(env->rows("SELECT theType, theNum, theCK, CLID, ICount, OCount, WCount, thePrice FROM SCL_List ORDER BY ID"),
             deduct ? deducted : QStringList{});
    // 材料仓库 is untouched, since only the warehouse chosen in Box3 is deducted from.
    QCOMPARE(env->scalar("SELECT theCount FROM UCL_KC WHERE CLID = ? AND theCK = '材料仓库'", {steel}), "10");
    QCOMPARE(env->count("USWC_List"), 1);   // the deducted materials are no document lines
    // 连续新增 keeps the box and its warehouse.
    QCOMPARE(f->CheckBox2->isChecked(), deduct);
    QCOMPARE(f->DBLookupComboBox3->currentText(), kStore2);
    QCOMPARE(f->DBLookupComboBox4->currentText(), QStringLiteral("掌柜"));
}

void TestEntryStock::semiFinishedAndReturnAddStock()
{
    // Both take materials in, also into a warehouse that never held them,
    // with one in-row each; neither tests stock nor writes progress.
    const struct {
        const char *form, *person, *personColumn, *header, *lines;
    } cases[] = {{"TfrmCBCP_In", "掌柜", "theWCR", "UCBCP", "UCBCP_List"},
                 {"TfrmCGH_In", "掌柜", "theGHR", "UCGH", "UCGH_List"}};
    for (const auto &c : cases) {
        env->messages.clear();
        auto f = openEntry(QLatin1String(c.form));
        // 二号仓库 holds no 铝材 row before the first save.
        choose(*f, "DBLookupComboBox1", kStore2);
        typeLine(*f, 1, "铝材");
        // 4.5 × 3 = 13.5, written in words as 壹拾叁元伍角.
        editLine(*f, 1, col::Price, "4.5");
        editLine(*f, 1, col::Count, "3");
        choose(*f, "DBLookupComboBox2", QString::fromUtf8(c.person));
        const QString num = f->BitBtn1Click();
        const QString name = reg::qs(f->docType().name);
        QCOMPARE(env->messages.texts(), QStringList{name + " 保存成功！"});
        QCOMPARE(env->rows(QStringLiteral("SELECT theCK, theJSR, %1, theCount, theMoney, theDX FROM %2")
                               .arg(QLatin1String(c.personColumn), QLatin1String(c.header))),
                 QStringList{"二号仓库|店小二|掌柜|3|13.5|壹拾叁元伍角"});
        QCOMPARE(env->rows(QStringLiteral("SELECT theID, thePrice, theCount, theMoney, theBH FROM %1").arg(QLatin1String(c.lines))),
                 QStringList{QString::number(alu) + "|4.5|3|13.5|1"});
        // The semi-finished form is saved first, taking 0 to 3; the return then takes 3 to 6. That
        // is why WCount is 3 for one and 6 for the other.
        QCOMPARE(env->rows("SELECT theType, ICount, OCount, WCount, thePrice FROM SCL_List WHERE theNum = ?", {num}),
                 QStringList{name + "|3|0|" + (QLatin1String(c.form) == "TfrmCBCP_In" ? "3" : "6") + "|4.5"});
    }
    // After both saves 铝材 holds 6 in 二号仓库.
    QCOMPARE(env->scalar("SELECT theCount FROM UCL_KC WHERE CLID = ? AND theCK = ?", {alu, kStore2}), "6");
    QCOMPARE(env->count("UDD_P"), 0);
    // The line price 4.5 does not change the item's own price of 5.
    QCOMPARE(env->scalar("SELECT thePrice FROM UCL WHERE ID = ?", {alu}), "5");   // no price set
}

void TestEntryStock::lossStockTest_data()
{
    QTest::addColumn<QString>("form");
    // 是 allows stock to go below zero, 否 refuses saving more than is held.
    QTest::addColumn<QString>("negative");   // the item side's switch
    QTest::addColumn<bool>("warehouse");     // chosen when saving
    QTest::addColumn<QString>("count");      // of 10 held
    QTest::addColumn<QString>("message");    // "" saved
    QTest::addColumn<QString>("left");       // stock after
    QTest::newRow("material, all of it") << "TfrmCBS_In" << "否" << true << "10" << "" << "0";
    QTest::newRow("material, one above") << "TfrmCBS_In" << "否" << true << "10.5" << "钢材 库存数量不足！" << "10";
    // With 11 asked of 10 and no warehouse chosen, the stock message comes first. The next row
    // shows the warehouse message once the count is within stock.
    QTest::newRow("short before the warehouse") << "TfrmCBS_In" << "否" << false << "11" << "钢材 库存数量不足！" << "10";
    QTest::newRow("within, no warehouse") << "TfrmCBS_In" << "否" << false << "10" << "请选择 材料仓库！" << "10";
    // Allowed: 12 taken from 10 leaves −2.
    QTest::newRow("material, allowed") << "TfrmCBS_In" << "是" << true << "12" << "" << "-2";
    QTest::newRow("product, one above") << "TfrmSBS_In" << "否" << true << "11" << "车床 库存数量不足！" << "10";
    QTest::newRow("product, allowed") << "TfrmSBS_In" << "是" << true << "11" << "" << "-1";
}

void TestEntryStock::lossStockTest()
{
    QFETCH(QString, form);
    QFETCH(QString, negative);
    QFETCH(bool, warehouse);
    QFETCH(QString, count);
    QFETCH(QString, message);
    QFETCH(QString, left);
    auto f = openEntry(form);
    const bool products = productForm(*f);
    (products ? rt.theSPFKC : rt.theCLFKC) = negative;
    // The other side's switch plays no part.
    (products ? rt.theCLFKC : rt.theSPFKC) = negative == "否" ? QStringLiteral("是") : QStringLiteral("否");
    typeLine(*f, 1, products ? QStringLiteral("车床") : QStringLiteral("钢材"));
    // A loss line shows the stock of the chosen warehouse, 10 for both steel and lathe.
    QCOMPARE(f->StringGrid1->cell(col::Stock, 1), QStringLiteral("10"));
    editLine(*f, 1, col::Price, "2");
    editLine(*f, 1, col::Count, count);
    // Emptying the warehouse after the line is picked tests the save's checks rather than the
    // search's.
    if (!warehouse)
        f->DBLookupComboBox1->setCurrentIndex(-1);
    f->CheckBox1->setChecked(false);
    const QString num = f->BitBtn1Click();
    // A refused save returns no number, and the stock stays at 10.
    QCOMPARE(num.isEmpty(), !message.isEmpty());
    const QString name = reg::qs(f->docType().name);
    QCOMPARE(env->messages.texts(), QStringList{message.isEmpty() ? name + " 保存成功！" : message});
    const qint64 item = products ? lathe : steel;
    QCOMPARE(env->scalar(products ? "SELECT theCount FROM USP_KC WHERE SPID = ?" : "SELECT theCount FROM UCL_KC WHERE CLID = ?",
                         {item}),
             left);
    if (num.isEmpty())
        return;
    QCOMPARE(num, QStringLiteral("BS2401050001"));   // each table numbers on its own
    // Money is 2 × count, e.g. 2 × 12 = 24 for the allowed material row.
    QCOMPARE(env->rows(QStringLiteral("SELECT theCK, theJSR, theCount, theMoney FROM %1").arg(QLatin1String(f->docType().header))),
             QStringList{QStringLiteral("%1|店小二|%2|%3").arg(products ? "商品仓库" : "材料仓库", count).arg(2 * count.toDouble())});
    // One out row per line, with WCount equal to the stock left, e.g. 0|12|−2.
    QCOMPARE(env->rows(QStringLiteral("SELECT theType, ICount, OCount, WCount, thePrice FROM %1")
                           .arg(products ? "SSP_List" : "SCL_List")),
             QStringList{QStringLiteral("%1|0|%2|%3|2").arg(name, count, left)});
}

void TestEntryStock::requisitionTestsTheStockOfTheMoment()
{
    // Steel holds 2 in 二号仓库 and 10 in 材料仓库.
    ledger::mySaveKC_CL(env->conn(), kStore2, steel, 2);
    auto f = openEntry("TfrmCLY_In");
    choose(*f, "DBLookupComboBox2", "掌柜");
    f->CheckBox1->setChecked(false);
    typeLine(*f, 1, "钢材");   // picked from 材料仓库 with 10
    QCOMPARE(f->StringGrid1->cell(col::Stock, 1), QStringLiteral("10"));
    editLine(*f, 1, col::Count, "3");

    // The warehouse changed after picking: its stock, not the figure, decides.
    choose(*f, "DBLookupComboBox1", kStore2);
    QCOMPARE(f->BitBtn1Click(), QString());
    QCOMPARE(env->messages.texts(), QStringList{"钢材 库存数量不足！"});
    QCOMPARE(f->focusWidget(), f->StringGrid1);

    // One item on two lines, as an opener may write them: their sum decides.
    choose(*f, "DBLookupComboBox1", "材料仓库");
    editLine(*f, 1, col::Count, "6");
    md::writeItemLine(*f, G::StringGrid1, 2, {"CL000001", "钢材", "", "", "", "3", "", QString::number(steel)}, false);
    editLine(*f, 2, col::Count, "5");
    env->messages.clear();
    QCOMPARE(f->BitBtn1Click(), QString());
    QCOMPARE(env->messages.texts(), QStringList{"钢材 库存数量不足！"});
    QCOMPARE(env->count("UCLY") + env->count("SCL_List"), 0);

    // With 6 + 4 = 10, exactly the stock held, the save passes.
    editLine(*f, 2, col::Count, "4");
    env->messages.clear();
    const QString num = f->BitBtn1Click();
    QCOMPARE(num, QStringLiteral("LY2401050001"));
    QCOMPARE(env->messages.texts(), QStringList{"材料领用单 保存成功！"});
    // Count 10 at price 3 gives money 30, or 叁拾元整.
    QCOMPARE(env->rows("SELECT theCK, theJSR, theLYR, theCount, theMoney, theDX FROM UCLY"),
             QStringList{"材料仓库|店小二|掌柜|10|30|叁拾元整"});
    QCOMPARE(env->scalar("SELECT theCount FROM UCL_KC WHERE CLID = ? AND theCK = '材料仓库'", {steel}), "0");
    // Each line writes its own out row in line order: 10 − 6 = 4, then 4 − 4 = 0.
    QCOMPARE(env->rows("SELECT theType, ICount, OCount, WCount FROM SCL_List ORDER BY ID"),
             (QStringList{"材料领用单|0|6|4", "材料领用单|0|4|0"}));
    QCOMPARE(env->count("UDD_P"), 0);   // entered from the menu: no order link
}

void TestEntryStock::outsourcingCharges()
{
    rt.theCLFKC = QStringLiteral("否");   // the issue is never tested
    auto issue = openEntry("TfrmCWFO_In");
    typeLine(*issue, 1, "钢材");
    editLine(*issue, 1, col::Count, "12");
    choose(*issue, "DBLookupComboBox2", "掌柜");
    issue->CheckBox1->setChecked(false);
    // A second point is refused as it is typed, with the keys after it (a
    // letter, which would be refused too); 保存 clicked before its box has
    // shown shows it and saves nothing ...
    issue->Edit2->setFocus();
    // The second point is rejected as typed, and so are the keys typed after it, so the field
    // keeps 1.2.
    QTest::keyClicks(issue->Edit2, QStringLiteral("1.2.x3"));
    QCOMPARE(issue->Edit2->text(), QStringLiteral("1.2"));
    // Saving before the field's own message has shown makes that message appear and stops the
    // save.
    QCOMPARE(issue->BitBtn1Click(), QString());
    QCOMPARE(env->messages.texts(), QStringList{"“1.2.” 不是有效的数字！"});
    QCOMPARE(issue->focusWidget(), issue->Edit2);
    // ... and a charge that is not a number is refused before anything is written.
    env->messages.clear();
    // setText bypasses the key filter. The save then finds 1.2.3 is not a number, refuses with
    // focus on Edit2, and leaves the tables and the stock of 10 untouched.
    issue->Edit2->setText(QStringLiteral("1.2.3"));
    QCOMPARE(issue->BitBtn1Click(), QString());
    QCOMPARE(env->messages.texts(), QStringList{"物流费 不是有效的数字，请重新录入！"});
    QCOMPARE(issue->focusWidget(), issue->Edit2);
    QCOMPARE(env->count("UCWFO") + env->count("UCWFO_List") + env->count("SCL_List"), 0);
    QCOMPARE(env->scalar("SELECT theCount FROM UCL_KC WHERE CLID = ?", {steel}), "10");

    env->messages.clear();
    issue->Edit2->setText("50");
    issue->Edit1->setText("外协加工厂");
    QCOMPARE(issue->BitBtn1Click(), QStringLiteral("WO2401050001"));
    QCOMPARE(env->messages.texts(), QStringList{"材料外发出库单 保存成功！"});
    // The logistics fee is stored as a number, not text, which the typeof check confirms. Money is
    // 12 × 3 = 36, and the payment method keeps its default 现金.
    QCOMPARE(env->rows("SELECT theCK, theJSR, theCKR, theJGS, theWLF, typeof(theWLF) IN ('integer', 'real'), theMT, "
                       "theCount, theMoney FROM UCWFO"),
             QStringList{"材料仓库|店小二|掌柜|外协加工厂|50|1|现金|12|36"});
    // 12 issued from 10 leaves −2 although the material switch is 否.
    QCOMPARE(env->scalar("SELECT theCount FROM UCL_KC WHERE CLID = ?", {steel}), "-2");
    QCOMPARE(env->rows("SELECT theType, ICount, OCount, WCount FROM SCL_List"), QStringList{"材料外发出库单|0|12|-2"});

    // The receipt: any live material, a stock row made for it; an empty
    // processor and fee are stored as "" and 0; neither touches cash or prices.
    env->messages.clear();
    auto receipt = openEntry("TfrmCWFI_In");
    typeLine(*receipt, 1, "铝材");
    editLine(*receipt, 1, col::Count, "4");
    choose(*receipt, "DBLookupComboBox2", "掌柜");
    // The first receipt is saved with an empty processor and fee and count 4. With 连续新增 on, the
    // form clears for the next one.
    QCOMPARE(receipt->BitBtn1Click(), QStringLiteral("WI2401050001"));
    receipt->Edit2->setText("30");
    receipt->Edit1->setText("外协加工厂");
    typeLine(*receipt, 1, "铝材");
    QCOMPARE(receipt->BitBtn1Click(), QStringLiteral("WI2401050002"));
    QCOMPARE(env->rows("SELECT theNum, theRKR, theJGS, theJGF, typeof(theJGF) IN ('integer', 'real'), theMT, theCount "
                       "FROM UCWFI ORDER BY theNum"),
             (QStringList{"WI2401050001|掌柜||0|1|现金|4", "WI2401050002|掌柜|外协加工厂|30|1|现金|1"}));
    // 铝材 had no stock row; the two receipts make one holding 4 + 1 = 5.
    QCOMPARE(env->scalar("SELECT theCount FROM UCL_KC WHERE CLID = ?", {alu}), "5");
    QCOMPARE(env->count("SA_List") + env->count("UDD_P"), 0);
    QCOMPARE(env->scalar("SELECT thePrice FROM UCL WHERE ID = ?", {alu}), "5");
}

// -------------------------------------------------------- made from an order

void TestEntryStock::madeFromAnOrder_data()
{
    QTest::addColumn<QString>("form");
    // The progress kind the form writes into UDD_P.theType.
    QTest::addColumn<QString>("kind");        // UDD_P.theType
    QTest::addColumn<bool>("linesHandedOver");
    QTest::newRow("requisition") << "TfrmCLY_In" << "领用" << false;
    QTest::newRow("completion") << "TfrmSWC_In" << "完成" << true;
    QTest::newRow("outsourcing issue") << "TfrmCWFO_In" << "外发" << false;
}

void TestEntryStock::madeFromAnOrder()
{
    QFETCH(QString, form);
    QFETCH(QString, kind);
    QFETCH(bool, linesHandedOver);
    // The order number is put in through env->addOrder before the form is linked to it.
    const QString order = QStringLiteral("DD2401030002");
    env->addOrder(order);
    auto f = openEntry(form);
    // The order window's lines, handed over as it shows them.
    const QVector<md::FilledLine> lines{
        {"SP000001", "车床", "", "", "台", "1000", "2", "2000", QString::number(lathe)},
        {"SP000002", "冲床", "", "", "台", "800", "1.5", "1200", QString::number(press)}};
    // Only the completion receives the order window's lines. The others start with an empty grid.
    f->fromOrder(order, linesHandedOver ? lines : QVector<md::FilledLine>{});
    QCOMPARE(f->myDDNum, order);
    QCOMPARE(f->Edit8->text(), "订单：" + order);
    if (linesHandedOver) {
        QCOMPARE(f->StringGrid1->itemLines(), (QVector<int>{1, 2}));
        QCOMPARE(f->StringGrid1->cell(col::Unit, 2), QStringLiteral("台"));
        QCOMPARE(f->StringGrid1->cell(col::ID, 2), QString::number(press));
        // Totals from the handed-over lines: 2 + 1.5 = 3.5 units and 2000 + 1200 = 3200 money.
        QCOMPARE(f->Edit5->text(), QStringLiteral("3.5"));
        QCOMPARE(f->Edit6->text(), QStringLiteral("3200"));
    } else {
        QVERIFY(f->StringGrid1->itemLines().isEmpty());
        typeLine(*f, 1, "钢材");
        // 4 steel at price 3 makes CLCount 4 and CLMoney 12 in the progress row.
        editLine(*f, 1, col::Count, "4");   // 4 × 3
    }
    fillForSaving(*f);
    // fillForSaving unticks 连续新增; ticking it again keeps the order link on the form for the second
    // save.
    f->CheckBox1->setChecked(true);

    const QString first = f->BitBtn1Click();
    QVERIFY(!first.isEmpty());
    // Material forms fill the CL totals and the completion fills the SP totals. The other pair
    // stays 0.
    const QString totals = linesHandedOver ? "0|0|3.5|3200" : "4|12|0|0";
    // One progress row per save, linking the order to the saved number, with the env date and
    // handler.
    QCOMPARE(env->rows("SELECT theNum, theType, theTNum, myDate, theJSR, CLCount, CLMoney, SPCount, SPMoney FROM UDD_P"),
             QStringList{QStringLiteral("%1|%2|%3|2024-01-05|店小二|%4").arg(order, kind, first, totals)});
    QCOMPARE(env->scalar(QStringLiteral("SELECT Remark FROM %1 WHERE theNum = ?").arg(QLatin1String(f->docType().header)),
                         {first}),
             "订单：" + order);

    // 连续新增: the remark is emptied, the order link stays for the next one.
    QCOMPARE(f->Edit8->text(), QString());
    QCOMPARE(f->myDDNum, order);
    typeLine(*f, 1, linesHandedOver ? QStringLiteral("车床") : QStringLiteral("钢材"));
    const QString second = f->BitBtn1Click();
    QVERIFY(!second.isEmpty() && second != first);
    // Both saved numbers are linked to the order, in save order.
    QCOMPARE(env->rows("SELECT theTNum FROM UDD_P WHERE theNum = ? ORDER BY ID", {order}), (QStringList{first, second}));

    // The same form opened from the menu writes no progress row.
    env->conn().exec("DELETE FROM UDD_P");
    auto plain = openEntry(form);
    fillForSaving(*plain);
    QVERIFY(!plain->BitBtn1Click().isEmpty());
    QCOMPARE(env->count("UDD_P"), 0);
}

// ---------------------------------------------------------- print and menu

void TestEntryStock::printsThroughItsModule_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<bool>("second");   // printed by TfrmDMP1
    QTest::newRow("requisition") << "TfrmCLY_In" << false;
    QTest::newRow("return to store") << "TfrmCGH_In" << false;
    QTest::newRow("completion") << "TfrmSWC_In" << false;
    QTest::newRow("semi-finished") << "TfrmCBCP_In" << true;
    QTest::newRow("material transfer") << "TfrmCDB_In" << false;
    QTest::newRow("product transfer") << "TfrmSDB_In" << false;
    QTest::newRow("material loss") << "TfrmCBS_In" << false;
    QTest::newRow("product loss") << "TfrmSBS_In" << false;
    QTest::newRow("outsourcing issue") << "TfrmCWFO_In" << true;
    QTest::newRow("outsourcing receipt") << "TfrmCWFI_In" << true;
}

void TestEntryStock::printsThroughItsModule()
{
    QFETCH(QString, form);
    QFETCH(bool, second);
    // Both modules live on the stack, and only one is published through the global pointer for the
    // form's type.
    TfrmDMP dmp;
    TfrmDMP1 dmp1;
    // Only the module that prints the type is there to print it.
    frmDMP = second ? nullptr : &dmp;
    frmDMP1 = second ? &dmp1 : nullptr;
    QStringList previews;
    // The hook collects the name of each previewed document instead of showing a preview.
    report::setPreviewHook([&](const report::Document &d) { previews << d.name; });
    // The guard resets the hook and both global pointers even when a check returns early, so no
    // later test sees pointers to these stack objects.
    auto cleanupHooks = qScopeGuard([] {
        report::setPreviewHook(nullptr);
        frmDMP = nullptr;
        frmDMP1 = nullptr;
    });

    for (const bool mayPrint : {false, true}) {
        rt.theUserP = mayPrint ? QStringLiteral("是") : QStringLiteral("否");
        previews.clear();
        env->messages.clear();
        auto f = openEntry(form);
        fillForSaving(*f);
        const QString num = f->BitBtn1Click();
        QVERIFY(!num.isEmpty());
        const QString name = reg::qs(f->docType().name);
        QCOMPARE(env->messages.texts(), QStringList{name + " 保存成功！"});   // no error box
        QCOMPARE(previews, mayPrint ? QStringList{name + " " + num} : QStringList{});
    }
}

void TestEntryStock::menuOpensEachFormOnAFreshDatabase()
{
    // The env built by init is replaced, so this database lacks init's extra warehouse, items and
    // stock.
    env.reset();
    env = std::make_unique<testkit::Env>(QStringLiteral("2024-01-05"));
    TfrmMain main;
    for (const char *form : {"TfrmCLY_In", "TfrmSWC_In", "TfrmCGH_In", "TfrmCBCP_In", "TfrmCDB_In", "TfrmSDB_In",
                             "TfrmCBS_In", "TfrmSBS_In", "TfrmCWFO_In", "TfrmCWFI_In"}) {
        // Each form class must have a menu entry. Opening by its name must build exactly that
        // class.
        const menu::Item *item = menu::findByForm(QLatin1String(form));
        QVERIFY2(item, form);
        QCOMPARE(testkit::entryOpenedByMenu(main, QLatin1String(item->name)), QLatin1String(form));
    }
    // The toolbar buttons of the requisition and the completion open them too.
    for (const auto &[button, form] : {std::pair{"SpeedButton5", "TfrmCLY_In"}, std::pair{"SpeedButton17", "TfrmSWC_In"}})
        QCOMPARE(testkit::entryOpenedBy([&] { main.toolButton(QLatin1String(button))->click(); }), QLatin1String(form));
    // None of the openings may raise a message.
    QVERIFY(env->messages.texts().isEmpty());
}

// QTEST_MAIN provides main, creating the QApplication the forms need and running every slot of
// TestEntryStock.
QTEST_MAIN(TestEntryStock)
#include "tst_entry_stock.moc"
