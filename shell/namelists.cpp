/*
 * Nine name-list windows share one dialog class, each driven by a row of kLists that gives its
 * form class name, table, captions and label. The namelists functions build each SQL statement
 * against the List's table, spliced in through table(), while names and ids go in as bound
 * parameters. TfrmNameList shows the rows that myRef reads, adds a name only after checking it is
 * not already there, and removes the grid's current row only after checking it still exists. Each
 * derived window's constructor picks its own row by form name.
 */
#include "shell/namelists.h"

#include "platform/msgbox.h"
#include "platform/tablemodel.h"
#include "shell/datamodule/dm.h"
#include "shell/datamodule/runvalues.h"
#include "shell/forms.h"
#include "shell/schema/schema.h"

#include <QAction>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShowEvent>
#include <QTableView>
#include <QVBoxLayout>

namespace namelists {

namespace {

// Windows keep a reference to their row (m_list), so these rows must live as long as the program;
// lists() yields them in this order.
const List kLists[] = {
    {"TfrmWorker", "SWorker", "员工设置", "员工列表信息", "员工信息", "员工姓名"},
    {"TfrmMType", "SMType", "收付款方式设置", "收付款方式列表信息", "收付款方式信息", "收付款方式"},
    {"TfrmSW_CL", "SW_CL", "材料仓库设置", "材料仓库列表信息", "材料仓库信息", "材料仓库"},
    {"TfrmST_CL", "ST_CL", "材料分类设置", "材料分类列表信息", "材料分类信息", "材料分类"},
    {"TfrmSU_CL", "SU_CL", "材料单位设置", "材料单位列表信息", "材料单位信息", "材料单位"},
    {"TfrmSW_SP", "SW_SP", "商品仓库设置", "商品仓库列表信息", "商品仓库信息", "商品仓库"},
    {"TfrmST_SP", "ST_SP", "商品分类设置", "商品分类列表信息", "商品分类信息", "商品分类"},
    {"TfrmSU_SP", "SU_SP", "商品单位设置", "商品单位列表信息", "商品单位信息", "商品单位"},
    {"TfrmSOType", "SOType", "费用分类设置", "费用列表信息", "费用信息", "费用名称"},
};

// Used only by the nine constructors at the end of this file, whose form names all appear in
// kLists, so the lookup finds a row there.
const List &byForm(const char *form)
{
    const List *l = find(QString::fromLatin1(form));
    Q_ASSERT(l);
    return *l;
}

} // namespace

std::span<const List> lists()
{
    return kLists;
}

const List *find(const QString &form)
{
    // A linear, case-sensitive match on the whole form name; the first matching row wins, and no
    // two rows of kLists share a form name.
    for (const List &l : kLists)
        if (form == QLatin1String(l.form))
            return &l;
    return nullptr;
}

QString label(const List &list)
{
    return QString::fromUtf8(list.label);
}

QString table(const List &list)
{
    // The table name is the one part of each statement that is not a bound parameter, so it passes
    // through schema::checkedTable before any arg() splices it in.
    return schema::checkedTable(QString::fromLatin1(list.table));
}

bool exists(db::Connection &conn, const List &list, const QString &name)
{
    const QString sql = QStringLiteral("SELECT ID FROM %1 WHERE (theName = ?)").arg(table(list));
    db::Query q(conn);
    q.open(sql, {name});
    // Any matching row counts, so a name already held twice still reads as present.
    return q.recordCount() > 0;
}

void add(db::Connection &conn, const List &list, const QString &name, const QString &remark)
{
    const QString sql = QStringLiteral("INSERT INTO %1 (theName, Remark) VALUES (?, ?)").arg(table(list));
    conn.exec(sql, {name, remark});
}

void remove(db::Connection &conn, const List &list, qint64 id)
{
    const QString sql = QStringLiteral("DELETE FROM %1 WHERE (ID = ?)").arg(table(list));
    conn.exec(sql, {id});
}

} // namespace namelists

