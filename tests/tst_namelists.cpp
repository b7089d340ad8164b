// The nine name lists: one window per list, adding (empty and duplicate
// names refused), deleting after the question and only with the delete
// right; a removed name stays in the rows that hold it.
#include "app/formlist.h"
#include "documents/ledger/ledger.h"
#include "platform/tablemodel.h"
#include "shell/forms.h"
#include "shell/namelists.h"
#include "tests/testkit.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <memory>

class TestNameLists : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();

    void addAndRefuse_data();
    void addAndRefuse();
    void deleteAsksAndNeedsTheRight_data();
    void deleteAsksAndNeedsTheRight();
    void emptyListDeletesNothing();
    void removedNameStaysWhereItIsHeld();
};

namespace {

// A form of another class casts to null, which addAndRefuse catches with QVERIFY. The unique_ptr
// frees each window at the end of its test.
std::unique_ptr<TfrmNameList> openForm(const QString &form)
{
    auto *w = qobject_cast<TfrmNameList *>(forms::create(form, nullptr));
    return std::unique_ptr<TfrmNameList>(w);
}

QStringList gridNames(const TfrmNameList &f)
{
    QStringList names;
    for (int r = 0; r < f.ADOQuery1->rowCount(); ++r)
        names << f.ADOQuery1->text(r, QStringLiteral("theName"));
    return names;
}

// One data row per name list, tagged with its form class, shared by both data-driven tests so each
// list runs every case.
void addFormRows()
{
    QTest::addColumn<QString>("form");
    for (const auto &l : namelists::lists())
        QTest::newRow(l.form) << QString::fromLatin1(l.form);
}

} // namespace

void TestNameLists::initTestCase()
{
    app::registerForms();
}

void TestNameLists::addAndRefuse_data()
{
    addFormRows();
}

void TestNameLists::addAndRefuse()
{
    QFETCH(QString, form);
    testkit::Env env;
    auto f = openForm(form);
    QVERIFY(f);
    const namelists::List &l = f->myList();
    const QString label = QString::fromUtf8(l.label);
    const QString table = QString::fromLatin1(l.table);
    QCOMPARE(f->windowTitle(), QString::fromUtf8(l.caption));
    QCOMPARE(f->ADOQuery1->headerData(0, Qt::Horizontal).toString(), label);
    QCOMPARE(f->ADOQuery1->headerData(1, Qt::Horizontal).toString(), QStringLiteral("备注"));
    // The third model column is hidden from the grid.
    QVERIFY(f->DBGrid1->isColumnHidden(2));
    // The starting count is taken, so the checks hold whatever rows a list already holds.
    const int before = env.count(table);
    QCOMPARE(f->ADOQuery1->rowCount(), before);

    // Empty name
    f->Edit2->setText(QStringLiteral("备注"));
    QVERIFY(!f->BitBtn1Click());
    QCOMPARE(env.messages.last(), label + QStringLiteral(" 不能为空！"));

    // A new name
    f->Edit1->setText(QStringLiteral("Box-1"));
    f->Edit2->setText(QStringLiteral("第一个"));
    QVERIFY(f->BitBtn1Click());
    QCOMPARE(env.messages.last(), label + QStringLiteral(" 保存成功！"));
    // After a save both fields are cleared for the next entry.
    QVERIFY(f->Edit1->text().isEmpty());
    QVERIFY(f->Edit2->text().isEmpty());
    QCOMPARE(env.count(table, QStringLiteral("theName = 'Box-1' AND Remark = '第一个'")), 1);
    QVERIFY(gridNames(*f).contains(QStringLiteral("Box-1")));

    // The same name again, Latin letters in another case: refused.
    f->Edit1->setText(QStringLiteral("BOX-1"));
    QVERIFY(!f->BitBtn1Click());
    QCOMPARE(env.messages.last(), label + QStringLiteral(" 已存在，请重新录入！"));
    QCOMPARE(f->Edit1->text(), QStringLiteral("BOX-1"));
    QCOMPARE(env.count(table), before + 1);
    // Three boxes in all: empty, saved, and already present.
    QCOMPARE(env.messages.boxes.size(), 3);
}

void TestNameLists::deleteAsksAndNeedsTheRight_data()
{
    addFormRows();
}

