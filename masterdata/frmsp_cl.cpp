/*
 * Implements the bill-of-materials dialog for one product: read-only product boxes, a LineGrid of
 * material lines, and totals. myShowProduct sets mySPID and fills the boxes. FormShow loads that
 * product's lines and keeps a snapshot in m_shown; reject compares billLines() with that snapshot
 * to decide whether to ask before discarding. Saving gathers every line with a material and, in
 * one database action, checks that the product is still live, that there is at least one line and
 * that the grid has no fault, then replaces the bill. The dialog serves as the grid's host,
 * forwarding cell access, cursor moves and totals to StringGrid1.
 */
#include "masterdata/frmsp_cl.h"

#include "masterdata/bom.h"
#include "masterdata/records.h"
#include "platform/msgbox.h"
#include "shell/datamodule/dm.h"
#include "shell/datamodule/runvalues.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

QLineEdit *productBox(QWidget *box, const QString &caption, int x, int y, int width, QLabel **label = nullptr)
{
    // Each caption is placed 64 pixels left of its box and 3 lower, so a box at x=80, y=20 gets
    // its label at 16, 23.
    auto *l = new QLabel(caption, box);
    l->setGeometry(x - 64, y + 3, 62, 16);
    auto *e = new QLineEdit(box);
    e->setGeometry(x, y, width, 21);
    // The optional out-parameter returns the label, so its caption can be set later, as for Label4
    // and Label5.
    if (label)
        *label = l;
    return e;
}

} // namespace

// Lines hold materials whose price cannot be edited; a code with no match is handled as
// NotFound::NewItem.
const md::GridRules TfrmSP_CL::kGridRules{
    .items = md::ItemKind::Material,
    .priceEditable = false,
    .fiveFields = false,
    .fiveFieldFallback = false,
    .notFound = md::NotFound::NewItem,
};

