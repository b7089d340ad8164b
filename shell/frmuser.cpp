/*
 * User setup dialog: a read-only, single-row grid shows the SUser rows through a query model. The
 * edit fields add a user, and a right-click menu on the grid deletes the current user or opens
 * TfrmLevel on his rights. Additions and deletions run inside dm::runAction through users::
 * functions. After each successful change, and after saved rights, myRef reads the whole list
 * again.
 */
#include "shell/frmuser.h"

#include "platform/msgbox.h"
#include "platform/tablemodel.h"
#include "shell/datamodule/dm.h"
#include "shell/forms.h"
#include "shell/frmlevel.h"
#include "shell/schema/schema.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

// Being a QPointer, frmUser becomes null when the dialog it points to is destroyed, so holders can
// test it before use.
QPointer<TfrmUser> frmUser;

TfrmUser::TfrmUser(QWidget *parent) : QDialog(parent)
{
    frmUser = this;
    setObjectName(QStringLiteral("frmUser"));
    setWindowTitle(QStringLiteral("用户设置"));
    resize(500, 420);

    auto *listBox = new QGroupBox(QStringLiteral("用户列表信息"), this);
    DBGrid1 = new QTableView(listBox);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->verticalHeader()->setDefaultSectionSize(22);
    DBGrid1->verticalHeader()->hide();
    ADOQuery1 = new db::QueryModel(this);
    DBGrid1->setModel(ADOQuery1);
    (new QVBoxLayout(listBox))->addWidget(DBGrid1);

    PopupMenu1 = new QMenu(this);
    QAction *l1 = PopupMenu1->addAction(QStringLiteral("权限设置 &L"));
    l1->setObjectName(QStringLiteral("L1"));
    PopupMenu1->addSeparator();
    QAction *d1 = PopupMenu1->addAction(QStringLiteral("删除 &D"));
    d1->setObjectName(QStringLiteral("D1"));
    connect(l1, &QAction::triggered, this, [this] { L1Click(); });
    connect(d1, &QAction::triggered, this, [this] { D1Click(); });
    DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    // For a scroll area the requested position is in viewport coordinates, hence the mapping from
    // the viewport to global coordinates.
    connect(DBGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { ui::exec(*PopupMenu1, DBGrid1->viewport()->mapToGlobal(pos)); });

    auto *entryBox = new QGroupBox(QStringLiteral("用户信息"), this);
    auto *form = new QFormLayout(entryBox);
    Edit1 = new QLineEdit(entryBox);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    // Each edit is capped in bytes at the width of the SUser column its text is stored in, as read
    // from the schema.
    forms::limitBytes(Edit1, schema::textWidth(QStringLiteral("SUser"), QStringLiteral("theName")));
    Edit2 = new QLineEdit(entryBox);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    forms::limitBytes(Edit2, schema::textWidth(QStringLiteral("SUser"), QStringLiteral("Remark")));
    Label3 = new QLabel(QStringLiteral("新增的用户初始密码为：") + users::initialPassword(), entryBox);
    Label3->setObjectName(QStringLiteral("Label3"));
    form->addRow(QStringLiteral("用  户  名："), Edit1);
    form->addRow(QStringLiteral("备        注："), Edit2);
    form->addRow(QString(), Label3);

    QHBoxLayout *buttons = forms::buttonRow(this, QStringLiteral("保存"), &BitBtn1, &BitBtn2, false);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(listBox, 1);
    layout->addWidget(entryBox);
    layout->addLayout(buttons);

    // The first load runs inside guarded so that a failing query does not end construction with an
    // exception.
    ui::guarded(this, [this] { myRef(); });
}

void TfrmUser::myRef()
{
    // The aliases become the grid headers and the names text() and value() look up later (用户名,
    // ID); ID is last and hidden.
    const QString sql = QStringLiteral("SELECT theName AS 用户名, Remark AS 备注, theM AS 修改, theD AS 删除, "
                                       "theE AS 导出, theP AS 打印, ID FROM SUser");
    db::Query q(frmDM->ADOConnection1);
    q.open(sql);
    ADOQuery1->setQuery(q);
    // Every column's hidden state is set, so a reload shows all columns but ID.
    const int idCol = ADOQuery1->columnIndex(QStringLiteral("ID"));
    for (int c = 0; c < ADOQuery1->columnCount(); ++c)
        DBGrid1->setColumnHidden(c, c == idCol);
    // Column 1 is 备注; columns 2 to 5 are the four right flags 修改, 删除, 导出 and 打印.
    DBGrid1->setColumnWidth(1, 190);
    for (int c = 2; c < 6; ++c)
        DBGrid1->setColumnWidth(c, 40);
    // After each reload the first row becomes current, so later popup commands act on row 0, not
    // the row chosen before.
    if (ADOQuery1->rowCount() > 0)
        setCurrentRow(0);
}

