#include "documents/entry/entryform.h"

#include "documents/effects.h"
#include "documents/entry/entrylookups.h"
#include "masterdata/itemside.h"
#include "masterdata/records.h"
#include "platform/msgbox.h"
#include "shell/datamodule/dm.h"
#include "shell/datamodule/lookups.h"
#include "shell/forms.h"
#include "shell/print/dmp.h"
#include "shell/runtime.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>
#include <QTableWidget>

QPointer<TfrmCG_In> frmCG_In;

namespace entry {

namespace {

// clang-format off
const EntrySpec kSpecs[] = {
    {"CG", "供应商信息", "材料信息 在材料编号处录入材料编号或材料名称拼音首字母，按回车或鼠标双击...", "采购信息",
     "采购日期：", "材料仓库：", "付款金额：", "付  款  人：", "付款方式：", true, false, "", true, true},
};
// clang-format on

QString S(const char *s) { return QString::fromUtf8(s); }

// Cells of the grid by line (1..99) and column (1..10): line r is row r-1,
// column c is column c-1 of the table.
constexpr int kColumns = 10;

// Editing of the cells: the code column takes any text, price and quantity
// only digits and ".", the other columns nothing. Enter is handed to the
// form, which searches and moves on.
class GridDelegate : public QStyledItemDelegate {
public:
    GridDelegate(TEntryForm *form) : QStyledItemDelegate(form), m_form(form) {}

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        auto *e = qobject_cast<QLineEdit *>(QStyledItemDelegate::createEditor(parent, option, index));
        if (e && (index.column() + 1 == md::col::Price || index.column() + 1 == md::col::Count))
            e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), e));
        return e;
    }

    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            auto *k = static_cast<QKeyEvent *>(event);
            if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
                auto *editor = qobject_cast<QWidget *>(object);
                emit const_cast<GridDelegate *>(this)->commitData(editor);
                emit const_cast<GridDelegate *>(this)->closeEditor(editor, QAbstractItemDelegate::NoHint);
                QMetaObject::invokeMethod(m_form, [f = QPointer<TEntryForm>(m_form)] { if (f) f->gridEnter(); },
                                          Qt::QueuedConnection);
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    TEntryForm *m_form;
};

QLineEdit *edit(QWidget *parent, int maxBytes)
{
    auto *e = new QLineEdit(parent);
    if (maxBytes > 0)
        forms::limitBytes(e, maxBytes);
    return e;
}

} // namespace

const EntrySpec *specFor(const QString &code)
{
    for (const auto &s : kSpecs)
        if (code == QLatin1String(s.code))
            return &s;
    return nullptr;
}

TEntryForm::TEntryForm(const QString &code, QWidget *owner)
    : QDialog(owner), m_type(reg::byCode(code)), m_spec(specFor(code))
{
    Q_ASSERT(m_type && m_spec);
    setObjectName(QStringLiteral("frm%1_In").arg(code));
    buildUi();
    // FormCreate: lists, their defaults, then a cleared form.
    ui::guarded(this, [&] {
        if (isMaterial())
            dm::DBComSW_CL(DBLookupComboBox1);
        else
            dm::DBComSW_SP(DBLookupComboBox1);
        dm::DBComWorker(DBLookupComboBox2);
        dm::DBComWorker(DBLookupComboBox3);
        dm::DBComMType(DBLookupComboBox4);
        dm::setLookupValue(DBLookupComboBox1, isMaterial() ? rt.theDefCLW : rt.theDefSPW);
        dm::setLookupValue(DBLookupComboBox2, rt.theDefMJ);
        dm::setLookupValue(DBLookupComboBox3, rt.theDefMW);
        dm::setLookupValue(DBLookupComboBox4, rt.theDefMT);
    });
    myNew();
}

TEntryForm::~TEntryForm() = default;

QString TEntryForm::itemCaption() const
{
    return isMaterial() ? QStringLiteral("材料") : QStringLiteral("商品");
}

