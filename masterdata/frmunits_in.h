#pragma once
// Entry form of a business partner (TfrmUnits_In, "往来单位录入").
//
// Modes as the item entry form: new from the menu; edit (myID set by the
// partner management window, which connects saved() to its refresh; a
// partner deleted by another copy meanwhile is named at 保存, "往来单位
// 宏达商行 已删除！", and nothing is written); new
// for a waiting caller (prepareForCaller): the saved partner becomes the
// caller's partner and the form closes (exec() returns Accepted).

#include "masterdata/recordform.h"
#include "masterdata/callers.h"
#include "masterdata/records.h"

#include <QDialog>
#include <QString>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

class TfrmUnits_In : public md::TRecordForm {
    Q_OBJECT
public:
    explicit TfrmUnits_In(QWidget *owner = nullptr);

    QString myFrom;   // code of the waiting caller; "" otherwise

    QGroupBox *GroupBox1 = nullptr;
    QLineEdit *Edit1 = nullptr;               // 单位名称
    QComboBox *DBLookupComboBox1 = nullptr;   // 单位类型
    QLineEdit *Edit2 = nullptr;               // 联系人
    QLineEdit *Edit3 = nullptr;               // 联系电话
    QLineEdit *Edit4 = nullptr;               // 地址
    QLineEdit *Edit5 = nullptr;               // 备注
    QLineEdit *Edit6 = nullptr;               // 应收金额
    QLineEdit *Edit7 = nullptr;               // 应付金额
    QCheckBox *CheckBox1 = nullptr;           // 连续新增
    QPushButton *BitBtn1 = nullptr;           // 保存
    QPushButton *BitBtn2 = nullptr;           // 退出

    // For a caller waiting for a new partner: caption "新增 供应商" or
    // "新增 客户" and the matching type preset by the caller's side, myFrom :=
    // code, 连续新增 unticked and hidden.
    void prepareForCaller(const md::PartnerCaller &caller, md::PartnerTarget *opener);

    void myNew() override;
    void myLoad() override;
    void BitBtn1Click();  // 保存

signals:
    void saved(const QString &id);

private:
    md::PartnerRecord record() const;

    QString m_shownName;   // the partner edited, as loaded: names it once deleted
    md::PartnerCaller m_caller;
    md::CallerRef<md::PartnerTarget> m_opener;
};
