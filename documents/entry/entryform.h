#pragma once
// The entry dialog of every document type: one class, TEntryForm, built
// from the type's row in the table of entry descriptions (entrydesc.h).
//
// From the row it builds the partner box (or none), the line grids
// (md::LineGrid: none, one or two) and the document box with its controls
// under their form names (DBLookupComboBox1, Edit7, ...), binds and presets
// the lists, and runs the save: the checks in the row's order, every number
// read before anything is written, then in one transaction the stock test
// of the moment (for the rows with a Stock check) and docs::save; then
// "<name> 保存成功！", the preview when the user may print, and 连续新增.
//
// How a new entry form is added:
//   1. Its row in entrydesc.cpp (rows exist for all 24 types; check yours
//      against what the form shows and checks, field by field, check by check).
//   2. Its class, a few lines, in a header of its family (purchaseforms.h
//      shows the pattern):
//          class TfrmXT_In : public entry::TEntryForm {
//              Q_OBJECT
//          public:
//              explicit TfrmXT_In(QWidget *owner) : TEntryForm(reg::Doc::XT, owner) {}
//          };
//          extern QPointer<TfrmXT_In> frmXT_In;
//      overriding only what truly differs, through the hooks below:
//      customCheck (a check the row cannot express), collect (header
//      columns of its own, such as DT and DNum), write (another engine
//      verb, such as modifying an order), finishSave, and the grids' hooks
//      (LineGrid::erased / recomputed, myZDCL) for production.
//   3. One line in app/formlist.cpp: forms::add<TfrmXT_In>("TfrmXT_In", &frmXT_In);
//      the menu item and its toolbar button then open it.

#include "documents/effects.h"
#include "documents/entry/entrydesc.h"
#include "documents/entry/stocktest.h"
#include "masterdata/linegrid/linegrid.h"
#include "shell/forms.h"

#include <QDialog>
#include <QHash>
#include <QPointer>
#include <optional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace entry {

class TEntryForm : public QDialog, public md::LineGridHost, public md::PartnerTarget {
    Q_OBJECT
public:
    TEntryForm(reg::Doc doc, QWidget *owner);
    // A form of a description kept elsewhere (it must outlive the form).
    TEntryForm(const EntryDesc &desc, QWidget *owner);
    ~TEntryForm() override;

    const EntryDesc &desc() const { return m_desc; }
    const reg::DocType &docType() const { return m_desc.type(); }

    // The product order this document is made from (rows with orderLink);
    // myNew keeps it.
    QString myDDNum;

    // Made from product order `number`, as the order window opens the form
    // before showing it: myDDNum := number, the remark := "订单：" + number,
    // and the order's lines (if any) into the product grid from line 1
    // down, cells 1 to 9, with that grid's totals. Lines past the grid's 99
    // are left out.
    void fromOrder(const QString &number, const QVector<md::FilledLine> &lines = {});

    // ---- operations of the form ----
    void myNew();
    void myFindUnits();
    // Enter typed into StringGrid1: the search, then the key rules.
    void gridEnter();
    // A cell of line `row` of StringGrid1 was changed: upkeep and totals.
    void lineEdited(int row);
    // "保存". Returns the new number, or "" when nothing was saved.
    QString BitBtn1Click();
    // Esc, 退出 and the close box: a form holding lines asks first.
    void reject() override;

    // ---- md::LineGridTarget ----
    void mySum() override;    // totals of StringGrid1 (and the amount paid)
    void mySum2() override;   // totals of StringGrid2
    void myZDCL(const QString &) override {}

    // ---- md::PartnerTarget ----
    QString myUnitID() const override { return m_unitID; }
    void setMyUnitID(const QString &id) override { m_unitID = id; }
    QString partnerText(md::PartnerEdit edit) const override;
    void setPartnerText(md::PartnerEdit edit, const QString &text) override;
    void focusGrid() override;
    void focusEdit(md::PartnerEdit edit) override;

    // ---- controls, named as on the forms (nullptr where the row has none) ----
    QGroupBox *GroupBox1 = nullptr;   // partner box
    QLineEdit *Edit1 = nullptr, *Edit2 = nullptr, *Edit3 = nullptr, *Edit4 = nullptr;
    md::LineGrid *StringGrid1 = nullptr, *StringGrid2 = nullptr;
    QGroupBox *docBox = nullptr;
    QDateEdit *DateTimePicker1 = nullptr, *DateTimePicker2 = nullptr;
    QComboBox *DBLookupComboBox1 = nullptr, *DBLookupComboBox2 = nullptr;
    QComboBox *DBLookupComboBox3 = nullptr, *DBLookupComboBox4 = nullptr;
    QLineEdit *Edit5 = nullptr, *Edit6 = nullptr, *Edit7 = nullptr, *Edit8 = nullptr;
    QCheckBox *CheckBox1 = nullptr;   // 连续新增
    QCheckBox *CheckBox2 = nullptr;   // the row's option, if any
    QPushButton *BitBtn1 = nullptr, *BitBtn2 = nullptr;

    QWidget *control(Ctl at) const;
    QLabel *label(Ctl at) const { return m_labels.value(int(at)); }
    // The text a control shows ("" for none; a date as yyyy-MM-dd).
    QString text(Ctl at) const;
    md::LineGrid *grid(int index) const { return index == 0 ? StringGrid1 : StringGrid2; }
    bool optionTicked() const;

    // The statements of the searches: the partner search from the partner
    // edits, the item search of StringGrid1 for a text.
    md::SearchQuery partnerSearch() const;
    md::SearchQuery itemSearch(const QString &text) const { return StringGrid1->searchQuery(text); }

    // A refusal of the save: its message and the control that takes the focus.
    struct Refusal {
        QString text;
        QWidget *focus = nullptr;
    };
    // The first check of the row that fails, then the numbers (every price,
    // quantity and amount of the lines, every typed amount).
    std::optional<Refusal> firstRefusal();

signals:
    // A document was saved (lists that show this type may refresh).
    void saved(const QString &number);

protected:
    md::LineGrid *lineGrid(md::Grid grid) const override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    // ---- hooks for what a row cannot say ----
    // A Check::Custom check of the row.
    virtual std::optional<Refusal> customCheck(int tag);
    // The document read from the form, after the header and lines.
    virtual void collect(docs::NewDocument &doc);
    // Writes the document on `conn` inside the save's transaction; returns
    // its number.
    virtual QString write(db::Connection &conn, docs::NewDocument &doc);
    // After the commit: the confirmation, the preview, then 连续新增 or close.
    virtual void finishSave(const QString &number);

private:
    void buildUi();
    void buildPartnerBox(int top);
    int buildDocBox(int top);
    void bindLists();
    std::optional<Refusal> check(const SaveCheck &c);
    std::optional<Refusal> numbers();
    QVector<stock::Line> stockLines(int grid) const;
    docs::NewDocument document();
    void showTotals(int grid);
    void findUnitsLater();
    // Lines with an item in any grid: what closing would throw away.
    bool holdsLines() const;

    const EntryDesc &m_desc;
    QString m_unitID;
    QHash<int, QLabel *> m_labels;   // by Ctl
    forms::DiscardQuestion m_discard;   // Esc, 退出 and the close box
};

// "材料" / "商品"
QString itemWord(md::ItemKind items);

} // namespace entry