TfrmNameList::TfrmNameList(const namelists::List &list, QWidget *parent) : QDialog(parent), m_list(list)
{
    const QString label = namelists::label(list);
    setObjectName(QString::fromLatin1(list.form).mid(1));   // "frmWorker"
    setWindowTitle(QString::fromUtf8(list.caption));
    resize(500, 420);

    auto *listBox = new QGroupBox(QString::fromUtf8(list.listBox), this);
    DBGrid1 = new QTableView(listBox);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    DBGrid1->verticalHeader()->setDefaultSectionSize(22);
    ADOQuery1 = new db::QueryModel(this);
    DBGrid1->setModel(ADOQuery1);
    auto *listLayout = new QVBoxLayout(listBox);
    listLayout->addWidget(DBGrid1);

    PopupMenu1 = new QMenu(this);
    D1 = PopupMenu1->addAction(QStringLiteral("删除 &D"));
    D1->setObjectName(QStringLiteral("D1"));

    auto *entryBox = new QGroupBox(QString::fromUtf8(list.entryBox), this);
    auto *form = new QFormLayout(entryBox);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Edit1 = new QLineEdit(entryBox);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    // Each field's byte limit is taken from the schema's width of its column, so the entry cannot
    // hold more than theName or Remark can store.
    forms::limitBytes(Edit1, schema::textWidth(namelists::table(list), QStringLiteral("theName")));
    Edit2 = new QLineEdit(entryBox);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    forms::limitBytes(Edit2, schema::textWidth(namelists::table(list), QStringLiteral("Remark")));
    form->addRow(label + QStringLiteral("："), Edit1);
    form->addRow(QStringLiteral("备        注："), Edit2);

    QHBoxLayout *buttons = forms::buttonRow(this, QStringLiteral("保存"), &BitBtn1, &BitBtn2);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(listBox, 1);
    layout->addWidget(entryBox);
    layout->addLayout(buttons);

    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(D1, &QAction::triggered, this, [this] { D1Click(); });
    connect(DBGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { ui::exec(*PopupMenu1, DBGrid1->viewport()->mapToGlobal(pos)); });

    ui::guarded(this, [this] { myRef(); });
}

void TfrmNameList::myRef()
{
    // The model is cleared before the new read, so a failing query leaves an empty grid rather
    // than stale rows.
    ADOQuery1->clear();
    const QString sql = QStringLiteral("SELECT theName, Remark, ID FROM %1").arg(namelists::table(m_list));
    db::Query q(frmDM->ADOConnection1);
    q.open(sql);
    ADOQuery1->setQuery(q);
    ADOQuery1->setCaption(QStringLiteral("theName"), namelists::label(m_list));
    ADOQuery1->setCaption(QStringLiteral("Remark"), QStringLiteral("备注"));
    // Column 2 is ID, the third field of the SELECT; it is hidden from view, but D1Click still
    // reads it by name.
    DBGrid1->setColumnHidden(2, true);
    // Selecting the first row gives D1Click a current row to act on.
    if (ADOQuery1->rowCount() > 0)
        DBGrid1->setCurrentIndex(ADOQuery1->index(0, 0));
}

void TfrmNameList::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only a show made by the program moves focus; a spontaneous show comes from the window
    // system, for example when a minimised window is restored.
    if (!event->spontaneous())
        Edit1->setFocus();
}

