#pragma once
// Item and partner records: the checks of a save, in the order the entry
// forms make them, and the statements that write them. The forms read their
// boxes into a record, show the first refusal, and run the save in one
// transaction.

#include "masterdata/itemside.h"
#include "platform/db.h"

#include <QString>
#include <optional>

namespace md {

// The first check a save fails: the message, the box that gets the focus,
// and whether the focus moves at all.
template <class Field>
struct Refusal {
    Field field;
    QString text;
    bool moveFocus = true;
};

// True for the new-record state of an entry form (myID "0" or empty).
inline bool isNewRecord(const QString &myID)
{
    return myID.isEmpty() || myID == QLatin1String("0");
}

// "材料 CL000001 钢板 已删除！": a material or product (`word`) that
// another copy deleted, named by its code and name.
QString deletedItemText(const QString &word, const QString &code, const QString &name);
// "往来单位 宏达商行 已删除！": a partner that another copy deleted.
QString deletedPartnerText(const QString &name);

// Refuses (ui::Refusal with `gone`) row `id` of a material, product or
// partner table when another copy has marked it deleted, or removed it,
// since it was read. Run inside the action's transaction, before anything
// is written.
void requireLive(db::Connection &conn, const QString &table, qint64 id, const QString &gone);

// ---- materials and products (UCL / USP) ----

struct ItemRecord {
    QString theType, theNum, theName, theF3, theF4, theUnit, thePrice, Remark;
};
enum class ItemField { Type, Num, Name, F3, F4, Unit, Price, Remark };

// Category, code, name and unit required; the price within the number rule
// (dm::fieldRefusal says why not); the code not held by another live item
// (new items, and edits too).
std::optional<Refusal<ItemField>> checkItem(db::Connection &conn, const ItemSide &side, const ItemRecord &rec, const QString &myID);
// The refusal of a name not chosen from a list that is still empty (a
// fresh database): `refusal` ("材料分类 不能为空！") and where the names of
// `what` are added, the menu item opening `form` as the menu shows it:
// "材料分类 不能为空！\n请先在 基础【B】 → 材料分类设置 中添加材料分类！".
QString emptyListText(const QString &refusal, const QString &what, const char *form);
// Inserts (myID new) or updates the item; returns its ID. The input code is
// computed from the name; an empty price is 0. Run inside a transaction.
QString saveItem(db::Connection &conn, const ItemSide &side, const ItemRecord &rec, const QString &myID);

// ---- business partners (SUnits) ----

struct PartnerRecord {
    QString theType, theName, thePro, thePhone, theAdd, Remark, theYS, theYF;
};
enum class PartnerField { Name, Type, Pro, Phone, Add, Remark, YS, YF };

// Name and type required; on a new partner both balances within the number
// rule; the name not held by another live partner (new partners, and edits
// too).
std::optional<Refusal<PartnerField>> checkPartner(db::Connection &conn, const PartnerRecord &rec, const QString &myID);
// Inserts (with the opening balances) or updates (balances untouched) the
// partner; returns its ID. Run inside a transaction.
QString savePartner(db::Connection &conn, const PartnerRecord &rec, const QString &myID);

// Writes a chosen partner into the caller: myUnitID, Edit1 to Edit4; then
// the focus to the grid, or to Edit7 on the receipt and payment forms.
void writePartner(PartnerTarget &target, const PartnerCaller &caller, const QString &id, const QString &name,
                  const QString &contact, const QString &phone, const QString &address);

} // namespace md
