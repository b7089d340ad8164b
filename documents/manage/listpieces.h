#pragma once
// Pieces shared by the descriptions of the document lists and line details:
// captions by item and partner side, the joins, columns and filter pairs
// every list repeats, the lines below a list and the frame of a management
// and a query window.

#include "lists/listdesc.h"
#include "shell/schema/registry.h"

namespace manage {

// Captions by item side.
QString warehouseCaption(bool material);   // "材料仓库" / "商品仓库"
QString itemCodeCaption(bool material);    // "材料编号" / "商品编号"
QString itemNameCaption(bool material);    // "材料名称" / "商品名称"
QString attrCaption3(bool material);       // rt.theCLF3 / rt.theSPF3
QString attrCaption4(bool material);
// Captions by partner side: the column "供应商" / "客户" and the filter
// box "供  应  商" / "客        户".
QString partnerCaption(reg::Partner p);
QString partnerBox(reg::Partner p);

// The warehouse list of an item side: SW_CL / SW_SP.
dm::Lookup warehouseLookup(bool material);
// The item table of an item side: "UCL" / "USP".
QString itemTable(bool material);
// " INNER JOIN SUnits ON h.UID = SUnits.ID": the partner of header table `h`.
QString partnerJoin(const QString &h);
// " INNER JOIN l ON l.theNum = h.theNum": the lines of header table `h`.
QString linesJoin(const QString &h, const QString &l);
// " INNER JOIN UCL ON l.theID = UCL.ID": the item of line table `l`.
QString itemJoin(const QString &l, bool material);
// The partner's name (width 140), contact, phone and address columns.
QVector<lists::Column> partnerColumns(reg::Partner p);
// The item columns of the lines of line table `l`: code (with `codeFlags`),
// name, the two attributes, unit, price, quantity, amount and the hidden
// item key theID.
QVector<lists::Column> itemColumns(const QString &l, bool material, int codeFlags = 0);
// The columns that close a header list: 录入日期, 录入人 and the hidden ID.
QVector<lists::Column> entryColumns(const QString &h);
// The live documents of header table `h` read from `from`, newest first.
void liveDocuments(lists::Select &s, const QString &h, const QString &from);
// The pairs of the partner's name (or its input code), contact, phone and
// address, in that order.
QVector<lists::Filter> partnerFilters(reg::Partner p);
// The pairs of the item code and of the item name (or its input code).
lists::Filter itemCodeFilter(bool material);
lists::Filter itemNameFilter(bool material);
// The management window of a list: its caption and the popup of its header
// grid, with the hint that points to it.
lists::ListDesc manageWindow(lists::ListDesc d, const QString &caption, QVector<lists::PopupItem> popup);
// The query window of a list: its caption, the "Excel" button and the title
// of its export.
lists::ListDesc queryWindow(lists::ListDesc d, const QString &caption, const QString &exportTitle);
// Orders show their due date where the other documents show their
// warehouse: the column, and a one-day pair preset to the work date plus
// seven days in place of the warehouse pair.
lists::Column placeColumn(const QString &h, bool material, const char *dueColumn, const char *dueCaption);
lists::Filter placeFilter(const QString &h, bool material, const char *dueColumn, const char *dueCaption);

// The lines of one document below a list: code, name, the two attributes,
// unit, price, quantity, amount and the hidden item key `theID`; with
// `lineKey` also the hidden line key `ID`. Bound to the header's `theNum`.
lists::LineGrid itemLines(const char *lineTable, reg::Side side, bool lineKey = false);
// A filter pair at `place` on the panel (four to a row) with check box
// number `box`; the clauses run in the order of the description's list.
lists::Filter placed(lists::Filter f, int place, int box);

// The side of the items on line table `index` of a type.
reg::Side lineSide(const reg::DocType &t, int index);

} // namespace manage
