// Another copy of the program deletes a record after a window listed it:
// a production, one of its lines, an order, a progress row, a stock row, a
// material, a product, a partner, a name of a name list. Every action on
// it, chosen in the window's real popup menu, names it in one plain box
// and does nothing else: no question, no form, no preview, no window, the
// file as the other copy left it. A record deleted while the delete
// question is open is named in the same words once it is answered.
#include "documents/detail/dd_jd.h"
#include "documents/ledger/ledger.h"
#include "documents/lineverbs.h"
#include "documents/manage/productionlists.h"
#include "lists/listwindow.h"
#include "masterdata/mdlists.h"
#include "reports/stockcorrection.h"
#include "shell/frmlevel.h"
#include "shell/frmuser.h"
#include "shell/namelists.h"
#include "tests/deletedaction.h"
#include "tests/docfixture.h"
#include "tests/fakecallers.h"
#include "tests/stockdocs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <functional>
#include <map>

class TestDeletedRecords : public QObject {
    Q_OBJECT
private slots:
    void actionNamesTheDeletedRecord_data();
    void actionNamesTheDeletedRecord();
    void nameListNamesTheRemovedName_data();
    void nameListNamesTheRemovedName();
    void formSavesNothingOnTheDeletedRecord_data();
    void formSavesNothingOnTheDeletedRecord();
    void userActionNamesTheDeletedUser_data();
    void userActionNamesTheDeletedUser();
    void rightsFormSavesNothingForTheDeletedUser();
};

