#include "shell/schema/schema.h"

#include "platform/db.h"
#include "platform/password.h"
#include "shell/schema/menu.h"
#include "shell/schema/registry.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace schema {

QStringList Table::columnNames() const
{
    QStringList n;
    for (const auto &c : columns)
        n << c.name;
    return n;
}

namespace {

Column V(const char *name, int width) { return {QString::fromLatin1(name), QStringLiteral("VARCHAR(%1)").arg(width)}; }
Column M(const char *name) { return {QString::fromLatin1(name), QStringLiteral("MONEY")}; }
Column I(const char *name) { return {QString::fromLatin1(name), QStringLiteral("INT")}; }

Table T(const char *name, std::vector<Column> cols) { return {QString::fromLatin1(name), std::move(cols)}; }

std::vector<Column> headerColumns(const reg::DocType &t)
{
    const QString h = QString::fromLatin1(t.header);
    std::vector<Column> c{V("theDate", 10), V("theDel", 2), V("theNum", 14), V("myDate", 10)};
    auto add = [&](std::initializer_list<Column> more) { c.insert(c.end(), more); };
    switch (t.shape) {
    case reg::Shape::Trade:
    case reg::Shape::Order:
        add({I("UID")});
        if (t.shape == reg::Shape::Trade)
            add({V("theCK", 12)});
        else
            add({V(h == QLatin1String("UDD") ? "JHDate" : "SHDate", 10)});
        add({V("theJSR", 12), M("theCount"), M("theMoney"), M("theSJ"), M("theYE"), V("theMW", 12), V("theMT", 12),
             V("Remark", 100), V("theDX", 100), V("UName", 12)});
        break;
    case reg::Shape::Stock: {
        add({V("theCK", 12)});
        const char *extra = nullptr;
        if (h == QLatin1String("UCDB") || h == QLatin1String("USDB"))
            extra = "theRK";
        else if (h == QLatin1String("UCLY"))
            extra = "theLYR";
        else if (h == QLatin1String("UCGH"))
            extra = "theGHR";
        else if (h == QLatin1String("UCBCP"))
            extra = "theWCR";
        else if (h == QLatin1String("UCWFO"))
            extra = "theCKR";
        else if (h == QLatin1String("UCWFI"))
            extra = "theRKR";
        if (extra)
            add({V(extra, 12)});
        add({V("theJSR", 12), M("theCount"), M("theMoney"), V("Remark", 100), V("theDX", 100), V("UName", 12)});
        if (h == QLatin1String("USWC"))
            add({V("theCL", 2), V("theCLCK", 12), V("theWCR", 12)});
        else if (h == QLatin1String("UCWFO"))
            add({V("theJGS", 50), M("theWLF"), V("theMT", 12)});
        else if (h == QLatin1String("UCWFI"))
            add({V("theJGS", 50), M("theJGF"), V("theMT", 12)});
        break;
    }
    case reg::Shape::Production:
        add({V("CLCK", 12), V("SPCK", 12), V("theJSR", 12), M("CLCount"), M("CLMoney"), M("SPCount"), M("SPMoney"),
             V("Remark", 100), V("UName", 12)});
        break;
    case reg::Shape::Settlement:
        // DT and DNum name the settled document as the user knows it; the
        // kind word and the number do not tell twin tables apart, so DJID
        // records its type exactly (SDJ.theID, 0 when none is settled).
        add({I("UID"), M("theMoney"), V("theMW", 12), V("theMT", 12), V("Remark", 100), V("theDX", 100),
             V("UName", 12), V("DT", 10), V("DNum", 14), I("DJID")});
        break;
    case reg::Shape::Expense:
        add({V("theOType", 12), V("theOMemo", 50), M("theMoney"), V("theMT", 12), V("theMW", 12), V("theJSR", 12),
             V("Remark", 100), V("theDX", 100), V("UName", 12)});
        break;
    }
    return c;
}

std::vector<Table> buildTables()
{
    std::vector<Table> t;
    // Settings, users, rights
    t.push_back(T("SDept", {V("theName", 50), V("thePhone", 100), V("theAdd", 100), V("theGG", 100), V("CLFKC", 2),
                            V("SPFKC", 2)}));
    t.push_back(T("SCS", {V("F1", 20), V("F2", 20), V("F3", 8), V("F4", 8), V("F5", 20), V("F6", 20), V("F7", 20),
                          V("F8", 20), V("theT", 10)}));
    t.push_back(T("SMRX", {V("CLW", 12), V("CLT", 12), V("CLU", 12), V("SPW", 12), V("SPT", 12), V("SPU", 12),
                           V("MT", 12), V("MW", 12), V("MJ", 12)}));
    t.push_back(T("SDJ", {V("theName", 20), I("theID")}));
    t.push_back(T("SMenu", {V("MNum", 4), V("MName", 50)}));
    // thePass holds a salted hash, hence its width.
    t.push_back(T("SUser", {V("theName", 12), V("thePass", 128), V("Remark", 50), V("theM", 2), V("theD", 2),
                            V("theE", 2), V("theP", 2)}));
    t.push_back(T("SLevel", {I("UID"), V("MNum", 4)}));
    for (const char *n : {"SW_CL", "SW_SP", "ST_CL", "ST_SP", "SU_CL", "SU_SP", "SWorker", "SMType", "SOType"})
        t.push_back(T(n, {V("theName", 12), V("Remark", 50)}));
    t.push_back(T("SUType", {V("theName", 12)}));
    // Flow logs
    for (const char *side : {"CL", "SP"}) {
        QByteArray name = QByteArray("S") + side + "_List";
        QByteArray key = QByteArray(side) + "ID";
        t.push_back({QString::fromLatin1(name),
                     {V("theDate", 10), V("UName", 12), V("theType", 12), V("theNum", 14), V("theCK", 12),
                      I(key.constData()), M("ICount"), M("OCount"), M("thePrice"), M("WCount")}});
    }
    t.push_back(T("SA_List", {V("theDate", 10), V("UName", 12), V("theType", 12), V("theNum", 14), V("theMT", 12),
                              I("UID"), M("IMoney"), M("OMoney")}));
    // Report scratch table: one row per period of a report run. Counts are
    // whole numbers; quantities and amounts keep their fractions. theRun
    // marks the rows of one window's run.
    {
        std::vector<Column> c{V("myDate", 10)};
        auto group = [&](const char *g, const char *kinds) {
            for (int i = 0; kinds[i]; ++i) {
                QString n = QString::fromLatin1(g) + QString::number(i + 1);
                c.push_back({n, kinds[i] == 'I' ? QStringLiteral("INT") : QStringLiteral("MONEY")});
            }
        };
        // Each group's columns: I a count, M a quantity or an amount.
        const struct {
            const char *group, *kinds;
        } groups[] = {{"CG", "IMMMM"}, {"CT", "IMMMM"}, {"SC", "IMMMM"},  {"XS", "IMMMM"},  {"XT", "IMMMM"},
                      {"SK", "IM"},    {"FK", "IM"},    {"LY", "IMM"},    {"WC", "IMM"},    {"FY", "IM"},
                      {"CDB", "IMM"},  {"SDB", "IMM"},  {"CBS", "IMM"},   {"SBS", "IMM"},   {"DD", "IMMMM"},
                      {"GH", "IMM"},   {"CXS", "IMMMM"}, {"CXT", "IMMMM"}, {"SCG", "IMMMM"}, {"SCT", "IMMMM"}};
        for (const auto &g : groups)
            group(g.group, g.kinds);
        c.push_back(I("theRun"));
        t.push_back({QStringLiteral("UBB"), c});
    }
    // Master data and stock
    for (const char *n : {"UCL", "USP"})
        t.push_back(T(n, {V("theType", 12), V("theNum", 16), V("theName", 60), V("theF3", 20), V("theF4", 20),
                          V("theUnit", 12), M("thePrice"), V("Remark", 100), V("theDel", 2), V("thePY", 60),
                          V("theDate", 10), V("UName", 12)}));
    t.push_back(T("USP_CL", {I("SPID"), I("CLID"), M("thePrice"), M("theCount"), M("theMoney"), I("theBH")}));
    t.push_back(T("SUnits", {V("theType", 12), V("theName", 60), V("thePro", 20), V("thePhone", 40), V("theAdd", 60),
                             V("Remark", 100), M("theYS"), M("theYF"), V("thePY", 60), V("theDel", 2)}));
    t.push_back(T("UCL_KC", {V("theCK", 12), I("CLID"), M("theCount")}));
    t.push_back(T("USP_KC", {V("theCK", 12), I("SPID"), M("theCount")}));
    // Documents
    for (const auto &d : reg::docTypes()) {
        t.push_back({QString::fromLatin1(d.header), headerColumns(d)});
        for (const char *lines : d.lines)
            if (lines)
                t.push_back(T(lines, {V("theNum", 14), I("theID"), M("thePrice"), M("theCount"), M("theMoney"),
                                      I("theBH")}));
        // What a conditional move took, keyed by the document's header ID.
        for (const reg::StockMove &m : d.stock)
            if (m.kept)
                t.push_back(T(m.kept, {I("DocID"), V("theCK", 12), I(m.side == reg::Side::Material ? "CLID" : "SPID"),
                                       M("theCount"), M("thePrice")}));
    }
    t.push_back(T("UDD_P", {V("theNum", 14), V("theType", 10), V("theTNum", 14), V("myDate", 10), V("theJSR", 12),
                            M("CLCount"), M("CLMoney"), M("SPCount"), M("SPMoney")}));
    // The last sequence numbering gave per header table and work date, so
    // that no number is given twice, also after the documents were cleared.
    t.push_back(T("SNum", {V("theTable", 12), V("theDate", 10), I("theSeq")}));
    return t;
}

QString columnSql(const Column &c)
{
    if (c.type.startsWith(QLatin1String("VARCHAR"))) {
        const QString width = c.type.mid(8, c.type.size() - 9);
        // Texts compare without regard to the case of Latin letters, and a
        // text longer than its width is refused.
        return QStringLiteral("%1 %2 COLLATE NOCASE CHECK (length(%1) <= %3)").arg(c.name, c.type, width);
    }
    // Number columns refuse anything that is not a number, as Jet does: a
    // text such as "" or "abc" stays text under SQLite's affinity and would
    // otherwise be stored. An INT takes whole numbers only (a whole double
    // is stored as an integer). NULL is allowed. The checks see the value as
    // bound: texts are refused even when they read as numbers.
    // typeof() gives one of 'blob' < 'integer' < 'null' < 'real' < 'text',
    // so a range of those names tells the numbers and NULL apart; a save
    // runs a thousand of these checks, and a range costs far less than a
    // list "IN (...)", which the engine looks up in a temporary index.
    if (c.type == QLatin1String("INT"))
        return QStringLiteral("%1 INTEGER CHECK (typeof(%1) BETWEEN 'integer' AND 'null' OR "
                              "(typeof(%1) = 'real' AND %1 = CAST(%1 AS INTEGER)))")
            .arg(c.name);
    return QStringLiteral("%1 %2 CHECK (typeof(%1) BETWEEN 'integer' AND 'real')").arg(c.name, c.type);
}

} // namespace