bool TfrmNameList::BitBtn1Click()
{
    const QString label = namelists::label(m_list);
    const QString name = Edit1->text();
    // An empty name is refused before the database is touched.
    if (name.isEmpty()) {
        ui::info(this, label + QStringLiteral(" 不能为空！"));
        Edit1->setFocus();
        return false;
    }
    bool duplicate = false;
    // The check and the insert run inside the same action on the same connection; duplicate is set
    // inside it and read after it returns.
    const bool saved = dm::runAction(this, [&](db::Connection &conn) {
        duplicate = namelists::exists(conn, m_list, name);
        if (!duplicate)
            namelists::add(conn, m_list, name, Edit2->text());
    });
    // A failed action ends here with no message from this method, and the fields keep what was
    // typed.
    if (!saved)
        return false;
    if (duplicate) {
        ui::info(this, label + QStringLiteral(" 已存在，请重新录入！"));
        Edit1->setFocus();
        return false;
    }
    ui::info(this, label + QStringLiteral(" 保存成功！"));
    // Fields are cleared and the list reread only after a successful add.
    Edit1->clear();
    Edit2->clear();
    Edit1->setFocus();
    ui::guarded(this, [this] { myRef(); });
    return true;
}

bool TfrmNameList::D1Click()
{
    // Nothing happens when the grid is empty or when rt.mayDelete() is false.
    if (ADOQuery1->rowCount() == 0 || !rt.mayDelete())
        return false;
    // With no current index the row is -1, for example when the menu is opened before any row is
    // chosen, and the first row is used.
    int row = DBGrid1->currentIndex().row();
    if (row < 0)
        row = 0;
    // The ID and the name are taken from the model before the question, so the row removed is the
    // one the user chose.
    const qint64 id = ADOQuery1->value(row, QStringLiteral("ID")).toLongLong();
    // A name that another copy removed since the list was read is named,
    // before the question or once the action has ended, and nothing else
    // happens.
    const QString gone = namelists::label(m_list) + QLatin1Char(' ')
                         + ADOQuery1->value(row, QStringLiteral("theName")).toString() + QStringLiteral(" 已删除！");
    const auto stillThere = [&](db::Connection &conn) {
        const QString sql = QStringLiteral("SELECT ID FROM %1 WHERE (ID = ?)").arg(namelists::table(m_list));
        if (db::Query(conn).open(sql, {id}).isEmpty())
            throw ui::Refusal(gone);
    };
    // The first check runs on the shared connection before the question, so a row that is already
    // gone is reported without asking.
    if (!ui::guarded(this, [&] { stillThere(frmDM->ADOConnection1); }))
        return false;
    if (!ui::ask(this, namelists::kDeleteCaption, namelists::kDeleteQuestion, false))
        return false;
    if (!dm::runAction(this, [&](db::Connection &conn) {
            // The second check runs inside the action just before the DELETE, so a removal made
            // while the question was open is caught.
            stillThere(conn);
            namelists::remove(conn, m_list, id);
        }))
        return false;
    ui::guarded(this, [this] { myRef(); });
    return true;
}

// Each window class binds its fixed row of kLists by form name.
TfrmSW_CL::TfrmSW_CL(QWidget *parent) : TfrmNameList(namelists::byForm("TfrmSW_CL"), parent) {}
TfrmSW_SP::TfrmSW_SP(QWidget *parent) : TfrmNameList(namelists::byForm("TfrmSW_SP"), parent) {}
TfrmST_CL::TfrmST_CL(QWidget *parent) : TfrmNameList(namelists::byForm("TfrmST_CL"), parent) {}
TfrmST_SP::TfrmST_SP(QWidget *parent) : TfrmNameList(namelists::byForm("TfrmST_SP"), parent) {}
TfrmSU_CL::TfrmSU_CL(QWidget *parent) : TfrmNameList(namelists::byForm("TfrmSU_CL"), parent) {}
TfrmSU_SP::TfrmSU_SP(QWidget *parent) : TfrmNameList(namelists::byForm("TfrmSU_SP"), parent) {}
TfrmWorker::TfrmWorker(QWidget *parent) : TfrmNameList(namelists::byForm("TfrmWorker"), parent) {}
TfrmMType::TfrmMType(QWidget *parent) : TfrmNameList(namelists::byForm("TfrmMType"), parent) {}
TfrmSOType::TfrmSOType(QWidget *parent) : TfrmNameList(namelists::byForm("TfrmSOType"), parent) {}