namespace {

// Every table an action of these windows could write.
const QStringList kWritten{"UCL",  "USP",  "SUnits", "UCL_KC", "USP_KC", "SCL_List", "SSP_List", "SA_List", "USC",
                           "USC_CL", "USC_SP", "UDD", "UDD_P", "UFK", "USK", "USP_CL", "SWorker"};

// What the other copy can delete, and the row of a grid that shows it.
struct World {
    qint64 steel = 0, screw = 0, desk = 0, chair = 0, partner = 0;
    QString order, production;
    std::map<QString, std::function<void()>> deletions;
};

qint64 key(testkit::Env &env, const QString &sql, const db::Params &params = {})
{
    return env.scalar(sql, params).toLongLong();
}

// A customer's order DD2401050001 and the production SC2401050001 made from
// it (materials 钢板 5 and 螺丝 3 from 材料仓库, products 书桌 10 and 椅子 4
// into 商品仓库), so one progress row of type 生产; stock of both sides.
World world(testkit::Env &env)
{
    World w;
    w.partner = env.addPartner(QStringLiteral("宏达商行"), QStringLiteral("客户"));
    w.steel = env.addItem(QStringLiteral("UCL"), QStringLiteral("CL000001"), QStringLiteral("钢板"), 2);
    w.screw = env.addItem(QStringLiteral("UCL"), QStringLiteral("CL000002"), QStringLiteral("螺丝"), 10);
    w.desk = env.addItem(QStringLiteral("USP"), QStringLiteral("SP000001"), QStringLiteral("书桌"), 5);
    w.chair = env.addItem(QStringLiteral("USP"), QStringLiteral("SP000002"), QStringLiteral("椅子"), 1);
    for (qint64 m : {w.steel, w.screw})
        ledger::mySaveKC_CL(env.conn(), QStringLiteral("材料仓库"), m, 20);
    env.conn().exec("UPDATE SUnits SET theYS = 100, theYF = 50 WHERE ID = ?", {w.partner});
    w.order = fixture::save(reg::Doc::DD, {{"UID", w.partner}}, {{w.desk, 5, 10, 50}});
    w.production = testkit::saveDoc("SC", {}, {{w.steel, 2, 5, 10}, {w.screw, 10, 3, 30}},
                                    {{w.desk, 5, 10, 50}, {w.chair, 1, 4, 4}}, w.order);

    const qint64 screwLine = key(env, "SELECT ID FROM USC_CL WHERE theID = ?", {w.screw});
    const qint64 chairLine = key(env, "SELECT ID FROM USC_SP WHERE theID = ?", {w.chair});
    const qint64 progress = key(env, "SELECT ID FROM UDD_P");
    const qint64 steelStock = key(env, "SELECT ID FROM UCL_KC WHERE CLID = ? AND theCK = '材料仓库'", {w.steel});
    const qint64 deskStock = key(env, "SELECT ID FROM USP_KC WHERE SPID = ? AND theCK = '商品仓库'", {w.desk});
    const QString order = w.order, production = w.production;
    const qint64 steel = w.steel, desk = w.desk, partner = w.partner;
    w.deletions = {
        {"production", [production] { docs::remove(frmDM->ADOConnection1, reg::get(reg::Doc::SC), production); }},
        {"material line",
         [screwLine] { docs::removeProductionLine(frmDM->ADOConnection1, docs::ProductionSide::Materials, screwLine); }},
        {"product line", [chairLine] { docs::removeProductionLine(frmDM->ADOConnection1, docs::ProductionSide::Products, chairLine); }},
        {"order", [order] { docs::remove(frmDM->ADOConnection1, reg::get(reg::Doc::DD), order); }},
        {"progress row", [progress] { docs::removeProgressRow(frmDM->ADOConnection1, progress); }},
        {"steel stock", [steelStock] { stock::removeRow(frmDM->ADOConnection1, stock::Side::Material, steelStock); }},
        {"desk stock", [deskStock] { stock::removeRow(frmDM->ADOConnection1, stock::Side::Product, deskStock); }},
        {"steel", [steel] { md::markDeleted(frmDM->ADOConnection1, QStringLiteral("UCL"), steel); }},
        {"desk", [desk] { md::markDeleted(frmDM->ADOConnection1, QStringLiteral("USP"), desk); }},
        {"partner", [partner] { md::markDeleted(frmDM->ADOConnection1, QStringLiteral("SUnits"), partner); }},
    };
    return w;
}

// The row of `rows` whose `alias` reads `text`.
int rowOf(const db::QueryModel *rows, const QString &alias, const QString &text)
{
    for (int r = 0; r < rows->rowCount(); ++r)
        if (rows->text(r, alias) == text)
            return r;
    return -1;
}

// A list window of class `list`, shown, after its 查询; nullptr when it
// does not show.
std::unique_ptr<lists::ListWindow> queried(const QString &list)
{
    auto w = testkit::openList(list);
    if (!w)
        return w;
    w->resize(1200, 700);
    w->show();
    if (!QTest::qWaitForWindowExposed(w.get()))
        return nullptr;
    w->BitBtn1Click();
    return w;
}

// One action of what the clerk does in a form: "name=text" types `text` over
// the whole of line edit `name` (an empty text empties it), or chooses
// `text` in combo box `name`; the caption of a check box clicks it.
void doAction(QWidget *form, const QString &action)
{
    for (QCheckBox *check : form->findChildren<QCheckBox *>())
        if (check->text() == action) {
            QTest::mouseClick(check, Qt::LeftButton);
            return;
        }
    const QString name = action.section(QLatin1Char('='), 0, 0);
    const QString text = action.section(QLatin1Char('='), 1);
    if (auto *box = form->findChild<QComboBox *>(name)) {
        testkit::choose(box, text);
        return;
    }
    auto *edit = form->findChild<QLineEdit *>(name);
    QVERIFY2(edit, qPrintable(name));
    QTest::mouseClick(edit, Qt::LeftButton);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    if (text.isEmpty())
        QTest::keyClick(edit, Qt::Key_Delete);
    else
        testkit::typeText(edit, text);
}

// What the clerk saw once he clicked 保存 in a form that the popup opened
// on a record another copy deleted while it was open.
struct SavedOnDeleted {
    QStringList offered;   // the popup's enabled items
    QString form;          // class of the form that opened; "" none
    bool deleted = false;  // the other copy's delete succeeded
    QStringList before;    // the tables as the other copy left them
    QList<ui::Box> boxes;  // shown after the click
    bool stillOpen = false;
};

// Chooses `item` in the popup of row `row` of `grid`; in the form it opens,
// once it shows, does `actions` as the clerk, has another copy run `deleteIt`,
// then clicks 保存 with real boxes, and closes the form unsaved.
SavedOnDeleted saveOnDeleted(testkit::Env &env, QTableView *grid, int row, const QString &item,
                             const QStringList &actions, const std::function<void()> &deleteIt,
                             const QStringList &tables)
{
    SavedOnDeleted out;
    testkit::MessageRecorder boxes;
    ui::setMessageSink(&boxes);
    testkit::OtherCopy other;
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto *f = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!f || qobject_cast<QMessageBox *>(f) || !f->isVisible())
            return;
        watch.stop();
        out.form = QString::fromLatin1(f->metaObject()->className());
        for (const QString &action : actions)
            doAction(f, action);
        out.deleted = other.run(deleteIt);
        out.before = env.snapshot(tables);
        boxes.clear();
        for (QPushButton *b : f->findChildren<QPushButton *>())
            if (b->text() == QStringLiteral("保存")) {
                QTest::mouseClick(b, Qt::LeftButton);
                break;
            }
        out.stillOpen = f->isVisible();
        f->done(QDialog::Rejected);
    });
    watch.start();
    {
        testkit::RealBoxes real(boxes);
        out.offered = testkit::rightClick(grid, row, item);
    }
    watch.stop();
    ui::setMessageSink(&env.messages);
    out.boxes = boxes.boxes;
    return out;
}

