#pragma once
// Stock rows set or removed directly, outside the documents: the stock
// correction (a count set to a typed value, its difference written to the
// flow log as "库存修改") and the deletion of a stock row from the stock
// reports. The functions run on the connection they are handed, inside the
// caller's transaction (one user action, dm::runAction).

#include "platform/db.h"
#include "shell/forms.h"

#include <QPointer>
#include <QString>

class QLabel;
class QGroupBox;
class QLineEdit;
class QPushButton;

namespace stock {

enum class Side { Material, Product };

struct SideInfo {
    const char *itemTable;     // "UCL"
    const char *stockTable;    // "UCL_KC"
    const char *key;           // "CLID"
    const char *word;          // "材料"
    const char *title;         // "材料库存修改"
};
const SideInfo &info(Side side);

// The operation name of a correction in the flow logs.
inline const QString kCorrection = QStringLiteral("库存修改");

struct Correction {
    bool found = false;    // false: no stock row of that warehouse and item; nothing written
    double before = 0;     // the count the row held
    double after = 0;
    double in = 0, out = 0;   // the logged difference (both 0: no log row)
};

// Sets the count of the stock row of warehouse `ck` and item `itemId` and
// logs the difference from the count the row holds now (not from a count
// shown earlier): more is logged as in, less as out; an equal count writes
// nothing at all.
// The log row carries `price`.
Correction correct(db::Connection &conn, Side side, const QString &ck, qint64 itemId, double count, double price);

// Deletes one stock row by its key; writes no flow-log row. Returns the
// rows deleted (0 when it was gone already).
int removeRow(db::Connection &conn, Side side, qint64 stockRowId);

// One stock row as a stock report lists it and its actions name it.
struct StockRow {
    Side side = Side::Material;
    qint64 id = 0;        // the row's key; 0: the row of warehouse `ck` and item `itemId`
    QString ck;
    qint64 itemId = 0;
    QString itemNum, itemName;
};

// Why the actions on `row` stop, as stored now: its item marked deleted by
// another copy ("材料 CL000001 钢板 已删除！"), or the row itself gone
// ("材料 CL000001 钢板 在 一号库 的库存已删除！"); "" while both are there.
QString whyGone(db::Connection &conn, const StockRow &row);
// whyGone as a ui::Refusal, for an action's transaction.
void requireLive(db::Connection &conn, const StockRow &row);

// A count typed for a correction: "", "." and "-" mean 0. False for a text
// that is not a number.
bool parseCount(const QString &text, double *value);

} // namespace stock

// The stock correction dialog, opened by a stock report's popup item
// "修改库存数量 &M" with the fields of the report's current row.
class TfrmKC_M : public forms::TDialog {
    Q_OBJECT
public:
    explicit TfrmKC_M(QWidget *owner = nullptr);

    // Set by the opening report before the dialog shows.
    QString myTitle;       // "材料库存修改" or "商品库存修改"
    QString myCK;          // warehouse of the stock row
    QString myItemID;      // CLID or SPID
    QString myCount;       // the count the report showed
    QString myItemNum;
    QString myItemName;
    QString myPrice;       // the item's current price, written into the log row

    QGroupBox *GroupBox1 = nullptr;
    QLabel *Label1 = nullptr, *Label2 = nullptr, *Label3 = nullptr;
    QLineEdit *Edit1 = nullptr, *Edit2 = nullptr, *Edit3 = nullptr;
    QPushButton *BitBtn1 = nullptr, *BitBtn2 = nullptr;

    stock::Side side() const;
    void FormShow() override;

public slots:
    // "保存": sets the count and logs the difference; true when saved.
    bool BitBtn1Click();

signals:
    void saved();
    // The count was saved, or its row found deleted by another copy: the
    // reports that show it read their rows again.
    void rowChanged();
};

extern QPointer<TfrmKC_M> frmKC_M;
