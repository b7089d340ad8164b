#pragma once
// 参数设置: the captions of the two free item attributes (theF3, theF4) of
// materials and of products, one SCS row per side.

#include "shell/forms.h"
#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;

namespace db { class Connection; }

namespace settings {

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

} // namespace settings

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