// 张三, a user with one menu right, in the user list shown; its row.
struct UserList {
    qint64 id = 0;
    int row = -1;
    std::function<void()> deleteIt;   // by another copy
};

UserList zhangSan(testkit::Env &env, TfrmUser &users)
{
    UserList u;
    env.conn().exec("INSERT INTO SUser (theName, thePass, Remark, theM, theD, theE, theP) "
                    "VALUES ('张三', '', '', '否', '否', '否', '否')");
    u.id = env.scalar("SELECT ID FROM SUser WHERE theName = '张三'").toLongLong();
    env.conn().exec("INSERT INTO SLevel (UID, MNum) VALUES (?, '0200')", {u.id});
    users.myRef();
    users.show();
    if (!QTest::qWaitForWindowExposed(&users))
        return u;
    u.row = rowOf(users.ADOQuery1, QStringLiteral("用户名"), QStringLiteral("张三"));
    u.deleteIt = [id = u.id] {
        frmDM->ADOConnection1.exec("DELETE FROM SLevel WHERE UID = ?", {id});
        frmDM->ADOConnection1.exec("DELETE FROM SUser WHERE ID = ?", {id});
    };
    return u;
}

} // namespace

void TestDeletedRecords::actionNamesTheDeletedRecord_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<int>("grid");       // 0 the header grid, 1 and 2 the line grids
    QTest::addColumn<QString>("row");    // "alias=text" of the row acted on
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("deleted");
    QTest::addColumn<bool>("whileAsked");
    QTest::addColumn<QString>("want");

    const QString sc = "生产单 SC2401050001 已删除！", dd = "商品订单 DD2401050001 已删除！";
    const QString progress = "商品订单 DD2401050001 的生产进度 SC2401050001 已删除！";
    const QString steel = "材料 CL000001 钢板 已删除！", desk = "商品 SP000001 书桌 已删除！";
    const QString steelStock = "材料 CL000001 钢板 在 材料仓库 的库存已删除！";
    const QString deskStock = "商品 SP000001 书桌 在 商品仓库 的库存已删除！";
    const QString partner = "往来单位 宏达商行 已删除！";
    auto row = [](const char *name, const char *list, int grid, const char *at, const char *item, const char *deleted,
                  bool whileAsked, const QString &want) {
        QTest::newRow(name) << list << grid << at << item << deleted << whileAsked << want;
    };

    // 生产管理: the single-line deletes of both line grids.
    row("生产管理 材料 删除", "TfrmSC_M", 1, "itemNum=CL000002", "D2", "production", false, sc);
    row("生产管理 商品 删除", "TfrmSC_M", 2, "itemNum=SP000002", "D3", "production", false, sc);
    row("生产管理 材料 删除, the line gone", "TfrmSC_M", 1, "itemNum=CL000002", "D2", "material line", false,
        "生产单 SC2401050001 的材料 CL000002 螺丝 已删除！");
    row("生产管理 商品 删除, the line gone", "TfrmSC_M", 2, "itemNum=SP000002", "D3", "product line", false,
        "生产单 SC2401050001 的商品 SP000002 椅子 已删除！");
    row("生产管理 材料 删除, deleted while asked", "TfrmSC_M", 1, "itemNum=CL000002", "D2", "production", true, sc);
    row("生产管理 商品 删除, the line gone while asked", "TfrmSC_M", 2, "itemNum=SP000002", "D3", "product line",
        true, "生产单 SC2401050001 的商品 SP000002 椅子 已删除！");

    // 商品订单进度: the details and the delete of a progress row.
    row("订单进度 材料明细, order deleted", "TfrmDD_JD", 0, "theTNum=SC2401050001", "N2", "order", false, dd);
    row("订单进度 商品明细, production deleted", "TfrmDD_JD", 0, "theTNum=SC2401050001", "S1", "production", false,
        sc);
    row("订单进度 材料明细, row removed", "TfrmDD_JD", 0, "theTNum=SC2401050001", "N2", "progress row", false,
        progress);
    row("订单进度 删除, production deleted", "TfrmDD_JD", 0, "theTNum=SC2401050001", "D1", "production", false, sc);
    row("订单进度 删除, row removed", "TfrmDD_JD", 0, "theTNum=SC2401050001", "D1", "progress row", false, progress);
    row("订单进度 删除, order deleted while asked", "TfrmDD_JD", 0, "theTNum=SC2401050001", "D1", "order", true, dd);

    // The stock reports: a stock row removed, or its item deleted.
    row("材料库存 修改库存数量", "TfrmKC_CL", 0, "itemNum=CL000001", "M1", "steel stock", false, steelStock);
    row("材料库存 删除库存", "TfrmKC_CL", 0, "itemNum=CL000001", "D1", "steel stock", false, steelStock);
    row("材料库存 查看流动日志", "TfrmKC_CL", 0, "itemNum=CL000001", "L1", "steel stock", false, steelStock);
    row("材料库存 修改库存数量, material deleted", "TfrmKC_CL", 0, "itemNum=CL000001", "M1", "steel", false, steel);
    row("材料库存 删除库存, removed while asked", "TfrmKC_CL", 0, "itemNum=CL000001", "D1", "steel stock", true,
        steelStock);
    row("商品库存 修改库存数量, product deleted", "TfrmKC_SP", 0, "itemNum=SP000001", "M1", "desk", false, desk);
    row("商品库存 删除库存", "TfrmKC_SP", 0, "itemNum=SP000001", "D1", "desk stock", false, deskStock);

    // The master-data windows.
    row("材料管理 修改", "TfrmCL_M", 0, "theNum=CL000001", "M1", "steel", false, steel);
    row("材料管理 条码", "TfrmCL_M", 0, "theNum=CL000001", "T1", "steel", false, steel);
    row("材料管理 图片管理", "TfrmCL_M", 0, "theNum=CL000001", "N2", "steel", false, steel);
    row("材料管理 图片查看", "TfrmCL_M", 0, "theNum=CL000001", "N4", "steel", false, steel);
    row("材料管理 删除", "TfrmCL_M", 0, "theNum=CL000001", "D1", "steel", false, steel);
    row("材料管理 删除, deleted while asked", "TfrmCL_M", 0, "theNum=CL000001", "D1", "steel", true, steel);
    row("商品管理 材料明细", "TfrmSP_M", 0, "theNum=SP000001", "N2", "desk", false, desk);
    row("商品管理 修改", "TfrmSP_M", 0, "theNum=SP000001", "M1", "desk", false, desk);
    row("往来单位管理 付款", "TfrmUnits_M", 0, "theName=宏达商行", "N1", "partner", false, partner);
    row("往来单位管理 收款", "TfrmUnits_M", 0, "theName=宏达商行", "S1", "partner", false, partner);
    row("往来单位管理 修改", "TfrmUnits_M", 0, "theName=宏达商行", "M1", "partner", false, partner);
    row("往来单位管理 删除", "TfrmUnits_M", 0, "theName=宏达商行", "D1", "partner", false, partner);
    row("往来单位管理 删除, deleted while asked", "TfrmUnits_M", 0, "theName=宏达商行", "D1", "partner", true,
        partner);
}

