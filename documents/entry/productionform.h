#pragma once
// The production form TfrmSC_In: materials used (StringGrid1) out of the
// material warehouse, products made (StringGrid2) into the product
// warehouse, in one document.
//
// With 选商品自动加载材料 (CheckBox2) ticked, picking a product loads its bill
// of materials into free material lines, each linked to the product in the
// hidden link cell (md::col::Link) with its quantity per product unit
// (md::col::BomCount). A quantity change of the product rescales its linked
// lines (so does one more of it typed again); a product quantity, typed or
// one more, that would take a linked line beyond the number rule is refused
// at once, as a typed number beyond it is, naming that line ("材料信息 第2行
// 金额 超出允许范围！"), or the material totals beyond it ("材料金额 超出允许
// 范围！"). Emptying the product's code removes the linked
// lines. The link and the stock figure have cells of their own, and
// the save tests the summed quantity of each material against the stock of
// the moment, so linked lines are tested like every other line.
//
// Outside openers create the form owned by their window, fill it and show it
// modally: the product order window through TEntryForm::fromOrder (the
// order's lines into the product grid), the production management window's
// 复制 through fillFrom.

#include "documents/entry/entryform.h"

class TfrmSC_In : public entry::TEntryForm {
    Q_OBJECT
public:
    explicit TfrmSC_In(QWidget *owner);

    // Loads the bill of materials of product `SPID` into the material grid,
    // when CheckBox2 is ticked.
    void myZDCL(const QString &SPID) override;

    // A new production filled from a stored one: its lines into both grids
    // from line 1 down (no stock figure, no link), both totals, 连续新增
    // unticked.
    void fillFrom(const QVector<md::FilledLine> &materials, const QVector<md::FilledLine> &products);

private:
    // The material lines linked to product `id`.
    QVector<int> linkedLines(const QString &id) const;
    void removeLinked(const QString &id);
    // A linked material line's quantity and amount at its product line's quantity.
    struct Scaled {
        double count = 0, money = 0;
    };
    Scaled scaled(int materialLine, int productLine) const;
    // The first linked line the product line's quantity takes beyond the
    // rule, or the material totals it would take beyond it.
    std::optional<md::CellFault> linkedFault(int productLine) const;
    void rescaleLinked(int productLine);
};

extern QPointer<TfrmSC_In> frmSC_In;