void TEntryForm::buildUi()
{
    setWindowTitle(reg::qs(m_type->name));
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
    setFixedSize(900, 550);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(11);
    setFont(f);

    auto label = [](QWidget *parent, const QString &text, int x, int y) {
        auto *l = new QLabel(text, parent);
        l->move(x, y + 3);
        return l;
    };

    GroupBox1 = new QGroupBox(S(m_spec->partnerBox), this);
    GroupBox1->setGeometry(16, 8, 849, 86);
    Edit1 = edit(GroupBox1, 60);
    Edit2 = edit(GroupBox1, 20);
    Edit3 = edit(GroupBox1, 20);
    Edit4 = edit(GroupBox1, 60);
    label(GroupBox1, QStringLiteral("单位名称："), 16, 20);
    Edit1->setGeometry(80, 20, 337, 22);
    label(GroupBox1, QStringLiteral("录入单位名称的拼音首字母，按回车或鼠标双击..."), 432, 20);
    label(GroupBox1, QStringLiteral("联  系  人："), 16, 52);
    Edit2->setGeometry(80, 52, 129, 22);
    label(GroupBox1, QStringLiteral("联系电话："), 224, 52);
    Edit3->setGeometry(288, 52, 129, 22);
    label(GroupBox1, QStringLiteral("联系地址："), 432, 52);
    Edit4->setGeometry(496, 52, 337, 22);

    auto *gridBox = new QGroupBox(S(m_spec->itemBox), this);
    gridBox->setGeometry(16, 96, 849, 241);
    StringGrid1 = new QTableWidget(md::kLines, kColumns, gridBox);
    StringGrid1->setGeometry(8, 16, 833, 217);
    StringGrid1->setItemDelegate(new GridDelegate(this));
    StringGrid1->verticalHeader()->setDefaultSectionSize(18);
    StringGrid1->verticalHeader()->setMinimumWidth(36);
    StringGrid1->setColumnHidden(md::col::ID - 1, true);
    StringGrid1->setColumnHidden(md::col::Stock - 1, true);
    StringGrid1->setEditTriggers(QAbstractItemView::AllEditTriggers);
    StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGrid1->installEventFilter(this);
    connect(StringGrid1, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        if (!m_filling)
            ui::guarded(this, [&] { lineEdited(item->row() + 1); });
    });
    connect(StringGrid1, &QTableWidget::cellDoubleClicked, this, [this] { ui::guarded(this, [&] { myFindItem(); }); });

    auto *docBox = new QGroupBox(S(m_spec->docBox), this);
    docBox->setGeometry(16, 340, 849, 117);
    DateTimePicker1 = new QDateEdit(docBox);
    DateTimePicker1->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    DateTimePicker1->setCalendarPopup(true);
    DBLookupComboBox1 = new QComboBox(docBox);
    DBLookupComboBox2 = new QComboBox(docBox);
    DBLookupComboBox3 = new QComboBox(docBox);
    DBLookupComboBox4 = new QComboBox(docBox);
    Edit5 = edit(docBox, 0);
    Edit6 = edit(docBox, 0);
    Edit5->setEnabled(false);
    Edit6->setEnabled(false);
    Edit7 = edit(docBox, 0);
    forms::limitBytes(Edit7, 10, QStringLiteral("[0-9.]*"));
    Edit8 = edit(docBox, 100);
    const struct {
        const QString text;
        QWidget *w;
    } cells[] = {
        {S(m_spec->dateLabel), DateTimePicker1}, {S(m_spec->placeLabel), DBLookupComboBox1},
        {QStringLiteral("经  手  人："), DBLookupComboBox2}, {QStringLiteral("合计数量："), Edit5},
        {QStringLiteral("合计金额："), Edit6}, {S(m_spec->paidLabel), Edit7},
        {S(m_spec->payerLabel), DBLookupComboBox3}, {S(m_spec->methodLabel), DBLookupComboBox4},
    };
    for (int i = 0; i < 8; ++i) {
        const int x = 16 + (i % 4) * 208, y = 20 + (i / 4) * 32;
        label(docBox, cells[i].text, x, y);
        cells[i].w->setGeometry(x + 64, y, 129, 22);
    }
    label(docBox, QStringLiteral("备        注："), 16, 84);
    Edit8->setGeometry(80, 84, 753, 22);

    CheckBox1 = new QCheckBox(QStringLiteral("连续新增"), this);
    CheckBox1->move(96, 472);
    CheckBox1->setChecked(true);
    BitBtn1 = new QPushButton(QStringLiteral("保存"), this);
    BitBtn1->setGeometry(672, 470, 75, 25);
    BitBtn2 = new QPushButton(QStringLiteral("退出"), this);
    BitBtn2->setGeometry(776, 470, 75, 25);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    BitBtn1->setAutoDefault(false);
    BitBtn2->setAutoDefault(false);

    for (QLineEdit *e : {Edit1, Edit2, Edit3, Edit4}) {
        e->installEventFilter(this);
        if (e == Edit1 || m_spec->allPartnerEditsSearch)
            connect(e, &QLineEdit::returnPressed, this, [this] { ui::guarded(this, [&] { myFindUnits(); }); });
    }

    setTabOrder(Edit1, Edit2);
    setTabOrder(Edit2, Edit3);
    setTabOrder(Edit3, Edit4);
    setTabOrder(Edit4, StringGrid1);
    setTabOrder(StringGrid1, DateTimePicker1);
    QWidget *order[] = {DateTimePicker1, DBLookupComboBox1, DBLookupComboBox2, Edit5, Edit6, Edit7,
                        DBLookupComboBox3, DBLookupComboBox4, Edit8, BitBtn1, BitBtn2, CheckBox1};
    for (int i = 0; i + 1 < int(std::size(order)); ++i)
        setTabOrder(order[i], order[i + 1]);
}