void TestDeletedRecords::actionNamesTheDeletedRecord()
{
    QFETCH(QString, list);
    QFETCH(int, grid);
    QFETCH(QString, row);
    QFETCH(QString, item);
    QFETCH(QString, deleted);
    QFETCH(bool, whileAsked);
    QFETCH(QString, want);
    testkit::Env env;
    const World world = ::world(env);
    auto w = queried(list);
    QVERIFY(w);

    // The row acted on, in its grid; the header row is the current one.
    QTableView *view = grid == 0 ? w->headerGrid() : w->lineGrid(grid - 1);
    const QStringList at = row.split(QLatin1Char('='));
    const int r = rowOf(grid == 0 ? w->headerModel() : w->lineModel(grid - 1), at.at(0), at.at(1));
    QVERIFY(r >= 0);

    QList<ui::Box> seen;
    testkit::actOnDeleted(env, view, r, item, whileAsked, world.deletions.at(deleted), kWritten, &seen);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen.first().text, want);
    QCOMPARE(seen.first().kind, ui::BoxKind::Information);
    QCOMPARE(w->findChildren<lists::ListWindow *>(), QList<lists::ListWindow *>());   // no flow log opened
}

void TestDeletedRecords::nameListNamesTheRemovedName_data()
{
    QTest::addColumn<bool>("whileAsked");
    QTest::newRow("removed before") << false;
    QTest::newRow("removed while asked") << true;
}

