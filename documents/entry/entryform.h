#pragma once
// The entry dialog of the documents with a partner and a line grid: header,
// 99-line grid, totals, partner and item searches, validation and save. One
// class serves every such document type; what differs comes from the
// document registry and a small description (EntrySpec).

#include "masterdata/callers.h"
#include "platform/db.h"
#include "shell/schema/registry.h"

#include <QDialog>
#include <QPointer>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace entry {

// What one entry dialog differs in, beyond the registry.
struct EntrySpec {
    const char *code;              // registry code, also `myFrom` for the lookups
    const char *partnerBox;        // "供应商信息"
    const char *itemBox;           // title of the grid box
    const char *docBox;            // "采购信息"
    const char *dateLabel;         // "采购日期："
    const char *placeLabel;        // "材料仓库：" (or the delivery-date label of orders)
    const char *paidLabel;         // "付款金额："
    const char *payerLabel;        // "付  款  人："
    const char *methodLabel;       // "付款方式："
    bool searchNeedsWarehouse;     // the item search lists the chosen warehouse's stock
    bool searchAttributes;         // the item search also matches theF3 and theF4
    const char *lookupMode;        // myMode of the item dialog
    bool allPartnerEditsSearch;    // Enter in any of the four partner edits searches
    bool orderLink;                // keeps myDDNum (made from a product order)
};

const EntrySpec *specFor(const QString &code);

class TEntryForm : public QDialog, public md::LineGridTarget, public md::PartnerTarget {
    Q_OBJECT
public:
    TEntryForm(const QString &code, QWidget *owner);
    ~TEntryForm() override;

    const reg::DocType &docType() const { return *m_type; }
    const EntrySpec &spec() const { return *m_spec; }
    bool isMaterial() const { return m_type->itemSide == reg::Side::Material; }

    // Form state.
    QString myDDNum;   // the product order this document is made from

    // Operations of the form.
    void myNew();
    void myFindUnits();
    void myFindItem();   // myFindCL / myFindSP
    void myFindCL() { myFindItem(); }
    void myFindSP() { myFindItem(); }
    // Enter in the grid: the item search, then the move to the next cell.
    void gridEnter();
    // A cell of a line was edited by the user: recompute its amount, totals.
    void lineEdited(int row);
    // "保存". Returns the new number, or "" when nothing was saved.
    QString BitBtn1Click();

    // md::LineGridTarget
    int currentRow(md::Grid grid) const override;
    QString cell(md::Grid grid, int column, int row) const override;
    void setCell(md::Grid grid, int column, int row, const QString &text) override;
    void mySum() override;
    void mySum2() override {}
    void myZDCL(const QString &) override {}
    void focusCell(md::Grid grid, int column, int row) override;

    // md::PartnerTarget
    QString myUnitID() const override { return m_unitID; }
    void setMyUnitID(const QString &id) override { m_unitID = id; }
    QString partnerText(md::PartnerEdit edit) const override;
    void setPartnerText(md::PartnerEdit edit, const QString &text) override;
    void focusGrid() override;
    void focusEdit(md::PartnerEdit edit) override;

    // Controls, named as on the form.
    QGroupBox *GroupBox1 = nullptr;
    QLineEdit *Edit1 = nullptr, *Edit2 = nullptr, *Edit3 = nullptr, *Edit4 = nullptr;
    QTableWidget *StringGrid1 = nullptr;
    QDateEdit *DateTimePicker1 = nullptr;
    QComboBox *DBLookupComboBox1 = nullptr;   // warehouse
    QComboBox *DBLookupComboBox2 = nullptr;   // handler
    QComboBox *DBLookupComboBox3 = nullptr;   // payer
    QComboBox *DBLookupComboBox4 = nullptr;   // payment method
    QLineEdit *Edit5 = nullptr, *Edit6 = nullptr, *Edit7 = nullptr, *Edit8 = nullptr;
    QCheckBox *CheckBox1 = nullptr;
    QPushButton *BitBtn1 = nullptr, *BitBtn2 = nullptr;

    // The item and partner queries of the searches (for the lookup dialogs).
    struct Search {
        QString sql;
        db::Params params;
    };
    Search partnerSearch() const;
    Search itemSearch(const QString &text) const;

signals:
    // A document was saved (lists that show this type may refresh).
    void saved(const QString &number);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildUi();
    void clearLine(int row);
    void takeItemRow(const db::Query &q, int row);
    bool lineHasItem(int row) const;
    void moveToNextLine(int row);
    bool validate();
    QString itemCaption() const;   // "材料" / "商品"

    const reg::DocType *m_type;
    const EntrySpec *m_spec;
    QString m_unitID;
    bool m_filling = false;
};

// Opens the entry dialog of a document type from the menu.
TEntryForm *createEntryForm(const QString &code, QWidget *owner);

} // namespace entry

// The material purchase entry: the pattern every other entry follows.
class TfrmCG_In : public entry::TEntryForm {
    Q_OBJECT
public:
    explicit TfrmCG_In(QWidget *owner) : entry::TEntryForm(QStringLiteral("CG"), owner) {}
};

extern QPointer<TfrmCG_In> frmCG_In;
