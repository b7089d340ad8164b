#include "masterdata/frmsp_cl.h"

#include "masterdata/bom.h"
#include "masterdata/frmfind.h"
#include "masterdata/frmitem_in.h"
#include "masterdata/itemside.h"
#include "masterdata/records.h"
#include "platform/msgbox.h"
#include "shell/datamodule/dm.h"
#include "shell/runtime.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <memory>

namespace {

constexpr int kColumns = 11;   // 0..8 visible, 9 the material key, 10 unused

// Cell editor whose text reaches the cell with every change, so the line
// upkeep after a key sees what was typed.
class CellDelegate : public QStyledItemDelegate {
public:
    CellDelegate(QObject *keyFilter, QObject *parent) : QStyledItemDelegate(parent), m_keyFilter(keyFilter) {}
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QWidget *w = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto *e = qobject_cast<QLineEdit *>(w)) {
            QPersistentModelIndex at(index);
            QAbstractItemModel *model = const_cast<QAbstractItemModel *>(index.model());
            connect(e, &QLineEdit::textChanged, e, [model, at](const QString &text) {
                if (at.isValid())
                    model->setData(at, text, Qt::EditRole);
            });
            e->installEventFilter(m_keyFilter);
        }
        return w;
    }

private:
    QObject *m_keyFilter;
};

QLineEdit *productBox(QWidget *box, const QString &caption, int x, int y, int width, QLabel **label = nullptr)
{
    auto *l = new QLabel(caption, box);
    l->setGeometry(x - 64, y + 3, 62, 16);
    auto *e = new QLineEdit(box);
    e->setGeometry(x, y, width, 21);
    if (label)
        *label = l;
    return e;
}

} // namespace