// 员工设置: a name that another copy removed since the list was read.
void TestDeletedRecords::nameListNamesTheRemovedName()
{
    QFETCH(bool, whileAsked);
    testkit::Env env;
    for (const char *name : {"张三", "李四"})
        env.conn().exec("INSERT INTO SWorker (theName, Remark) VALUES (?, '')", {QString::fromUtf8(name)});
    TfrmWorker f;
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    const int r = rowOf(f.ADOQuery1, QStringLiteral("theName"), QStringLiteral("张三"));
    QVERIFY(r >= 0);

    QList<ui::Box> seen;
    testkit::actOnDeleted(
        env, f.DBGrid1, r, QStringLiteral("D1"), whileAsked,
        [] { frmDM->ADOConnection1.exec("DELETE FROM SWorker WHERE theName = '张三'"); }, {"SWorker"}, &seen);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen.first().text, QStringLiteral("员工姓名 张三 已删除！"));
}

void TestDeletedRecords::formSavesNothingOnTheDeletedRecord_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("row");        // "alias=text" of the row acted on
    QTest::addColumn<QString>("item");       // the popup item that opens the form
    QTest::addColumn<QString>("form");       // its class
    QTest::addColumn<QString>("deleted");
    QTest::addColumn<QStringList>("actions");  // what the clerk does in the form before 保存
    QTest::addColumn<QString>("want");

    const QString steel = "材料 CL000001 钢板 已删除！", desk = "商品 SP000001 书桌 已删除！";
    const QString partner = "往来单位 宏达商行 已删除！";
    const QStringList settle{"DBLookupComboBox3=掌柜", "DBLookupComboBox4=现金"};
    auto row = [](const char *name, const char *list, const char *at, const char *item, const char *form,
                  const char *deleted, const QStringList &actions, const QString &want) {
        QTest::newRow(name) << list << at << item << form << deleted << actions << want;
    };
    row("材料管理 修改", "TfrmCL_M", "theNum=CL000001", "M1", "TfrmCL_In", "steel", {"Edit6=厚板"}, steel);
    // The record is named before what the clerk typed is checked.
    row("材料管理 修改, the name emptied", "TfrmCL_M", "theNum=CL000001", "M1", "TfrmCL_In", "steel",
        {"Edit2="}, steel);
    row("材料管理 修改, the code changed", "TfrmCL_M", "theNum=CL000001", "M1", "TfrmCL_In", "steel",
        {"Edit1=CL000009", "Edit2=钢条"}, steel);
    row("商品管理 修改", "TfrmSP_M", "theNum=SP000001", "M1", "TfrmSP_In", "desk", {"Edit5=88"}, desk);
    row("商品管理 材料明细", "TfrmSP_M", "theNum=SP000001", "N2", "TfrmSP_CL", "desk", {}, desk);
    row("往来单位管理 修改", "TfrmUnits_M", "theName=宏达商行", "M1", "TfrmUnits_In", "partner",
        {"Edit2=王经理"}, partner);
    row("往来单位管理 付款", "TfrmUnits_M", "theName=宏达商行", "N1", "TfrmFK_In", "partner", settle, partner);
    row("往来单位管理 收款", "TfrmUnits_M", "theName=宏达商行", "S1", "TfrmSK_In", "partner",
        settle + QStringList{"Edit7=60"}, partner);
}

