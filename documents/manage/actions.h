#pragma once
// The management actions of the list windows' popup menus: print, the
// settlement hand-over into the payment or receipt entry form, and delete
// with reversal (the reversal itself is docs::remove, driven by the
// document registry).

#include "documents/settlement.h"
#include "lists/listwindow.h"
#include "shell/schema/registry.h"

#include <QPointer>
#include <functional>

namespace manage {

// A list of documents: its popup prints the current document, deletes it
// with reversal and hands an unsettled one over to a payment or receipt.
class DocListWindow : public lists::ListWindow {
    Q_OBJECT
public:
    using lists::ListWindow::ListWindow;
    void N1Click() override;   // print the current document
    void D1Click() override;   // delete the current document with reversal
    void settle(const lists::Settlement &s);   // payment or receipt hand-over
};

// Whether document `number` of the window's type is still live as stored
// now: another copy may have deleted it since the 查询. A deleted one is
// named in a plain message ("材料采购单 CG2401050001 已删除！", or for the
// `action` of a settlement "…已删除，不能付款！") and the action stops
// there, before it asks or opens anything; a failing read shows the
// standard error box.
bool stillLive(lists::ListWindow &w, const QString &number, docs::DocAction action = {});
// The same for a document of `type` that an action of `w` refers to
// without listing it (the production of a line, the order and the linked
// document of an order progress row).
bool stillLive(QWidget *w, const reg::DocType &type, const QString &number, docs::DocAction action = {});

// A list window that is only a description: a DocListWindow when it has a
// popup (the management windows), a plain ListWindow otherwise.
lists::ListWindow *newListWindow(lists::ListDesc desc, QWidget *owner);

// What a settlement hand-over gives the payment or receipt entry form:
// the fields it presets (myFrom, myDT, myDNum, the amount Edit7, myUnitID,
// Edit1 to Edit4, the remark Edit8) and the window that asked, which the
// form refreshes with myRef after saving, if the window still exists.
struct Handover {
    QPointer<lists::ListWindow> window;
    lists::Settlement settlement;
    reg::Doc doc = reg::Doc::CG;   // the exact type of the document to settle
    QString number;        // myDNum
    QString amount;        // the outstanding amount, for Edit7
    QString unitId;        // myUnitID
    QString partner, contact, phone, address;   // Edit1 to Edit4
    QString remark;        // Edit8: remark prefix + number
};

// The handler of the hand-over, installed where the program is put
// together (app/formlist.cpp): it opens the payment or receipt entry form
// owned by `h.window`, preset, with the partner box disabled and "连续新增"
// unticked and hidden, modally. Until one is installed the hand-over stops
// after its own checks.
using HandoverHandler = std::function<void(const Handover &h)>;
void setHandoverHandler(HandoverHandler handler);

// Prints one document through the print module of its type.
void printDocument(const QString &docCode, const QString &number, QWidget *parent);

// Popup items of the management windows.
lists::PopupItem printItem();                       // N1 "打印 &P"
lists::PopupItem deleteItem();                      // D1 "删除 &D"
lists::PopupItem settleItem(const QString &name, const QString &caption, const lists::Settlement &s);

} // namespace manage