int TfrmUser::currentRow() const
{
    if (ADOQuery1->rowCount() == 0)
        return -1;
    const QModelIndex i = DBGrid1->currentIndex();
    // With rows but no valid current index the first row is used; for example, three rows and no
    // selection give 0, and an empty list gives -1.
    return i.isValid() ? i.row() : 0;
}

void TfrmUser::setCurrentRow(int row)
{
    DBGrid1->setCurrentIndex(ADOQuery1->index(row, 0));
}

void TfrmUser::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    Edit1->setFocus();
}

void TfrmUser::BitBtn1Click()
{
    users::Outcome out;
    // The refusal is shown after the rollback: no box waits while the
    // database is locked.
    const bool added = dm::runAction(this, [&](db::Connection &conn) {
        // out lives outside the lambda so the outcome is still readable after runAction returns.
        out = users::addUser(conn, Edit1->text(), Edit2->text());
        if (out.kind == users::Outcome::Refused)
            throw ui::Refusal(out.text, Edit1);
    });
    // Fields are cleared and the list re-read only when the action succeeded and the outcome
    // reports done.
    if (!added || !out.done())
        return;
    ui::info(this, QStringLiteral("用户名 保存成功！"));
    Edit1->clear();
    Edit2->clear();
    Edit1->setFocus();
    ui::guarded(this, [this] { myRef(); });
}

void TfrmUser::D1Click()
{
    const int row = currentRow();
    if (row < 0)
        return;
    // Id and name are taken from the row before any question, so the check and the delete act on
    // the user the command was given for, even if the list is reloaded meanwhile.
    const qint64 id = ADOQuery1->value(row, QStringLiteral("ID")).toLongLong();
    const QString name = ADOQuery1->text(row, QStringLiteral("用户名"));
    users::Outcome out;
    // This first check runs outside runAction; a refusal is shown as information, and any outcome
    // that is not done ends the command before the question.
    if (!ui::guarded(this, [&] { out = users::checkRemoveUser(frmDM->ADOConnection1, id, name); }))
        return;
    if (out.kind == users::Outcome::Refused)
        ui::info(this, out.text);
    if (!out.done())
        return;
    if (!ui::ask(this, QStringLiteral("删除"), QStringLiteral("确认要删除吗？该删除将不可恢复！"), false))
        return;
    // Checked again inside the delete: a user deleted while the question
    // was open is named after the rollback.
    if (!dm::runAction(this, [&](db::Connection &conn) {
            out = users::removeUser(conn, id, name);
            if (out.kind == users::Outcome::Refused)
                throw ui::Refusal(out.text);
        }) || !out.done())
        return;
    // The reload also makes row 0 current again.
    ui::guarded(this, [this] { myRef(); });
}

void TfrmUser::L1Click()
{
    const int row = currentRow();
    if (row < 0)
        return;
    const qint64 id = ADOQuery1->value(row, QStringLiteral("ID")).toLongLong();
    const QString name = ADOQuery1->text(row, QStringLiteral("用户名"));
    // A user deleted by another copy since the list was read: named, and
    // no form opens.
    if (!ui::guarded(this, [&] {
            // An empty text means the user still exists; otherwise the text is thrown as a refusal
            // and the method returns before the form is created.
            if (const QString gone = users::goneText(frmDM->ADOConnection1, id, name); !gone.isEmpty())
                throw ui::Refusal(gone);
        }))
        return;
    // The rights dialog is parented to this dialog and is told the user's name and, through
    // Lab_UID, his ID as text.
    auto *level = new TfrmLevel(this);
    level->myUser = name;
    const QString caption = name + QStringLiteral(" 的权限设置");
    level->setWindowTitle(caption);
    level->setBoxCaption(caption);
    level->Lab_UID->setText(ADOQuery1->text(row, QStringLiteral("ID")));
    // Saved rights reload the list so the four right columns show the new flags.
    connect(level, &TfrmLevel::rightsSaved, this, [this] { ui::guarded(this, [this] { myRef(); }); });
    forms::showDialog(level);
}