bool TEntryForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonDblClick) {
        for (QLineEdit *e : {Edit1, Edit2, Edit3, Edit4})
            if (watched == e && (e == Edit1 || m_spec->allPartnerEditsSearch)) {
                ui::guarded(this, [&] { myFindUnits(); });
                return true;
            }
    }
    if (watched == StringGrid1 && event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            ui::guarded(this, [&] { gridEnter(); });
            return true;
        }
    }
    // Any key released in the grid, arrows and Tab included, recomputes the
    // current line and the totals (and so resets the amount paid).
    if (watched == StringGrid1 && event->type() == QEvent::KeyRelease && !static_cast<QKeyEvent *>(event)->isAutoRepeat())
        ui::guarded(this, [&] { lineEdited(currentRow(md::Grid::StringGrid1)); });
    return QDialog::eventFilter(watched, event);
}

void TEntryForm::myNew()
{
    m_filling = true;
    QStringList titles{itemCaption() + QStringLiteral("编号"), itemCaption() + QStringLiteral("名称"),
                       isMaterial() ? rt.theCLF3 : rt.theSPF3, isMaterial() ? rt.theCLF4 : rt.theSPF4,
                       QStringLiteral("单位"), QStringLiteral("单价"), QStringLiteral("数量"), QStringLiteral("金额"),
                       QString(), QString()};
    StringGrid1->setHorizontalHeaderLabels(titles);
    const int widths[] = {100, 210, 100, 100, 60, 60, 60, 80};
    for (int c = 0; c < 8; ++c)
        StringGrid1->setColumnWidth(c, widths[c]);
    QStringList rows;
    for (int r = 1; r <= md::kLines; ++r)
        rows << QStringLiteral("@ %1").arg(r);
    StringGrid1->setVerticalHeaderLabels(rows);
    for (int r = 1; r <= md::kLines; ++r)
        clearLine(r);
    m_filling = false;
    StringGrid1->setCurrentCell(0, 0);
    DateTimePicker1->setDate(QDate::fromString(rt.theWorkDate, QStringLiteral("yyyy-MM-dd")));
    m_unitID.clear();
    for (QLineEdit *e : {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6, Edit7, Edit8})
        e->clear();
}

// ------------------------------------------------------------------ the grid

QString TEntryForm::cell(md::Grid grid, int column, int row) const
{
    if (grid != md::Grid::StringGrid1 || row < 1 || row > md::kLines || column < 1 || column > kColumns)
        return QString();
    const QTableWidgetItem *i = StringGrid1->item(row - 1, column - 1);
    return i ? i->text() : QString();
}

