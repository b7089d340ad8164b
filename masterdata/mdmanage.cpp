/*
 * Builds the management and query list windows for materials, products and partners on the
 * list-window kit. itemManage and unitsManage take the read-only list description, switch on the
 * manage buttons and fill the popup with items that call the window's slots. Each command checks
 * for rows, then for the right it needs, and through currentLive checks that the current row is
 * still live before it opens a form or asks anything. Edit forms are shown modally by runModal and
 * refresh the window through myRef after a save. Payments and receipts go to one process-wide
 * handler that setPartnerSettlementHandler installs.
 */
#include "masterdata/mdmanage.h"

#include "lists/listwindow.h"
#include "masterdata/frmitem_in.h"
#include "masterdata/frmsp_cl.h"
#include "masterdata/frmunits_in.h"
#include "masterdata/mdlists.h"
#include "platform/msgbox.h"
#include "shell/datamodule/dm.h"
#include "shell/datamodule/runvalues.h"
#include "shell/pictures.h"
#include "shell/print/dmp.h"

#include <QBoxLayout>
#include <QPushButton>
#include <memory>

QPointer<TfrmCL_M> frmCL_M;
QPointer<TfrmSP_M> frmSP_M;
QPointer<TfrmUnits_M> frmUnits_M;
QPointer<TfrmCL_Q> frmCL_Q;
QPointer<TfrmSP_Q> frmSP_Q;
QPointer<TfrmUnits_Q> frmUnits_Q;

namespace {

// Builds one popup entry with an object name, a caption and a callback. The callback casts the
// list window back to W and calls `slot` on it. On a window of another class the cast yields null
// and the entry does nothing.
template <class W>
lists::PopupItem item(const char *name, const char *caption, void (W::*slot)())
{
    return {QString::fromLatin1(name), QString::fromUtf8(caption), [slot](lists::ListWindow &w) {
                if (auto *win = qobject_cast<W *>(&w))
                    (win->*slot)();
            }};
}

lists::ListDesc itemManage(const md::ItemSide &side)
{
    // Starts from the same description the query windows use, so both show the same columns and
    // filter.
    lists::ListDesc d = md::itemList(side);
    d.buttons = lists::Buttons::Manage;
    d.hint = lists::kPopupHint;
    using W = TfrmItem_M;
    const bool material = side.kind == md::ItemKind::Material;
    // Both kinds start with 修改 and 条码, then the picture commands. The object names of these
    // entries differ between the two branches, and only products get 材料明细. 删除 always comes last.
    d.popup = {item<W>("M1", "修改 &M", &W::M1Click), lists::separator(QStringLiteral("N1")),
               item<W>("T1", "条码 &T", &W::T1Click), lists::separator(QStringLiteral("N3"))};
    if (material) {
        d.popup << item<W>("N2", "图片管理 &P", &W::myPicManage) << item<W>("N4", "图片查看 &V", &W::myPicView)
                << item<W>("N5", "图片列表 &L", &W::myPicList) << lists::separator(QStringLiteral("N6"));
    } else {
        d.popup << item<W>("N5", "图片管理 &P", &W::myPicManage) << item<W>("N6", "图片查看 &V", &W::myPicView)
                << item<W>("N7", "图片列表 &L", &W::myPicList) << lists::separator(QStringLiteral("N4"))
                << item<W>("N2", "材料明细 &C", &W::myBill) << lists::separator(QStringLiteral("N8"));
    }
    d.popup << item<W>("D1", "删除 &D", &W::D1Click);
    return d;
}

lists::ListDesc unitsManage()
{
    lists::ListDesc d = md::unitsList();
    d.buttons = lists::Buttons::Manage;
    d.hint = lists::kPopupHint;
    using W = TfrmUnits_M;
    // The popup runs 付款, 收款, 修改 and 删除, with separators after 收款 and after 修改.
    d.popup = {item<W>("N1", "付款 &F", &W::N1Click), item<W>("S1", "收款 &S", &W::S1Click),
               lists::separator(QStringLiteral("N2")), item<W>("M1", "修改 &M", &W::M1Click),
               lists::separator(QStringLiteral("N3")), item<W>("D1", "删除 &D", &W::D1Click)};
    return d;
}

// The box layout below `root` that holds `w`.
QBoxLayout *layoutHolding(QLayout *root, QWidget *w)
{
    // The search recurses depth first through nested layouts. It returns the layout that directly
    // contains `w`. The result is null if there is no root, if `w` is not found, or if the
    // containing layout is not a box layout.
    if (!root)
        return nullptr;
    for (int i = 0; i < root->count(); ++i) {
        QLayoutItem *it = root->itemAt(i);
        if (it->widget() == w)
            return qobject_cast<QBoxLayout *>(root);
        if (QBoxLayout *inner = layoutHolding(it->layout(), w))
            return inner;
    }
    return nullptr;
}

// Shows a modal form owned by a list window and frees it afterwards.
void runModal(QDialog *dialog)
{
    forms::showDialog(dialog);
    // Deletion is deferred to the event loop with deleteLater, so code still running from the
    // form's own signals finishes first.
    dialog->deleteLater();
}

// Whether the current row of `w` is still live; a deleted one is named in
// a plain message (`gone`) and the action stops there, before it asks or
// opens anything.
bool currentLive(lists::ListWindow *w, const QString &table, const QString &gone)
{
    return ui::guarded(w, [&] {
        md::requireLive(frmDM->ADOConnection1, table, w->current(QStringLiteral("ID")).toLongLong(), gone);
    });
}

// Asks the delete question; on Yes marks the row deleted in one
// transaction and refreshes the list with its last filter. A row deleted
// by another copy, before the question or while it was open, is named in
// the same words (`gone`) and nothing is written.
void deleteCurrent(lists::ListWindow *w, const QString &table, const QString &gone)
{
    // This first liveness check stops a command on a row that is already gone before the question
    // is shown.
    if (!w->hasRows() || !rt.mayDelete() || !currentLive(w, table, gone))
        return;
    // The ID is read before the question, so a later change of the current row while the question
    // is open cannot change which row gets deleted.
    const qint64 id = w->current(QStringLiteral("ID")).toLongLong();
    if (!ui::ask(w, lists::kDeleteCaption, lists::kDeleteQuestion, false))
        return;
    if (!dm::runAction(w, [&](db::Connection &conn) {
            // The row is checked a second time inside the transaction, to catch a delete by
            // another copy made while the question was open. A refusal here rolls back and skips
            // the refresh.
            md::requireLive(conn, table, id, gone);
            md::markDeleted(conn, table, id);
        }))
        return;
    w->myRef();
}

md::PartnerSettlementHandler &settlementHandler()
{
    // This is a function-local static, so the handler starts as an empty std::function and lives
    // for the whole process.
    static md::PartnerSettlementHandler h;
    return h;
}

} // namespace

