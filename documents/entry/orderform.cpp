/*
 * Puts the product order form into modify mode and overrides its total, save and after-save steps.
 * Once m_editNum is set, a save rewrites the stored order under its own number instead of creating
 * a new one. myEdit must run before the form is shown. Every override falls back to TEntryForm
 * while m_editNum is empty.
 */
#include "documents/entry/orderform.h"

#include "documents/effects.h"
#include "documents/entry/refused.h"
#include "platform/msgbox.h"
#include "shell/datamodule/dm.h"
#include "shell/datamodule/lookups.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>

QPointer<TfrmDD_In> frmDD_In;

bool TfrmDD_In::myEdit(const QString &number)
{
    std::optional<entry::StoredOrder> order;
    // When ui::guarded returns false, the form stays a new order and m_editNum is left empty.
    if (!ui::guarded(this, [&] { order = entry::readOrder(frmDM->ADOConnection1, number); }))
        return false;
    // A missing order and a deleted one both get the same modify refusal.
    if (!order || !order->live) {
        ui::info(this, entry::deletedDocText(docType(), number));
        return false;
    }
    myEdit(*order);
    return true;
}

void TfrmDD_In::myEdit(const entry::StoredOrder &order)
{
    m_editNum = order.number;
    entry::fillPartner(*this, order);
    md::fillLines(*this, md::Grid::StringGrid1, order.lines);
    const QString dateFormat = QStringLiteral("yyyy-MM-dd");
    // A stored date that does not parse as yyyy-MM-dd leaves the picker at its current date.
    if (const QDate d = QDate::fromString(order.myDate, dateFormat); d.isValid())
        DateTimePicker1->setDate(d);
    if (const QDate d = QDate::fromString(order.dueDate, dateFormat); d.isValid())
        DateTimePicker2->setDate(d);
    dm::setLookupValue(DBLookupComboBox2, order.handler);
    dm::setLookupValue(DBLookupComboBox3, order.payee);
    dm::setLookupValue(DBLookupComboBox4, order.method);
    Edit8->setText(order.remark);
    Edit7->setText(order.received);
    // The received amount is shown but locked; mySum below keeps it through every recomputation.
    Edit7->setEnabled(false);
    mySum();
    // With 连续新增 unticked and locked, the accept in finishSave closes the form after its one save.
    CheckBox1->setChecked(false);
    CheckBox1->setEnabled(false);
}

void TfrmDD_In::mySum()
{
    if (m_editNum.isEmpty()) {
        TEntryForm::mySum();
        return;
    }
    // TEntryForm::mySum rewrites Edit7, so the stored text is kept here and put back afterwards.
    const QString received = Edit7->text();
    TEntryForm::mySum();
    Edit7->setText(received);
}

QString TfrmDD_In::write(db::Connection &conn, docs::NewDocument &doc)
{
    if (m_editNum.isEmpty())
        return TEntryForm::write(conn, doc);
    docs::modify(conn, doc, m_editNum);
    return m_editNum;
}

void TfrmDD_In::finishSave(const QString &number)
{
    if (m_editNum.isEmpty()) {
        TEntryForm::finishSave(number);
        return;
    }
    ui::info(this, reg::qs(docType().name) + QStringLiteral(" 保存成功！"));
    accept();
}
