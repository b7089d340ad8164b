/*
 * Turns a member row into a grouped statistics list and keeps its grouping in step with the combo.
 * tablesOf reads the document registry for the header, first lines table, item table and partner
 * kind. filterOf and itemOf turn criteria and group kinds into filters and group items over those
 * tables, and describe assembles sums, joins, filters and the initial grouping. StatWindow adds
 * the grouping check box and editable combo to the panel; prepareQuery maps the combo's text back
 * to an item and rewrites the description's grouping.
 */
#include "statistics/statwindow.h"

#include "lists/groupread.h"

#include <QCheckBox>
#include <QComboBox>

namespace stats {

namespace {

QString s(const char *t)
{
    return QString::fromUtf8(t);
}

// The tables a member reads.
struct Tables {
    QString header;       // "UCG"
    QString lines;        // "UCG_List"; empty where the headers are grouped
    QString item;         // "UCL" / "USP"; empty without lines
    // Item side for members with lines: true picks UCL, the 材料 captions and the material warehouse
    // lookup. It stays false for members without lines.
    bool material = false;
    reg::Partner partner = reg::Partner::None;

    // Both helpers qualify a column with its table, as in "UCG.theNum". With an empty item, i()
    // gives ".col", so item columns suit only members with lines.
    QString h(const char *column) const { return header + QLatin1Char('.') + QLatin1String(column); }
    QString i(const char *column) const { return item + QLatin1Char('.') + QLatin1String(column); }
    // The document number: the line's where lines are grouped.
    QString numberTable() const { return lines.isEmpty() ? header : lines; }
    QString number() const { return numberTable() + QStringLiteral(".theNum"); }
    // Grouped by the header's number: a line's number is its document's
    // (the join), and no two documents have one number (its unique index),
    // so the groups are the documents, each a value of the document itself.
    GroupItem ofNumber() const
    {
        return {QStringLiteral("单号"), h("theNum"), lists::collationOf(header, QStringLiteral("theNum"))};
    }
    // An item of a header column.
    GroupItem ofHeader(const QString &caption, const char *column) const
    {
        return {caption, h(column), lists::collationOf(header, QLatin1String(column))};
    }
    // The first `length` characters of the document date ("yyyy-mm", "yyyy"):
    // a text of a function, compared byte by byte.
    GroupItem ofDate(const QString &caption, int length) const
    {
        return {caption, QStringLiteral("substr(%1, 1, %2)").arg(h("myDate")).arg(length), lists::Collation::Binary};
    }
    // An item of the item or partner table, grouped first by the ID.
    GroupItem ofItem(const QString &caption, const char *column) const
    {
        // The line's theID becomes the key and the item table the table; setGrouping passes these
        // on as preKey and preTable. lines must be set, as it is for every member offering item
        // groups.
        return {caption, i(column), lists::collationOf(item, QLatin1String(column)), lines + QStringLiteral(".theID"), item};
    }
    GroupItem ofPartner(const QString &caption) const
    {
        // The partner name comes from SUnits, keyed by the header's UID, in the same shape as
        // ofItem.
        return {caption, QStringLiteral("SUnits.theName"), lists::collationOf(QStringLiteral("SUnits"), QStringLiteral("theName")),
                h("UID"), QStringLiteral("SUnits")};
    }
};

// Production and expense rows get only the header, because their sums read header columns; lines
// and item stay empty and partner stays None.
Tables tablesOf(const Member &m)
{
    const reg::DocType &t = reg::get(m.doc);
    Tables x;
    x.header = reg::qs(t.header);
    if (m.measures == Measures::Lines) {
        x.lines = reg::qs(t.lines[0]);
        x.material = t.itemSide == reg::Side::Material;
        x.item = x.material ? QStringLiteral("UCL") : QStringLiteral("USP");
        x.partner = t.partner;
    }
    return x;
}

QString side(const Tables &t)
{
    return t.material ? QStringLiteral("材料") : QStringLiteral("商品");
}

QString partnerWord(const Tables &t)
{
    // Any partner kind other than Customer, None included, reads 供应商.
    return t.partner == reg::Partner::Customer ? QStringLiteral("客户") : QStringLiteral("供应商");
}

// Check-box captions are spaced to the width of four characters.
QString boxCaption(const QString &word)
{
    // Two characters are split by eight spaces and three by two spaces between each: "单号" becomes
    // "单        号" and "经手人" becomes "经  手  人". Four-character words such as "材料编号" already fill
    // the width, and other lengths pass unchanged.
    if (word.size() == 2)
        return word.at(0) + QStringLiteral("        ") + word.at(1);
    if (word.size() == 3)
        return QStringList{word.at(0), word.at(1), word.at(2)}.join(QStringLiteral("  "));
    return word;
}

// Builds one panel pair at the slot and check box the row gives. Text criteria list the columns
// matched, two where a name may also be typed as its input code (thePY); lookup criteria compare
// one header column with a lookup list. Crit::None has no filter, and callers skip it.
lists::Filter filterOf(const Member &m, const Tables &t, const Pair &p)
{
    using lists::Input;
    using lists::lookupPair;
    using lists::pair;
    switch (p.crit) {
    case Crit::None:
        break;
    case Crit::Number:
        // For members with lines this is the lines table's theNum, so the filter keeps matching
        // lines; otherwise it is the header's.
        return pair(boxCaption(QStringLiteral("单号")), Input::Edit, {t.number()}, p.place, p.box);
    case Crit::Dates:
        // The work date one calendar month back to the work date (the kit's defaults).
        return pair(s(m.word) + QStringLiteral("日期"), Input::DateRange, {t.h("myDate")}, p.place, p.box);
    case Crit::Partner:
        return pair(boxCaption(partnerWord(t)), Input::Edit, {QStringLiteral("SUnits.theName"), QStringLiteral("SUnits.thePY")},
                    p.place, p.box);
    case Crit::ItemCode:
        return pair(side(t) + QStringLiteral("编号"), Input::Edit, {t.i("theNum")}, p.place, p.box);
    case Crit::ItemName:
        return pair(side(t) + QStringLiteral("名称"), Input::Edit, {t.i("theName"), t.i("thePY")}, p.place, p.box);
    case Crit::Warehouse:
        return lookupPair(side(t) + QStringLiteral("仓库"), t.h("theCK"), t.material ? dm::Lookup::SW_CL : dm::Lookup::SW_SP,
                          p.place, p.box);
    case Crit::Handler:
        return lookupPair(boxCaption(QStringLiteral("经手人")), t.h("theJSR"), dm::Lookup::Worker, p.place, p.box);
    case Crit::DueDate: {
        // Caption and column come from the row, and only the two order rows, which use kOrder, set
        // them.
        lists::Filter f = pair(s(m.due), Input::Date, {t.h(m.dueColumn)}, p.place, p.box);
        f.toMonths = 0;
        f.toDays = 7;   // the work date + 7 days
        return f;
    }
    case Crit::Person:
        // Caption and column come from the row's person strings; for example, "领用人" is spaced to
        // "领  用  人" and compared on theLYR.
        return lookupPair(boxCaption(s(m.person)), t.h(m.personColumn), dm::Lookup::Worker, p.place, p.box);
    case Crit::MaterialWarehouse:
        return lookupPair(QStringLiteral("材料仓库"), t.h("CLCK"), dm::Lookup::SW_CL, p.place, p.box);
    case Crit::ProductWarehouse:
        return lookupPair(QStringLiteral("商品仓库"), t.h("SPCK"), dm::Lookup::SW_SP, p.place, p.box);
    case Crit::Remark:
        return pair(boxCaption(QStringLiteral("备注")), Input::Edit, {t.h("Remark")}, p.place, p.box);
    case Crit::ExpenseName:
        return lookupPair(QStringLiteral("费用名称"), t.h("theOType"), dm::Lookup::OType, p.place, p.box);
    case Crit::ExpenseNote:
        return pair(QStringLiteral("费用说明"), Input::Edit, {t.h("theOMemo")}, p.place, p.box);
    case Crit::Payer:
        return lookupPair(boxCaption(QStringLiteral("付款人")), t.h("theMW"), dm::Lookup::Worker, p.place, p.box);
    case Crit::PayMethod:
        return lookupPair(QStringLiteral("付款方式"), t.h("theMT"), dm::Lookup::MType, p.place, p.box);
    }
    Q_UNREACHABLE();
}

// Maps a group kind to its caption and SQL text over this member's tables. These captions are what
// the combo lists and what groupFor matches typed text against, so changing one here changes both.
GroupItem itemOf(const Member &m, const Tables &t, Group g)
{
    const QString word = s(m.word);
    switch (g) {
    case Group::None:
        break;
    case Group::Number: return t.ofNumber();
    case Group::Date: return t.ofHeader(word + QStringLiteral("日期"), "myDate");
    case Group::Month: return t.ofDate(word + QStringLiteral("月份"), 7);
    case Group::Year: return t.ofDate(word + QStringLiteral("年份"), 4);
    case Group::Partner: return t.ofPartner(partnerWord(t));
    case Group::Warehouse: return t.ofHeader(side(t) + QStringLiteral("仓库"), "theCK");
    case Group::Handler: return t.ofHeader(QStringLiteral("经手人"), "theJSR");
    case Group::ItemCode: return t.ofItem(side(t) + QStringLiteral("编号"), "theNum");
    case Group::ItemName: return t.ofItem(side(t) + QStringLiteral("名称"), "theName");
    case Group::Unit: return t.ofItem(QStringLiteral("单位"), "theUnit");
    case Group::DueDate: return t.ofHeader(s(m.due), m.dueColumn);
    case Group::Person: return t.ofHeader(s(m.person), m.personColumn);
    case Group::MaterialWarehouse: return t.ofHeader(QStringLiteral("材料仓库"), "CLCK");
    case Group::ProductWarehouse: return t.ofHeader(QStringLiteral("商品仓库"), "SPCK");
    case Group::ExpenseName: return t.ofHeader(QStringLiteral("费用名称"), "theOType");
    case Group::ExpenseNote: return t.ofHeader(QStringLiteral("费用说明"), "theOMemo");
    case Group::Payer: return t.ofHeader(QStringLiteral("付款人"), "theMW");
    case Group::PayMethod: return t.ofHeader(QStringLiteral("付款方式"), "theMT");
    }
    Q_UNREACHABLE();
}

} // namespace

GroupItem groupItem(const Member &m, Group g)
{
    return itemOf(m, tablesOf(m), g);
}

// Compares the text exactly with each offered caption, in list order, and returns the first match.
// Anything else, empty text included, gets the fallback item: typing "单位" in a trade window gives
// the unit item, while "abc" gives 单号.
GroupItem groupFor(const Member &m, const QString &text)
{
    const Tables t = tablesOf(m);
    for (Group g : m.groups) {
        if (g == Group::None)
            continue;
        GroupItem item = itemOf(m, t, g);
        if (item.caption == text)
            return item;
    }
    return itemOf(m, t, m.fallback);
}

// Writes the item into column 0, which describe reserves for it, and into groupBy, so the shown
// text and the grouping use one expression. The item's key and table go to preKey and preTable.
// The list must already have at least one column.
void setGrouping(lists::ListDesc &d, const GroupItem &g)
{
    lists::Column &c = d.list.columns[0];
    c.expr = g.expr;
    c.caption = g.caption;
    c.collation = g.collation;
    d.list.groupBy = g.expr;
    d.list.preKey = g.key;
    d.list.preTable = g.table;
}

// Each list has the group column first, then its measures, each also added as a total under the
// same alias and expression. Filters follow the criteria array, so their clauses are appended in
// its order.
lists::ListDesc describe(const Member &m)
{
    const Tables t = tablesOf(m);
    lists::ListDesc d;
    d.caption = s(m.caption);
    d.buttons = lists::Buttons::Query;
    d.runCaption = QStringLiteral("统计");
    d.exportDesc.title = s(m.exportTitle);

    struct Measure {
        const char *alias;
        QString expr;
        const char *caption;
        int width;
    };
    QVector<Measure> measures;
    switch (m.measures) {
    case Measures::Lines:
        measures = {{"theCount", QStringLiteral("SUM(%1.theCount)").arg(t.lines), "数量", 80},
                    {"theMoney", QStringLiteral("SUM(%1.theMoney)").arg(t.lines), "金额", 100}};
        // The header's documents, each with its partner (once a document),
        // its lines by number and their items; a line whose header, partner
        // or item row does not exist drops out.
        {
            QVector<lists::Join> joins;
            // Only types with a partner join SUnits on the header's UID. The item join reads the
            // lines table's theID, so the lines join is added before it.
            if (t.partner != reg::Partner::None)
                joins << lists::Join{QStringLiteral("SUnits"), QStringLiteral("%1 = SUnits.ID").arg(t.h("UID"))};
            joins << lists::Join{t.lines, QStringLiteral("%1.theNum = %2").arg(t.lines, t.h("theNum"))}
                  << lists::Join{t.item, QStringLiteral("%1.theID = %2").arg(t.lines, t.i("ID"))};
            d.list.from = lists::partFrom(t.header, joins);
        }
        break;
    case Measures::Production:
        measures = {{"CLCount", QStringLiteral("SUM(%1)").arg(t.h("CLCount")), "材料数量", 80},
                    {"CLMoney", QStringLiteral("SUM(%1)").arg(t.h("CLMoney")), "材料金额", 100},
                    {"SPCount", QStringLiteral("SUM(%1)").arg(t.h("SPCount")), "商品数量", 80},
                    {"SPMoney", QStringLiteral("SUM(%1)").arg(t.h("SPMoney")), "商品金额", 100}};
        d.list.from = lists::partFrom(t.header, {});
        break;
    case Measures::Expense:
        // COUNT of the header ID counts documents, since these headers have no lines to sum.
        measures = {{"theCount", QStringLiteral("COUNT(%1)").arg(t.h("ID")), "数量", 80},
                    {"theMoney", QStringLiteral("SUM(%1)").arg(t.h("theMoney")), "金额", 100}};
        d.list.from = lists::partFrom(t.header, {});
        break;
    }
    // Only the header's flag decides: lines of deleted items and partners count.
    d.list.where = t.h("theDel") + QStringLiteral(" = '否'");
    // Read in parts of documents, each a short read (lists/groupread.h).
    d.list.partTable = t.header;

    // Replaces the column list with just the placeholder group column that setGrouping below
    // fills. Calling setGrouping before this line would leave the grouping column lost.
    d.list.columns = {lists::col(kGroupAlias, QString(), QString(), 120)};
    for (const Measure &x : measures) {
        d.list.columns << lists::col(QLatin1String(x.alias), x.expr, s(x.caption), x.width);
        d.totals << lists::Total{QLatin1String(x.alias), x.expr};
    }
    // Unused Pair slots hold Crit::None and are skipped, so they never reach filterOf.
    for (const Pair &p : m.criteria)
        if (p.crit != Crit::None)
            d.filters << filterOf(m, t, p);
    setGrouping(d, itemOf(m, t, m.initial));
    return d;
}

// describe runs before the base is built, so the description already carries the row's initial
// grouping.
StatWindow::StatWindow(const Member &member, QWidget *owner) : ListWindow(describe(member), owner), m_member(member)
{
    setObjectName(QString::fromLatin1(member.form).mid(1));   // "frmTJ_CG"

    // The grouping pair: ticked from the start, and every run is grouped
    // whatever the box holds.
    m_groupBox = new QCheckBox(QStringLiteral("统计的项"), panel());
    // The box number comes from the row and fills the gap its criteria leave, CheckBox6 in the
    // trade windows.
    m_groupBox->setObjectName(QStringLiteral("CheckBox%1").arg(member.groupBox));
    m_groupBox->setChecked(true);
    m_combo = new QComboBox(panel());
    m_combo->setObjectName(QStringLiteral("ComboBox1"));
    m_combo->setEditable(true);
    // Typed text is not added as an item; it stays free text that groupFor resolves or replaces
    // with the fallback.
    m_combo->setInsertPolicy(QComboBox::NoInsert);
    m_combo->setMinimumWidth(100);
    for (Group g : member.groups)
        if (g != Group::None)
            m_combo->addItem(groupItem(member, g).caption);
    // The initial caption is always one of the items added above, since wellFormed requires the
    // row to offer it.
    m_combo->setCurrentText(groupItem(member, member.initial).caption);
    panel()->addPair(m_groupBox, m_combo, member.groupPlace);
    // Each text change ticks the box again. Because m_groupBox is the context object, the
    // connection ends with the box.
    connect(m_combo, &QComboBox::currentTextChanged, m_groupBox, [this] { m_groupBox->setChecked(true); });
}

void StatWindow::prepareQuery()
{
    // The combo's text at this point decides the grouping, which is kept in m_group; setGrouping
    // then rewrites column 0 and groupBy of the window's description.
    m_group = groupFor(m_member, m_combo->currentText());
    setGrouping(mutableDesc(), m_group);
}

} // namespace stats