TfrmSP_CL::TfrmSP_CL(QWidget *owner) : forms::TDialog(owner)
{
    setObjectName(QStringLiteral("frmSP_CL"));
    setWindowTitle(QStringLiteral("材料明细"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(900, 470);

    GroupBox1 = new QGroupBox(QStringLiteral("商品信息"), this);
    GroupBox1->setGeometry(16, 8, 849, 116);
    GroupBox1->setEnabled(false);
    Edit1 = productBox(GroupBox1, QStringLiteral("商品分类："), 80, 20, 129);
    Edit2 = productBox(GroupBox1, QStringLiteral("商品编号："), 288, 20, 129);
    Edit3 = productBox(GroupBox1, QStringLiteral("商品名称："), 496, 20, 337);
    Edit4 = productBox(GroupBox1, QString(), 80, 52, 129, &Label4);
    Edit5 = productBox(GroupBox1, QString(), 288, 52, 129, &Label5);
    Edit6 = productBox(GroupBox1, QStringLiteral("单位："), 496, 52, 129);
    Edit7 = productBox(GroupBox1, QStringLiteral("单价："), 704, 52, 129);
    Edit8 = productBox(GroupBox1, QStringLiteral("备注："), 80, 84, 753);
    int n = 1;
    for (QLineEdit *e : {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6, Edit7, Edit8})
        e->setObjectName(QStringLiteral("Edit%1").arg(n++));

    auto *lines = new QGroupBox(
        QStringLiteral("材料信息 在材料编号处录入材料编号或材料名称拼音首字母，按回车或鼠标双击..."), this);
    lines->setGeometry(16, 128, 849, 241);
    StringGrid1 = new QTableWidget(md::kLines, kColumns, lines);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setGeometry(8, 16, 833, 217);
    StringGrid1->verticalHeader()->hide();
    StringGrid1->verticalHeader()->setDefaultSectionSize(18);
    StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGrid1->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed);
    StringGrid1->setTabKeyNavigation(true);
    m_delegate = new CellDelegate(this, StringGrid1);
    StringGrid1->setItemDelegate(m_delegate);
    StringGrid1->installEventFilter(this);
    connect(StringGrid1, &QAbstractItemView::doubleClicked, this, [this] { ui::guarded(this, [this] { myFindCL(); }); });

    Label9 = new QLabel(this);
    Label9->setObjectName(QStringLiteral("Label9"));
    Label9->setGeometry(32, 384, 200, 16);
    Label10 = new QLabel(this);
    Label10->setObjectName(QStringLiteral("Label10"));
    Label10->setGeometry(240, 384, 300, 16);
    BitBtn1 = new QPushButton(QStringLiteral("保存"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(672, 389, 75, 25);
    BitBtn1->setAutoDefault(false);
    BitBtn2 = new QPushButton(QStringLiteral("退出"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setGeometry(776, 389, 75, 25);
    BitBtn2->setAutoDefault(false);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);

    // FormCreate
    Label4->setText(rt.theSPF3 + QStringLiteral("："));
    Label5->setText(rt.theSPF4 + QStringLiteral("："));
    myNew();
}

void TfrmSP_CL::myNew()
{
    const QStringList titles{QStringLiteral("序号"), QStringLiteral("材料编号"), QStringLiteral("材料名称"),
                             rt.theCLF3,             rt.theCLF4,             QStringLiteral("单位"),
                             QStringLiteral("单价"), QStringLiteral("数量"), QStringLiteral("金额"),
                             QString(),              QString()};
    StringGrid1->setHorizontalHeaderLabels(titles);
    const int widths[] = {30, 100, 210, 100, 100, 60, 60, 60, 80};
    for (int c = 0; c < 9; ++c)
        StringGrid1->setColumnWidth(c, widths[c]);
    StringGrid1->setColumnHidden(md::col::ID, true);
    StringGrid1->setColumnHidden(md::col::Stock, true);
    for (int r = 1; r <= md::kLines; ++r) {
        auto *label = new QTableWidgetItem(QStringLiteral("@ %1").arg(r));
        label->setFlags(Qt::ItemIsEnabled);
        StringGrid1->setItem(r - 1, 0, label);
        for (int c = 1; c < kColumns; ++c)
            setCell(c, r, QString());
    }
    setCurrent(md::col::Code, 1);
}

void TfrmSP_CL::myShowProduct(const QString &SPID)
{
    mySPID = SPID;
    rt.theSQL = QStringLiteral("SELECT theType, theNum, theName, theF3, theF4, theUnit, thePrice, Remark "
                               "FROM USP WHERE (ID = ?)");
    db::Query q(frmDM->ADOConnection1);
    q.open(rt.theSQL, {SPID.toLongLong()});
    const char *fields[] = {"theType", "theNum", "theName", "theF3", "theF4", "theUnit", "thePrice", "Remark"};
    QLineEdit *boxes[] = {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6, Edit7, Edit8};
    for (int i = 0; i < 8; ++i)
        boxes[i]->setText(q.field(QLatin1String(fields[i])));
}

void TfrmSP_CL::FormShow()
{
    ui::guarded(this, [this] { loadBill(); });
}

void TfrmSP_CL::loadBill()
{
    myNew();
    rt.theSQL = md::billSelect();
    db::Query q(frmDM->ADOConnection1);
    q.open(rt.theSQL, {mySPID.toLongLong()});
    int r = 1;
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
    mySum();
}

// ---- the grid as a line target ----

int TfrmSP_CL::line() const
{
    const int r = StringGrid1->currentRow();
    return r < 0 ? 1 : r + 1;
}

int TfrmSP_CL::column() const
{
    const int c = StringGrid1->currentColumn();
    return c < 0 ? md::col::Code : c;
}

void TfrmSP_CL::setCurrent(int column, int line)
{
    if (line < 1 || line > md::kLines || column < 0 || column >= kColumns)
        return;
    StringGrid1->setCurrentCell(line - 1, column);
}

bool TfrmSP_CL::hasMaterial(int line) const
{
    return !cell(md::col::ID, line).isEmpty();
}

int TfrmSP_CL::currentRow(md::Grid grid) const
{
    return grid == md::Grid::StringGrid1 ? line() : 0;
}

QString TfrmSP_CL::cell(md::Grid grid, int column, int row) const
{
    if (grid != md::Grid::StringGrid1 || row < 1 || row > md::kLines || column < 0 || column >= kColumns)
        return QString();
    const QTableWidgetItem *it = StringGrid1->item(row - 1, column);
    return it ? it->text() : QString();
}

void TfrmSP_CL::setCell(md::Grid grid, int column, int row, const QString &text)
{
    if (grid != md::Grid::StringGrid1 || row < 1 || row > md::kLines || column < 1 || column >= kColumns)
        return;
    QTableWidgetItem *it = StringGrid1->item(row - 1, column);
    if (!it) {
        it = new QTableWidgetItem;
        StringGrid1->setItem(row - 1, column, it);
    }
    if (it->text() != text)
        it->setText(text);
}

void TfrmSP_CL::focusCell(md::Grid grid, int column, int row)
{
    if (grid != md::Grid::StringGrid1)
        return;
    setCurrent(column, row);
    StringGrid1->setFocus();
}

void TfrmSP_CL::mySum()
{
    double count = 0, money = 0;
    for (int r = 1; r <= md::kLines; ++r) {
        if (!hasMaterial(r))
            continue;
        count += md::cellNum(cell(md::col::Count, r));
        money += md::cellNum(cell(md::col::Money, r));
    }
    Label9->setText(QStringLiteral("合计数量：") + dm::numText(count));
    Label10->setText(QStringLiteral("合计金额：") + dm::numText(money));
}

// ---- keys ----

bool TfrmSP_CL::StringGrid1KeyPress(QChar key)
{
    const bool enter = key == QLatin1Char('\r');
    if (enter)
        myFindCL();
    const int c = column();
    const int r = line();
    const bool has = hasMaterial(r);
    bool pass = true;
    if (c == md::col::Code && has)
        pass = enter || key == QLatin1Char('\b');
    else if (c >= md::col::Name && c <= md::col::Price)
        pass = false;
    else if (c == md::col::Money)
        pass = false;
    else if (c == md::col::Count)
        pass = enter || key == QLatin1Char('\b') || key == QLatin1Char('.') ||
               (key >= QLatin1Char('0') && key <= QLatin1Char('9'));
    if (enter && pass && has) {
        if (c == md::col::Code)
            setCurrent(md::col::Count, r);
        else if (c == md::col::Count)
            setCurrent(md::col::Code, r + 1);
    }
    return pass;
}

void TfrmSP_CL::StringGrid1KeyUp()
{
    const int r = line();
    if (cell(md::col::Code, r).isEmpty())
        for (int c = md::col::Name; c < kColumns; ++c)
            setCell(c, r, QString());
    if (hasMaterial(r)) {
        const double price = md::cellNum(cell(md::col::Price, r));
        const double count = md::cellNum(cell(md::col::Count, r));
        setCell(md::col::Money, r, dm::numText(price * count));
    }
    mySum();
}

bool TfrmSP_CL::keyPressed(QObject *from, QKeyEvent *event)
{
    QChar key;
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        key = QLatin1Char('\r');
    else if (event->key() == Qt::Key_Backspace)
        key = QLatin1Char('\b');
    else if (!event->text().isEmpty() && event->text().at(0).isPrint())
        key = event->text().at(0);
    else
        return false;   // navigation keys pass untouched

    if (key == QLatin1Char('\r')) {
        // Enter ends a cell edit first, then runs the rules.
        if (auto *editor = qobject_cast<QWidget *>(from); editor && from != StringGrid1) {
            emit m_delegate->commitData(editor);
            emit m_delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
        }
        ui::guarded(this, [this] { StringGrid1KeyPress(QLatin1Char('\r')); });
        StringGrid1->setFocus();
        return true;
    }
    bool pass = false;
    ui::guarded(this, [&] { pass = StringGrid1KeyPress(key); });
    return !pass;
}

bool TfrmSP_CL::eventFilter(QObject *watched, QEvent *event)
{
    const bool ours = watched == StringGrid1 || qobject_cast<QLineEdit *>(watched);
    if (ours && event->type() == QEvent::KeyPress) {
        if (keyPressed(watched, static_cast<QKeyEvent *>(event)))
            return true;
    } else if (ours && event->type() == QEvent::KeyRelease) {
        ui::guarded(this, [this] { StringGrid1KeyUp(); });
    }
    return QDialog::eventFilter(watched, event);
}

// ---- material search ----

void TfrmSP_CL::myFindCL()
{
    const int r = line();
    if (hasMaterial(r))
        return;
    const md::ItemSide &side = md::materialSide();
    db::Params params;
    const QString text = cell(md::col::Code, r);
    QString sql = md::itemSelect(side, false) + QStringLiteral("FROM UCL WHERE (theDel = '否') ");
    sql += md::matchClause(text, false, params);
    QStringList marks;
    for (int i = 1; i <= md::kLines; ++i)
        if (hasMaterial(i)) {
            marks << QStringLiteral("?");
            params << cell(md::col::ID, i).toLongLong();
        }
    if (!marks.isEmpty())
        sql += QStringLiteral(" AND (UCL.ID NOT IN (") + marks.join(QLatin1Char(',')) + QStringLiteral(")) ");
    sql += QStringLiteral("ORDER BY theName, theF3, theF4, theUnit ");

    std::unique_ptr<TfrmFindCL> find(new TfrmFindCL(this));
    find->prepare(QStringLiteral("SP"), this);
    rt.theSQL = sql;
    find->ADOQuery1.open(sql, params);
    const int found = find->ADOQuery1.recordCount();
    if (found > 1) {
        find->exec();
        return;
    }
    if (found == 1) {
        find->ADOQuery1.first();
        md::writeItemLine(*this, md::Grid::StringGrid1, r, md::pickItem(side, find->ADOQuery1), false);
        mySum();
        setCurrent(md::col::Code, r + 1);
        return;
    }
    find.reset();

    if (!text.isEmpty()) {
        // A material already on the bill, typed again: one more of it.
        db::Params fallbackParams;
        rt.theSQL = QStringLiteral("SELECT ID FROM UCL WHERE (theDel = '否') ") +
                    md::matchClause(text, false, fallbackParams);
        db::Query q(frmDM->ADOConnection1);
        q.open(rt.theSQL, fallbackParams);
        if (q.recordCount() == 1) {
            const QString id = q.field(QStringLiteral("ID"));
            for (int i = 1; i <= md::kLines; ++i) {
                if (cell(md::col::ID, i) != id)
                    continue;
                const double count = md::cellNum(cell(md::col::Count, i)) + 1;
                setCell(md::col::Count, i, dm::numText(count));
                setCell(md::col::Money, i, dm::numText(md::cellNum(cell(md::col::Price, i)) * count));
            }
            mySum();
            setCell(md::col::Code, r, QString());
            return;
        }
    }
    TfrmCL_In create(this);
    create.prepareForCaller(QStringLiteral("SP"), this);
    create.exec();
}

// ---- save ----

void TfrmSP_CL::BitBtn1Click()
{
    QVector<md::BillLine> lines;
    QVector<int> rows;
    for (int r = 1; r <= md::kLines; ++r) {
        if (!hasMaterial(r))
            continue;
        lines.push_back({cell(md::col::ID, r), cell(md::col::Price, r), cell(md::col::Count, r),
                         cell(md::col::Money, r)});
        rows.push_back(r);
    }
    if (lines.isEmpty()) {
        ui::info(this, QStringLiteral("材料信息 不能为空！ 请重新选择！"));
        StringGrid1->setFocus();
        return;
    }
    int which = 0;
    const int bad = md::firstBadBillLine(lines, &which);
    if (bad >= 0) {
        const QString titles[] = {QStringLiteral("单价"), QStringLiteral("数量"), QStringLiteral("金额")};
        const int columns[] = {md::col::Price, md::col::Count, md::col::Money};
        ui::info(this, md::notNumberText(titles[which]));
        focusCell(md::Grid::StringGrid1, columns[which], rows[bad]);
        return;
    }
    if (!dm::runAction(this, [&] { md::saveBill(mySPID, lines); }))
        return;
    ui::info(this, QStringLiteral("材料明细 保存成功！"));
    accept();
}
