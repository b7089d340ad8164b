#pragma once
// Bill-of-materials editor of one product (TfrmSP_CL, "材料明细").
//
// The product management window creates it, calls myShowProduct(ID) (or
// sets mySPID and Edit1 to Edit8 itself) and shows it modally. Materials are
// searched by code, name or input code in column 1 of a line; the material
// lookup dialog and the new-material form write into the current line
// through the LineGridTarget interface. 保存 replaces the whole bill; a
// product that another copy deleted while the bill was open is named
// ("商品 SP000001 书桌 已删除！") and nothing is written.

#include "shell/forms.h"
#include "masterdata/linegrid/linegrid.h"

#include <QDialog>
#include <QString>
#include <QStringList>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TfrmSP_CL : public forms::TDialog, public md::LineGridHost {
    Q_OBJECT
public:
    explicit TfrmSP_CL(QWidget *owner = nullptr);

    QString mySPID;   // the product's ID

    QGroupBox *GroupBox1 = nullptr;   // 商品信息, display only
    QLineEdit *Edit1 = nullptr, *Edit2 = nullptr, *Edit3 = nullptr, *Edit4 = nullptr;
    QLineEdit *Edit5 = nullptr, *Edit6 = nullptr, *Edit7 = nullptr, *Edit8 = nullptr;
    QLabel *Label4 = nullptr, *Label5 = nullptr;
    md::LineGrid *StringGrid1 = nullptr;
    QLabel *Label9 = nullptr;    // 合计数量：
    QLabel *Label10 = nullptr;   // 合计金额：
    QPushButton *BitBtn1 = nullptr;   // 保存
    QPushButton *BitBtn2 = nullptr;   // 退出

    // Sets mySPID and fills the product boxes from the product's row.
    void myShowProduct(const QString &SPID);

    void FormShow() override;   // loads the bill
    void myNew();      // empties the grid, cursor to line 1, column 1
    void myFindCL() { StringGrid1->search(); }   // material search for the current line
    void BitBtn1Click();
    // Esc, 退出 and the close box: a bill edited since it was shown asks
    // before the edits are thrown away.
    void reject() override;
    void StringGrid1DblClick() { myFindCL(); }
    // Key rules for a typed character ('\r' Enter, '\b' backspace); returns
    // false when the character is dropped.
    bool StringGrid1KeyPress(QChar key) { return StringGrid1->keyPress(key); }
    // Line upkeep after every key.
    void StringGrid1KeyUp() { StringGrid1->keyUp(); }

    // Current line (1..99) and column of the grid.
    int line() const { return StringGrid1->line(); }
    int column() const { return StringGrid1->column(); }
    void setCurrent(int column, int line) { StringGrid1->setCurrent(column, line); }
    using md::LineGridHost::cell;
    using md::LineGridHost::setCell;
    QString cell(int column, int line) const { return StringGrid1->cell(column, line); }
    void setCell(int column, int line, const QString &text) { StringGrid1->setCell(column, line, text); }
    bool hasMaterial(int line) const { return StringGrid1->hasItem(line); }

    // md::LineGridTarget
    void mySum() override;
    void mySum2() override {}
    void myZDCL(const QString &) override {}

    // How the bill's grid behaves: materials at the price they were picked
    // at, searched over all live materials by code, name or input code.
    static const md::GridRules kGridRules;

protected:
    md::LineGrid *lineGrid(md::Grid grid) const override
    {
        return grid == md::Grid::StringGrid1 ? StringGrid1 : nullptr;
    }

private:
    void loadBill();
    // Material, price, quantity and amount of each line with a material, in
    // grid order: what a save writes.
    QStringList billLines() const;
    // The bill as a save would write it differs from the one shown.
    bool billEdited() const;

    QStringList m_shown;   // billLines() as the bill was shown
    forms::DiscardQuestion m_discard;
};