// ------------------------------------------------------------ items

TfrmItem_M::TfrmItem_M(const md::ItemSide &side, QWidget *owner) : ListWindow(itemManage(side), owner), m_side(side)
{
    // The 条码 button is created disabled, because it prints the filter of the last 查询 and no 查询 has
    // run yet.
    m_label = new QPushButton(QStringLiteral("条码"), this);
    m_label->setObjectName(QStringLiteral("BitBtn3"));
    m_label->setFixedSize(75, 25);
    m_label->setEnabled(false);
    auto *close = findChild<QPushButton *>(QStringLiteral("BitBtn2"));
    // The button is inserted just left of the close button BitBtn2 in the same row. If no box
    // layout holds BitBtn2, the button is created but not inserted.
    if (QBoxLayout *row = layoutHolding(layout(), close))
        row->insertWidget(row->indexOf(close), m_label);
    connect(m_label, &QPushButton::clicked, this, &TfrmItem_M::BitBtn3Click);
    // Enabled by the first 查询 for the life of the window.
    connect(this, &ListWindow::refreshed, m_label, [this] { m_label->setEnabled(true); });
}

QString TfrmItem_M::goneText() const
{
    // The code and name come from the list row as last read, because the stored record may already
    // be gone.
    return md::deletedItemText(m_side.word, current(QStringLiteral("theNum")), current(QStringLiteral("theName")));
}

bool TfrmItem_M::stillLive()
{
    return currentLive(this, m_side.table, goneText());
}

void TfrmItem_M::M1Click()
{
    if (!hasRows() || !rt.mayModify() || !stillLive())
        return;
    const QString id = current(QStringLiteral("ID"));
    // The material or product entry form is chosen by the side's kind. Setting myID makes the form
    // load this record when it is shown (TRecordForm::FormShow), instead of starting a new one.
    TfrmItem_In *form = m_side.kind == md::ItemKind::Material ? static_cast<TfrmItem_In *>(new TfrmCL_In(this))
                                                              : static_cast<TfrmItem_In *>(new TfrmSP_In(this));
    form->myID = id;
    connect(form, &TfrmItem_In::saved, this, [this] { myRef(); });
    runModal(form);
}

void TfrmItem_M::D1Click()
{
    deleteCurrent(this, m_side.table, goneText());
}

void TfrmItem_M::printLabels(const QString &condition, const QVariantList &params)
{
    if (!rt.mayPrint())
        return;
    // The shared print module frmDMP1 is used when it exists. Otherwise a temporary one is created
    // and freed when this call returns.
    std::unique_ptr<TfrmDMP1> own;
    TfrmDMP1 *dmp = frmDMP1;
    if (!dmp) {
        own = std::make_unique<TfrmDMP1>();
        dmp = own.get();
    }
    if (m_side.kind == md::ItemKind::Material)
        dmp->PrintCLTM(condition, params, this);
    else
        dmp->PrintSPTM(condition, params, this);
}

void TfrmItem_M::T1Click()
{
    if (!hasRows() || !rt.mayPrint() || !stillLive())
        return;
    // The condition narrows the label print to one row by binding the current ID.
    printLabels(QStringLiteral(" AND (ID = ?)"), {current(QStringLiteral("ID")).toLongLong()});
}

