/*
 * Imports items and partners from a workbook sheet in two passes over the same rows. The first
 * pass only reads: it locates every column by caption, checks the numbers of each named row and
 * the cut length of each text, and throws ImportError at the first fault, so nothing is written
 * for a refused sheet. The second pass writes: it inserts each named row whose code (or partner
 * name) no live record holds, and fills name lists, opening stock and the flow log on the
 * connection it is handed. Column positions come from the ItemCol and UnitCol enums, which index
 * both the column list and the vector returned by locate.
 */
#include "masterdata/imports.h"

#include "documents/ledger/ledger.h"
#include "shell/datamodule/dm.h"
#include "shell/datamodule/gbk.h"
#include "shell/datamodule/imcode.h"
#include "shell/datamodule/runvalues.h"
#include "shell/datamodule/statements.h"
#include "shell/schema/schema.h"

#include <QHash>
#include <QSet>
#include <cmath>

namespace md {

namespace {

// Positions in the column lists below.
enum ItemCol { ICategory, ICode, IName, IF3, IF4, IUnit, IPrice, IStock, IRemark };
enum UnitCol { UType, UName, UPro, UPhone, UAdd, URemark, UYS, UYF };

// Sheet columns of `columns`, by caption; a missing caption is refused
// before anything is written.
QVector<int> locate(const workbook::Table &sheet, const QVector<ImportColumn> &columns)
{
    QVector<int> at;
    for (const ImportColumn &c : columns) {
        const int i = sheet.columnOf(c.caption);
        if (i < 0)
            throw ImportError(QStringLiteral("表格头部缺少 ") + c.caption);
        // at[i] is the sheet column of columns[i], so the enum positions index both vectors.
        at << i;
    }
    return at;
}

// Names the worksheet row, not the table row, because callers pass sheet.sheetRows.value(r).
[[noreturn]] void notNumber(int sheetRow, const QString &caption)
{
    throw ImportError(QStringLiteral("第 %1 行 %2 不是有效的数字，没有导入任何数据").arg(sheetRow).arg(caption));
}

// Characters a text column of the schema holds; 0 for other columns.
int storedWidth(const QString &table, const QString &column)
{
    // An unknown table or a column that is not VARCHAR gives width 0, and checkWidths skips a
    // width of 0.
    const schema::Table *t = schema::table(table);
    if (!t)
        return 0;
    for (const schema::Column &c : t->columns)
        if (c.name == column && c.type.startsWith(QLatin1String("VARCHAR(")))
            return c.type.mid(8, c.type.size() - 9).toInt();
    return 0;
}

// What each text column of an import may hold once cut: the width of its
// column in `table`, and of the name list it also joins (categories and
// units, `lists` holds their positions).
QVector<int> storedWidths(const QVector<ImportColumn> &columns, const QString &table,
                          const QHash<int, QString> &lists = {})
{
    QVector<int> widths;
    for (int i = 0; i < columns.size(); ++i) {
        // Number columns have maxBytes 0 and get width 0, so their texts are never length-checked.
        int w = columns.at(i).maxBytes > 0 ? storedWidth(table, columns.at(i).target) : 0;
        if (lists.contains(i))
            w = qMin(w, storedWidth(lists.value(i), QStringLiteral("theName")));
        widths << w;
    }
    return widths;
}

// Refuses a row whose text, once cut, is longer than its column keeps.
void checkWidths(const workbook::Table &sheet, int row, const QVector<int> &at, const QVector<ImportColumn> &columns,
                 const QVector<int> &widths);

// The cell of one row, cut to the column's byte limit.
QString cell(const workbook::Table &sheet, int row, const QVector<int> &at, const QVector<ImportColumn> &columns,
             int which)
{
    const QString text = sheet.text(row, at.at(which));
    const int max = columns.at(which).maxBytes;
    // dm::gbkLeft keeps at most max GBK bytes; a 0 limit marks a number column, whose text is
    // returned as read.
    return max > 0 ? dm::gbkLeft(text, max) : text;
}

void checkWidths(const workbook::Table &sheet, int row, const QVector<int> &at, const QVector<ImportColumn> &columns,
                 const QVector<int> &widths)
{
    for (int i = 0; i < columns.size(); ++i) {
        if (widths.at(i) <= 0)
            continue;
        const QString text = cell(sheet, row, at, columns, i);
        // The cut text is measured in code points (toUcs4), not bytes. If a column holds 12
        // characters, 20 ASCII letters under a 20-byte limit stay 20 characters and the row is
        // refused.
        if (text.toUcs4().size() > widths.at(i))
            throw ImportError(QStringLiteral("第 %1 行 %2 超过 %3 个字符，没有导入任何数据")
                                  .arg(sheet.sheetRows.value(row))
                                  .arg(columns.at(i).caption)
                                  .arg(widths.at(i)));
    }
}

double number(const QString &text)
{
    double v = 0;
    // The parse result is dropped: every number read through here was checked in the first pass,
    // and an empty cell counts 0.
    sheetNumber(text, &v);
    return v;
}

bool exists(db::Connection &conn, const QString &sql, const QString &value)
{
    return dm::myRetC(conn, sql, {value}) > 0;
}

// Adds a name to a name list (ST_CL, SU_CL, …) unless it is listed;
// `known` remembers the names seen listed.
void addToNameList(db::Connection &conn, const QString &table, const QString &name, QSet<QString> &known)
{
    if (name.isEmpty() || known.contains(name))
        return;
    // The table name can't be bound as a parameter, so it goes through schema::checkedTable before
    // it is placed in the SQL text.
    const QString t = schema::checkedTable(table);
    if (!exists(conn, QStringLiteral("SELECT ID FROM %1 WHERE (theName = ?)").arg(t), name)) {
        const QString sql = QStringLiteral("INSERT INTO %1 (theName, Remark) VALUES (?, '')").arg(t);
        dm::myESQL(conn, sql, {name});
    }
    // The name is remembered whether it was found or added, so each name is queried at most once
    // per run.
    known.insert(name);
}

bool liveCode(db::Connection &conn, const QString &table, const QString &code)
{
    // Only rows with theDel = '否' count, so a deleted item's code can be given again.
    return exists(conn, QStringLiteral("SELECT ID FROM %1 WHERE (theNum = ?) AND (theDel = '否')").arg(table), code);
}

// The data module's next code (prefix + row count + 1), moved on past
// the codes live items already hold.
QString newCode(db::Connection &conn, const ItemSide &side)
{
    QString code = dm::myNum(conn, side.table, side.prefix);
    // The number after the prefix; a tail that is not digits gives 0 (QString::toLongLong).
    qint64 n = code.mid(side.prefix.size()).toLongLong();
    while (liveCode(conn, side.table, code)) {
        ++n;
        // For example, if "CL000005" is live, n goes from 5 to 6 and "CL000006" is tried next,
        // repeating until a code no live item holds.
        code = side.prefix + QString::number(n).rightJustified(6, QLatin1Char('0'));
    }
    return code;
}

} // namespace

bool sheetNumber(const QString &text, double *value)
{
    return dm::parseNum(text, value, false);
}

QVector<ImportColumn> itemImportColumns(const ItemSide &side)
{
    const QString w = side.word;
    // The order of this list must match ItemCol, since rows are read by those positions.
    return {{w + QStringLiteral("分类"), 12, QStringLiteral("theType")},
            {w + QStringLiteral("编号"), 16, QStringLiteral("theNum")},
            {w + QStringLiteral("名称"), 60, QStringLiteral("theName")},
            {w + QStringLiteral("型号"), 20, QStringLiteral("theF3")},
            {w + QStringLiteral("规格"), 20, QStringLiteral("theF4")},
            {QStringLiteral("单位"), 20, QStringLiteral("theUnit")},
            {QStringLiteral("单价"), 0, QStringLiteral("thePrice")},
            {QStringLiteral("库存数量"), 0, QString()},
            {QStringLiteral("备注"), 100, QStringLiteral("Remark")}};
}

QVector<ImportColumn> unitImportColumns()
{
    // The order of this list must match UnitCol.
    return {{QStringLiteral("单位类型"), 8, QStringLiteral("theType")},
            {QStringLiteral("单位名称"), 60, QStringLiteral("theName")},
            {QStringLiteral("联系人"), 20, QStringLiteral("thePro")},
            {QStringLiteral("联系电话"), 40, QStringLiteral("thePhone")},
            {QStringLiteral("联系地址"), 60, QStringLiteral("theAdd")},
            {QStringLiteral("备注"), 100, QStringLiteral("Remark")},
            {QStringLiteral("应收金额"), 0, QStringLiteral("theYS")},
            {QStringLiteral("应付金额"), 0, QStringLiteral("theYF")}};
}

QString importLogName(const ItemSide &side)
{
    return side.word + QStringLiteral("导入");
}

int importItems(db::Connection &conn, const ItemSide &side, const workbook::Table &sheet, const QString &warehouse)
{
    const QVector<ImportColumn> columns = itemImportColumns(side);
    const QVector<int> at = locate(sheet, columns);
    const bool stock = !warehouse.isEmpty();
    // The category and unit columns are also bounded by the theName width of the side's ST_ and
    // SU_ name lists.
    const QVector<int> widths = storedWidths(columns, side.table,
                                             {{ICategory, QStringLiteral("ST_") + side.prefix},
                                              {IUnit, QStringLiteral("SU_") + side.prefix}});
    double v = 0;
    // Checking pass: only rows with a name are checked. The price is always checked, and the stock
    // quantity only when a warehouse is given, because only then is it used.
    for (int r = 0; r < sheet.rowCount(); ++r) {
        if (sheet.text(r, at.at(IName)).isEmpty())
            continue;
        if (!sheetNumber(sheet.text(r, at.at(IPrice)), &v))
            notNumber(sheet.sheetRows.value(r), columns.at(IPrice).caption);
        if (stock && !sheetNumber(sheet.text(r, at.at(IStock)), &v))
            notNumber(sheet.sheetRows.value(r), columns.at(IStock).caption);
        checkWidths(sheet, r, at, columns, widths);
    }

    const QString table = schema::checkedTable(side.table);
    const QString categories = QStringLiteral("ST_") + side.prefix;
    const QString units = QStringLiteral("SU_") + side.prefix;
    const QString log = importLogName(side);
    const QString insert = QStringLiteral("INSERT INTO %1 (theType, theNum, theName, theF3, theF4, theUnit, thePrice, "
                                          "Remark, theDel, thePY, theDate, UName) "
                                          "VALUES (?, ?, ?, ?, ?, ?, ?, ?, '否', ?, ?, ?)")
                               .arg(table);
    // Per-run caches of names already found or added, so each name list is queried once per name.
    QSet<QString> knownCategories, knownUnits;
    int count = 0;
    for (int r = 0; r < sheet.rowCount(); ++r) {
        const QString name = cell(sheet, r, at, columns, IName);
        if (name.isEmpty())
            continue;
        QString code = cell(sheet, r, at, columns, ICode);
        if (code.isEmpty())
            code = dm::gbkLeft(newCode(conn, side), columns.at(ICode).maxBytes);
        const QString category = cell(sheet, r, at, columns, ICategory);
        const QString unit = cell(sheet, r, at, columns, IUnit);
        const double price = number(cell(sheet, r, at, columns, IPrice));
        const double quantity = number(cell(sheet, r, at, columns, IStock));
        const QString py = dm::GetIMCode(name, 2, 255);

        // The name lists are filled before the live-code test, so a skipped row's category and
        // unit still join their lists.
        addToNameList(conn, categories, category, knownCategories);
        addToNameList(conn, units, unit, knownUnits);
        // The test also sees rows inserted earlier in this run on the same connection, so a code
        // repeated in the sheet is inserted once.
        if (liveCode(conn, table, code))
            continue;
        dm::myESQL(conn, insert, {category, code, name, cell(sheet, r, at, columns, IF3), cell(sheet, r, at, columns, IF4),
                                  unit, price, cell(sheet, r, at, columns, IRemark), py, rt.theWorkDate,
                                  rt.theUserName});
        if (stock) {
            // The key of the item just inserted, which the stock row and the log row refer to.
            const qint64 id = conn.lastInsertId();
            if (side.kind == ItemKind::Material) {
                // Materials and products keep stock and flow log through separate ledger calls;
                // the quantity is written even when it is 0.
                ledger::mySaveKC_CL(conn, warehouse, id, quantity);
                ledger::SCL_List(conn, log, QString(), warehouse, id, quantity, 0, price);
            } else {
                ledger::mySaveKC_SP(conn, warehouse, id, quantity);
                ledger::SSP_List(conn, log, QString(), warehouse, id, quantity, 0, price);
            }
        }
        // Only inserted rows are counted; rows without a name and rows whose code is live are not.
        ++count;
    }
    return count;
}

int importUnits(db::Connection &conn, const workbook::Table &sheet)
{
    const QVector<ImportColumn> columns = unitImportColumns();
    const QVector<int> at = locate(sheet, columns);
    const QVector<int> widths = storedWidths(columns, QStringLiteral("SUnits"));
    double v = 0;
    for (int r = 0; r < sheet.rowCount(); ++r) {
        if (sheet.text(r, at.at(UName)).isEmpty())
            continue;
        // Both balances are checked on every named row, since both are always written.
        for (int c : {UYS, UYF})
            if (!sheetNumber(sheet.text(r, at.at(c)), &v))
                notNumber(sheet.sheetRows.value(r), columns.at(c).caption);
        checkWidths(sheet, r, at, columns, widths);
    }

    int count = 0;
    for (int r = 0; r < sheet.rowCount(); ++r) {
        QString type = sheet.text(r, at.at(UType));
        // An empty type defaults to "两者皆是" before being cut to the type column's byte limit.
        if (type.isEmpty())
            type = QStringLiteral("两者皆是");
        const QString name = cell(sheet, r, at, columns, UName);
        if (name.isEmpty())
            continue;
        type = dm::gbkLeft(type, columns.at(UType).maxBytes);
        // Partners are matched by live name, so a name already present, or repeated in the sheet,
        // is inserted once.
        if (exists(conn, QStringLiteral("SELECT ID FROM SUnits WHERE (theName = ?) AND (theDel = '否')"), name))
            continue;
        const QString sql = QStringLiteral("INSERT INTO SUnits (theType, theName, thePro, thePhone, theAdd, Remark, theYS, "
                                           "theYF, thePY, theDel) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, '否')");
        dm::myESQL(conn, sql, {type, name, cell(sheet, r, at, columns, UPro), cell(sheet, r, at, columns, UPhone),
                               cell(sheet, r, at, columns, UAdd), cell(sheet, r, at, columns, URemark),
                               number(sheet.text(r, at.at(UYS))), number(sheet.text(r, at.at(UYF))),
                               dm::GetIMCode(name, 2, 255)});
        ++count;
    }
    return count;
}

} // namespace md