void TestNameLists::deleteAsksAndNeedsTheRight()
{
    QFETCH(QString, form);
    testkit::Env env;
    auto f = openForm(form);
    const QString table = QString::fromLatin1(f->myList().table);
    // Three names are added through the form itself, so every list holds a row to select.
    for (const char *n : {"甲", "乙", "丙"}) {
        f->Edit1->setText(QString::fromUtf8(n));
        QVERIFY(f->BitBtn1Click());
    }
    const int before = env.count(table);
    const int row = int(gridNames(*f).indexOf(QStringLiteral("乙")));
    QVERIFY(row >= 0);
    f->DBGrid1->setCurrentIndex(f->ADOQuery1->index(row, 0));
    // Messages from the adds are cleared, so the no-right case can prove that it showed none.
    env.messages.clear();

    // Without the delete right: nothing, not even a message.
    rt.theUserD = QStringLiteral("否");
    QVERIFY(!f->D1Click());
    QVERIFY(env.messages.boxes.isEmpty());
    QCOMPARE(env.count(table), before);

    // No keeps the row.
    rt.theUserD = QStringLiteral("是");
    // Answering No to the question keeps every row.
    env.messages.answers = {false};
    QVERIFY(!f->D1Click());
    QCOMPARE(env.messages.boxes.size(), 1);
    QCOMPARE(env.messages.boxes.first().kind, ui::BoxKind::Question);
    QCOMPARE(env.messages.boxes.first().caption, QStringLiteral("删除"));
    QCOMPARE(env.messages.last(), QStringLiteral("确认要删除吗？该删除将不可恢复！"));
    QCOMPARE(env.count(table), before);

    // Yes removes exactly the selected row and refreshes the grid.
    env.messages.answers = {true};
    QVERIFY(f->D1Click());
    QCOMPARE(env.count(table), before - 1);
    QCOMPARE(env.count(table, QStringLiteral("theName = '乙'")), 0);
    QCOMPARE(env.count(table, QStringLiteral("theName IN ('甲', '丙')")), 2);
    QVERIFY(!gridNames(*f).contains(QStringLiteral("乙")));
    QCOMPARE(f->ADOQuery1->rowCount(), before - 1);
}

// The table is emptied before the form opens. Even with Yes queued, nothing is asked and nothing
// is deleted.
void TestNameLists::emptyListDeletesNothing()
{
    testkit::Env env;
    env.conn().exec(QStringLiteral("DELETE FROM SOType"));
    auto f = openForm(QStringLiteral("TfrmSOType"));
    QCOMPARE(f->ADOQuery1->rowCount(), 0);
    env.messages.answers = {true};
    QVERIFY(!f->D1Click());
    QVERIFY(env.messages.boxes.isEmpty());
}

void TestNameLists::removedNameStaysWhereItIsHeld()
{
    testkit::Env env;
    const qint64 item = env.addItem(QStringLiteral("UCL"), QStringLiteral("CL000001"), QStringLiteral("钢板"));
    // 板材 is set as the material's type and also added to ST_CL, so deleting the name can be
    // checked against a row that holds it.
    env.conn().exec(QStringLiteral("UPDATE UCL SET theType = '板材' WHERE ID = ?"), {item});
    env.conn().exec(QStringLiteral("INSERT INTO ST_CL (theName, Remark) VALUES ('板材', '')"));
    ledger::mySaveKC_CL(env.conn(), QStringLiteral("材料仓库"), item, 5);

    // Each of the two lists is expected to hold exactly one row, removed with Yes. After that, the
    // material keeps its type, its stock line and the warehouse in SMRX.
    for (const char *form : {"TfrmST_CL", "TfrmSW_CL"}) {
        auto f = openForm(QString::fromLatin1(form));
        QCOMPARE(f->ADOQuery1->rowCount(), 1);
        env.messages.answers = {true};
        QVERIFY(f->D1Click());
        QCOMPARE(f->ADOQuery1->rowCount(), 0);
    }
    QCOMPARE(env.count(QStringLiteral("ST_CL")), 0);
    QCOMPARE(env.count(QStringLiteral("SW_CL")), 0);
    QCOMPARE(env.scalar(QStringLiteral("SELECT theType FROM UCL WHERE ID = ?"), {item}), QStringLiteral("板材"));
    QCOMPARE(env.scalar(QStringLiteral("SELECT theCK || ':' || theCount FROM UCL_KC WHERE CLID = ?"), {item}),
             QStringLiteral("材料仓库:5"));
    QCOMPARE(env.scalar(QStringLiteral("SELECT CLW FROM SMRX")), QStringLiteral("材料仓库"));
}

QTEST_MAIN(TestNameLists)
#include "tst_namelists.moc"