void TEntryForm::setCell(md::Grid grid, int column, int row, const QString &text)
{
    if (grid != md::Grid::StringGrid1 || row < 1 || row > md::kLines || column < 1 || column > kColumns)
        return;
    const bool was = m_filling;
    m_filling = true;
    QTableWidgetItem *i = StringGrid1->item(row - 1, column - 1);
    if (!i) {
        i = new QTableWidgetItem;
        StringGrid1->setItem(row - 1, column - 1, i);
    }
    i->setText(text);
    // A picked item remembers its code: the code can then only be erased.
    if (column == md::col::ID) {
        QTableWidgetItem *code = StringGrid1->item(row - 1, md::col::Code - 1);
        if (code)
            code->setData(Qt::UserRole, text.isEmpty() ? QString() : code->text());
    }
    // Only the code (while the line has no item), price and quantity are typed.
    const bool editable = column == md::col::Price || column == md::col::Count || column == md::col::Code;
    i->setFlags(editable ? (Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable)
                         : (Qt::ItemIsEnabled | Qt::ItemIsSelectable));
    m_filling = was;
}

int TEntryForm::currentRow(md::Grid grid) const
{
    if (grid != md::Grid::StringGrid1)
        return 0;
    return qMax(1, StringGrid1->currentRow() + 1);
}

void TEntryForm::focusCell(md::Grid grid, int column, int row)
{
    if (grid != md::Grid::StringGrid1)
        return;
    StringGrid1->setCurrentCell(qBound(1, row, md::kLines) - 1, column - 1);
    StringGrid1->setFocus();
}

bool TEntryForm::lineHasItem(int row) const
{
    return !cell(md::Grid::StringGrid1, md::col::ID, row).isEmpty();
}

void TEntryForm::clearLine(int row)
{
    for (int c = 1; c <= kColumns; ++c)
        setCell(md::Grid::StringGrid1, c, row, QString());
}

void TEntryForm::lineEdited(int row)
{
    const auto G = md::Grid::StringGrid1;
    m_filling = true;
    if (cell(G, md::col::Code, row).isEmpty()) {
        clearLine(row);   // deleting the code erases the line
    } else if (lineHasItem(row)) {
        // The code of a picked item can only be erased, not changed.
        const QString code = StringGrid1->item(row - 1, 0)->data(Qt::UserRole).toString();
        if (!code.isEmpty() && cell(G, md::col::Code, row) != code)
            setCell(G, md::col::Code, row, code);
    }
    m_filling = false;
    if (lineHasItem(row)) {
        const double price = md::cellNum(cell(G, md::col::Price, row));
        const double count = md::cellNum(cell(G, md::col::Count, row));
        setCell(G, md::col::Money, row, dm::numText(price * count));
    }
    mySum();
}

void TEntryForm::mySum()
{
    double count = 0, money = 0;
    for (int r = 1; r <= md::kLines; ++r) {
        if (!lineHasItem(r))
            continue;
        count += dm::toNum(cell(md::Grid::StringGrid1, md::col::Count, r));
        money += dm::toNum(cell(md::Grid::StringGrid1, md::col::Money, r));
    }
    Edit5->setText(dm::numText(count));
    Edit6->setText(dm::numText(money));
    Edit7->setText(Edit6->text());
}

void TEntryForm::moveToNextLine(int row)
{
    // The last line stays the current line.
    focusCell(md::Grid::StringGrid1, md::col::Code, qMin(row + 1, md::kLines));
}

void TEntryForm::gridEnter()
{
    const int before = currentRow(md::Grid::StringGrid1);
    myFindItem();
    const int row = currentRow(md::Grid::StringGrid1);
    if (row != before || !lineHasItem(row))
        return;   // the search filled the line and moved on, or left it empty
    const int column = StringGrid1->currentColumn() + 1;
    if (column == md::col::Code)
        focusCell(md::Grid::StringGrid1, md::col::Price, row);
    else if (column == md::col::Price)
        focusCell(md::Grid::StringGrid1, md::col::Count, row);
    else if (column == md::col::Count)
        moveToNextLine(row);
}

// ------------------------------------------------------------ partner fields

QString TEntryForm::partnerText(md::PartnerEdit e) const
{
    switch (e) {
    case md::PartnerEdit::Edit1: return Edit1->text();
    case md::PartnerEdit::Edit2: return Edit2->text();
    case md::PartnerEdit::Edit3: return Edit3->text();
    case md::PartnerEdit::Edit4: return Edit4->text();
    case md::PartnerEdit::Edit7: return Edit7->text();
    }
    return QString();
}

