#pragma once
// What a window offers the lookup dialogs and new-record forms it opens.
//
// A document entry form (and the bill-of-materials editor) lets a lookup
// dialog or a new-item form write the chosen item into its current line and
// recompute its totals: it implements LineGridTarget. A form with partner
// fields lets the partner dialog or the new-partner form fill them: it
// implements PartnerTarget. The dialog is handed its opener as a pointer and
// keeps it in a CallerRef, so it never writes into a window that is gone.
//
// The opener also tells the dialog how to treat it, by value: ItemCaller for
// the item dialogs and new-item forms, PartnerCaller for the partner dialog
// and the new-partner form. The dialogs keep no table of openers; the entry
// forms take these facts from their descriptions (documents/entry/entrydesc.h),
// the bill-of-materials editor from its own.
//
// Implementations must be QObjects (every form is); a CallerRef reaches only
// targets that are.

#include "shell/schema/registry.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVector>
#include <optional>

namespace md {

// The line grids of an entry form. StringGrid1 is the line grid of every
// entry form (the material grid of the production form); StringGrid2 is the
// product grid of the production form only.
enum class Grid { StringGrid1 = 1, StringGrid2 = 2 };

// Lines are rows 1 to kLines (row 0 holds the titles). Columns of a line:
namespace col {
constexpr int Code = 1;      // item code (while empty of an item: the search text)
constexpr int Name = 2;
constexpr int F3 = 3;        // first free attribute
constexpr int F4 = 4;        // second free attribute
constexpr int Unit = 5;
constexpr int Price = 6;
constexpr int Count = 7;     // quantity
constexpr int Money = 8;     // amount = price x quantity
constexpr int ID = 9;        // hidden: item key; a line counts only when set
constexpr int Stock = 10;    // hidden: stock in the warehouse when picked (where the search lists it)
constexpr int BomCount = 11; // hidden, production material grid: quantity per product unit
constexpr int Link = 12;     // hidden, production material grid: the product whose bill loaded the line
constexpr int Last = Link;
} // namespace col
constexpr int kLines = 99;

// What a lookup dialog or new-item form needs to know of the grid it fills.
// After writing a line it recomputes that grid's totals: mySum for
// StringGrid1, mySum2 for StringGrid2; a pick from the product dialog into
// StringGrid2 (production) then also calls myZDCL with the product.
struct ItemCaller {
    const char *from = nullptr;       // myFrom: the opener's code ("CG", "SP")
    Grid grid = Grid::StringGrid1;    // the grid the item goes into
    bool listsStock = false;          // the opener's result has 库存数量 (the dialog's layout)
    bool stockFigure = false;         // a pick writes 库存数量 into the hidden stock cell
};

// What the partner dialog and the new-partner form need to know of the form
// waiting for a partner.
struct PartnerCaller {
    const char *from = nullptr;           // myFrom: the opener's code
    reg::Partner side = reg::Partner::Supplier;
    bool amountBox = false;               // receipts, payments: Edit7 gets the balance and the focus
    // "供应商" / "客户"
    QString sideWord() const
    {
        return side == reg::Partner::Customer ? QStringLiteral("客户") : QStringLiteral("供应商");
    }
};

// A form with a line grid.
class LineGridTarget {
public:
    virtual ~LineGridTarget() = default;

    // The current line (1..99) of the grid: the line the search started in.
    virtual int currentRow(Grid grid) const = 0;
    // Cell text by column number (col:: above) and line; "" outside the grid.
    virtual QString cell(Grid grid, int column, int row) const = 0;
    // Sets a cell; a grid the form does not have is ignored.
    virtual void setCell(Grid grid, int column, int row, const QString &text) = 0;
    // Totals of StringGrid1 (every entry form) and of StringGrid2 (production).
    virtual void mySum() = 0;
    virtual void mySum2() = 0;
    // Production only: loads the bill of materials of product SPID into the
    // material grid. Other forms do nothing.
    virtual void myZDCL(const QString &SPID) = 0;
    // Makes a cell current and gives the grid the focus.
    virtual void focusCell(Grid grid, int column, int row) = 0;
    // What the form refuses of an item about to be written into line `row`,
    // one of it at `price` (a total it could not keep): the text of the
    // box, or nothing to take it.
    virtual std::optional<QString> refusesItem(Grid, int, const QString &) const { return std::nullopt; }
};

// One line as an opener writes it into an entry grid (a product order's
// line, a line of the production 复制 fills a new one from): cells 1 to 9, code to item key. The
// hidden cells after the key (stock figure, bill quantity, link) stay empty.
struct FilledLine {
    QString code, name, f3, f4, unit, price, count, money, id;
};

// Writes cells 1 to 9 of line `row` of `grid`.
void writeLine(LineGridTarget &target, Grid grid, int row, const FilledLine &line);
// Writes `lines` into lines 1, 2, ... of `grid`, columns 1 to 9; lines past
// the grid's 99 are left out. The totals are the caller's.
void fillLines(LineGridTarget &target, Grid grid, const QVector<FilledLine> &lines);

// The partner fields of an entry, receipt or payment form.
enum class PartnerEdit {
    Edit1 = 1,   // partner name
    Edit2 = 2,   // contact person
    Edit3 = 3,   // telephone
    Edit4 = 4,   // address
    Edit7 = 7,   // amount box of the receipt and payment forms
};

class PartnerTarget {
public:
    virtual ~PartnerTarget() = default;

    // SUnits.ID of the chosen partner ("" while none is chosen).
    virtual QString myUnitID() const = 0;
    virtual void setMyUnitID(const QString &id) = 0;
    virtual QString partnerText(PartnerEdit edit) const = 0;
    virtual void setPartnerText(PartnerEdit edit, const QString &text) = 0;
    // Focus to the line grid StringGrid1 (forms without one do nothing).
    virtual void focusGrid() = 0;
    virtual void focusEdit(PartnerEdit edit) = 0;
};

// A guarded reference to an opener: empty once the opener's QObject is gone.
template <class Target>
class CallerRef {
public:
    CallerRef() = default;
    void reset(Target *target = nullptr)
    {
        m_target = target;
        m_object = dynamic_cast<QObject *>(target);
    }
    Target *get() const { return m_object ? m_target : nullptr; }
    explicit operator bool() const { return get() != nullptr; }
    Target *operator->() const { return get(); }

private:
    Target *m_target = nullptr;
    QPointer<QObject> m_object;
};

} // namespace md
