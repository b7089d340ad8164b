#pragma once
// 参数设置: the captions of the two free item attributes (theF3, theF4) of
// materials and of products, one SCS row per side.

#include "shell/forms.h"
#include "shell/settings.h"
#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;

class TfrmCS : public forms::TDialog {
    Q_OBJECT
public:
    explicit TfrmCS(QWidget *parent = nullptr);

    QLineEdit *Edit1 = nullptr;   // 材料 参数一
    QLineEdit *Edit2 = nullptr;   // 材料 参数二
    QLineEdit *Edit3 = nullptr;   // 商品 参数一
    QLineEdit *Edit4 = nullptr;   // 商品 参数二
    QPushButton *BitBtn1 = nullptr;   // 保存
    QPushButton *BitBtn2 = nullptr;   // 退出

    void FormShow() override;
    bool BitBtn1Click();
    bool myMaterialRowExists() const { return m_clExists; }
    bool myProductRowExists() const { return m_spExists; }

private:
    bool m_clExists = false;
    bool m_spExists = false;
};
