#pragma once
// 默认项设置: the entry defaults row SMRX (warehouse, category and unit of
// each item side, payment method, payer or payee, handler).

#include "shell/forms.h"
#include "shell/settings.h"
#include <QDialog>
#include <QString>
#include <QStringList>

class QComboBox;
class QPushButton;

class TfrmMRX : public forms::TDialog {
    Q_OBJECT
public:
    explicit TfrmMRX(QWidget *parent = nullptr);

    // In column order: 材料仓库, 材料分类, 材料单位, 商品仓库, 商品分类,
    // 商品单位, 收付款, 收付款人, 经手人.
    QComboBox *DBLookupComboBox[9] = {};
    QPushButton *BitBtn1 = nullptr;   // 保存
    QPushButton *BitBtn2 = nullptr;   // 退出

    void FormShow() override;
    bool BitBtn1Click();
    bool myRowExists() const { return m_id != 0; }

private:
    void FormCreate();
    qint64 m_id = 0;
};
