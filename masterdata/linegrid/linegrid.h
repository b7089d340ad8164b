#pragma once
// The line grid: the 99-line item grid of every entry form and of the
// bill-of-materials editor (a production form holds two).
//
// One widget owns everything a line grid does: its columns (md::col, column
// 0 the line label "@ n", hidden columns for the item key, the stock figure,
// the bill quantity and the product link), its key rules, the upkeep of a
// line after each key (erasing a line whose code was deleted, the line
// amount), the totals, and the item search with its fallbacks
// (linesearch.cpp). What differs between grids is a GridRules value, written
// in the description of the form that holds the grid.
//
// The form attaches the grid under its grid name (md::Grid) and implements
// md::LineGridTarget, most simply through LineGridHost below: the lookup
// dialogs and new-item forms then write picks into the grid's current line
// and call the form's mySum / mySum2, exactly as the grid's own search does.

#include "masterdata/callers.h"
#include "masterdata/itemside.h"
#include "masterdata/linegrid/celldelegate.h"
#include "platform/pasting.h"

#include <QClipboard>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QTableWidget>
#include <QVector>
#include <functional>
#include <optional>

#include <QComboBox>
class QKeyEvent;
class QLineEdit;
class QStyledItemDelegate;

namespace md {

// What the search does when it finds nothing to take.
enum class NotFound {
    NewItem,   // opens the new-item form "新增 材料" / "新增 商品"
    Message,   // "材料不存在，请重新选择！" / "商品不存在，请重新选择！"
};

// Everything in which one line grid differs from another.
struct GridRules {
    ItemKind items = ItemKind::Material;
    bool priceEditable = true;        // the price is typed (the bill editor keeps the picked price)
    bool listsStock = false;          // the search lists only items with a stock row in the warehouse, with it
    bool everyItem = false;           // with listsStock: every live item, its stock 0 where it has no row
    bool needsWarehouse = false;      // the search refuses while no warehouse is chosen
    const char *warehouseMessage = nullptr; // that refusal; nullptr: "请选择 材料仓库！" / "请选择 商品仓库！"
    bool fiveFields = true;           // the search also matches theF3 and theF4
    bool fiveFieldFallback = true;    // the fallback (one more of an item on the grid) matches them too
    bool stockFigure = false;         // a pick writes the listed stock into the hidden stock cell
    NotFound notFound = NotFound::NewItem;
};

// The amount of a line: price times quantity, read from the cells' texts
// (empty counts 0, a quantity "-" too) and written as the cells show
// numbers. Every line amount of every grid comes from here. A text that is
// not a number throws with the conversion message.
QString lineAmount(const QString &price, const QString &count);

// Caption of the group box around a grid: "材料信息 在材料编号处录入…".
QString gridBoxCaption(const ItemSide &side);

// A search statement with its bound values.
struct SearchQuery {
    QString sql;
    db::Params params;
};

// A price, quantity or amount of a line that cannot be taken, and the cell
// the clerk is sent to.
struct CellFault {
    int line = 0;
    int column = 0;
    QString text;   // what the clerk reads
};

struct Totals {
    double count = 0;
    double money = 0;
};

class LineGrid : public QTableWidget, public KeyHolder {
    Q_OBJECT
public:
    LineGrid(const GridRules &rules, QWidget *parent);

    const GridRules &rules() const { return m_rules; }
    const ItemSide &side() const { return itemSide(m_rules.items); }

    // The form holding the grid: picks and totals go through it. `grid` is
    // the grid's name on the form, `from` the form's code for the dialogs.
    void attach(LineGridTarget *host, Grid grid, const char *from);
    // The warehouse box the search reads (and, when the rules say so, requires).
    void setWarehouse(QComboBox *box) { m_warehouse = box; }
    QComboBox *warehouse() const { return m_warehouse; }
    // What a lookup dialog or new-item form opened by this grid is told.
    ItemCaller caller() const;

    // ---- cells: lines 1..99, columns by md::col ----
    int line() const;                    // current line (1 when none)
    int column() const;                  // current column
    void setCurrent(int column, int line);
    void focusCell(int column, int line);   // current cell and the focus
    QString cell(int column, int line) const;
    void setCell(int column, int line, const QString &text);
    bool hasItem(int line) const;
    QVector<int> itemLines() const;      // lines with an item key, in grid order
    void clearLine(int line);            // every column after the label
    // Titles (with the current attribute captions), labels and 99 empty
    // lines; current cell line 1, column 1.
    void clearLines();
    // Quantity and amount of the lines with an item key (empty or "-" count
    // 0), added as whole ten-thousandths: the quantities the line amounts
    // were computed from, so the totals always add up the amounts shown,
    // also while a refused text waits for its box.
    Totals totals() const;
    // The labels under which the form shows and saves the totals
    // ("合计数量", "合计金额"): from then on a change of the lines that would
    // take a total beyond the number rule, or further beyond it, is refused
    // when it arrives, as a price or quantity beyond the rule is, with
    // "合计金额 超出允许范围！". A grid whose totals are only shown keeps none.
    void keepTotals(const QString &countLabel, const QString &moneyLabel);
    // What the kept totals refuse of lines about to hold these figures
    // (line -> its quantity and amount; a line without an item is added):
    // the text of the box, or nothing.
    std::optional<QString> totalsRefuse(const QHash<int, Totals> &lines) const;
    // The same for an item about to be written into `line`, one of it at `price`.
    std::optional<QString> refusesItem(int line, const QString &price) const;
    // Title of a column as shown (for messages about a cell).
    QString title(int column) const;

