#include "documents/manage/actions.h"

#include "documents/effects.h"
#include "documents/manage/listwindow.h"
#include "platform/msgbox.h"
#include "shell/datamodule/dm.h"
#include "shell/print/dmp.h"
#include "shell/print/docprint.h"
#include "shell/runtime.h"
#include "shell/schema/registry.h"

namespace lists {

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

void printDocument(const QString &docCode, const QString &number, QWidget *parent)
{
    const reg::DocType *t = reg::byCode(docCode);
    if (!t)
        return;
    if (qstrcmp(t->printModule, "TfrmDMP1") == 0 && frmDMP1)
        frmDMP1->Print(docCode, number);
    else if (qstrcmp(t->printModule, "TfrmDMP") == 0 && frmDMP)
        frmDMP->Print(docCode, number);
    else
        print::printDocument(*t, number, parent);
}

PopupItem printItem()
{
    return {QStringLiteral("N1"), QStringLiteral("打印 &P"), [](ListWindow &w) { w.N1Click(); }};
}

PopupItem deleteItem()
{
    return {QStringLiteral("D1"), QStringLiteral("删除 &D"), [](ListWindow &w) { w.D1Click(); }};
}

PopupItem separator(const QString &name)
{
    return {name, QStringLiteral("-"), {}};
}

PopupItem settleItem(const QString &name, const QString &caption, const Settlement &s)
{
    return {name, caption, [s](ListWindow &w) { w.settle(s); }};
}

// ------------------------------------------------------------ the actions

void ListWindow::N1Click()
{
    if (!hasRows())
        return;
    const QString number = current(m_desc.numberColumn);
    if (!rt.mayPrint())
        return;
    printDocument(m_desc.docCode, number, this);
}

void ListWindow::D1Click()
{
    if (!hasRows() || !rt.mayDelete())
        return;
    const reg::DocType *type = reg::byCode(m_desc.docCode);
    if (!type)
        return;
    // The lines of the row the user acts on, whatever the line grid showed.
    myList();
    const QString number = current(m_desc.numberColumn);
    if (!ui::ask(this, kDeleteCaption, kDeleteQuestion, false))
        return;
    // One transaction; the header is read again inside it, so a document
    // deleted meanwhile (from another window) is not reversed a second time.
    if (!dm::runAction(this, [&] { docs::remove(*type, number); }))
        return;
    myRef();
}

void ListWindow::settle(const Settlement &s)
{
    if (!hasRows())
        return;
    Handover h;
    h.number = current(m_desc.numberColumn);
    h.amount = current(s.outstanding);
    h.unitId = current(QStringLiteral("UID"));
    if (h.amount == QLatin1String("0")) {
        ui::info(this, s.refusalHead + h.number + s.refusalTail);
        return;
    }
    h.window = this;
    h.settlement = s;
    h.partner = current(s.partnerName);
    h.contact = current(s.contact);
    h.phone = current(s.phone);
    h.address = current(s.address);
    h.remark = s.remarkPrefix + h.number;
    if (handoverHandler())
        handoverHandler()(h);
}

} // namespace lists
