/*
 * Builds and runs the import dialog for items (materials or products, when an item side is given)
 * or for trading partners (when the side is null). Opening a file reads its Sheet1 into the table
 * model shown by the grid. Importing reads that same table back through sheet() and passes it to
 * the item or partner import inside one database action. The side decides the title, the layout
 * note, the column widths, the stock group with its warehouse list, and which import routine runs.
 */
#include "masterdata/frmimport.h"

#include "masterdata/imports.h"
#include "platform/msgbox.h"
#include "shell/datamodule/dm.h"
#include "shell/datamodule/lookups.h"
#include "shell/refusals.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// With no side this returns the fixed partner column order; otherwise the item column order, with
// the side's word put in place of each %1.
QString note(const md::ItemSide *side)
{
    if (!side)
        return QStringLiteral("打开的EXCEL文件的底部一定是Sheet1，表格头部顺序为单位类型、单位名称、联系人、联系电话、"
                              "联系地址、备注、应收金额、应付金额");
    const QString w = side->word;
    return QStringLiteral("打开的EXCEL文件的底部一定是Sheet1，表格头部顺序为%1分类、%1编号、%1名称、%1型号、"
                          "%1规格、单位、单价、库存数量、备注。")
        .arg(w);
}

} // namespace

QString TfrmImport::fileFilter()
{
    // The first filter offers both extensions together; the other two narrow the choice to one
    // format.
    return QStringLiteral("Excel文件(*.xls *.xlsx);;Excel 97-2003文件(*.xls);;Excel 2007文件(*.xlsx)");
}