    // ---- numbers ----
    // The first fault of a line with an item: a price or quantity that is
    // no number, or one beyond what is kept ("第3行 数量 超出允许范围！"), or
    // an amount beyond it ("第3行 金额 超出允许范围！", the clerk sent to the
    // price or quantity typed last on the line). While typing, a text that
    // is no number is quoted ("“1.2.” 不是有效的数字！"); at the save it is
    // named by its column ("单价 不是有效的数字，请重新录入！").
    std::optional<CellFault> fault(int line, bool atSave = false) const;
    // The first fault of the lines with an item, in grid order, as the save
    // tells it.
    std::optional<CellFault> firstFault() const;
    // 保存 while an edit the rule refused still waits for its box: the cell
    // gets back what it held when the edit began (with its amount and the
    // totals), the box is shown now, in place of the one waiting, and the
    // clerk is in the cell. True when there was such an edit: the save then
    // stops.
    bool tellRefusedEdit();

    // ---- what the keys do ----
    // Key rules for one typed character ('\r' Enter, '\b' backspace): Enter
    // first runs the search, then the rules of the current column decide;
    // returns false when the character is dropped. A price or quantity the
    // clerk types takes every key, by the rule of the forms' figure fields
    // (shell/figurerule.h): a full-width digit, point ("．", "。") or minus
    // typed, committed by an input method, pasted or dropped goes in as the
    // figure it is; "." before ".5" is taken and judged as the cell is left;
    // any other text the rule refuses ("12x", "1e", "-" where no sign is
    // taken) refuses the edit with the box of the figure fields ("“12x” 不是有效的数字！").
    // Enter on a line with an item moves code -> price -> quantity -> next
    // line (code -> quantity when the price is not typed). Backspace on a
    // selected cell the rules let the user edit opens its editor and takes
    // the last character away; Ctrl+V (Shift+Insert) on a selected price or
    // quantity opens its editor and puts the pasted text in place of the
    // cell's, as typing it would; a text the rule refuses is refused with
    // its box, and the cell keeps its number. The first click into the
    // open editor of a price or quantity picks its whole figure, which what
    // is typed next replaces, as in a fresh cell (a second click places the
    // cursor); a price or quantity the clerk leaves shows the figure as the
    // save stores it (".5" as "0.5", "12.50" as "12.5").
    bool keyPress(QChar key);
    // After every key released in the grid: upkeep of the current line, then
    // the totals of the grid through the form.
    void keyUp();
    // Upkeep of one line: an empty code erases the line; a line with an item
    // gets its amount. A fault of its numbers, or what the form refuses
    // (refuses), is thrown as a ui::Refusal, the amount and the totals
    // keeping their values.
    void upkeep(int line);
    // A price or quantity the rule refuses, typed or pasted into a cell,
    // refuses the whole edit: once its box has been shown the cell gets back
    // what it held when the edit began, as Esc gives it, with its amount and
    // the totals, and the clerk is on that cell. While the box waits to be
    // shown or is open, the keys typed meanwhile reach neither the grid nor
    // its editor: the clerk has not seen the box yet, so the digits typed
    // after the refused one go with it, and nothing they would start (a
    // move, a search) runs before it. True when `event` is such a key (a
    // cell editor's filter asks too).
    bool holdsKey(QEvent *event) override;
    // The item search for the current line (linesearch.cpp).
    void search();
    // Its main statement for a search text: the items of the warehouse with
    // their stock, or every live item; those already on the grid left out.
    SearchQuery searchQuery(const QString &text) const;