void TfrmItem_M::BitBtn3Click()
{
    if (!hasRows())
        return;
    // The print right is checked inside printLabels, so without it this command does nothing.
    printLabels(myWhere().sql, myWhere().params);
}

void TfrmItem_M::myPicManage()
{
    if (!hasRows() || !stillLive())
        return;
    const QString code = current(QStringLiteral("theNum"));
    auto *f = new TfrmPic_M(this);
    f->setWindowTitle(code);
    // The picture file is found from the side's prefix and the item code, not from the ID.
    f->myFile = pictures::fileOf(m_side.prefix, code);
    runModal(f);
}

void TfrmItem_M::myPicView()
{
    if (!hasRows() || !stillLive())
        return;
    const QString code = current(QStringLiteral("theNum"));
    auto *f = new TfrmPic_V(this);
    f->setWindowTitle(code + QLatin1Char(' ') + current(QStringLiteral("theName")));
    f->myFile = pictures::fileOf(m_side.prefix, code);
    runModal(f);
}

void TfrmItem_M::myPicList()
{
    if (!hasRows())
        return;
    auto *f = new TfrmPic_L(this);
    f->setWindowTitle(m_side.word + QStringLiteral("图片列表"));
    f->myKind = m_side.prefix;
    // The picture list gets the same SQL condition and bound parameters as the last 查询, so it
    // covers the same items.
    f->myWhere = myWhere().sql;
    f->myParams = myWhere().params;
    runModal(f);
}

void TfrmItem_M::myBill()
{
    // 材料明细 applies only to products. The popup entry also exists on the product window only.
    if (m_side.kind != md::ItemKind::Product || !hasRows() || !rt.mayModify() || !stillLive())
        return;
    auto *f = new TfrmSP_CL(this);
    f->myShowProduct(current(QStringLiteral("ID")));
    runModal(f);
}

// ------------------------------------------------------------ partners

void md::setPartnerSettlementHandler(PartnerSettlementHandler handler)
{
    // This replaces any earlier handler. Installing an empty one turns 付款 and 收款 back into checks
    // that stop without opening anything.
    settlementHandler() = std::move(handler);
}

TfrmUnits_M::TfrmUnits_M(QWidget *owner) : ListWindow(unitsManage(), owner) {}

QString TfrmUnits_M::goneText() const
{
    return md::deletedPartnerText(current(QStringLiteral("theName")));
}

bool TfrmUnits_M::stillLive()
{
    return currentLive(this, QStringLiteral("SUnits"), goneText());
}

void TfrmUnits_M::settle(bool payment)
{
    if (!hasRows() || !stillLive())
        return;
    // 付款 settles the payable column theYF and 收款 the receivable column theYS. The amount handed on
    // is the text shown in that column.
    const QString column = payment ? QStringLiteral("theYF") : QStringLiteral("theYS");
    md::PartnerSettlement s;
    s.payment = payment;
    s.unitId = current(QStringLiteral("ID"));
    s.amount = current(column);
    // Only a balance above zero is settled: a zero, negative or empty one
    // is refused.
    double balance = 0;
    // `!(balance > 0)` also refuses NaN. For example, "0" and "-12.5" parse but are refused, an
    // empty text fails the parse and is refused, and "300" goes on with amount "300".
    if (!dm::parseNum(s.amount, &balance) || !(balance > 0)) {
        ui::info(this, payment ? QStringLiteral("应付金额 为零，不能付款！") : QStringLiteral("应收金额 为零，不能收款！"));
        return;
    }
    s.window = this;
    s.entryForm = payment ? QStringLiteral("TfrmFK_In") : QStringLiteral("TfrmSK_In");
    s.partner = current(QStringLiteral("theName"));
    s.contact = current(QStringLiteral("thePro"));
    s.phone = current(QStringLiteral("thePhone"));
    s.address = current(QStringLiteral("theAdd"));
    // Without an installed handler the command ends here silently, after all of its checks have
    // passed.
    if (settlementHandler())
        settlementHandler()(s);
}

void TfrmUnits_M::N1Click()
{
    settle(true);
}

void TfrmUnits_M::S1Click()
{
    settle(false);
}

void TfrmUnits_M::M1Click()
{
    if (!hasRows() || !rt.mayModify() || !stillLive())
        return;
    auto *form = new TfrmUnits_In(this);
    form->myID = current(QStringLiteral("ID"));
    connect(form, &TfrmUnits_In::saved, this, [this] { myRef(); });
    runModal(form);
}

void TfrmUnits_M::D1Click()
{
    deleteCurrent(this, QStringLiteral("SUnits"), goneText());
}

// ------------------------------------------------------------ query windows

TfrmCL_Q::TfrmCL_Q(QWidget *owner) : ListWindow(md::itemQuery(md::materialSide()), owner) {}
// The query windows use the read-only list descriptions with no popup commands added here.
TfrmSP_Q::TfrmSP_Q(QWidget *owner) : ListWindow(md::itemQuery(md::productSide()), owner) {}
TfrmUnits_Q::TfrmUnits_Q(QWidget *owner) : ListWindow(md::unitsQuery(), owner) {}