void TEntryForm::setPartnerText(md::PartnerEdit e, const QString &text)
{
    switch (e) {
    case md::PartnerEdit::Edit1: Edit1->setText(text); break;
    case md::PartnerEdit::Edit2: Edit2->setText(text); break;
    case md::PartnerEdit::Edit3: Edit3->setText(text); break;
    case md::PartnerEdit::Edit4: Edit4->setText(text); break;
    case md::PartnerEdit::Edit7: Edit7->setText(text); break;
    }
}

void TEntryForm::focusGrid()
{
    StringGrid1->setFocus();
}

void TEntryForm::focusEdit(md::PartnerEdit e)
{
    switch (e) {
    case md::PartnerEdit::Edit1: Edit1->setFocus(); break;
    case md::PartnerEdit::Edit2: Edit2->setFocus(); break;
    case md::PartnerEdit::Edit3: Edit3->setFocus(); break;
    case md::PartnerEdit::Edit4: Edit4->setFocus(); break;
    case md::PartnerEdit::Edit7: Edit7->setFocus(); break;
    }
}

// ----------------------------------------------------------------- searches

TEntryForm::Search TEntryForm::partnerSearch() const
{
    const bool supplier = m_type->partner == reg::Partner::Supplier;
    Search s;
    s.sql = QStringLiteral("SELECT theName AS 单位名称, thePro AS 联系人, thePhone AS 联系电话, theAdd AS 联系地址, "
                           "Remark AS 备注, ID, theYS, theYF FROM SUnits WHERE (theDel = '否') AND (theType <> ?) ");
    s.params << (supplier ? QStringLiteral("客户") : QStringLiteral("供应商"));
    if (!Edit1->text().isEmpty()) {
        s.sql += QStringLiteral("AND (theName LIKE '%' || ? || '%' OR thePY LIKE '%' || ? || '%') ");
        s.params << Edit1->text() << Edit1->text();
    }
    const struct {
        QLineEdit *e;
        const char *col;
    } more[] = {{Edit2, "thePro"}, {Edit3, "thePhone"}, {Edit4, "theAdd"}};
    for (const auto &m : more)
        if (!m.e->text().isEmpty()) {
            s.sql += QStringLiteral("AND (%1 LIKE '%' || ? || '%') ").arg(QLatin1String(m.col));
            s.params << m.e->text();
        }
    s.sql += QStringLiteral("ORDER BY theName, thePro, thePhone ");
    return s;
}

void TEntryForm::myFindUnits()
{
    const Search s = partnerSearch();
    rt.theSQL = s.sql;
    db::Query q(frmDM->ADOConnection1);
    q.open(s.sql, s.params);
    if (q.recordCount() == 1) {
        md::writePartner(*this, *md::partnerCaller(QString::fromLatin1(m_spec->code)), q.field(QStringLiteral("ID")),
                         q.field(QStringLiteral("单位名称")), q.field(QStringLiteral("联系人")),
                         q.field(QStringLiteral("联系电话")), q.field(QStringLiteral("联系地址")));
    } else if (q.recordCount() > 1) {
        lookups::showFindUnits(this, QString::fromLatin1(m_spec->code), s.sql, s.params);
    } else {
        lookups::showNewPartner(this, QString::fromLatin1(m_spec->code));
    }
}

TEntryForm::Search TEntryForm::itemSearch(const QString &text) const
{
    const md::ItemSide &side = isMaterial() ? md::materialSide() : md::productSide();
    const QString stock = isMaterial() ? QStringLiteral("UCL_KC") : QStringLiteral("USP_KC");
    const QString key = isMaterial() ? QStringLiteral("CLID") : QStringLiteral("SPID");
    Search s;
    s.sql = md::itemSelect(side, m_spec->searchNeedsWarehouse);
    if (m_spec->searchNeedsWarehouse) {
        s.sql += QStringLiteral("FROM %1 INNER JOIN %2 ON %1.ID = %2.%3 WHERE (theDel = '否') AND (theCK = ?) ")
                     .arg(side.table, stock, key);
        s.params << DBLookupComboBox1->currentText();
    } else {
        s.sql += QStringLiteral("FROM %1 WHERE (theDel = '否') ").arg(side.table);
    }
    s.sql += md::matchClause(text, m_spec->searchAttributes, s.params);
    // An item already on the document is not offered again.
    QStringList keys;
    for (int r = 1; r <= md::kLines; ++r)
        if (lineHasItem(r)) {
            keys << QStringLiteral("?");
            s.params << cell(md::Grid::StringGrid1, md::col::ID, r).toLongLong();
        }
    if (!keys.isEmpty())
        s.sql += QStringLiteral(" AND (%1.ID NOT IN (%2))").arg(side.table, keys.join(QStringLiteral(", ")));
    s.sql += QStringLiteral(" ORDER BY theName, theF3, theF4, theUnit ");
    return s;
}

