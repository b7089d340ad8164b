// The entry form's save (entryform.h): the checks in the row's order,
// every number read, then the document written in one transaction.

#include "documents/entry/entryform.h"

#include "documents/entry/entryfields.h"
#include "documents/entry/refused.h"
#include "masterdata/itemside.h"
#include "platform/msgbox.h"
#include "shell/datamodule/dm.h"
#include "shell/datamodule/runvalues.h"
#include "shell/figurefield.h"
#include "shell/print/dmp.h"

#include <QCheckBox>
#include <optional>

namespace entry {

std::optional<TEntryForm::Refusal> TEntryForm::check(const SaveCheck &c)
{
    switch (c.check) {
    case Check::None: break;
    case Check::Partner:
        if (!Edit1 || Edit1->text().isEmpty() || m_unitID.isEmpty())
            return Refusal{partnerCaller(m_desc.doc).sideWord() + QStringLiteral(" 不能为空！"), Edit1};
        break;
    case Check::Lines: {
        md::LineGrid *g = grid(c.grid);
        if (!g || g->itemLines().isEmpty())
            return Refusal{itemWord(m_desc.grids[c.grid].rules.items) + QStringLiteral("信息 不能为空！ 请重新选择！"), g};
        break;
    }
    case Check::Stock: {
        // Where the form tests stock before other checks: the stock of the
        // chosen warehouse now (the save tests it again inside its
        // transaction); with no warehouse chosen yet, the figures listed
        // when the lines were picked.
        const md::ItemKind items = m_desc.grids[c.grid].rules.items;
        if (!stock::tested(items))
            break;
        const QString warehouse = text(m_desc.grids[c.grid].warehouse);
        const QVector<stock::Line> lines = stockLines(c.grid);
        const auto short_ = warehouse.isEmpty() ? stock::shortageAtPicking(lines)
                                                : stock::shortage(frmDM->ADOConnection1, items, warehouse, lines);
        if (short_)
            return Refusal{stock::refusalText(*short_), grid(c.grid)};
        break;
    }
    case Check::Filled: {
        if (c.withOption && !optionTicked())
            break;
        if (!text(c.at).isEmpty())
            break;
        const FieldDesc *fd = m_desc.fieldAt(c.at);
        QString message = c.text ? S(c.text) : QString();
        if (message.isEmpty() && fd)
            message = kindOf(fd->field) == Kind::List ? QStringLiteral("请选择 %1！").arg(compact(fd->label))
                                                      : compact(fd->label) + QStringLiteral(" 不能为空！");
        return Refusal{message, control(c.at)};
    }
    case Check::Differs:
        if (text(c.at) == text(c.other))
            return Refusal{S(c.text), control(c.at)};
        break;
    case Check::Custom: return customCheck(c.tag);
    }
    return std::nullopt;
}

std::optional<TEntryForm::Refusal> TEntryForm::numbers()
{
    // Every number is read before anything is written, so a save never
    // stops halfway on a cell that is not a number.
    for (int g = 0; g < m_desc.gridCount; ++g)
        if (const auto f = grid(g)->firstFault()) {
            grid(g)->setCurrent(f->column, f->line);
            return Refusal{f->text, grid(g)};
        }
    // Lines within the rule may still add up to totals beyond it (lines an
    // order brought).
    for (const FieldDesc &fd : m_desc.fieldList()) {
        if (fd.field != Field::Count && fd.field != Field::Money)
            continue;
        if (const auto why = dm::fieldRefusal(compact(fd.label), text(fd.at), false))
            return Refusal{*why, grid(fd.grid)};
    }
    // A typed amount may be negative, so a lone "-" there is no number.
    for (const FieldDesc &fd : m_desc.fieldList())
        if (fd.field == Field::Paid || fd.field == Field::Amount || fd.field == Field::Charge)
            if (const auto why = dm::fieldRefusal(compact(fd.label), text(fd.at), false, fd.field != Field::Amount))
                return Refusal{*why, control(fd.at)};
    return std::nullopt;
}

std::optional<TEntryForm::Refusal> TEntryForm::firstRefusal()
{
    for (const SaveCheck &c : m_desc.checkList())
        if (auto r = check(c))
            return r;
    return numbers();
}

std::optional<TEntryForm::Refusal> TEntryForm::customCheck(int)
{
    return std::nullopt;
}

QVector<stock::Line> TEntryForm::stockLines(int g) const
{
    QVector<stock::Line> lines;
    for (int r : grid(g)->itemLines())
        lines.append({.line = r,
                      .item = grid(g)->cell(md::col::ID, r).toLongLong(),
                      .count = dm::toNum(grid(g)->cell(md::col::Count, r)),
                      .name = grid(g)->cell(md::col::Name, r),
                      .figure = grid(g)->cell(md::col::Stock, r)});
    return lines;
}

// -------------------------------------------------------------------- save

docs::NewDocument TEntryForm::document()
{
    docs::NewDocument doc;
    doc.type = &docType();
    QVariantMap &h = doc.header;
    if (GroupBox1)
        h.insert(QStringLiteral("UID"), m_unitID.toLongLong());
    for (const FieldDesc &fd : m_desc.fieldList()) {
        const QString column = QString::fromLatin1(columnOf(fd));
        switch (fd.field) {
        case Field::Count:
        case Field::Money:
        case Field::Paid:
        case Field::Amount:
        case Field::Charge: h.insert(column, md::cellNum(text(fd.at))); break;
        default: h.insert(column, fd.withOption && !optionTicked() ? QString() : text(fd.at)); break;
        }
    }
    if (m_desc.option.column)
        h.insert(QString::fromLatin1(m_desc.option.column), optionTicked() ? QStringLiteral("是") : QStringLiteral("否"));
    for (int g = 0; g < m_desc.gridCount; ++g)
        for (int r : grid(g)->itemLines())
            doc.lines[g].append({grid(g)->cell(md::col::ID, r).toLongLong(), md::cellNum(grid(g)->cell(md::col::Price, r)),
                                 md::cellNum(grid(g)->cell(md::col::Count, r)),
                                 md::cellNum(grid(g)->cell(md::col::Money, r))});
    if (m_desc.orderLink)
        doc.orderNum = myDDNum;
    collect(doc);
    return doc;
}

void TEntryForm::collect(docs::NewDocument &) {}

QString TEntryForm::write(db::Connection &conn, docs::NewDocument &doc)
{
    return docs::save(conn, doc);
}

QString TEntryForm::BitBtn1Click()
{
    // A price, quantity or amount refused while it was typed, its box not
    // shown yet.
    if (forms::tellRefusedFigure(this))
        return QString();
    for (int g = 0; g < m_desc.gridCount; ++g)
        if (grid(g)->tellRefusedEdit())
            return QString();
    std::optional<Refusal> refusal;
    if (!ui::guarded(this, [&] { refusal = firstRefusal(); }))
        return QString();
    if (refusal) {
        ui::info(this, refusal->text);
        if (refusal->focus)
            refusal->focus->setFocus();
        return QString();
    }
    docs::NewDocument doc;
    if (!ui::guarded(this, [&] { doc = document(); }))
        return QString();
    QString number;
    const bool done = dm::runAction(this, [&](db::Connection &conn) {
        // The stock of the moment, every line of an item summed.
        for (const SaveCheck &c : m_desc.checkList())
            if (c.check == Check::Stock)
                stock::require(conn, m_desc.grids[c.grid].rules.items, text(m_desc.grids[c.grid].warehouse),
                               stockLines(c.grid), grid(c.grid));
        told([&] { number = write(conn, doc); });
    });
    if (!done)
        return QString();
    emit saved(number);
    finishSave(number);
    return number;
}

void TEntryForm::finishSave(const QString &number)
{
    const reg::DocType &t = docType();
    ui::info(this, reg::qs(t.name) + QStringLiteral(" 保存成功！"));
    // The preview is the form's own modal window: it stays over the form,
    // and a close of the form waits for it.
    if (rt.mayPrint()) {
        if (t.printModule == reg::PrintModule::DMP1 && frmDMP1)
            frmDMP1->Print(QString::fromLatin1(t.code), number, window());
        else if (t.printModule == reg::PrintModule::DMP && frmDMP)
            frmDMP->Print(QString::fromLatin1(t.code), number, window());
    }
    if (!CheckBox1->isChecked()) {
        accept();
        return;
    }
    myNew();
    if (QWidget *w = control(m_desc.focusAfterNew))
        w->setFocus();
    else if (GroupBox1)
        Edit1->setFocus();
    else if (StringGrid1)
        StringGrid1->setFocus();
}

} // namespace entry
