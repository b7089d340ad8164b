/*
 * Holds the global pointers of the four sales entry forms and lets the product sale take over a
 * stored order. takeOrder(number) reads the order on the data module's connection and passes only
 * a live one to takeOrder(order), which fills the number, lines and partner and then overwrites
 * the totals.
 */
#include "documents/entry/salesforms.h"

#include "shell/datamodule/dm.h"

#include <QLineEdit>
#include <QShowEvent>

QPointer<TfrmXS_In> frmXS_In;
QPointer<TfrmXT_In> frmXT_In;
QPointer<TfrmCXS_In> frmCXS_In;
QPointer<TfrmCXT_In> frmCXT_In;

void TfrmXS_In::takeOrder(const entry::StoredOrder &order)
{
    fromOrder(order.number, order.lines);
    entry::fillPartner(*this, order);
    // The order's own totals, not those of the lines.
    Edit5->setText(order.count);
    Edit6->setText(order.money);
    // Edit6 and Edit7 both get the order's money, so the received amount starts equal to the
    // total.
    Edit7->setText(order.money);
}

bool TfrmXS_In::takeOrder(const QString &number)
{
    const std::optional<entry::StoredOrder> order = entry::readOrder(frmDM->ADOConnection1, number);
    if (!order || !order->live)
        return false;
    takeOrder(*order);
    return true;
}

void TfrmXS_In::showEvent(QShowEvent *event)
{
    TEntryForm::showEvent(event);
    // A spontaneous show comes from the window system, such as restoring the window, so only the
    // program's own show moves focus to the grid.
    if (!event->spontaneous() && !myDDNum.isEmpty())
        focusGrid();
}