void TEntryForm::takeItemRow(const db::Query &q, int row)
{
    const md::ItemSide &side = isMaterial() ? md::materialSide() : md::productSide();
    const md::PickedItem item = md::pickItem(side, q);
    md::writeItemLine(*this, md::Grid::StringGrid1, row, item, false);
}

void TEntryForm::myFindItem()
{
    const auto G = md::Grid::StringGrid1;
    const int row = currentRow(G);
    if (lineHasItem(row))
        return;
    const QString text = cell(G, md::col::Code, row);
    if (m_spec->searchNeedsWarehouse && DBLookupComboBox1->currentText().isEmpty()) {
        ui::info(this, QStringLiteral("请选择 %1仓库！").arg(itemCaption()));
        DBLookupComboBox1->setFocus();
        return;
    }
    const Search s = itemSearch(text);
    rt.theSQL = s.sql;
    db::Query q(frmDM->ADOConnection1);
    q.open(s.sql, s.params);
    if (q.recordCount() > 1) {
        lookups::showFindItem(this, isMaterial(), QString::fromLatin1(m_spec->code), s.sql, s.params);
        return;
    }
    if (q.recordCount() == 1) {
        takeItemRow(q, row);
        mySum();
        moveToNextLine(row);
        return;
    }
    if (!text.isEmpty()) {
        // An item already on the document: one more of it.
        db::Params params;
        rt.theSQL = QStringLiteral("SELECT ID FROM %1 WHERE (theDel = '否') ").arg(isMaterial() ? QStringLiteral("UCL") : QStringLiteral("USP")) +
                    md::matchClause(text, true, params);
        db::Query one(frmDM->ADOConnection1);
        one.open(rt.theSQL, params);
        if (one.recordCount() == 1) {
            const QString id = one.field(QStringLiteral("ID"));
            for (int r = 1; r <= md::kLines; ++r) {
                if (cell(G, md::col::ID, r) != id)
                    continue;
                const double count = dm::toNum(cell(G, md::col::Count, r)) + 1;
                setCell(G, md::col::Count, r, dm::numText(count));
                setCell(G, md::col::Money, r, dm::numText(dm::toNum(cell(G, md::col::Price, r)) * count));
                mySum();
            }
            setCell(G, md::col::Code, row, QString());
            return;
        }
    }
    lookups::showNewItem(this, isMaterial(), QString::fromLatin1(m_spec->code));
}

// --------------------------------------------------------------------- save

