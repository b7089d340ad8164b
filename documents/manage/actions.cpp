#include "documents/manage/actions.h"

#include "documents/effects.h"
#include "documents/entry/refused.h"
#include "platform/msgbox.h"
#include "shell/datamodule/dm.h"
#include "shell/datamodule/runvalues.h"
#include "shell/print/dmp.h"
#include "shell/print/docprint.h"
#include "shell/schema/registry.h"

namespace manage {

namespace {

HandoverHandler &handoverHandler()
{
    static HandoverHandler h;
    return h;
}

} // namespace

void setHandoverHandler(HandoverHandler handler)
{
    handoverHandler() = std::move(handler);
}

lists::ListWindow *newListWindow(lists::ListDesc desc, QWidget *owner)
{
    if (desc.popup.isEmpty())
        return new lists::ListWindow(std::move(desc), owner);
    return new DocListWindow(std::move(desc), owner);
}

bool stillLive(lists::ListWindow &w, const QString &number, docs::DocAction action)
{
    const reg::DocType *type = reg::byCode(w.desc().docCode);
    return type && stillLive(&w, *type, number, action);
}

bool stillLive(QWidget *w, const reg::DocType &type, const QString &number, docs::DocAction action)
{
    // One short read of the header's theDel by its number.
    return ui::guarded(w, [&] {
        entry::told([&] { docs::liveHeader(frmDM->ADOConnection1, type, number, QStringLiteral("theNum"), action); });
    });
}

void printDocument(const QString &docCode, const QString &number, QWidget *parent)
{
    const reg::DocType *t = reg::byCode(docCode);
    if (!t)
        return;
    if (t->printModule == reg::PrintModule::DMP1 && frmDMP1)
        frmDMP1->Print(docCode, number, parent);
    else if (t->printModule == reg::PrintModule::DMP && frmDMP)
        frmDMP->Print(docCode, number, parent);
    else
        print::printDocument(*t, number, parent);
}

lists::PopupItem printItem()
{
    return {QStringLiteral("N1"), QStringLiteral("打印 &P"), [](lists::ListWindow &w) { w.N1Click(); }};
}

lists::PopupItem deleteItem()
{
    return {QStringLiteral("D1"), QStringLiteral("删除 &D"), [](lists::ListWindow &w) { w.D1Click(); }};
}

lists::PopupItem settleItem(const QString &name, const QString &caption, const lists::Settlement &s)
{
    return {name, caption, [s](lists::ListWindow &w) {
        if (auto *d = qobject_cast<DocListWindow *>(&w))
            d->settle(s);
    }};
}

// ------------------------------------------------------------ the actions

void DocListWindow::N1Click()
{
    if (!hasRows())
        return;
    const QString number = current(desc().numberColumn);
    if (!rt.mayPrint() || !stillLive(*this, number))
        return;
    printDocument(desc().docCode, number, this);
}

void DocListWindow::D1Click()
{
    if (!hasRows() || !rt.mayDelete())
        return;
    const reg::DocType *type = reg::byCode(desc().docCode);
    if (!type)
        return;
    const QString number = current(desc().numberColumn);
    // A document deleted by another copy since the 查询 is named before the
    // question, and nothing else happens.
    if (!stillLive(*this, number))
        return;
    // The lines of the row the user acts on, whatever the line grid showed.
    myList();
    // A document settled by a live receipt or payment is refused before the
    // question (and again inside the delete's transaction).
    std::optional<docs::Refused> refusal;
    if (!ui::guarded(this, [&] { refusal = docs::settledRefusal(frmDM->ADOConnection1, *type, number); }))
        return;
    if (refusal) {
        ui::info(this, entry::refusedText(*refusal));
        return;
    }
    if (!ui::ask(this, lists::kDeleteCaption, lists::kDeleteQuestion, false))
        return;
    // One transaction; the header is read again inside it, so a document
    // that another copy deleted while the question was open is not
    // reversed a second time, and the user is told so once it has ended.
    docs::DeleteResult result = docs::DeleteResult::Deleted;
    if (!dm::runAction(this, [&](db::Connection &conn) { entry::told([&] { result = docs::remove(conn, *type, number); }); }))
        return;
    if (result != docs::DeleteResult::Deleted) {
        ui::info(this, entry::deletedDocText(*type, number, QString()));
        return;
    }
    myRef();
}

void DocListWindow::settle(const lists::Settlement &s)
{
    if (!hasRows())
        return;
    const reg::DocType *type = reg::byCode(desc().docCode);
    if (!type || !type->settledBy)
        return;
    Handover h;
    h.number = current(desc().numberColumn);
    h.amount = current(s.outstanding);
    h.unitId = current(QStringLiteral("UID"));
    // A document deleted by another copy since the 查询 is refused before
    // the form opens, as the order hand-overs refuse, in the words the
    // form's save would use.
    if (!stillLive(*this, h.number, {docs::DocAction::Kind::Settle, &reg::get(*type->settledBy)}))
        return;
    if (h.amount == QLatin1String("0")) {
        ui::info(this, s.refusalHead + h.number + s.refusalTail);
        return;
    }
    h.window = this;
    h.settlement = s;
    h.doc = type->doc();
    h.partner = current(s.partnerName);
    h.contact = current(s.contact);
    h.phone = current(s.phone);
    h.address = current(s.address);
    h.remark = s.remarkPrefix + h.number;
    if (handoverHandler())
        handoverHandler()(h);
}

} // namespace manage
