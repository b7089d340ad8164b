#pragma once
// Imports of materials, products and partners from the sheet "Sheet1" of a
// workbook, without any window. The dialogs (frmimport.h), the tests and the
// benchmark call these.
//
// Columns are found by caption in any order; other columns are ignored.
// Texts are cut to GBK byte limits, never inside a character. A run:
//  1. checks the sheet before anything is written: every caption present,
//     the numbers of every row that has a name (price, and the stock
//     quantity when a warehouse is given; the balances of partners) are
//     numbers, and every text, once cut, fits the column that keeps it (a
//     unit of 20 letters is cut to 20 bytes but the unit column and list
//     hold 12 characters); the first fault throws ImportError naming the
//     caption or the worksheet row and column;
//  2. then goes through the rows: a row without a name, or whose code
//     (name, for partners) belongs to a live record, is skipped and not
//     counted; a row without a code gets a new code that no live item
//     holds; new categories and units join their name lists; with a
//     warehouse, the quantity becomes opening stock with a flow-log row.
// It returns the number of records inserted. Run it inside one transaction
// on the connection it is handed (dm::runAction's): on any error nothing of
// it stays.

#include "masterdata/itemside.h"
#include "platform/workbook.h"

namespace db { class Connection; }

#include <QString>
#include <stdexcept>

namespace md {

// A sheet the import refuses; its text is what the user sees.
class ImportError : public std::runtime_error {
public:
    explicit ImportError(const QString &text) : std::runtime_error(text.toStdString()) {}
};

// One column of an import sheet.
struct ImportColumn {
    QString caption;
    int maxBytes = 0;   // GBK bytes kept; 0 for a number column, not cut
    QString target;     // the column of the record it fills
};

// The nine columns of an item sheet, in the order of the dialog's note:
// 分类, 编号, 名称, 型号, 规格 (with the side's word), 单位, 单价, 库存数量, 备注.
QVector<ImportColumn> itemImportColumns(const ItemSide &side);
// The eight columns of a partner sheet: 单位类型, 单位名称, 联系人, 联系电话,
// 联系地址, 备注, 应收金额, 应付金额.
QVector<ImportColumn> unitImportColumns();

// The log operation of an item import: "材料导入" / "商品导入".
QString importLogName(const ItemSide &side);

// `warehouse` empty: no stock rows and no log rows.
int importItems(db::Connection &conn, const ItemSide &side, const workbook::Table &sheet, const QString &warehouse);
int importUnits(db::Connection &conn, const workbook::Table &sheet);

// A cell read as a number for the statements: blanks around it ignored,
// empty counts 0; false for anything else that is not a finite number.
bool sheetNumber(const QString &text, double *value);

} // namespace md