const std::vector<Table> &tables()
{
    static const std::vector<Table> t = buildTables();
    return t;
}

const Table *table(const QString &name)
{
    for (const auto &t : tables())
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

bool isTable(const QString &name)
{
    return table(name) != nullptr;
}

QString checkedTable(const QString &name)
{
    const Table *t = table(name);
    if (!t)
        throw db::Error(QStringLiteral("未知的数据表 %1").arg(name));
    return t->name;
}

int textWidth(const QString &tableName, const QString &column)
{
    if (const Table *t = table(tableName))
        for (const Column &c : t->columns)
            if (c.name.compare(column, Qt::CaseInsensitive) == 0 && c.type.startsWith(QLatin1String("VARCHAR(")))
                return c.type.mid(8, c.type.size() - 9).toInt();
    return 0;
}

bool hasNumberIndex(const QString &table)
{
    if (table.compare(QLatin1String("UDD_P"), Qt::CaseInsensitive) == 0)
        return true;
    for (const auto &d : reg::docTypes())
        if (table.compare(QLatin1String(d.header), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString numberPrefix(const QString &header)
{
    for (const auto &d : reg::docTypes())
        if (header.compare(QLatin1String(d.header), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(d.prefix);
    return QString();
}

QString numberShape(const QString &header)
{
    const QString prefix = numberPrefix(header);
    return prefix.isEmpty() ? QString() : prefix + QStringLiteral("[0-9]").repeated(10);
}

QString otherNumbersIndex(const QString &header)
{
    return QStringLiteral("IX_%1_theNumOther").arg(header);
}

QString lineGroup()
{
    return QStringLiteral("ID / %1").arg(kLineGroup);
}

QString itemColumn(const QString &table)
{
    if (table.compare(QLatin1String("SCL_List"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("CLID");
    if (table.compare(QLatin1String("SSP_List"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("SPID");
    for (const auto &d : reg::docTypes())
        for (const char *lines : d.lines)
            if (lines && table.compare(QLatin1String(lines), Qt::CaseInsensitive) == 0)
                return QStringLiteral("theID");
    return QString();
}

bool itemsGrouped(const QString &table)
{
    return !itemColumn(table).isEmpty() && table.compare(QLatin1String("SCL_List"), Qt::CaseInsensitive) != 0
           && table.compare(QLatin1String("SSP_List"), Qt::CaseInsensitive) != 0;
}

namespace {

// The columns of the index of a table's rows by item (itemRowsIndex).
QStringList itemRowsColumns(const QString &table)
{
    const QString item = itemColumn(table);
    if (itemsGrouped(table))
        return {lineGroup(), item};
    return {item, QStringLiteral("ID"), QStringLiteral("ICount"), QStringLiteral("OCount")};
}

} // namespace

QString itemRowsIndex(const QString &table)
{
    const QString t = checkedTable(table);
    if (itemsGrouped(t))
        return QStringLiteral("IX_%1_%2").arg(t, itemColumn(t));
    return QStringLiteral("IX_%1_%2").arg(t, itemRowsColumns(t).join(QLatin1Char('_')));
}

QString itemRowsSql(const QString &table, const QString &items)
{
    const QString t = checkedTable(table);
    // The groups that hold rows, from the first row's at the first key
    // asked for to the group of the last key, each searched for the items'
    // rows between the two keys. Each group after the first is the next one
    // the index holds. It is looked for where the least of the items lies
    // in the group after the last one (or, where every item of that group
    // is less, at its last item before that place), the page the search of
    // that group for the items reads too; only where that group holds no
    // line is the next one found by a search from the group's start.
    // Groups without rows (keys another tool set far apart) cost nothing,
    // so the groups are never more than the rows.
    return QStringLiteral("WITH RECURSIVE theGroups(n) AS (SELECT (SELECT MIN(ID) FROM %1 WHERE ID >= ?) / %3 UNION ALL "
                          "SELECT COALESCE("
                          "(SELECT %5 FROM %1 INDEXED BY %4 WHERE %5 = theGroups.n + 1 AND %6 >= ? ORDER BY %6 LIMIT 1), "
                          "(SELECT %5 FROM %1 INDEXED BY %4 WHERE %5 = theGroups.n + 1 AND %6 < ? ORDER BY %6 DESC LIMIT 1), "
                          "(SELECT %5 FROM %1 INDEXED BY %4 WHERE %5 > theGroups.n ORDER BY %5 LIMIT 1)) "
                          "FROM theGroups WHERE n < ? / %3) "
                          "SELECT %1.ID FROM theGroups CROSS JOIN %1 INDEXED BY %4 ON %1.%5 = theGroups.n "
                          "WHERE %1.ID BETWEEN ? AND ? AND %1.%6 IN (%2)")
        .arg(t, items, QString::number(kLineGroup), itemRowsIndex(t), lineGroup(), itemColumn(t));
}

QString numberIndex(const QString &table)
{
    return QStringLiteral("IX_%1_theNum").arg(table);
}

namespace {

std::vector<Index> buildIndexes()
{
    std::vector<Index> s;
    // Every index costs each save that writes its table; one is kept only
    // where a window's, a report's or a save's own statement reads through
    // it, and the comment names that statement.
    auto index = [&](const QString &table, const QString &cols, bool unique = false) {
        const QString name = QStringLiteral("IX_%1_%2").arg(table, QString(cols).remove(QLatin1Char(' ')).replace(QLatin1Char(','), QLatin1Char('_')));
        s.push_back({name, table, QString(cols).remove(QLatin1Char(' ')).split(QLatin1Char(',')), unique, QString()});
    };
    for (const auto &d : reg::docTypes()) {
        const QString h = QString::fromLatin1(d.header);
        // One document by its number: "SELECT * FROM <header> WHERE (theNum
        // = ?)" of the deletes, details, printing and settlements, the
        // lists' "ORDER BY theNum DESC"; and a number stands once.
        index(h, QStringLiteral("theNum"), true);
        // The numbers of another shape than the program gives, none as a
        // rule: a list filtered by a number typed in part looks for it by
        // its place in that shape in the index above, and among these.
        // Not led by the number: this engine takes any index led by a
        // column, a partial one too, for the values of "x IN (SELECT
        // theNum FROM <header>)", and would find only these.
        s.push_back({otherNumbersIndex(h), h, {QStringLiteral("theDel"), QStringLiteral("theNum")}, false,
                     QStringLiteral("theNum NOT GLOB '%1'").arg(numberShape(h))});
        // The numbering counts the day's rows: "(SELECT COUNT(*) FROM
        // <header> WHERE (theDate = ?))".
        index(h, QStringLiteral("theDate"));
        // The lists, statistics and period reports over a date range:
        // "... WHERE (myDate BETWEEN ? AND ?)", "(myDate >= ?) AND (myDate < ?)".
        index(h, QStringLiteral("myDate"));
        // An order's due date, one day of the order lists: "... WHERE
        // (JHDate = ?)".
        if (d.shape == reg::Shape::Order)
            index(h, h == QLatin1String("UDD") ? QStringLiteral("JHDate") : QStringLiteral("SHDate"));
        // The documents of one partner: a list filtered by the partner's
        // name (or contact, phone, address) finds the partners first and
        // reads their documents through this index.
        if (d.partner != reg::Partner::None)
            index(h, QStringLiteral("UID"));
        // The lines of one document in line order: "SELECT theID, thePrice,
        // theCount, theMoney FROM <lines> WHERE (theNum = ?) ORDER BY theBH,
        // ID" of the reversal, the details and printing; the item, quantity
        // and amount after the key let the statistics, the line details'
        // totals and the summaries sum the lines of each header from the
        // index alone. Grouped by item, lines are read through their
        // headers like this and sorted once.
        for (const char *lines : d.lines)
            if (lines) {
                index(QString::fromLatin1(lines), QStringLiteral("theNum, theBH, theID, theCount, theMoney"));
                // The lines of one item, group by group of kLineGroup
                // lines in the order they were written: a list of lines
                // filtered by the item's code or name finds the items
                // first and reads their lines through this index, a search
                // in each group (itemRowsSql). By the item alone, a save
                // of 99 lines of 99 items would write 99 pages of this
                // index all over the file; grouped, it writes the few pages
                // of its own group.
                s.push_back({itemRowsIndex(QString::fromLatin1(lines)), QString::fromLatin1(lines),
                             itemRowsColumns(QString::fromLatin1(lines)), false, QString()});
            }
    }
    // The stock move and the flow log's stock after it: "UPDATE UCL_KC SET
    // theCount = round4(theCount + ?) WHERE (theCK = ?) AND (CLID = ?)",
    // "SELECT theCount FROM UCL_KC WHERE (theCK = ?) AND (CLID = ?)", the
    // stock test, and the stock list of one warehouse; one row per
    // warehouse and item.
    index(QStringLiteral("UCL_KC"), QStringLiteral("theCK, CLID"), true);
    index(QStringLiteral("USP_KC"), QStringLiteral("theCK, SPID"), true);
    // The stock of an item over all warehouses, joined from the items: the
    // stock reports and summaries ("... INNER JOIN UCL_KC ON UCL.ID =
    // UCL_KC.CLID"), the item's stock in the entry forms, the stock delete.
    index(QStringLiteral("UCL_KC"), QStringLiteral("CLID"));
    index(QStringLiteral("USP_KC"), QStringLiteral("SPID"));
    for (const char *log : {"SCL_List", "SSP_List", "SA_List"}) {
        const QString l = QString::fromLatin1(log);
        // The flow-log windows filtered by date: "... WHERE (theDate BETWEEN ? AND ?)".
        index(l, QStringLiteral("theDate"));
        // The operation-name list of the flow-log windows, "SELECT DISTINCT
        // theType FROM <log>", and their filter by operation.
        index(l, QStringLiteral("theType"));
    }
    // The item flow log of one item: the stock report's 查看流动日志 and a
    // log filtered by the item's code or name, "... WHERE (SCL_List.CLID IN
    // (SELECT ID FROM UCL WHERE ...))", its keys and sums from the index
    // alone, in the order of the keys; a 查询 of the whole log reads its
    // items' rows from the index a range of items at a time. A save writes a
    // page of it for each item of the document.
    for (const char *log : {"SCL_List", "SSP_List"}) {
        const QString l = QString::fromLatin1(log);
        s.push_back({itemRowsIndex(l), l, itemRowsColumns(l), false, QString()});
    }
    // The cash log of one partner and its sums over live partners: "...
    // INNER JOIN SA_List ON SA_List.UID = SUnits.ID WHERE (SUnits.theDel =
    // '否') ..." reads the keys and amounts from the index alone, each
    // partner's rows in the order of their keys. A save writes one row of
    // it.
    index(QStringLiteral("SA_List"), QStringLiteral("UID, ID, IMoney, OMoney"));
    for (const char *item : {"UCL", "USP"}) {
        // A new item's code checked and proposed: "SELECT ID FROM UCL WHERE
        // (theNum = ?) AND (theDel = '否')", the import's look-up by code.
        index(QString::fromLatin1(item), QStringLiteral("theNum"));
        // The item search of the line grids in name order: "... WHERE
        // (theDel = '否') AND (theName LIKE ...) ORDER BY theName, theF3,
        // theF4, theUnit".
        index(QString::fromLatin1(item), QStringLiteral("theName"));
    }
    // A new partner's name checked: "SELECT ID FROM SUnits WHERE (theName =
    // ?) AND (theDel = '否')"; the partner search of the entry forms in name
    // order, "... ORDER BY theName, thePro, thePhone".
    index(QStringLiteral("SUnits"), QStringLiteral("theName"));
    // A product's bill in line order: "SELECT CLID, theCount, thePrice FROM
    // USP_CL WHERE (SPID = ?) ORDER BY theBH, ID".
    index(QStringLiteral("USP_CL"), QStringLiteral("SPID, theBH"));
    // Each report window reads and clears its own rows: "... WHERE (theRun = ?)".
    index(QStringLiteral("UBB"), QStringLiteral("theRun"));
    // The receipts and payments that settle a document, asked before it is
    // deleted: "SELECT theNum FROM USK WHERE (DNum = ?) AND (DJID = ?) ...".
    index(QStringLiteral("USK"), QStringLiteral("DNum, DJID"));
    index(QStringLiteral("UFK"), QStringLiteral("DNum, DJID"));
    // The progress of one order: "... FROM UDD_P WHERE (theNum = ?)" of the
    // order progress window; the row of one document made from it: "DELETE
    // FROM UDD_P WHERE (theTNum = ?) AND (theType = ?)" of its delete.
    index(QStringLiteral("UDD_P"), QStringLiteral("theNum"));
    index(QStringLiteral("UDD_P"), QStringLiteral("theTNum"));
    // A user's rights at login: "SELECT MNum FROM SLevel WHERE (UID = ?) ORDER BY MNum".
    index(QStringLiteral("SLevel"), QStringLiteral("UID, MNum"));
    index(QStringLiteral("SNum"), QStringLiteral("theTable, theDate"), true);   // numbering's one row per table and day
    for (const auto &d : reg::docTypes())
        for (const reg::StockMove &m : d.stock)
            if (m.kept)
                index(QString::fromLatin1(m.kept), QStringLiteral("DocID"));   // the delete reads what its document took
    return s;
}

} // namespace

const std::vector<Index> &indexes()
{
    static const std::vector<Index> i = buildIndexes();
    return i;
}

const Index *indexLedBy(const QString &table, const QString &column, const QStringList &covering)
{
    const Index *found = nullptr;
    for (const Index &i : indexes()) {
        if (i.table.compare(table, Qt::CaseInsensitive) != 0 || !i.where.isEmpty()
            || i.columns.first().compare(column, Qt::CaseInsensitive) != 0)
            continue;
        bool covers = true;
        for (const QString &c : covering)
            covers = covers && (c.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0 || i.columns.contains(c, Qt::CaseInsensitive));
        if (covers && (!found || i.columns.size() < found->columns.size()))
            found = &i;
    }
    if (found || covering.isEmpty())
        return found;
    return indexLedBy(table, column, {});
}

const Index *indexOfColumn(const QString &table, const QString &column)
{
    for (const Index &i : indexes())
        if (i.table.compare(table, Qt::CaseInsensitive) == 0 && i.where.isEmpty() && i.columns.size() == 1
            && i.columns.first().compare(column, Qt::CaseInsensitive) == 0)
            return &i;
    return nullptr;
}

QString tableStatement(const Table &t)
{
    QStringList cols{QStringLiteral("ID INTEGER PRIMARY KEY AUTOINCREMENT")};
    for (const auto &c : t.columns)
        cols << columnSql(c);
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(t.name, cols.join(QStringLiteral(", ")));
}

QString indexStatement(const Index &i)
{
    return QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)%5")
        .arg(i.unique ? QStringLiteral("UNIQUE ") : QString(), i.name, i.table, i.columns.join(QStringLiteral(", ")),
             i.where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + i.where);
}

QStringList createStatements()
{
    QStringList s;
    for (const auto &t : tables())
        s << tableStatement(t);
    for (const Index &i : indexes())
        s << indexStatement(i);
    return s;
}

void createSchema(db::Connection &conn)
{
    db::Transaction tx(conn);
    for (const QString &s : createStatements())
        conn.exec(s);
    // The file says which layout it has (shell/schema/layout.h).
    conn.exec(QStringLiteral("PRAGMA user_version = %1").arg(kLayout));
    tx.commit();
}

void writeInitialContent(db::Connection &conn, const InitialOptions &options)
{
    db::Transaction tx(conn);
    const QString yes = QStringLiteral("是"), no = QStringLiteral("否");

    conn.exec(QStringLiteral("INSERT INTO SUser (theName, thePass, Remark, theM, theD, theE, theP) "
                             "VALUES (?, ?, '', ?, ?, ?, ?)"),
              {QStringLiteral("管理员"), pw::hash(options.adminPassword), yes, yes, yes, yes});
    const qint64 admin = conn.lastInsertId();

    for (const auto &top : menu::topMenus()) {
        if (!top.rightsApply)
            continue;
        for (const auto &item : top.items) {
            const QString mnum = QString::fromLatin1(item.mnum);
            conn.exec(QStringLiteral("INSERT INTO SMenu (MNum, MName) VALUES (?, ?)"), {mnum, menu::qs(item.caption)});
            conn.exec(QStringLiteral("INSERT INTO SLevel (UID, MNum) VALUES (?, ?)"), {admin, mnum});
        }
    }

    conn.exec(QStringLiteral("INSERT INTO SDept (theName, thePhone, theAdd, theGG, CLFKC, SPFKC) VALUES (?, ?, ?, ?, ?, ?)"),
              {QStringLiteral("Halvoric信息科技有限公司"), options.companyPhone, options.companyAddress,
               QStringLiteral("欢迎使用Tovanel生产管理软件！"), no, no});

    for (const char *side : {"材料", "商品"}) {
        const QString s = QString::fromUtf8(side);
        conn.exec(QStringLiteral("INSERT INTO SCS (F1, F2, F3, F4, F5, F6, F7, F8, theT) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                  {s + QStringLiteral("编号"), s + QStringLiteral("名称"), s + QStringLiteral("型号"),
                   s + QStringLiteral("规格"), QStringLiteral("单位"), QStringLiteral("单价"), QStringLiteral("数量"),
                   QStringLiteral("金额"), s});
    }

    conn.exec(QStringLiteral("INSERT INTO SMRX (CLW, CLT, CLU, SPW, SPT, SPU, MT, MW, MJ) VALUES (?, '', '', ?, '', '', ?, ?, ?)"),
              {QStringLiteral("材料仓库"), QStringLiteral("商品仓库"), QStringLiteral("现金"), QStringLiteral("掌柜"),
               QStringLiteral("店小二")});

    for (const auto &d : reg::docTypes())
        conn.exec(QStringLiteral("INSERT INTO SDJ (theName, theID) VALUES (?, ?)"), {reg::qs(d.name), d.id});

    auto names = [&](const char *table, std::initializer_list<const char *> values) {
        const bool remark = QLatin1String(table) != QLatin1String("SUType");
        for (const char *v : values)
            conn.exec(remark ? QStringLiteral("INSERT INTO %1 (theName, Remark) VALUES (?, '')").arg(QLatin1String(table))
                             : QStringLiteral("INSERT INTO %1 (theName) VALUES (?)").arg(QLatin1String(table)),
                      {QString::fromUtf8(v)});
    };
    names("SMType", {"现金", "汇款"});
    names("SUType", {"供应商", "客户", "两者皆是"});
    names("SWorker", {"掌柜", "店小二"});
    names("SW_CL", {"材料仓库"});
    names("SW_SP", {"商品仓库"});
    names("SOType", {"工资", "水费", "电费", "招待费", "办公用品"});

    tx.commit();
}

namespace {

// The lock of the set-ups of one folder: each running set-up holds it
// shared; one that gets it exclusively is the only set-up running. Where
// the folder cannot be locked, nothing is cleared.
class SetUpLock {
public:
    explicit SetUpLock(const QString &folder)
        : m_fd(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
    }
    ~SetUpLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    SetUpLock(const SetUpLock &) = delete;
    SetUpLock &operator=(const SetUpLock &) = delete;
    bool alone() { return m_fd >= 0 && ::flock(m_fd, LOCK_EX | LOCK_NB) == 0; }
    // Held shared. Another set-up holds it alone only while it clears what
    // dead ones left, a moment: one that keeps it for kWaitMs (stopped
    // there, or hanging on its folder) makes this one fail, saying so.
    // Where the folder cannot be locked, the set-up goes on without.
    static constexpr int kWaitMs = 5000;
    void share(const QString &folder)
    {
        if (m_fd < 0)
            return;
        QDeadlineTimer until(kWaitMs);
        for (;;) {
            if (::flock(m_fd, LOCK_SH | LOCK_NB) == 0)
                return;
            if (errno != EWOULDBLOCK && errno != EINTR)
                return;
            if (until.hasExpired())
                throw db::Error(QStringLiteral("另一个数据库设置程序（tovanel-setup）正在文件夹“%1”中运行，"
                                               "这次没有创建数据库。请等它结束后再试")
                                    .arg(QDir::toNativeSeparators(folder)));
            QThread::msleep(10);
        }
    }

private:
    int m_fd;
};

// "<file>.<random>.new", "-journal" or "-turn" after it: a file a set-up
// makes beside the file and removes once done.
bool madeBySetUp(const QString &name, const QString &file)
{
    static const QRegularExpression made(QStringLiteral("^\\.[0-9a-z]+\\.new(-journal|-turn)?$"));
    return name.startsWith(file) && made.match(QStringView(name).mid(file.size())).hasMatch();
}

// Removes the files of dead set-ups (the caller is the only set-up running).
void removeLeftovers(const QString &path)
{
    const QFileInfo target(path);
    const QDir folder = target.absoluteDir();
    const QStringList names = folder.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    // The journals and turn files first, the made files last, as a set-up
    // removes its own.
    QStringList beside, made;
    for (const QString &name : names)
        if (madeBySetUp(name, target.fileName()))
            (name.endsWith(QLatin1String(".new")) ? made : beside).append(name);
    for (const QString &name : beside + made)
        ::unlink(QFile::encodeName(folder.filePath(name)).constData());
}

} // namespace

void clearDeadSetUps(const QString &path)
{
    SetUpLock lock(QFileInfo(path).absolutePath());
    if (lock.alone())
        removeLeftovers(path);
}

void createDatabase(const QString &path, const QString &key, const InitialOptions &options)
{
    // A folder made here is for the owner only, like the file.
    const QFileInfo folder(QFileInfo(path).absolutePath());
    if (!folder.exists()) {
        QDir().mkpath(folder.absolutePath());
        QDir().mkdir(folder.absoluteFilePath(),
                     QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    // Alone: whatever set-ups left here is a dead one's. Then held shared
    // until this one is done, so that another set-up leaves its files.
    SetUpLock lock(folder.absoluteFilePath());
    if (lock.alone())
        removeLeftovers(path);
    lock.share(folder.absoluteFilePath());
    if (QFileInfo::exists(path))
        throw db::Error(QStringLiteral("数据库文件“%1”已存在").arg(path));
    // Made under a name of its own beside the file and given the file's name
    // only once complete: a run stopped half way (killed, a full disk)
    // leaves no file that would pass for a made database.
    const QString made =
        QStringLiteral("%1.%2.new").arg(path, QString::number(QRandomGenerator::system()->generate64(), 36));
    const auto removeMade = [&] {
        QFile::remove(made + QStringLiteral("-journal"));
        QFile::remove(made + QStringLiteral("-turn"));
        QFile::remove(made);
    };
    try {
        db::Connection conn;
        conn.create(made, key);
        createSchema(conn);
        writeInitialContent(conn, options);
        conn.close();
    } catch (...) {
        removeMade();
        throw;
    }
    // A link never replaces a file that took the name meanwhile; where the
    // file system has no links, a rename to the name still free.
    const QByteArray from = QFile::encodeName(made), to = QFile::encodeName(path);
    int rc = ::link(from.constData(), to.constData());
    int err = rc == 0 ? 0 : errno;
    if (rc != 0 && err != EEXIST && !QFileInfo::exists(path)) {
        rc = ::rename(from.constData(), to.constData());
        err = rc == 0 ? 0 : errno;
    }
    removeMade();
    if (err == EEXIST)
        throw db::Error(QStringLiteral("数据库文件“%1”已存在").arg(path));
    if (rc != 0)
        throw db::Error(QStringLiteral("无法创建数据库“%1”：%2").arg(path, QString::fromLocal8Bit(std::strerror(err))));
}

} // namespace schema
