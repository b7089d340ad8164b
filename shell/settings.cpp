/*
 * Reads and writes three settings tables and checks the forms' entries before a save: the company
 * row of SDept at key 1, one caption row of SCS per side (theT), and the one row of SMRX at
 * whatever key it holds. Each read returns false unless exactly one row matches, and the caller
 * hands that result back to the matching write (rowExists, or the key readMRX filled in, else 0)
 * to choose between UPDATE and INSERT. The checks touch no database and return the first refusal
 * message, or nothing.
 */
#include "shell/settings.h"

#include "platform/db.h"

namespace settings {

bool readDept(db::Connection &conn, DeptRow *row)
{
    const QString sql = QStringLiteral("SELECT theName, thePhone, theAdd, theGG, CLFKC, SPFKC FROM SDept WHERE (ID = 1)");
    db::Query q(conn);
    q.open(sql);
    // With no row the caller saves with rowExists false, and writeDept's INSERT then makes row 1.
    if (q.recordCount() != 1)
        return false;
    row->theName = q.field(QStringLiteral("theName"));
    row->thePhone = q.field(QStringLiteral("thePhone"));
    row->theAdd = q.field(QStringLiteral("theAdd"));
    row->theGG = q.field(QStringLiteral("theGG"));
    row->CLFKC = q.field(QStringLiteral("CLFKC"));
    row->SPFKC = q.field(QStringLiteral("SPFKC"));
    return true;
}

void writeDept(db::Connection &conn, const DeptRow &row, bool rowExists)
{
    // The six values are bound by position and both statements take them in this order; the INSERT
    // gives ID as the literal 1, so the same list fits either statement.
    const db::Params values{row.theName, row.thePhone, row.theAdd, row.theGG, row.CLFKC, row.SPFKC};
    // The new row takes the key this form reads, so a later save updates it
    // instead of adding rows nobody reads.
    const QString sql = rowExists ? QStringLiteral("UPDATE SDept SET theName = ?, thePhone = ?, theAdd = ?, theGG = ?, "
                                                   "CLFKC = ?, SPFKC = ? WHERE (ID = 1)")
                                  : QStringLiteral("INSERT INTO SDept (ID, theName, thePhone, theAdd, theGG, CLFKC, SPFKC) "
                                                   "VALUES (1, ?, ?, ?, ?, ?, ?)");
    conn.exec(sql, values);
}

std::optional<QString> checkDept(const DeptRow &row)
{
    // Only the company name is required; every other field may be saved empty.
    if (row.theName.isEmpty())
        return QStringLiteral("单位名称 不能为空！");
    return std::nullopt;
}

bool readCaptions(db::Connection &conn, const QString &side, Captions *captions)
{
    const QString sql = QStringLiteral("SELECT F3, F4 FROM SCS WHERE (theT = ?)");
    db::Query q(conn);
    q.open(sql, {side});
    // A side with no row, or with several, gives false.
    if (q.recordCount() != 1)
        return false;
    captions->F3 = q.field(QStringLiteral("F3"));
    captions->F4 = q.field(QStringLiteral("F4"));
    return true;
}

void writeCaptions(db::Connection &conn, const QString &side, const Captions &captions, bool rowExists)
{
    if (rowExists) {
        const QString sql = QStringLiteral("UPDATE SCS SET F3 = ?, F4 = ? WHERE (theT = ?)");
        conn.exec(sql, {captions.F3, captions.F4, side});
        return;
    }
    // Only F3 and F4 come from the form; F1 and F2 are built from the side (side "材料" gives F1
    // "材料编号"), and F5 to F8 take fixed captions.
    const QString sql = QStringLiteral("INSERT INTO SCS (F1, F2, F3, F4, F5, F6, F7, F8, theT) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    conn.exec(sql, {side + QStringLiteral("编号"), side + QStringLiteral("名称"), captions.F3, captions.F4,
                    QStringLiteral("单位"), QStringLiteral("单价"), QStringLiteral("数量"), QStringLiteral("金额"),
                    side});
}

std::optional<CaptionRefusal> checkCaptions(const Captions &material, const Captions &product)
{
    // References to the callers' captions, not copies; the array's order is the position reported
    // in the refusal.
    const struct {
        const QString &text;
        const char *message;
    } required[] = {
        {material.F3, "材料 参数一 不能为空！"},
        {material.F4, "材料 参数二 不能为空！"},
        {product.F3, "商品 参数一 不能为空！"},
        {product.F4, "商品 参数二 不能为空！"},
    };
    // The first empty caption wins: with material F4 and product F3 both empty, the result is
    // position 1 with the material message.
    for (int i = 0; i < 4; ++i)
        if (required[i].text.isEmpty())
            return CaptionRefusal{i, QString::fromUtf8(required[i].message)};
    return std::nullopt;
}

const QStringList &mrxColumns()
{
    // Built once, on the first call. The order must match readMRX's SELECT and both writeMRX
    // statements, because values are paired with columns only by position.
    static const QStringList c{QStringLiteral("CLW"), QStringLiteral("CLT"), QStringLiteral("CLU"),
                               QStringLiteral("SPW"), QStringLiteral("SPT"), QStringLiteral("SPU"),
                               QStringLiteral("MT"),  QStringLiteral("MW"),  QStringLiteral("MJ")};
    return c;
}

bool readMRX(db::Connection &conn, QStringList *values, qint64 *id)
{
    const QString sql = QStringLiteral("SELECT ID, CLW, CLT, CLU, SPW, SPT, SPU, MT, MW, MJ FROM SMRX");
    db::Query q(conn);
    q.open(sql);
    if (q.recordCount() != 1)
        return false;
    values->clear();
    // Fields are read by name in mrxColumns order, so values[i] belongs to column i.
    for (const QString &c : mrxColumns())
        values->append(q.field(c));
    *id = q.value(QStringLiteral("ID")).toLongLong();
    return true;
}

void writeMRX(db::Connection &conn, const QStringList &values, qint64 id)
{
    // Checked only in debug builds; the nine values are bound positionally in the order of
    // mrxColumns.
    Q_ASSERT(values.size() == mrxColumns().size());
    db::Params params;
    for (const QString &v : values)
        params << v;
    // The key is appended as the tenth parameter, for the WHERE clause.
    if (id != 0) {
        // The row that was read, whatever its key.
        const QString sql = QStringLiteral("UPDATE SMRX SET CLW = ?, CLT = ?, CLU = ?, SPW = ?, SPT = ?, SPU = ?, "
                                           "MT = ?, MW = ?, MJ = ? WHERE (ID = ?)");
        params << id;
        conn.exec(sql, params);
    } else {
        // No ID is given, so the database chooses the new row's key.
        const QString sql = QStringLiteral("INSERT INTO SMRX (CLW, CLT, CLU, SPW, SPT, SPU, MT, MW, MJ) "
                                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
        conn.exec(sql, params);
    }
}

} // namespace settings
