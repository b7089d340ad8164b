/*
 * Validates and writes item and partner records, and checks that a row is still live. Each check
 * returns the first refusal in the forms' order. The save functions then insert or update on the
 * connection they are given and return the record's ID. Duplicate checks count only live rows and
 * leave out the record being edited.
 */
#include "masterdata/records.h"

#include "platform/msgbox.h"
#include "shell/datamodule/dm.h"
#include "shell/datamodule/imcode.h"
#include "shell/datamodule/runvalues.h"
#include "shell/datamodule/statements.h"
#include "shell/schema/menu.h"
#include "shell/schema/schema.h"

namespace md {

namespace {

// The item and partner entry forms compute the input code this way.
QString inputCode(const QString &name)
{
    return dm::GetIMCode(name, 2, 255);
}

// Number of other live rows of `table` whose `column` equals `value`.
int liveDuplicates(db::Connection &conn, const QString &table, const char *column, const QString &value, const QString &myID)
{
    QString sql = QStringLiteral("SELECT ID FROM %1 WHERE (%2 = ?) AND (theDel = '否')")
                      .arg(schema::checkedTable(table), QLatin1String(column));
    db::Params params{value};
    // When editing, the record's own row is left out, so it does not count as its own duplicate.
    // For example, myID "17" adds ID <> 17, while "0" counts every live row.
    if (!isNewRecord(myID)) {
        sql += QStringLiteral(" AND (ID <> ?)");
        params << myID.toLongLong();
    }
    return dm::myRetC(conn, sql, params);
}

double numberOrZero(const QString &text)
{
    double v = 0;
    // The parse outcome is ignored here. The check functions have already applied the number rule
    // to these texts before a save.
    dm::parseNum(text, &v);
    return v;
}

} // namespace

QString deletedItemText(const QString &word, const QString &code, const QString &name)
{
    return word + QLatin1Char(' ') + code + QLatin1Char(' ') + name + QStringLiteral(" 已删除！");
}

QString deletedPartnerText(const QString &name)
{
    return QStringLiteral("往来单位 ") + name + QStringLiteral(" 已删除！");
}

void requireLive(db::Connection &conn, const QString &table, qint64 id, const QString &gone)
{
    const QString sql = QStringLiteral("SELECT theDel FROM %1 WHERE (ID = ?)").arg(schema::checkedTable(table));
    db::Query q(conn);
    q.open(sql, {id});
    // A row that no longer exists is refused in the same way as one marked deleted. Any theDel
    // other than '否' counts as deleted.
    if (q.isEmpty() || q.field(QStringLiteral("theDel")) != QStringLiteral("否"))
        throw ui::Refusal(gone);
}

std::optional<Refusal<ItemField>> checkItem(db::Connection &conn, const ItemSide &side, const ItemRecord &rec, const QString &myID)
{
    const QString &w = side.word;
    const QString empty = QStringLiteral(" 不能为空！");
    // Only the first failing check is returned. For example, with both category and code empty,
    // only the category refusal comes back.
    if (rec.theType.isEmpty())
        return Refusal<ItemField>{ItemField::Type, w + QStringLiteral("分类") + empty};
    if (rec.theNum.isEmpty())
        return Refusal<ItemField>{ItemField::Num, w + QStringLiteral("编号") + empty};
    if (rec.theName.isEmpty())
        return Refusal<ItemField>{ItemField::Name, w + QStringLiteral("名称") + empty};
    if (rec.theUnit.isEmpty())
        return Refusal<ItemField>{ItemField::Unit, w + QStringLiteral("单位") + empty};
    if (const auto why = dm::fieldRefusal(QStringLiteral("单价"), rec.thePrice, false))
        return Refusal<ItemField>{ItemField::Price, *why};
    if (liveDuplicates(conn, side.table, "theNum", rec.theNum, myID) > 0)
        return Refusal<ItemField>{ItemField::Num, w + QStringLiteral("编号 已存在，请重新录入！"), false};
    return std::nullopt;
}

QString emptyListText(const QString &refusal, const QString &what, const char *form)
{
    return refusal + QStringLiteral("\n请先在 %1 中添加%2！").arg(menu::pathTo(QString::fromLatin1(form)), what);
}

QString saveItem(db::Connection &conn, const ItemSide &side, const ItemRecord &rec, const QString &myID)
{
    const QString table = schema::checkedTable(side.table);
    const double price = numberOrZero(rec.thePrice);
    const QString py = inputCode(rec.theName);
    if (!isNewRecord(myID)) {
        // An update leaves theDel, theDate and UName unchanged. Only an insert stamps the work
        // date and user name and marks the row live with '否'.
        const QString sql = QStringLiteral("UPDATE %1 SET theType = ?, theNum = ?, theName = ?, theF3 = ?, theF4 = ?, "
                                           "theUnit = ?, thePrice = ?, Remark = ?, thePY = ? WHERE (ID = ?)")
                                .arg(table);
        dm::myESQL(conn, sql, {rec.theType, rec.theNum, rec.theName, rec.theF3, rec.theF4, rec.theUnit, price,
                               rec.Remark, py, myID.toLongLong()});
        return myID;
    }
    const QString sql = QStringLiteral("INSERT INTO %1 (theType, theNum, theName, theF3, theF4, theUnit, thePrice, Remark, "
                                       "theDel, thePY, theDate, UName) VALUES (?, ?, ?, ?, ?, ?, ?, ?, '否', ?, ?, ?)")
                            .arg(table);
    dm::myESQL(conn, sql, {rec.theType, rec.theNum, rec.theName, rec.theF3, rec.theF4, rec.theUnit, price,
                           rec.Remark, py, rt.theWorkDate, rt.theUserName});
    // The new ID is read on the same connection that inserted the row, inside the caller's
    // transaction.
    return dm::myRetID(conn, table);
}

std::optional<Refusal<PartnerField>> checkPartner(db::Connection &conn, const PartnerRecord &rec, const QString &myID)
{
    // The partner name is checked before the type, which is the reverse of the item order.
    if (rec.theName.isEmpty())
        return Refusal<PartnerField>{PartnerField::Name, QStringLiteral("单位名称 不能为空！")};
    if (rec.theType.isEmpty())
        return Refusal<PartnerField>{PartnerField::Type, QStringLiteral("单位类型 不能为空！")};
    // Balances are checked only for new partners, because an update never writes theYS or theYF.
    if (isNewRecord(myID)) {
        if (const auto why = dm::fieldRefusal(QStringLiteral("应收金额"), rec.theYS, false))
            return Refusal<PartnerField>{PartnerField::YS, *why};
        if (const auto why = dm::fieldRefusal(QStringLiteral("应付金额"), rec.theYF, false))
            return Refusal<PartnerField>{PartnerField::YF, *why};
    }
    if (liveDuplicates(conn, QStringLiteral("SUnits"), "theName", rec.theName, myID) > 0)
        return Refusal<PartnerField>{PartnerField::Name, QStringLiteral("单位名称 已存在，请重新录入！")};
    return std::nullopt;
}

QString savePartner(db::Connection &conn, const PartnerRecord &rec, const QString &myID)
{
    const QString py = inputCode(rec.theName);
    if (!isNewRecord(myID)) {
        const QString sql = QStringLiteral("UPDATE SUnits SET theType = ?, theName = ?, thePro = ?, thePhone = ?, "
                                           "theAdd = ?, Remark = ?, thePY = ? WHERE (ID = ?)");
        dm::myESQL(conn, sql, {rec.theType, rec.theName, rec.thePro, rec.thePhone, rec.theAdd, rec.Remark, py,
                               myID.toLongLong()});
        return myID;
    }
    const QString sql = QStringLiteral("INSERT INTO SUnits (theType, theName, thePro, thePhone, theAdd, Remark, theYS, theYF, "
                                       "thePY, theDel) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, '否')");
    // The opening balances are written as numbers through numberOrZero.
    dm::myESQL(conn, sql, {rec.theType, rec.theName, rec.thePro, rec.thePhone, rec.theAdd, rec.Remark,
                           numberOrZero(rec.theYS), numberOrZero(rec.theYF), py});
    return dm::myRetID(conn, QStringLiteral("SUnits"));
}

void writePartner(PartnerTarget &target, const PartnerCaller &caller, const QString &id, const QString &name,
                  const QString &contact, const QString &phone, const QString &address)
{
    target.setMyUnitID(id);
    target.setPartnerText(PartnerEdit::Edit1, name);
    target.setPartnerText(PartnerEdit::Edit2, contact);
    target.setPartnerText(PartnerEdit::Edit3, phone);
    target.setPartnerText(PartnerEdit::Edit4, address);
    // The focus goes to Edit7 on a caller that has an amount box, and to the grid on any other
    // caller.
    if (caller.amountBox)
        target.focusEdit(PartnerEdit::Edit7);
    else
        target.focusGrid();
}

} // namespace md
