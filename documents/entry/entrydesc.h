#pragma once
// The entry forms as descriptions: one row per document type, keyed by
// reg::Doc, written with designated initializers (entrydesc.cpp). A row says
// everything in which one entry form differs from another: its partner box
// (or none), its line grids (none, one or two) with their search rules, the
// controls of its document box in layout order with their captions, the
// optional check box of the bottom row, and its checks in the order the
// form runs them. The registry (reg::DocType) keeps what the save does; this table
// keeps what the window shows and checks.
//
// Adding an entry form (see also entryform.h):
//   1. its row here (rows exist for all 24 types: check yours against what
//      the form shows and checks, field by field, check by check);
//   2. its class, a few lines: class TfrmXX_In : public entry::TEntryForm
//      with Q_OBJECT and TfrmXX_In(QWidget *o) : TEntryForm(reg::Doc::XX, o),
//      plus `QPointer<TfrmXX_In> frmXX_In;`, overriding only what truly
//      differs (the hooks of TEntryForm);
//   3. one line in app/formlist.cpp: forms::add<TfrmXX_In>("TfrmXX_In", &frmXX_In).

#include "masterdata/linegrid/linegrid.h"
#include "shell/schema/registry.h"

#include <array>
#include <span>

namespace entry {

// The controls of the header and document boxes, by the names the forms
// give them (a form has only those its row uses).
enum class Ctl {
    None,
    DateTimePicker1,
    DateTimePicker2,
    DBLookupComboBox1,
    DBLookupComboBox2,
    DBLookupComboBox3,
    DBLookupComboBox4,
    Edit1,
    Edit2,
    Edit3,
    Edit4,
    Edit5,
    Edit6,
    Edit7,
    Edit8,
};

// What a control of the document box holds: its kind (date, list, edit),
// its list and preset, what myNew does to it, how the save reads it and its
// usual header column.
enum class Field {
    None,
    Date,        // document date (myDate): the work date after myNew
    DueDate,     // receipt or delivery date: the work date + 7 after myNew; column given
    Warehouse,   // a warehouse list of `side` (theCK), preset to the side's default unless `preset` is false
    Handler,     // staff (theJSR), preset theDefMJ
    Person,      // staff, no preset: requisitioner, completing person ...; column given
    Payer,       // staff (theMW), preset theDefMW: who pays or receives
    Method,      // payment methods (theMT), preset theDefMT
    ExpenseName, // expense names (theOType), no preset
    Count,       // total quantity of grid `grid` (theCount), read-only
    Money,       // total amount of grid `grid` (theMoney), read-only
    Paid,        // paid or received now (theSJ): set to the total amount by mySum; digits and "."
    Amount,      // an amount typed (theMoney): digits, "-" and "."
    Charge,      // a charge typed: digits and ".", 0 when empty; column given
    Text,        // free text of `maxBytes`; column given
    Remark,      // remark (Remark), 100 bytes
};

struct FieldDesc {
    Field field = Field::None;
    Ctl at = Ctl::None;
    const char *label = nullptr;      // "材料仓库：" as the form shows it
    const char *column = nullptr;     // header column when not the field's usual one
    reg::Side side = reg::Side::None; // Warehouse: its list; None: the items of the first grid
    int grid = 0;                     // Count, Money: the grid they total
    int maxBytes = 0;                 // Text
    bool wide = false;                // fills the rest of its row (a remark always does)
    bool preset = true;               // Warehouse: preselect the side's default
    bool newRow = false;              // starts a new row of the box
    bool tabLast = false;             // last in the tab order of the box (a due date in the warehouse's place)
    bool besideOption = false;        // stands in the bottom row beside the option box
    bool withOption = false;          // saved only while the option box is ticked, else ""
};

// One check of the save, in the order the form runs them.
enum class Check {
    None,
    Partner,  // partner name empty or no partner chosen: "供应商 不能为空！" (focus Edit1)
    Lines,    // grid `grid` without a line: "材料信息 不能为空！ 请重新选择！" (focus the grid)
    Stock,    // grid `grid`: a line needs more than its warehouse holds: "<name> 库存数量不足！"
    Filled,   // `at` empty: "请选择 <label>！" for a list, "<label> 不能为空！" for an edit
    Differs,  // `at` shows the same text as `other`: `text`
    Custom,   // the form's own check: TEntryForm::customCheck(tag)
};

// One entry of a form's check list: the check and what it looks at.
struct SaveCheck {
    Check check = Check::None;
    Ctl at = Ctl::None;
    int grid = 0;
    Ctl other = Ctl::None;
    const char *text = nullptr;   // Differs; elsewhere a message other than the derived one
    bool withOption = false;      // only while the option box is ticked
    int tag = 0;                  // Custom
};

struct PartnerBox {
    const char *caption = nullptr;  // "供应商信息"; nullptr: the form has no partner box
    bool allEditsSearch = false;    // Enter or a double click in Edit2 to Edit4 searches too
    bool amountBox = false;         // receipts, payments: a pick puts the balance into Edit7
};

struct GridDesc {
    md::GridRules rules{};
    Ctl warehouse = Ctl::DBLookupComboBox1;   // the box its search and its stock test read
};

// The check box a form adds in its bottom row (CheckBox2).
struct Option {
    const char *label = nullptr;    // nullptr: none
    bool checked = false;           // ticked when the form is created
    const char *column = nullptr;   // header column that stores "是" / "否", or none
};

struct EntryDesc {
    reg::Doc doc{};
    PartnerBox partner{};
    int gridCount = 0;
    std::array<GridDesc, 2> grids{};
    int gridBoxHeight = 241;
    const char *docBox = nullptr;   // caption of the document box, "采购信息"
    std::array<FieldDesc, 12> fields{};
    std::array<SaveCheck, 10> checks{};
    Option option{};
    bool orderLink = false;         // keeps myDDNum, the product order it is made from
    Ctl focusAfterNew = Ctl::None;  // focus once 连续新增 cleared the form; None: Edit1 of the
                                    // partner box, else the first grid
    bool gridTabLast = false;       // the grids come last in the tab order, after 连续新增

    const reg::DocType &type() const { return reg::get(doc); }
    // The fields in layout order (up to the first Field::None).
    std::span<const FieldDesc> fieldList() const;
    std::span<const SaveCheck> checkList() const;
    const FieldDesc *fieldAt(Ctl at) const;
};

std::span<const EntryDesc> descs();
const EntryDesc &desc(reg::Doc doc);

// The header column a field writes: its own, else the field's usual one.
const char *columnOf(const FieldDesc &f);

// What the lookup dialogs and new-record forms opened by a form are told.
md::PartnerCaller partnerCaller(reg::Doc doc);
md::ItemCaller itemCaller(reg::Doc doc, int grid = 0);

} // namespace entry
