// The main road through the real windows of the main menu: a material
// purchase entered and saved, its stock in the stock report, the purchase
// deleted in 材料采购管理, the stock back, both moves in the material and
// cash flow logs, and the stock report exported.
#include "app/formlist.h"
#include "documents/entry/purchaseforms.h"
#include "documents/ledger/ledger.h"
#include "documents/manage/purchaselists.h"
#include "masterdata/callers.h"
#include "platform/report/render.h"
#include "platform/xlsx.h"
#include "reports/flowlogs.h"
#include "reports/stockreport.h"
#include "shell/frmmain.h"
#include "shell/print/dmp.h"
#include "tests/fakecallers.h"
#include "tests/testkit.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using G = md::Grid;
namespace col = md::col;

class TestMainRoad : public QObject {
    Q_OBJECT
private slots:
    void purchaseStockDeleteLogs();
};

namespace {

template <class T>
T *lastWindow(TfrmMain &main)
{
    const auto subs = main.Image1->subWindowList();
    return subs.isEmpty() ? nullptr : qobject_cast<T *>(subs.last()->widget());
}

// "code/count/value" of each stock row listed.
QStringList stockRows(const lists::ListWindow &w)
{
    QStringList out;
    for (int r = 0; r < w.headerModel()->rowCount(); ++r)
        out << w.headerModel()->text(r, "itemNum") + "/" + w.headerModel()->text(r, "theCount") + "/"
                   + w.headerModel()->text(r, "theMoney");
    return out;
}

// "operation/number/in/out/stock after" (cash: "operation/in/out") per log row.
QStringList moves(const reports::LogWindow &w, bool cash = false)
{
    QStringList out;
    for (int r = 0; r < w.rows()->rowCount(); ++r) {
        const auto t = [&](const char *a) { return w.rows()->text(r, a); };
        out << (cash ? QStringList{t("theType"), t("IMoney"), t("OMoney")}
                     : QStringList{t("theType"), t("theNum"), t("ICount"), t("OCount"), t("WCount")})
                   .join('/');
    }
    return out;
}

} // namespace

void TestMainRoad::purchaseStockDeleteLogs()
{
    testkit::Env env("2024-01-05");
    TfrmDMP dmp;
    frmDMP = &dmp;
    QStringList previews;
    report::setPreviewHook([&](const report::Document &d) { previews << d.name; });
    const qint64 supplier = env.addPartner("钢材供应商", "供应商");
    env.conn().exec("UPDATE SUnits SET thePY = 'GCGYS' WHERE ID = ?", {supplier});
    const qint64 steel = env.addItem("UCL", "CL000001", "钢材", 3);
    const qint64 screw = env.addItem("UCL", "CL000002", "螺丝", 0.1);
    const QString W = QStringLiteral("材料仓库");
    ledger::mySaveKC_CL(env.conn(), W, steel, 0);
    ledger::mySaveKC_CL(env.conn(), W, screw, 2);
    app::registerForms();
    TfrmMain main;
    for (const char *item : {"N19", "N35", "N57", "N88", "N90"})
        main.menuItem(item)->setVisible(true);

    // 1. 材料采购单 from the toolbar: supplier, two lines, 4 paid.
    QString number;
    testkit::whenModal<TfrmCG_In>([&](TfrmCG_In *f) {
        f->Edit1->setText("gcgys");
        f->myFindUnits();
        auto line = [&](int row, const QString &code, const QString &price, const QString &count) {
            f->focusCell(G::StringGrid1, col::Code, row);
            f->setCell(G::StringGrid1, col::Code, row, code);
            f->gridEnter();
            f->setCell(G::StringGrid1, col::Price, row, price);
            f->lineEdited(row);
            f->setCell(G::StringGrid1, col::Count, row, count);
            f->lineEdited(row);
        };
        line(1, "CL000001", "2.5", "4");
        line(2, "CL000002", "0.1", "100");
        f->Edit7->setText("4");
        f->CheckBox1->setChecked(false);
        number = f->BitBtn1Click();
    });
    main.toolButton("SpeedButton1")->click();
    QCOMPARE(number, QStringLiteral("CG2401050001"));
    QCOMPARE(env.messages.texts(), QStringList{"材料采购单 保存成功！"});
    QCOMPARE(previews.size(), 1);

    // 2. 材料库存 from the toolbar shows the new stock at the new prices.
    main.toolButton("SpeedButton13")->click();
    auto *report = lastWindow<TfrmKC_CL>(main);
    QVERIFY(report);
    report->BitBtn1Click();
    QCOMPARE(stockRows(*report), (QStringList{"CL000002/102/10.2", "CL000001/4/10"}));
    QCOMPARE(report->totalTexts().mid(0, 3), (QStringList{"记录：2", "库存数量：106", "库存金额：20.2"}));

    // 3. 材料采购管理: the purchase deleted through the popup.
    main.menuItem("N35")->trigger();
    auto *manage = lastWindow<TfrmCG_M>(main);
    QVERIFY(manage);
    manage->BitBtn1Click();
    QCOMPARE(manage->headerModel()->text(0, "theNum"), number);
    env.messages.clear();
    env.messages.answers << true;
    manage->popupAction("D1")->trigger();
    QCOMPARE(env.messages.texts(), QStringList{"确认要删除吗？该删除将不可恢复！"});
    QCOMPARE(manage->headerModel()->rowCount(), 0);

    // 4. The stock is back, with the last filter.
    report->myRef();
    QCOMPARE(stockRows(*report), (QStringList{"CL000002/2/0.2", "CL000001/0/0"}));

    // 5. The screw's flow log from the report: both moves.
    report->headerGrid()->setCurrentIndex(report->headerModel()->index(0, 0));
    report->popupAction("L1")->trigger();
    auto *log = lastWindow<TfrmCL_List>(main);
    QVERIFY(log);
    QCOMPARE(log, frmCL_List.data());
    QCOMPARE(moves(*log), (QStringList{"材料采购删除/" + number + "/0/100/2", "材料采购单/" + number + "/100/0/102"}));
    QCOMPARE(log->totalTexts().mid(0, 3), (QStringList{"记录：2", "入库数量：100", "出库数量：100"}));

    // 6. 资金流动日志 from the menu: the payment and its reversal.
    main.menuItem("N90")->trigger();
    auto *cash = lastWindow<TfrmA_List>(main);
    QVERIFY(cash);
    cash->BitBtn1Click();
    QCOMPARE(moves(*cash, true), (QStringList{"材料采购删除/4/0", "材料采购单/0/4"}));
    QCOMPARE(cash->rows()->text(0, "theName"), QStringLiteral("钢材供应商"));

    // 7. The stock report exported.
    QDir().mkpath(env.home() + "Export");
    const QString path = env.home() + "Export/stock.xlsx";
    QCOMPARE(report->myExcel(path), lists::ExportResult::Written);
    xlsx::Sheet s;
    QVERIFY(xlsx::readFirstSheet(path, &s));
    QCOMPARE(s.text(2, 3) + "/" + s.text(2, 9), QStringLiteral("CL000002/2"));
    QCOMPARE(s.text(3, 3) + "/" + s.text(3, 9), QStringLiteral("CL000001/0"));
    QCOMPARE(s.text(4, 0) + "/" + s.text(4, 9), QStringLiteral("合计/2"));
    QCOMPARE(env.messages.boxes.size(), 1);   // the delete question only

    report::setPreviewHook(nullptr);
    frmDMP = nullptr;
}

QTEST_MAIN(TestMainRoad)
#include "tst_mainroad.moc"
