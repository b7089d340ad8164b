#include "documents/entry/salesforms.h"

#include <QLineEdit>
#include <QShowEvent>

QPointer<TfrmXS_In> frmXS_In;
QPointer<TfrmXT_In> frmXT_In;
QPointer<TfrmCXS_In> frmCXS_In;
QPointer<TfrmCXT_In> frmCXT_In;

void TfrmXS_In::takeOrder(const entry::StoredOrder &order)
{
    myDDNum = order.number;
    Edit8->setText(QStringLiteral("订单：") + order.number);
    entry::fillPartner(*this, order);
    md::fillLines(*this, md::Grid::StringGrid1, order.lines);
    Edit5->setText(order.count);
    Edit6->setText(order.money);
    Edit7->setText(order.money);
}

bool TfrmXS_In::takeOrder(const QString &number)
{
    const std::optional<entry::StoredOrder> order = entry::readOrder(number);
    if (!order || !order->live)
        return false;
    takeOrder(*order);
    return true;
}

void TfrmXS_In::showEvent(QShowEvent *event)
{
    TEntryForm::showEvent(event);
    if (!event->spontaneous() && !myDDNum.isEmpty())
        focusGrid();
}