// m_side is kept as given and not owned; a null side selects the partner variant everywhere below.
TfrmImport::TfrmImport(const md::ItemSide *itemSide, QWidget *owner) : forms::TDialog(owner), m_side(itemSide)
{
    setWindowTitle(m_side ? m_side->word + QStringLiteral("导入") : QStringLiteral("往来单位导入"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    resize(760, 520);

    GroupBox1 = new QGroupBox(QStringLiteral("打开EXCEL文件"), this);
    Label2 = new QLabel(note(m_side), GroupBox1);
    Label2->setWordWrap(true);
    Button1 = new QPushButton(QStringLiteral("打开"), GroupBox1);
    Button1->setObjectName(QStringLiteral("Button1"));
    auto *openRow = new QHBoxLayout(GroupBox1);
    openRow->addWidget(Label2, 1);
    openRow->addWidget(Button1);

    GroupBox2 = new QGroupBox(QStringLiteral("EXCEL数据"), this);
    // The model is parented to the dialog and persists across file opens: myOpen replaces its
    // table, and sheet() reads it at import time.
    m_model = new workbook::TableModel(this);
    DBGrid1 = new QTableView(GroupBox2);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setModel(m_model);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->verticalHeader()->setDefaultSectionSize(20);
    auto *gridBox = new QVBoxLayout(GroupBox2);
    gridBox->addWidget(DBGrid1);

    auto *main = new QVBoxLayout(this);
    main->addWidget(GroupBox1);
    main->addWidget(GroupBox2, 1);

    // Only item imports get the stock group; CheckBox1 and DBLookupComboBox1 stay null for
    // partners, so later uses test m_side first.
    if (m_side) {
        GroupBox3 = new QGroupBox(QStringLiteral("增加库存"), this);
        CheckBox1 = new QCheckBox(m_side->word + QStringLiteral("仓库"), GroupBox3);
        CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
        DBLookupComboBox1 = new QComboBox(GroupBox3);
        DBLookupComboBox1->setObjectName(QStringLiteral("DBLookupComboBox1"));
        DBLookupComboBox1->setMinimumWidth(150);
        auto *stockRow = new QHBoxLayout(GroupBox3);
        stockRow->addWidget(CheckBox1);
        stockRow->addWidget(DBLookupComboBox1);
        stockRow->addStretch();
        main->addWidget(GroupBox3);
        connect(DBLookupComboBox1, &QComboBox::activated, this, &TfrmImport::DBLookupComboBox1Click);
    } else {
        Label1 = new QLabel(QStringLiteral("注：单位名称重复将不导入。"), this);
        Label1->setObjectName(QStringLiteral("Label1"));
        main->addWidget(Label1);
    }
    main->addLayout(forms::buttonRow(this, QStringLiteral("导入"), &BitBtn1, &BitBtn2));
    // Enabled by myOpen only after a sheet with at least one row is loaded.
    BitBtn1->setEnabled(false);

    connect(Button1, &QPushButton::clicked, this, &TfrmImport::Button1Click);
    connect(BitBtn1, &QPushButton::clicked, this, &TfrmImport::BitBtn1Click);
    // FormCreate must run after DBLookupComboBox1 exists, because it binds that combo box.
    FormCreate();
}

void TfrmImport::FormCreate()
{
    if (!m_side)
        return;
    ui::guarded(this, [this] {
        // Material sides bind the SW_CL warehouse lookup; products bind SW_SP.
        dm::bindLookup(DBLookupComboBox1,
                       m_side->kind == md::ItemKind::Material ? dm::Lookup::SW_CL : dm::Lookup::SW_SP);
    });
}

void TfrmImport::DBLookupComboBox1Click()
{
    // Picking a warehouse implies that stock should be added, so its box is ticked; the null test
    // covers partner dialogs.
    if (CheckBox1)
        CheckBox1->setChecked(true);
}

void TfrmImport::Button1Click()
{
    const QString path = ui::openFileName(this, QStringLiteral("打开"), QString(), fileFilter());
    // An empty path means no file was chosen, so the loaded sheet and grid are left as they were.
    if (path.isEmpty())
        return;
    ui::guarded(this, [&] { myOpen(path); });
}

bool TfrmImport::myOpen(const QString &path)
{
    workbook::Table t;
    workbook::Failure failure;
    // A refused file empties the model, so BitBtn1Click's zero-row check stops an import even if
    // an earlier file had enabled the button.
    if (!workbook::readSheet(path, QStringLiteral("Sheet1"), &t, &failure)) {
        m_model->clear();
        GroupBox2->setTitle(QStringLiteral("EXCEL数据"));
        ui::error(this, shell::workbookRefusal(failure));
        return false;
    }
    m_model->setTable(t);
    // Widths follow the column order in the note: nine for items, eight for partners. The loop
    // stops at whichever is shorter, the width list or the sheet, so a five-column sheet sets only
    // the first five widths.
    const QList<int> widths = m_side ? QList<int>{80, 100, 200, 100, 100, 60, 60, 60, 80}
                                     : QList<int>{60, 140, 80, 120, 120, 100, 80, 80};
    for (int i = 0; i < widths.size() && i < m_model->columnCount(); ++i)
        DBGrid1->setColumnWidth(i, widths.at(i));
    // For example, a sheet with 12 data rows gives "EXCEL数据  共有 12 条数据".
    GroupBox2->setTitle(QStringLiteral("EXCEL数据  共有 %1 条数据").arg(t.rowCount()));
    if (t.rowCount() > 0)
        BitBtn1->setEnabled(true);
    return true;
}

void TfrmImport::BitBtn1Click()
{
    if (sheet().rowCount() == 0)
        return;
    QString warehouse;
    // A warehouse is required only when the stock box is ticked; otherwise importItems receives an
    // empty warehouse.
    if (m_side && CheckBox1->isChecked()) {
        warehouse = dm::lookupValue(DBLookupComboBox1);
        if (warehouse.isEmpty()) {
            ui::info(this, QStringLiteral("请选择 ") + m_side->word + QStringLiteral("仓库！"));
            DBLookupComboBox1->setFocus();
            return;
        }
    }
    int count = 0;
    // count receives what importItems or importUnits returns. If runAction reports failure, the
    // dialog stays open with the sheet still loaded.
    const bool done = dm::runAction(this, [&](db::Connection &conn) {
        count = m_side ? md::importItems(conn, *m_side, sheet(), warehouse) : md::importUnits(conn, sheet());
    });
    if (!done)
        return;
    ui::info(this, QStringLiteral("成功导入 %1 数据！").arg(count));
    // The dialog closes only after a completed import.
    accept();
}