TfrmSP_CL::TfrmSP_CL(QWidget *owner) : forms::TDialog(owner)
{
    setObjectName(QStringLiteral("frmSP_CL"));
    setWindowTitle(QStringLiteral("材料明细"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(900, 470);

    GroupBox1 = new QGroupBox(QStringLiteral("商品信息"), this);
    GroupBox1->setGeometry(16, 8, 849, 116);
    // The whole group is disabled, which makes the product boxes display only.
    GroupBox1->setEnabled(false);
    Edit1 = productBox(GroupBox1, QStringLiteral("商品分类："), 80, 20, 129);
    Edit2 = productBox(GroupBox1, QStringLiteral("商品编号："), 288, 20, 129);
    Edit3 = productBox(GroupBox1, QStringLiteral("商品名称："), 496, 20, 337);
    Edit4 = productBox(GroupBox1, QString(), 80, 52, 129, &Label4);
    Edit5 = productBox(GroupBox1, QString(), 288, 52, 129, &Label5);
    Edit6 = productBox(GroupBox1, QStringLiteral("单位："), 496, 52, 129);
    Edit7 = productBox(GroupBox1, QStringLiteral("单价："), 704, 52, 129);
    Edit8 = productBox(GroupBox1, QStringLiteral("备注："), 80, 84, 753);
    // Object names run Edit1 to Edit8 in the order of this list.
    int n = 1;
    for (QLineEdit *e : {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6, Edit7, Edit8})
        e->setObjectName(QStringLiteral("Edit%1").arg(n++));

    auto *lines = new QGroupBox(md::gridBoxCaption(md::materialSide()), this);
    lines->setGeometry(16, 128, 849, 241);
    StringGrid1 = new md::LineGrid(kGridRules, lines);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setGeometry(8, 16, 833, 217);
    // attach ties the grid to this dialog under md::Grid::StringGrid1, which lineGrid() maps back
    // to this same grid.
    StringGrid1->attach(this, md::Grid::StringGrid1, "SP");

    Label9 = new QLabel(this);
    Label9->setObjectName(QStringLiteral("Label9"));
    Label9->setGeometry(32, 384, 200, 16);
    Label10 = new QLabel(this);
    Label10->setObjectName(QStringLiteral("Label10"));
    Label10->setGeometry(240, 384, 300, 16);
    BitBtn1 = new QPushButton(QStringLiteral("保存"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(672, 389, 75, 25);
    // With auto-default off, Enter, which the grid handles as a key, does not trigger 保存.
    BitBtn1->setAutoDefault(false);
    BitBtn2 = new QPushButton(QStringLiteral("退出"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setGeometry(776, 389, 75, 25);
    BitBtn2->setAutoDefault(false);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    // 退出 goes through reject, so it asks the same question as Esc and the close box.
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);

    // FormCreate
    Label4->setText(rt.theSPF3 + QStringLiteral("："));
    Label5->setText(rt.theSPF4 + QStringLiteral("："));
    // Only empties the grid; the bill's lines are loaded later, in FormShow.
    myNew();
}

void TfrmSP_CL::myNew()
{
    StringGrid1->clearLines();
}

void TfrmSP_CL::myShowProduct(const QString &SPID)
{
    mySPID = SPID;
    const QString sql = QStringLiteral("SELECT theType, theNum, theName, theF3, theF4, theUnit, thePrice, Remark "
                                       "FROM USP WHERE (ID = ?)");
    db::Query q(frmDM->ADOConnection1);
    q.open(sql, {SPID.toLongLong()});
    const char *fields[] = {"theType", "theNum", "theName", "theF3", "theF4", "theUnit", "thePrice", "Remark"};
    QLineEdit *boxes[] = {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6, Edit7, Edit8};
    // Boxes and field names pair one to one, eight of each, in the same order.
    for (int i = 0; i < 8; ++i)
        boxes[i]->setText(q.field(QLatin1String(fields[i])));
}

void TfrmSP_CL::FormShow()
{
    ui::guarded(this, [this] { loadBill(); });
    // The snapshot is taken right after loading, so only edits made afterwards count as changes in
    // reject.
    m_shown = billLines();
}

void TfrmSP_CL::loadBill()
{
    // Emptying the grid first keeps lines from an earlier load from lingering.
    myNew();
    const QString sql = md::billSelect();
    db::Query q(frmDM->ADOConnection1);
    q.open(sql, {mySPID.toLongLong()});
    int r = 1;
    // Lines are numbered from 1, and rows beyond md::kLines are not shown.
    for (q.first(); !q.eof() && r <= md::kLines; q.next(), ++r) {
        setCell(md::col::Code, r, q.field(QStringLiteral("材料编号")));
        setCell(md::col::Name, r, q.field(QStringLiteral("材料名称")));
        setCell(md::col::F3, r, q.field(md::kAliasF3));
        setCell(md::col::F4, r, q.field(md::kAliasF4));
        setCell(md::col::Unit, r, q.field(md::kAliasUnit));
        setCell(md::col::Price, r, q.field(md::kAliasPrice));
        setCell(md::col::Count, r, q.field(QStringLiteral("数量")));
        setCell(md::col::Money, r, q.field(QStringLiteral("金额")));
        setCell(md::col::ID, r, q.field(md::kAliasID));
    }
    // Totals are recomputed once, after all lines are filled.
    mySum();
}

void TfrmSP_CL::mySum()
{
    const md::Totals t = StringGrid1->totals();
    Label9->setText(QStringLiteral("合计数量：") + dm::numText(t.count));
    Label10->setText(QStringLiteral("合计金额：") + dm::numText(t.money));
}

// ---- closing ----

QStringList TfrmSP_CL::billLines() const
{
    QStringList lines;
    // Each line with a material becomes "ID|price|count|money"; for example, material 17 at 2.5
    // times 4 gives "17|2.5|4|10". Moving a line to another position also changes the list.
    for (const int r : StringGrid1->itemLines())
        lines << QStringList{cell(md::col::ID, r), cell(md::col::Price, r), cell(md::col::Count, r),
                             cell(md::col::Money, r)}
                     .join(QLatin1Char('|'));
    return lines;
}

bool TfrmSP_CL::billEdited() const
{
    return billLines() != m_shown;
}

void TfrmSP_CL::reject()
{
    const QString product = Edit3->text();
    // The question names the product, for example "书桌 的材料明细", or says plain 材料明细 when there is no
    // name.
    const QString bill = product.isEmpty() ? QStringLiteral("材料明细") : product + QStringLiteral(" 的材料明细");
    m_discard.closeOrAsk(this, billEdited(), bill);
}

// ---- save ----

void TfrmSP_CL::BitBtn1Click()
{
    // A quantity refused while it was typed, its box not shown yet.
    if (StringGrid1->tellRefusedEdit())
        return;
    QVector<md::BillLine> lines;
    // Every line from 1 to md::kLines is scanned, and lines without a material are skipped, so
    // gaps in the grid do not matter.
    for (int r = 1; r <= md::kLines; ++r) {
        if (!hasMaterial(r))
            continue;
        lines.push_back({cell(md::col::ID, r), cell(md::col::Price, r), cell(md::col::Count, r),
                         cell(md::col::Money, r)});
    }
    // One transaction: the product must still be live (another copy may
    // have deleted it while the bill was open), then the checks of the
    // lines, then the write. A refusal is shown after the rollback.
    if (!dm::runAction(this, [&](db::Connection &conn) {
            // The deletion message uses the code and name shown in Edit2 and Edit3.
            md::requireLive(conn, QStringLiteral("USP"), mySPID.toLongLong(),
                            md::deletedItemText(md::productSide().word, Edit2->text(), Edit3->text()));
            if (lines.isEmpty())
                throw ui::Refusal(QStringLiteral("材料信息 不能为空！ 请重新选择！"), StringGrid1);
            if (const auto fault = StringGrid1->firstFault()) {
                // The cursor is moved to the faulty cell before the refusal is shown.
                StringGrid1->setCurrent(fault->column, fault->line);
                throw ui::Refusal(fault->text, StringGrid1);
            }
            // The stored bill is replaced by exactly the collected lines.
            md::saveBill(conn, mySPID, lines);
        }))
        return;
    ui::info(this, QStringLiteral("材料明细 保存成功！"));
    accept();
}
