// The item search of a line grid: what the code column of the current line
// finds. One hit is taken at once, several open the lookup dialog, none
// falls back to one more of an item already on the grid, to saying that the
// one item the text names has no stock in the warehouse (grids that list
// the warehouse's stock), and then to the new-item form or a message, as the
// grid's rules say.
#include "masterdata/linegrid/linegrid.h"

#include "masterdata/frmfind.h"
#include "masterdata/frmitem_in.h"
#include "platform/msgbox.h"
#include "shell/datamodule/dm.h"

#include <QComboBox>
#include <memory>

namespace md {

namespace {

// The stock table of a side and its item column; constants only.
QString stockTable(const ItemSide &side)
{
    return side.kind == ItemKind::Material ? QStringLiteral("UCL_KC") : QStringLiteral("USP_KC");
}

QString stockKey(const ItemSide &side)
{
    return side.kind == ItemKind::Material ? QStringLiteral("CLID") : QStringLiteral("SPID");
}

} // namespace

void LineGrid::search()
{
    const int r = line();
    if (hasItem(r) || !m_host)
        return;
    QWidget *owner = window();
    const ItemSide &s = side();
    const QString warehouse = m_warehouse ? m_warehouse->currentText() : QString();
    if (m_rules.needsWarehouse && warehouse.isEmpty()) {
        ui::info(owner, m_rules.warehouseMessage ? QString::fromUtf8(m_rules.warehouseMessage)
                                                 : QStringLiteral("请选择 %1仓库！").arg(s.word));
        if (m_warehouse)
            m_warehouse->setFocus();
        return;
    }

    const QString text = cell(col::Code, r);
    const SearchQuery query = searchQuery(text);
    std::unique_ptr<TfrmFindItem> find(s.kind == ItemKind::Material ? static_cast<TfrmFindItem *>(new TfrmFindCL(owner))
                                                                     : new TfrmFindSP(owner));
    find->prepare(caller(), m_host);
    find->ADOQuery1.open(query.sql, query.params);
    const int found = find->ADOQuery1.recordCount();
    if (found > 1) {
        ui::exec(*find);   // the pick is written by the dialog
        return;
    }
    if (found == 1) {
        find->ADOQuery1.first();
        takeSingleHit(find->ADOQuery1, r);
        return;
    }
    find.reset();

    if (!text.isEmpty()) {
        // An item already on the grid, typed again: one more of it.
        db::Params one;
        const QString sql = QStringLiteral("SELECT ID, theName FROM %1 WHERE (theDel = '否') ").arg(s.table) +
                            matchClause(text, m_rules.fiveFieldFallback, one);
        db::Query q(frmDM->ADOConnection1);
        q.open(sql, one);
        if (q.recordCount() == 1) {
            bool bumped = false;
            try {
                bumped = bump(q.field(QStringLiteral("ID")));
            } catch (const ui::Refusal &refused) {
                // One more is refused as a typed quantity would be: the
                // text typed goes, nothing else changed, and the clerk
                // stays where he typed it.
                setCell(col::Code, r, QString());
                ui::info(owner, refused.text());
                focusCell(col::Code, r);
                return;
            }
            if (!bumped && m_rules.listsStock && !m_rules.everyItem) {
                // The one item the text names has no stock row in the
                // warehouse, so the search could not list it: the text
                // stays and the user is told why.
                ui::info(owner, QStringLiteral("%1 在 %2 没有库存！").arg(q.field(QStringLiteral("theName")), warehouse));
                return;
            }
            setCell(col::Code, r, QString());
            return;
        }
    }
    if (m_rules.notFound == NotFound::Message) {
        ui::info(owner, s.word + QStringLiteral("不存在，请重新选择！"));
        return;
    }
    TfrmItem_In *create = s.kind == ItemKind::Material ? static_cast<TfrmItem_In *>(new TfrmCL_In(owner))
                                                        : new TfrmSP_In(owner);
    std::unique_ptr<TfrmItem_In> owned(create);
    create->prepareForCaller(caller(), m_host);
    ui::exec(*create);
}

SearchQuery LineGrid::searchQuery(const QString &text) const
{
    const ItemSide &s = side();
    SearchQuery q;
    q.sql = itemSelect(s, m_rules.listsStock);
    if (m_rules.listsStock && m_rules.everyItem) {
        // Every live item; the stock row of the warehouse where there is one.
        q.sql += QStringLiteral("FROM %1 LEFT JOIN %2 ON %1.ID = %2.%3 AND %2.theCK = ? WHERE (theDel = '否') ")
                     .arg(s.table, stockTable(s), stockKey(s));
        q.params << (m_warehouse ? m_warehouse->currentText() : QString());
    } else if (m_rules.listsStock) {
        q.sql += QStringLiteral("FROM %1 INNER JOIN %2 ON %1.ID = %2.%3 WHERE (theDel = '否') AND (theCK = ?) ")
                     .arg(s.table, stockTable(s), stockKey(s));
        q.params << (m_warehouse ? m_warehouse->currentText() : QString());
    } else {
        q.sql += QStringLiteral("FROM %1 WHERE (theDel = '否') ").arg(s.table);
    }
    q.sql += matchClause(text, m_rules.fiveFields, q.params);
    QStringList marks;
    for (int i : itemLines()) {
        marks << QStringLiteral("?");
        q.params << cell(col::ID, i).toLongLong();
    }
    if (!marks.isEmpty())
        q.sql += QStringLiteral(" AND (%1.ID NOT IN (%2)) ").arg(s.table, marks.join(QLatin1Char(',')));
    q.sql += QStringLiteral("ORDER BY theName, theF3, theF4, theUnit ");
    return q;
}

void LineGrid::takeSingleHit(const db::Query &q, int line)
{
    const PickedItem item = pickItem(side(), q);
    if (const auto refused = refusesItem(line, item.price)) {
        // Refused as one more of an item typed again is: the text typed
        // goes, and the clerk stays where he typed it.
        setCell(col::Code, line, QString());
        ui::info(window(), *refused);
        focusCell(col::Code, line);
        return;
    }
    writeItemLine(*m_host, m_grid, line, item, m_rules.stockFigure);
    picked(*m_host, m_grid, item.id);
    moveToNextLine(line);
}

bool LineGrid::bump(const QString &id)
{
    // Every line of that item (a grid normally holds an item once): one more.
    QVector<int> lines;
    for (int r : itemLines())
        if (cell(col::ID, r) == id)
            lines << r;
    if (lines.isEmpty())
        return false;
    // Asked of every line before any is written, as of a quantity typed:
    // the rule, and what the form refuses (production's bill lines).
    for (int r : lines) {
        const QString count = cell(col::Count, r);
        setCell(col::Count, r, dm::numText(cellNum(count) + 1));
        const std::optional<CellFault> f = refusal(r);
        setCell(col::Count, r, count);
        if (f)
            throw ui::Refusal(f->text);
    }
    for (int r : lines) {
        const QString count = dm::numText(cellNum(cell(col::Count, r)) + 1);
        setCell(col::Count, r, count);
        setCell(col::Money, r, lineAmount(cell(col::Price, r), count));
        if (recomputed)
            recomputed(r);   // as a typed quantity would (production's bill lines)
    }
    sum();
    return true;
}

} // namespace md
