#pragma once
// 单位信息: the company row SDept (name, the three footer lines of printed
// documents, the two negative-stock switches).

#include "shell/forms.h"
#include "shell/settings.h"
#include <QDialog>
#include <QString>

class QCheckBox;
class QLineEdit;
class QPushButton;

class TfrmDept : public forms::TDialog {
    Q_OBJECT
public:
    explicit TfrmDept(QWidget *parent = nullptr);

    QLineEdit *Edit1 = nullptr;   // 单位名称
    QLineEdit *Edit2 = nullptr;   // 第一行
    QLineEdit *Edit3 = nullptr;   // 第二行
    QLineEdit *Edit4 = nullptr;   // 第三行
    QCheckBox *CheckBox1 = nullptr;   // 材料出库支持负库存
    QCheckBox *CheckBox2 = nullptr;   // 商品出库支持负库存
    QPushButton *BitBtn1 = nullptr;   // 保存
    QPushButton *BitBtn2 = nullptr;   // 退出

    // Reads the row and remembers whether it exists (runs when shown).
    void FormShow() override;
    // "保存": checks, writes, and ends the program. Returns true when saved.
    bool BitBtn1Click();
    bool myRowExists() const { return m_rowExists; }

private:
    bool m_rowExists = false;
};