bool TEntryForm::validate()
{
    const auto G = md::Grid::StringGrid1;
    const QString side = m_type->partner == reg::Partner::Supplier ? QStringLiteral("供应商") : QStringLiteral("客户");
    auto refuse = [&](const QString &text, QWidget *focus) {
        ui::info(this, text);
        focus->setFocus();
        return false;
    };
    if (Edit1->text().isEmpty() || m_unitID.isEmpty())
        return refuse(side + QStringLiteral(" 不能为空！"), Edit1);
    bool any = false;
    for (int r = 1; r <= md::kLines && !any; ++r)
        any = lineHasItem(r);
    if (!any)
        return refuse(itemCaption() + QStringLiteral("信息 不能为空！ 请重新选择！"), StringGrid1);
    if (DBLookupComboBox1->currentText().isEmpty())
        return refuse(QStringLiteral("请选择 %1仓库！").arg(itemCaption()), DBLookupComboBox1);
    if (DBLookupComboBox2->currentText().isEmpty())
        return refuse(QStringLiteral("请选择 经手人！"), DBLookupComboBox2);
    const QString payer = S(m_spec->payerLabel).remove(QLatin1Char(' ')).remove(QStringLiteral("："));
    if (DBLookupComboBox3->currentText().isEmpty())
        return refuse(QStringLiteral("请选择 %1！").arg(payer), DBLookupComboBox3);
    const QString method = S(m_spec->methodLabel).remove(QStringLiteral("："));
    if (DBLookupComboBox4->currentText().isEmpty())
        return refuse(QStringLiteral("请选择 %1！").arg(method), DBLookupComboBox4);

    // Every number is read before anything is written, so a save never stops
    // halfway on a cell that is not a number.
    double v = 0;
    for (int r = 1; r <= md::kLines; ++r) {
        if (!lineHasItem(r))
            continue;
        for (int c : {md::col::Price, md::col::Count, md::col::Money})
            if (!dm::parseNum(cell(G, c, r), &v)) {
                focusCell(G, c, r);
                return refuse(md::notNumberText(StringGrid1->horizontalHeaderItem(c - 1)->text()), StringGrid1);
            }
    }
    if (!dm::parseNum(Edit7->text(), &v))
        return refuse(md::notNumberText(S(m_spec->paidLabel).remove(QStringLiteral("："))), Edit7);

    // Issues beyond stock, for the types that test it.
    const reg::Side checked = m_type->stockCheck;
    if (checked != reg::Side::None) {
        const QString sw = checked == reg::Side::Material ? rt.theCLFKC : rt.theSPFKC;
        if (sw == QStringLiteral("否"))
            for (int r = 1; r <= md::kLines; ++r)
                if (lineHasItem(r) && dm::toNum(cell(G, md::col::Count, r)) > dm::toNum(cell(G, md::col::Stock, r)))
                    return refuse(cell(G, md::col::Name, r) + QStringLiteral(" 库存数量不足！"), StringGrid1);
    }
    return true;
}

QString TEntryForm::BitBtn1Click()
{
    if (!validate())
        return QString();
    const auto G = md::Grid::StringGrid1;
    docs::NewDocument doc;
    doc.type = m_type;
    auto num = [](QLineEdit *e) { return dm::toNum(e->text()); };
    doc.header = {{QStringLiteral("myDate"), DateTimePicker1->date().toString(QStringLiteral("yyyy-MM-dd"))},
                  {QStringLiteral("UID"), m_unitID.toLongLong()},
                  {QStringLiteral("theJSR"), DBLookupComboBox2->currentText()},
                  {QStringLiteral("theCount"), num(Edit5)},
                  {QStringLiteral("theMoney"), num(Edit6)},
                  {QStringLiteral("theSJ"), num(Edit7)},
                  {QStringLiteral("theMW"), DBLookupComboBox3->currentText()},
                  {QStringLiteral("theMT"), DBLookupComboBox4->currentText()},
                  {QStringLiteral("Remark"), Edit8->text()}};
    doc.header.insert(QStringLiteral("theCK"), DBLookupComboBox1->currentText());
    for (int r = 1; r <= md::kLines; ++r)
        if (lineHasItem(r))
            doc.lines[0].append({cell(G, md::col::ID, r).toLongLong(), dm::toNum(cell(G, md::col::Price, r)),
                                 dm::toNum(cell(G, md::col::Count, r)), dm::toNum(cell(G, md::col::Money, r))});
    if (m_spec->orderLink)
        doc.orderNum = myDDNum;

    QString number;
    if (!dm::runAction(this, [&] { number = docs::save(doc); }))
        return QString();
    emit saved(number);
    ui::info(this, reg::qs(m_type->name) + QStringLiteral(" 保存成功！"));
    if (rt.mayPrint() && frmDMP)
        frmDMP->Print(QString::fromLatin1(m_type->code), number);
    if (CheckBox1->isChecked()) {
        myNew();
        Edit1->setFocus();
    } else {
        accept();
    }
    return number;
}

TEntryForm *createEntryForm(const QString &code, QWidget *owner)
{
    if (code == QLatin1String("CG")) {
        auto *f = new TfrmCG_In(owner);
        frmCG_In = f;
        return f;
    }
    return specFor(code) ? new TEntryForm(code, owner) : nullptr;
}

} // namespace entry