    // Hooks for the form (production's linked lines): a line that held
    // `item` was erased by the upkeep; a line with an item was recomputed;
    // what the form refuses of a line whose numbers the rule takes, asked
    // before its amount is written (the fault names the cell the clerk
    // typed, refused as a fault of the rule is).
    std::function<void(int line, const QString &item)> erased;
    std::function<void(int line)> recomputed;
    std::function<std::optional<CellFault>(int line)> refuses;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;   // a new font or style: the label column fits again
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    // Every column of a line, the hidden ones (ID, Link) with them.
    static constexpr int kColumnCount = col::Last + 1;
    // A cell whose editor is open, with the text it held when the edit began.
    struct Edit {
        int line = 0;
        int column = 0;
        QString before;
    };
    bool keyPressed(QObject *from, QKeyEvent *event);
    bool backspaceOnCell();
    bool pasteOnCell();
    void userEdited(QTableWidgetItem *item);
    std::optional<Edit> openEdit() const;
    // Esc in a cell editor: the cell gets back the text it had when the
    // editor opened, with its line's amount and the totals.
    void editReverted(const Edit &edit);
    // Upkeep of a line from inside a key, editor or model handler, `edit`
    // the cell being edited, if any: a refused edit is refused whole; any
    // other fault is told once the handler has returned, once for each
    // refused text.
    void upkeepInHandler(int line, const std::optional<Edit> &edit);
    // The text of a price or quantity being edited, by the figure rule:
    // one it refuses refuses the edit (true); a figure begun with its point
    // keeps the line as it was while the cell is edited (true) and is
    // judged as it is left. False when the rule takes the text.
    bool judgeEdit(const Edit &edit);
    // "第3行 数量": a cell as a box names it.
    QString cellLabel(int line, int column) const;
    // A price or quantity the clerk edits (a bill's price is not his).
    bool figureCell(int column) const
    {
        return column == col::Count || (column == col::Price && m_rules.priceEditable);
    }
    // An input method's text or a drop on the grid or a cell editor of a
    // price or quantity, its full-width figures sent again as their own; an
    // input method's first text on a selected one goes into the editor it
    // opens (while a box waits, an input method commits nothing in any
    // cell): true when it was taken care of here.
    bool figureEvent(QObject *watched, QEvent *event);
    void refuseEdit(const Edit &edit, const CellFault &fault);
    // A price or quantity the clerk has left, its text taken: it shows as
    // the save stores it.
    void showAsSaved(int line, int column);
    // A click into the open editor of a price or quantity: the first one
    // picks the whole figure (true: the click is done with).
    bool pickFigure(QLineEdit *editor, QEvent *event);
    // The refused edit is given back: its editor closes without its text,
    // the cell gets `before`, its amount and the totals follow.
    void giveBack();
    // What the rule or the form refuses of a line's numbers.
    std::optional<CellFault> refusal(int line) const;
    // What a paste into the current cell's editor is: figures checked as
    // typed ones, a text the editor takes as it is, or nothing at all.
    enum class Pasted { Figures, AsTyped, Not };
    Pasted pasted() const;
    // A paste into the open editor of a cell, from the clipboard or the
    // desktop's selection (`mode`), whatever brings it (Ctrl+V, Shift+Insert,
    // the editor's 粘贴, a middle click): what the column's rules make of
    // it. True when it was taken care of here (or is not allowed there);
    // false when the editor pastes as it would.
    bool pasteInto(QLineEdit *editor, QClipboard::Mode mode);
    // A paste into the open editor of a price or quantity: the text the
    // keys could type there goes in, any other refuses the edit.
    bool pasteInEditor(QLineEdit *editor, QClipboard::Mode mode);
    // The price or quantity text the line's amount was computed from.
    QString basis(int column, int line) const;
    // The fault of a line's price and quantity, and of their product.
    std::optional<CellFault> typedFault(int line, bool atSave) const;
    CellFault notNumber(int line, int column, bool atSave) const;
    // "第n行 <named> 超出允许范围！", the clerk sent to `column`.
    CellFault beyondRule(int line, int column, int named) const;
    void sum();
    void fitLabelColumn();
    void moveToNextLine(int line);
    // One more of item `id` on each line that holds it; false when none
    // does. Refused (ui::Refusal, nothing written) as a typed quantity is.
    bool bump(const QString &id);
    void takeSingleHit(const db::Query &q, int line);

    GridRules m_rules;
    LineGridTarget *m_host = nullptr;
    Grid m_grid = Grid::StringGrid1;
    const char *m_from = nullptr;
    QPointer<QComboBox> m_warehouse;
    QPointer<QLineEdit> m_picked;   // the editor whose figure a click has picked
    QStyledItemDelegate *m_delegate = nullptr;
    ui::PasteRoute m_pasteRoute;   // an editor's 粘贴 and middle click: through pasteInto
    int m_filling = 0;         // cells written by the program, not the user
    bool m_keyDown = false;    // a key is down: its release does the upkeep
    QHash<int, int> m_typed;   // line -> the number column typed last on it
    // line -> the price and the quantity its amount was computed from
    // (written by the program or taken by the upkeep).
    struct Basis {
        QString price, count;
    };
    QHash<int, Basis> m_basis;
    QString m_countLabel, m_moneyLabel;   // the totals the form keeps (keepTotals)
    QHash<int, QString> m_told;   // line -> the refused cell told last ("column:text")
    int m_boxesWaiting = 0;       // boxes about refused texts queued or open
    // The edit refused last, until its box has been shown and it is given back.
    struct Refused {
        Edit edit;
        QString text;
        quint64 serial = 0;
    };
    std::optional<Refused> m_refused;
    quint64 m_refusals = 0;
};

// A form with line grids: answers the lookup dialogs and new-item forms
// through its grids. The form implements lineGrid() and the totals.
class LineGridHost : public LineGridTarget {
public:
    int currentRow(Grid grid) const override;
    QString cell(Grid grid, int column, int row) const override;
    void setCell(Grid grid, int column, int row, const QString &text) override;
    void focusCell(Grid grid, int column, int row) override;
    std::optional<QString> refusesItem(Grid grid, int row, const QString &price) const override;

protected:
    // The grid of that name, or nullptr when the form has none.
    virtual LineGrid *lineGrid(Grid grid) const = 0;
};

} // namespace md
