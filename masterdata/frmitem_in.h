#pragma once
// Entry form of a material (TfrmCL_In, "材料录入") or a product (TfrmSP_In,
// "商品录入"): one class driven by the item side.
//
// Three modes:
//  - new item from the menu: myID and myFrom empty;
//  - edit: the management window sets myID to the item's ID and connects
//    saved() to its refresh; an item that another copy deletes while the
//    form is open is named at 保存 ("材料 CL000001 钢板 已删除！"), before
//    any check of what was typed, and nothing is written;
//  - new item for a waiting caller: prepareForCaller(caller, opener); the
//    saved item is written into the current line of the caller's grid, that
//    grid's totals are recomputed and the form closes (exec() returns
//    Accepted).

#include "masterdata/recordform.h"
#include "masterdata/callers.h"
#include "masterdata/itemside.h"
#include "masterdata/records.h"

#include <QDialog>
#include <QString>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TfrmItem_In : public md::TRecordForm {
    Q_OBJECT
public:
    TfrmItem_In(const md::ItemSide &side, QWidget *owner);

    const md::ItemSide &side() const { return m_side; }

    QString myFrom;   // code of the waiting caller; "" otherwise

    QGroupBox *GroupBox1 = nullptr;
    QComboBox *DBLookupComboBox1 = nullptr;   // category
    QLineEdit *Edit1 = nullptr;               // code
    QLineEdit *Edit2 = nullptr;               // name
    QLabel *Label3 = nullptr;                 // caption of the first attribute
    QLineEdit *Edit3 = nullptr;
    QLabel *Label4 = nullptr;                 // caption of the second attribute
    QLineEdit *Edit4 = nullptr;
    QComboBox *DBLookupComboBox2 = nullptr;   // unit
    QLineEdit *Edit5 = nullptr;               // price
    QLineEdit *Edit6 = nullptr;               // remark
    QCheckBox *CheckBox1 = nullptr;           // 连续新增
    QPushButton *BitBtn1 = nullptr;           // 保存
    QPushButton *BitBtn2 = nullptr;           // 退出

    // Sets the form up for a caller that waits for a new item: caption
    // "新增 材料" / "新增 商品", myFrom := the caller's code, 连续新增
    // disabled and hidden.
    void prepareForCaller(const md::ItemCaller &caller, md::LineGridTarget *opener);

    void myNew() override;
    void myLoad() override;
    void BitBtn1Click();  // 保存

signals:
    // A record was written (edit or new); carries its ID.
    void saved(const QString &id);

private:
    md::ItemRecord record() const;
    // What the clerk reads of a refusal of the save.
    QString told(const md::Refusal<md::ItemField> &refusal) const;
    void writeToCaller(const md::ItemRecord &rec, const QString &id);

    const md::ItemSide &m_side;
    md::ItemRecord m_shown;   // the item edited, as loaded: its code and name name it once deleted
    md::ItemCaller m_caller;
    md::CallerRef<md::LineGridTarget> m_opener;
};

class TfrmCL_In : public TfrmItem_In {
    Q_OBJECT
public:
    explicit TfrmCL_In(QWidget *owner = nullptr) : TfrmItem_In(md::materialSide(), owner) {}
};

class TfrmSP_In : public TfrmItem_In {
    Q_OBJECT
public:
    explicit TfrmSP_In(QWidget *owner = nullptr) : TfrmItem_In(md::productSide(), owner) {}
};
