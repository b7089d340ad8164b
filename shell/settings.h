#pragma once
// The single-row settings without any window: the company row (SDept), the
// captions of the free item attributes (SCS) and the entry defaults (SMRX).
// The settings dialogs check with these functions before they open an
// action, and write with them inside it (dm::runAction).

#include <QString>
#include <QStringList>
#include <optional>

namespace db { class Connection; }

namespace settings {

inline const QString kYes = QStringLiteral("是");
inline const QString kNo = QStringLiteral("否");

// ---- 单位信息 (SDept)

struct DeptRow {
    QString theName, thePhone, theAdd, theGG;
    QString CLFKC, SPFKC;   // "是" or "否"
};

// The company row (ID 1). Returns false when there is no such row.
bool readDept(db::Connection &conn, DeptRow *row);
// UPDATE of row 1 when it was read, otherwise INSERT as row 1 (the row this
// form and the print modules read back).
void writeDept(db::Connection &conn, const DeptRow &row, bool rowExists);

inline const QString kDeptSaved = QStringLiteral("单位信息 保存成功，请重新打开软件！");

// The refusal of a save: "单位名称 不能为空！" for an empty company name.
std::optional<QString> checkDept(const DeptRow &row);

// ---- 参数设置 (SCS)

inline const QString kMaterialSide = QStringLiteral("材料");
inline const QString kProductSide = QStringLiteral("商品");

struct Captions {
    QString F3, F4;
};

// The captions of one side ("材料" or "商品"). Returns false unless the side
// has exactly one row.
bool readCaptions(db::Connection &conn, const QString &side, Captions *captions);
// UPDATE of the side's row when it was read, otherwise INSERT of a whole row
// with the standard captions of the other columns.
void writeCaptions(db::Connection &conn, const QString &side, const Captions &captions, bool rowExists);

inline const QString kCSSaved = QStringLiteral("参数设置 保存成功，请重新打开软件！");

// The first empty caption of a save, in the order the form tests them
// (material first and second, product first and second): its position 0 to
// 3 and its message ("材料 参数一 不能为空！").
struct CaptionRefusal {
    int position;
    QString text;
};
std::optional<CaptionRefusal> checkCaptions(const Captions &material, const Captions &product);

// ---- 默认项设置 (SMRX)

// The nine columns of SMRX in their order.
const QStringList &mrxColumns();

// The defaults row. Returns false unless the table holds exactly one row;
// `id` receives its key.
bool readMRX(db::Connection &conn, QStringList *values, qint64 *id);
// UPDATE of the row read (`id`), or INSERT when there was none (`id` 0).
void writeMRX(db::Connection &conn, const QStringList &values, qint64 id);

inline const QString kMRXSaved = QStringLiteral("默认项 保存成功，请重新打开软件！");

} // namespace settings
