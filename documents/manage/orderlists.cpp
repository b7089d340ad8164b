#include "documents/manage/orderlists.h"

#include "documents/effects.h"
#include "documents/entry/orderform.h"
#include "documents/entry/productionform.h"
#include "documents/entry/refused.h"
#include "documents/entry/purchaseforms.h"
#include "documents/entry/salesforms.h"
#include "documents/entry/stockforms.h"
#include "documents/manage/actions.h"
#include "platform/msgbox.h"
#include "shell/datamodule/dm.h"
#include "shell/forms.h"
#include "shell/frmmain.h"

#include <QAction>

namespace manage {

namespace {

// What a hand-over carries into the entry form besides the order link and
// the remark.
enum class Carried {
    Nothing,        // an empty line grid: the user picks the items
    ProductLines,   // the order's lines into the product grid, totalled there
    Sale,           // customer, totals, received amount and lines (TfrmXS_In::takeOrder)
};

struct OrderHandover {
    const char *name;      // popup item
    const char *caption;
    const char *gate;      // the main menu item that opens the same entry form
    reg::Doc doc;          // its document type, whose progress word names the hand-over
    Carried carried;
    entry::TEntryForm *(*make)(QWidget *owner);   // the new form, into its form variable
};

template <class Form>
entry::TEntryForm *makeInto(QPointer<Form> &variable, QWidget *owner)
{
    auto *f = new Form(owner);
    variable = f;
    return f;
}

// clang-format off
const OrderHandover kHandovers[] = {
    {.name = "C1", .caption = "采购 &1", .gate = "N19", .doc = reg::Doc::CG, .carried = Carried::Nothing,
     .make = [](QWidget *o) { return makeInto(frmCG_In, o); }},
    {.name = "N5", .caption = "生产 &2", .gate = "N21", .doc = reg::Doc::SC, .carried = Carried::ProductLines,
     .make = [](QWidget *o) { return makeInto(frmSC_In, o); }},
    {.name = "L1", .caption = "领用 &3", .gate = "N114", .doc = reg::Doc::CLY, .carried = Carried::Nothing,
     .make = [](QWidget *o) { return makeInto(frmCLY_In, o); }},
    {.name = "W1", .caption = "完成 &4", .gate = "N119", .doc = reg::Doc::SWC, .carried = Carried::ProductLines,
     .make = [](QWidget *o) { return makeInto(frmSWC_In, o); }},
    {.name = "X1", .caption = "销售 &5", .gate = "N20", .doc = reg::Doc::XS, .carried = Carried::Sale,
     .make = [](QWidget *o) { return makeInto(frmXS_In, o); }},
    {.name = "N61", .caption = "外发 &6", .gate = "N187", .doc = reg::Doc::CWFO, .carried = Carried::Nothing,
     .make = [](QWidget *o) { return makeInto(frmCWFO_In, o); }},
};
// clang-format on

bool gateOpen(const char *gate)
{
    const QAction *item = frmMain ? frmMain->menuItem(QString::fromLatin1(gate)) : nullptr;
    return item && item->isVisible();
}

// The order of the window's current row as stored now; another window may
// have deleted it since the list was loaded. A deleted order is refused
// with `verb` before any form opens.
std::optional<entry::StoredOrder> liveOrder(lists::ListWindow &w, const QString &verb)
{
    const QString number = w.current(w.desc().numberColumn);
    std::optional<entry::StoredOrder> order;
    if (!ui::guarded(&w, [&] { order = entry::readOrder(frmDM->ADOConnection1, number); }))
        return std::nullopt;
    if (!order || !order->live) {
        ui::info(&w, entry::deletedDocText(reg::get(reg::Doc::DD), number, verb));
        return std::nullopt;
    }
    return order;
}

void handOver(lists::ListWindow &w, const OrderHandover &h)
{
    if (!w.hasRows() || !gateOpen(h.gate))
        return;
    // The order is read again by its number: the line grid of the window may
    // still show the lines of another order.
    const std::optional<entry::StoredOrder> order = liveOrder(w, reg::qs(reg::get(h.doc).progressWord));
    if (!order)
        return;
    entry::TEntryForm *f = h.make(&w);
    switch (h.carried) {
    case Carried::Nothing: f->fromOrder(order->number); break;
    case Carried::ProductLines: f->fromOrder(order->number, order->lines); break;
    case Carried::Sale: static_cast<TfrmXS_In *>(f)->takeOrder(*order); break;
    }
    forms::showDialog(f);
}

// 修改: the order itself in the order form, read again by its number; the
// window refreshes after the save.
void editOrder(lists::ListWindow &w)
{
    if (!w.hasRows())
        return;
    const std::optional<entry::StoredOrder> order = liveOrder(w, QStringLiteral("修改"));
    if (!order)
        return;
    auto *f = new TfrmDD_In(&w);
    frmDD_In = f;
    f->myEdit(*order);
    QPointer<lists::ListWindow> window(&w);
    QObject::connect(f, &entry::TEntryForm::saved, &w, [window] {
        if (window)
            window->myRef();
    });
    forms::showDialog(f);
}

} // namespace

QVector<lists::PopupItem> orderPopup(const lists::PopupItem &receipt)
{
    QVector<lists::PopupItem> items;
    for (const OrderHandover &h : kHandovers)
        items.append({QString::fromLatin1(h.name), QString::fromUtf8(h.caption),
                      [&h](lists::ListWindow &w) { handOver(w, h); }});
    items << lists::separator("N4") << printItem() << lists::separator("N2") << receipt << lists::separator("N3")
          << lists::PopupItem{QStringLiteral("M1"), QStringLiteral("修改 &M"), editOrder} << lists::separator("N6") << deleteItem();
    return items;
}

} // namespace manage