// A form opened through the popup on a live record, which another copy
// deletes while the form is open: 保存 names the record in one plain box,
// writes nothing and leaves the form open.
void TestDeletedRecords::formSavesNothingOnTheDeletedRecord()
{
    QFETCH(QString, list);
    QFETCH(QString, row);
    QFETCH(QString, item);
    QFETCH(QString, form);
    QFETCH(QString, deleted);
    QFETCH(QStringList, actions);
    QFETCH(QString, want);
    testkit::Env env;
    const World world = ::world(env);
    // Categories and units, so that the item forms would save as loaded.
    for (const char *table : {"ST_CL", "SU_CL", "ST_SP", "SU_SP"})
        env.conn().exec(QStringLiteral("INSERT INTO %1 (theName, Remark) VALUES ('常用', '')").arg(QLatin1String(table)));
    for (const char *table : {"UCL", "USP"})
        env.conn().exec(QStringLiteral("UPDATE %1 SET theType = '常用', theUnit = '常用'").arg(QLatin1String(table)));
    // The desk's bill: 2 of 钢板 and 4 of 螺丝 for each.
    env.conn().exec("INSERT INTO USP_CL (SPID, CLID, thePrice, theCount, theMoney, theBH) VALUES (?, ?, 2, 2, 4, 1), "
                    "(?, ?, 10, 4, 40, 2)",
                    {world.desk, world.steel, world.desk, world.screw});
    auto w = queried(list);
    QVERIFY(w);
    const QStringList at = row.split(QLatin1Char('='));
    const int r = rowOf(w->headerModel(), at.at(0), at.at(1));
    QVERIFY(r >= 0);

    const SavedOnDeleted saved =
        saveOnDeleted(env, w->headerGrid(), r, item, actions, world.deletions.at(deleted), kWritten);
    QVERIFY2(saved.offered.contains(item), qPrintable(item));
    QCOMPARE(saved.form, form);
    QVERIFY(saved.deleted);
    QCOMPARE(saved.boxes.size(), 1);
    QCOMPARE(saved.boxes.first().text, want);
    QCOMPARE(saved.boxes.first().kind, ui::BoxKind::Information);
    QVERIFY(saved.stillOpen);
    QCOMPARE(env.snapshot(kWritten), saved.before);
}

void TestDeletedRecords::userActionNamesTheDeletedUser_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<bool>("whileAsked");
    QTest::newRow("权限设置") << "L1" << false;
    QTest::newRow("删除") << "D1" << false;
    QTest::newRow("删除, deleted while asked") << "D1" << true;
}

// 用户设置: a user that another copy deleted since the list was read.
void TestDeletedRecords::userActionNamesTheDeletedUser()
{
    QFETCH(QString, item);
    QFETCH(bool, whileAsked);
    testkit::Env env;
    TfrmUser users;
    const UserList zhang = zhangSan(env, users);
    QVERIFY(zhang.row >= 0);

    QList<ui::Box> seen;
    testkit::actOnDeleted(env, users.DBGrid1, zhang.row, item, whileAsked, zhang.deleteIt, {"SUser", "SLevel"}, &seen);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen.first().text, QStringLiteral("用户名 张三 已删除！"));
    QCOMPARE(seen.first().kind, ui::BoxKind::Information);
}

// The rights of a user, opened through the popup, whom another copy
// deletes while the form is open: 保存 names him and writes nothing.
void TestDeletedRecords::rightsFormSavesNothingForTheDeletedUser()
{
    testkit::Env env;
    TfrmUser users;
    const UserList zhang = zhangSan(env, users);
    QVERIFY(zhang.row >= 0);

    const QStringList tables{"SUser", "SLevel"};
    const SavedOnDeleted saved =
        saveOnDeleted(env, users.DBGrid1, zhang.row, QStringLiteral("L1"), {"全选"}, zhang.deleteIt, tables);
    QCOMPARE(saved.form, QStringLiteral("TfrmLevel"));
    QVERIFY(saved.deleted);
    QCOMPARE(saved.boxes.size(), 1);
    QCOMPARE(saved.boxes.first().text, QStringLiteral("用户名 张三 已删除！"));
    QCOMPARE(saved.boxes.first().kind, ui::BoxKind::Information);
    QVERIFY(saved.stillOpen);
    QCOMPARE(env.snapshot(tables), saved.before);
}

QTEST_MAIN(TestDeletedRecords)
#include "tst_deletedrecords.moc"
