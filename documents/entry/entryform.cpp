#include "documents/entry/entryform.h"

#include "masterdata/frmfind.h"
#include "masterdata/frmunits_in.h"
#include "masterdata/records.h"
#include "platform/msgbox.h"
#include "platform/wholetext.h"
#include "shell/datamodule/dm.h"
#include "shell/datamodule/lookups.h"
#include "shell/figurefield.h"
#include "shell/forms.h"
#include "shell/print/dmp.h"
#include "shell/runtime.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QFocusEvent>
#include <QMouseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <memory>
#include <utility>

namespace entry {

namespace {

QString S(const char *s)
{
    return QString::fromUtf8(s);
}

// "经  手  人：" -> "经手人": a caption as the messages name it.
QString compact(const char *label)
{
    return S(label).remove(QLatin1Char(' ')).remove(QStringLiteral("："));
}

const char *ctlName(Ctl at)
{
    switch (at) {
    case Ctl::None: break;
    case Ctl::DateTimePicker1: return "DateTimePicker1";
    case Ctl::DateTimePicker2: return "DateTimePicker2";
    case Ctl::DBLookupComboBox1: return "DBLookupComboBox1";
    case Ctl::DBLookupComboBox2: return "DBLookupComboBox2";
    case Ctl::DBLookupComboBox3: return "DBLookupComboBox3";
    case Ctl::DBLookupComboBox4: return "DBLookupComboBox4";
    case Ctl::Edit1: return "Edit1";
    case Ctl::Edit2: return "Edit2";
    case Ctl::Edit3: return "Edit3";
    case Ctl::Edit4: return "Edit4";
    case Ctl::Edit5: return "Edit5";
    case Ctl::Edit6: return "Edit6";
    case Ctl::Edit7: return "Edit7";
    case Ctl::Edit8: return "Edit8";
    }
    return "";
}

enum class Kind { Date, List, Edit };

Kind kindOf(Field f)
{
    switch (f) {
    case Field::Date:
    case Field::DueDate: return Kind::Date;
    case Field::Warehouse:
    case Field::Handler:
    case Field::Person:
    case Field::Payer:
    case Field::Method:
    case Field::ExpenseName: return Kind::List;
    default: return Kind::Edit;
    }
}

md::ItemKind kindOfSide(reg::Side side)
{
    return side == reg::Side::Product ? md::ItemKind::Product : md::ItemKind::Material;
}

QDate workDate()
{
    return QDate::fromString(rt.theWorkDate, QStringLiteral("yyyy-MM-dd"));
}

QLineEdit *lineEdit(QWidget *parent, int maxBytes)
{
    auto *e = new QLineEdit(parent);
    if (maxBytes > 0)
        forms::limitBytes(e, maxBytes);
    return e;
}

// A total the form computes: read in the normal text colour, never typed
// into, passed over by Tab; a click selects it for copying; a number wider
// than the box shows whole on hover.
void totalBox(QLineEdit *e)
{
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::ClickFocus);
    ui::tipWholeText(e);
}

// A field the form fills with an amount (the amount paid from the total, a
// receipt's amount from what is owed): while it holds a figure the clerk
// has not touched since he came to it, coming to it selects that figure,
// so what he types replaces it, however he comes: by Tab or Shift+Tab (as
// any field), by a click, where the form puts him (after a partner pick),
// and back to the window when it was filled meanwhile (a pick in a lookup
// dialog puts him there while the dialog is still open). A figure filled
// while he is in the field is selected at once. Once he has typed or
// clicked in it, a click puts the cursor as in any field, and back from a
// box or a menu the field is as he left it.
class SelectsOnEntry : public QObject {
public:
    explicit SelectsOnEntry(QLineEdit *edit) : QObject(edit), m_edit(edit)
    {
        edit->installEventFilter(this);
        // A figure the form writes is untouched again (typing marks the text modified).
        connect(edit, &QLineEdit::textChanged, this, [this] {
            if (m_edit->isModified())
                return;
            m_untouched = true;
            if (m_edit->hasFocus())
                m_edit->selectAll();
            else
                m_filledAway = true;
        });
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::FocusIn: {
            const Qt::FocusReason why = static_cast<QFocusEvent *>(event)->reason();
            const bool filledAway = std::exchange(m_filledAway, false);
            // Back to the window (a box or dialog closed, a menu) with the
            // field as the clerk left it: nothing changes.
            if ((why == Qt::ActiveWindowFocusReason || why == Qt::PopupFocusReason) && !filledAway)
                break;
            m_untouched = true;
            if (why != Qt::MouseFocusReason)
                m_edit->selectAll();   // the press of a click selects it below
            break;
        }
        case QEvent::KeyPress: m_untouched = false; break;
        case QEvent::MouseButtonPress:
            if (m_untouched && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
                // The press would put the cursor where it lands instead.
                m_untouched = false;
                m_edit->selectAll();
                return true;
            }
            m_untouched = false;
            break;
        default: break;
        }
        return false;
    }

private:
    QLineEdit *m_edit;
    bool m_untouched = true;
    bool m_filledAway = false;   // filled since the clerk was last in the field
};

} // namespace

QString itemWord(md::ItemKind items)
{
    return md::itemSide(items).word;
}

TEntryForm::TEntryForm(reg::Doc doc, QWidget *owner) : TEntryForm(entry::desc(doc), owner) {}

TEntryForm::TEntryForm(const EntryDesc &desc, QWidget *owner) : QDialog(owner), m_desc(desc)
{
    setObjectName(S(docType().entryForm).mid(1));   // "frmCG_In"
    buildUi();
    // FormCreate: the lists and their defaults, then a cleared form.
    ui::guarded(this, [this] { bindLists(); });
    myNew();
}

TEntryForm::~TEntryForm() = default;

// ------------------------------------------------------------------ layout

void TEntryForm::buildUi()
{
    setWindowTitle(reg::qs(docType().name));
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(11);
    setFont(f);

    int top = 8;
    if (m_desc.partner.caption) {
        buildPartnerBox(top);
        top += 88;
    }
    for (int g = 0; g < m_desc.gridCount; ++g) {
        const GridDesc &gd = m_desc.grids[g];
        auto *box = new QGroupBox(md::gridBoxCaption(md::itemSide(gd.rules.items)), this);
        box->setGeometry(16, top, 849, m_desc.gridBoxHeight);
        auto *lg = new md::LineGrid(gd.rules, box);
        lg->setGeometry(8, 16, 833, m_desc.gridBoxHeight - 24);
        const md::Grid name = g == 0 ? md::Grid::StringGrid1 : md::Grid::StringGrid2;
        lg->setObjectName(g == 0 ? QStringLiteral("StringGrid1") : QStringLiteral("StringGrid2"));
        lg->attach(this, name, docType().code);
        (g == 0 ? StringGrid1 : StringGrid2) = lg;
        top += m_desc.gridBoxHeight + 3;
    }
    const int bottom = buildDocBox(top) + 13;
    for (int g = 0; g < m_desc.gridCount; ++g) {
        grid(g)->setWarehouse(qobject_cast<QComboBox *>(control(m_desc.grids[g].warehouse)));
        // The totals saved with the document: a line that would take one
        // beyond the number rule is refused as it arrives.
        QString count, money;
        for (const FieldDesc &fd : m_desc.fieldList())
            if (fd.grid == g && (fd.field == Field::Count || fd.field == Field::Money))
                (fd.field == Field::Count ? count : money) = compact(fd.label);
        grid(g)->keepTotals(count, money);
    }

    // Bottom row: 连续新增, the row's option with what stands beside it, the buttons.
    CheckBox1 = new QCheckBox(QStringLiteral("连续新增"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->move(96, bottom + 2);
    CheckBox1->setChecked(true);
    QList<QWidget *> besides;
    if (m_desc.option.label) {
        CheckBox2 = new QCheckBox(S(m_desc.option.label), this);
        CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
        CheckBox2->move(200, bottom + 2);
        CheckBox2->setChecked(m_desc.option.checked);
        int x = 400;
        for (const FieldDesc &fd : m_desc.fieldList()) {
            if (!fd.besideOption)
                continue;
            auto *label = new QLabel(S(fd.label), this);
            label->move(x, bottom + 5);
            m_labels.insert(int(fd.at), label);
            auto *box = new QComboBox(this);
            box->setObjectName(QLatin1String(ctlName(fd.at)));
            box->setGeometry(x + 64, bottom, 129, 22);
            if (fd.at == Ctl::DBLookupComboBox1) DBLookupComboBox1 = box;
            else if (fd.at == Ctl::DBLookupComboBox2) DBLookupComboBox2 = box;
            else if (fd.at == Ctl::DBLookupComboBox3) DBLookupComboBox3 = box;
            else DBLookupComboBox4 = box;
            besides << box;
            x += 208;
        }
    }
    BitBtn1 = new QPushButton(QStringLiteral("保存"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(672, bottom, 75, 25);
    BitBtn2 = new QPushButton(QStringLiteral("退出"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setGeometry(776, bottom, 75, 25);
    BitBtn1->setAutoDefault(false);
    BitBtn2->setAutoDefault(false);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    setFixedSize(900, bottom + 80);

    // Tab order: partner box, grids, document box, 保存, 退出, 连续新增, option
    // (or the grids last of all, where the row says so).
    QList<QWidget *> order;
    if (GroupBox1)
        order << Edit1 << Edit2 << Edit3 << Edit4;
    for (int g = 0; g < m_desc.gridCount && !m_desc.gridTabLast; ++g)
        order << grid(g);
    QList<QWidget *> last;
    for (const FieldDesc &fd : m_desc.fieldList())
        if (!fd.besideOption)
            (fd.tabLast ? last : order) << control(fd.at);
    order << last << BitBtn1 << BitBtn2 << CheckBox1;
    if (CheckBox2)
        order << CheckBox2 << besides;
    for (int g = 0; g < m_desc.gridCount && m_desc.gridTabLast; ++g)
        order << grid(g);
    for (int i = 0; i + 1 < order.size(); ++i)
        setTabOrder(order[i], order[i + 1]);
}

void TEntryForm::buildPartnerBox(int top)
{
    GroupBox1 = new QGroupBox(S(m_desc.partner.caption), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(16, top, 849, 86);
    auto label = [this](const QString &text, int x, int y) {
        auto *l = new QLabel(text, GroupBox1);
        l->move(x, y + 3);
    };
    Edit1 = lineEdit(GroupBox1, 60);
    Edit2 = lineEdit(GroupBox1, 20);
    Edit3 = lineEdit(GroupBox1, 20);
    Edit4 = lineEdit(GroupBox1, 60);
    label(QStringLiteral("单位名称："), 16, 20);
    Edit1->setGeometry(80, 20, 337, 22);
    label(QStringLiteral("录入单位名称的拼音首字母，按回车或鼠标双击..."), 432, 20);
    label(QStringLiteral("联  系  人："), 16, 52);
    Edit2->setGeometry(80, 52, 129, 22);
    label(QStringLiteral("联系电话："), 224, 52);
    Edit3->setGeometry(288, 52, 129, 22);
    label(QStringLiteral("联系地址："), 432, 52);
    Edit4->setGeometry(496, 52, 337, 22);
    int n = 1;
    for (QLineEdit *e : {Edit1, Edit2, Edit3, Edit4}) {
        e->setObjectName(QStringLiteral("Edit%1").arg(n++));
        if (e != Edit1 && !m_desc.partner.allEditsSearch)
            continue;
        e->installEventFilter(this);
        connect(e, &QLineEdit::returnPressed, this, [this] { findUnitsLater(); });
    }
}

int TEntryForm::buildDocBox(int top)
{
    docBox = new QGroupBox(S(m_desc.docBox), this);
    docBox->setObjectName(QStringLiteral("GroupBox3"));
    // Four controls to a row, labels 64 pixels left of them; a wide control
    // (the remark) fills the rest of its row.
    int row = 0, column = 0;
    for (const FieldDesc &fd : m_desc.fieldList()) {
        if (fd.besideOption)
            continue;
        if (fd.newRow && column > 0) {
            ++row;
            column = 0;
        }
        const bool wide = fd.wide || fd.field == Field::Remark;
        const int x = 16 + column * 208, y = 20 + row * 32;
        auto *label = new QLabel(S(fd.label), docBox);
        label->move(x, y + 3);
        m_labels.insert(int(fd.at), label);
        QWidget *w = nullptr;
        switch (kindOf(fd.field)) {
        case Kind::Date: {
            QDateEdit *d = forms::datePicker(docBox);
            (fd.at == Ctl::DateTimePicker2 ? DateTimePicker2 : DateTimePicker1) = d;
            w = d;
            break;
        }
        case Kind::List: {
            auto *c = new QComboBox(docBox);
            switch (fd.at) {
            case Ctl::DBLookupComboBox1: DBLookupComboBox1 = c; break;
            case Ctl::DBLookupComboBox2: DBLookupComboBox2 = c; break;
            case Ctl::DBLookupComboBox3: DBLookupComboBox3 = c; break;
            default: DBLookupComboBox4 = c; break;
            }
            w = c;
            break;
        }
        case Kind::Edit: {
            QLineEdit *e = nullptr;
            switch (fd.field) {
            case Field::Count:
            case Field::Money:
                e = lineEdit(docBox, 0);
                totalBox(e);
                break;
            case Field::Paid:
            case Field::Charge:
                e = lineEdit(docBox, 0);
                forms::figureField(e, compact(fd.label));
                if (fd.field == Field::Paid)
                    new SelectsOnEntry(e);
                break;
            case Field::Amount:
                // A receipt, payment or expense may be negative.
                e = lineEdit(docBox, 0);
                forms::figureField(e, compact(fd.label), true);
                if (m_desc.partner.amountBox)
                    new SelectsOnEntry(e);
                break;
            case Field::Remark: e = lineEdit(docBox, 100); break;
            default: e = lineEdit(docBox, fd.maxBytes); break;
            }
            QLineEdit **editSlots[] = {&Edit1, &Edit2, &Edit3, &Edit4, &Edit5, &Edit6, &Edit7, &Edit8};
            *editSlots[int(fd.at) - int(Ctl::Edit1)] = e;
            w = e;
            break;
        }
        }
        w->setObjectName(QLatin1String(ctlName(fd.at)));
        w->setGeometry(x + 64, y, wide ? 753 - column * 208 : 129, 22);
        if (wide || ++column == 4) {
            ++row;
            column = 0;
        }
    }
    const int rows = row + (column > 0 ? 1 : 0);
    const int height = 20 + rows * 32 + 1;
    docBox->setGeometry(16, top, 849, height);
    return top + height;
}

void TEntryForm::bindLists()
{
    const md::ItemKind firstItems = m_desc.gridCount > 0 ? m_desc.grids[0].rules.items : md::ItemKind::Material;
    for (const FieldDesc &fd : m_desc.fieldList()) {
        auto *box = qobject_cast<QComboBox *>(control(fd.at));
        if (!box)
            continue;
        switch (fd.field) {
        case Field::Warehouse: {
            const md::ItemKind items = fd.side == reg::Side::None ? firstItems : kindOfSide(fd.side);
            const bool material = items == md::ItemKind::Material;
            dm::bindLookup(box, material ? dm::Lookup::SW_CL : dm::Lookup::SW_SP);
            if (fd.preset)
                dm::setLookupValue(box, material ? rt.theDefCLW : rt.theDefSPW);
            break;
        }
        case Field::Handler:
            dm::DBComWorker(box);
            dm::setLookupValue(box, rt.theDefMJ);
            break;
        case Field::Person: dm::DBComWorker(box); break;
        case Field::Payer:
            dm::DBComWorker(box);
            dm::setLookupValue(box, rt.theDefMW);
            break;
        case Field::Method:
            dm::DBComMType(box);
            dm::setLookupValue(box, rt.theDefMT);
            break;
        case Field::ExpenseName: dm::DBComOType(box); break;
        default: break;
        }
    }
}

QWidget *TEntryForm::control(Ctl at) const
{
    switch (at) {
    case Ctl::None: break;
    case Ctl::DateTimePicker1: return DateTimePicker1;
    case Ctl::DateTimePicker2: return DateTimePicker2;
    case Ctl::DBLookupComboBox1: return DBLookupComboBox1;
    case Ctl::DBLookupComboBox2: return DBLookupComboBox2;
    case Ctl::DBLookupComboBox3: return DBLookupComboBox3;
    case Ctl::DBLookupComboBox4: return DBLookupComboBox4;
    case Ctl::Edit1: return Edit1;
    case Ctl::Edit2: return Edit2;
    case Ctl::Edit3: return Edit3;
    case Ctl::Edit4: return Edit4;
    case Ctl::Edit5: return Edit5;
    case Ctl::Edit6: return Edit6;
    case Ctl::Edit7: return Edit7;
    case Ctl::Edit8: return Edit8;
    }
    return nullptr;
}

QString TEntryForm::text(Ctl at) const
{
    QWidget *w = control(at);
    if (auto *c = qobject_cast<QComboBox *>(w))
        return c->currentText();
    if (auto *e = qobject_cast<QLineEdit *>(w))
        return e->text();
    if (auto *d = qobject_cast<QDateEdit *>(w))
        return d->date().toString(QStringLiteral("yyyy-MM-dd"));
    return QString();
}

bool TEntryForm::optionTicked() const
{
    return CheckBox2 && CheckBox2->isChecked();
}

bool TEntryForm::eventFilter(QObject *watched, QEvent *event)
{
    // A double click in a partner edit that searches: the partner search.
    if (event->type() == QEvent::MouseButtonDblClick && GroupBox1 && qobject_cast<QLineEdit *>(watched) &&
        static_cast<QWidget *>(watched)->parentWidget() == GroupBox1) {
        findUnitsLater();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TEntryForm::findUnitsLater()
{
    // From a key or mouse handler of an edit: the search may open a dialog,
    // so it runs once that handling is over.
    ui::later(this, [this] { ui::guarded(this, [this] { myFindUnits(); }); });
}

bool TEntryForm::holdsLines() const
{
    for (int g = 0; g < m_desc.gridCount; ++g)
        if (!grid(g)->itemLines().isEmpty())
            return true;
    return false;
}

void TEntryForm::reject()
{
    // Esc, 退出 and the close box: a form holding lines asks before they are
    // thrown away.
    m_discard.closeOrAsk(this, holdsLines(), reg::qs(docType().name));
}

// ------------------------------------------------------------- a new document

void TEntryForm::myNew()
{
    for (int g = 0; g < m_desc.gridCount; ++g)
        grid(g)->clearLines();
    if (GroupBox1) {
        m_unitID.clear();
        for (QLineEdit *e : {Edit1, Edit2, Edit3, Edit4})
            e->clear();
    }
    for (const FieldDesc &fd : m_desc.fieldList()) {
        QWidget *w = control(fd.at);
        if (fd.field == Field::Date)
            static_cast<QDateEdit *>(w)->setDate(workDate());
        else if (fd.field == Field::DueDate)
            static_cast<QDateEdit *>(w)->setDate(workDate().addDays(7));
        else if (auto *e = qobject_cast<QLineEdit *>(w))
            e->clear();
    }
}

void TEntryForm::fromOrder(const QString &number, const QVector<md::FilledLine> &lines)
{
    myDDNum = number;
    for (const FieldDesc &fd : m_desc.fieldList())
        if (fd.field == Field::Remark)
            static_cast<QLineEdit *>(control(fd.at))->setText(QStringLiteral("订单：") + number);
    int g = 0;
    while (g < m_desc.gridCount && m_desc.grids[g].rules.items != md::ItemKind::Product)
        ++g;
    if (lines.isEmpty() || g == m_desc.gridCount)
        return;
    const md::Grid name = g == 0 ? md::Grid::StringGrid1 : md::Grid::StringGrid2;
    md::fillLines(*this, name, lines);
    md::sumGrid(*this, name);
}

// ------------------------------------------------------------------- grids

md::LineGrid *TEntryForm::lineGrid(md::Grid g) const
{
    return g == md::Grid::StringGrid2 ? StringGrid2 : StringGrid1;
}

void TEntryForm::showTotals(int g)
{
    if (!grid(g))
        return;
    const md::Totals t = grid(g)->totals();
    for (const FieldDesc &fd : m_desc.fieldList()) {
        if (fd.grid != g)
            continue;
        if (fd.field == Field::Count)
            static_cast<QLineEdit *>(control(fd.at))->setText(dm::numText(t.count));
        else if (fd.field == Field::Money)
            static_cast<QLineEdit *>(control(fd.at))->setText(dm::numText(t.money));
    }
}

void TEntryForm::mySum()
{
    showTotals(0);
    // Every recomputation sets the amount paid back to the total.
    for (const FieldDesc &fd : m_desc.fieldList())
        if (fd.field == Field::Paid)
            static_cast<QLineEdit *>(control(fd.at))->setText(dm::numText(grid(0) ? grid(0)->totals().money : 0));
}

void TEntryForm::mySum2()
{
    showTotals(1);
}

void TEntryForm::myFindItem(md::Grid g)
{
    if (md::LineGrid *lg = lineGrid(g))
        lg->search();
}

void TEntryForm::findOf(md::ItemKind items)
{
    for (int g = 0; g < m_desc.gridCount; ++g)
        if (m_desc.grids[g].rules.items == items) {
            grid(g)->search();
            return;
        }
}

void TEntryForm::gridEnter()
{
    if (StringGrid1)
        StringGrid1->keyPress(QLatin1Char('\r'));
}

void TEntryForm::lineEdited(int row)
{
    if (!StringGrid1)
        return;
    StringGrid1->upkeep(row);
    mySum();
}

// ---------------------------------------------------------- partner fields

QString TEntryForm::partnerText(md::PartnerEdit e) const
{
    QLineEdit *boxes[] = {Edit1, Edit2, Edit3, Edit4, Edit7};
    QLineEdit *box = e == md::PartnerEdit::Edit7 ? boxes[4] : boxes[int(e) - 1];
    return box ? box->text() : QString();
}

void TEntryForm::setPartnerText(md::PartnerEdit e, const QString &text)
{
    QLineEdit *boxes[] = {Edit1, Edit2, Edit3, Edit4, Edit7};
    if (QLineEdit *box = e == md::PartnerEdit::Edit7 ? boxes[4] : boxes[int(e) - 1])
        box->setText(text);
}

void TEntryForm::focusGrid()
{
    if (StringGrid1)
        StringGrid1->setFocus();
}

void TEntryForm::focusEdit(md::PartnerEdit e)
{
    QLineEdit *boxes[] = {Edit1, Edit2, Edit3, Edit4, Edit7};
    if (QLineEdit *box = e == md::PartnerEdit::Edit7 ? boxes[4] : boxes[int(e) - 1])
        box->setFocus();
}

md::SearchQuery TEntryForm::partnerSearch() const
{
    md::SearchQuery s;
    if (!GroupBox1)
        return s;
    s.sql = QStringLiteral("SELECT theName AS 单位名称, thePro AS 联系人, thePhone AS 联系电话, theAdd AS 联系地址, "
                           "Remark AS 备注, ID, theYS, theYF FROM SUnits WHERE (theDel = '否') AND (theType <> ?) ");
    // The supplier side lists suppliers and both; the customer side customers and both.
    s.params << (docType().partner == reg::Partner::Supplier ? QStringLiteral("客户") : QStringLiteral("供应商"));
    if (!Edit1->text().isEmpty()) {
        s.sql += QStringLiteral("AND (theName LIKE '%' || ? || '%' OR thePY LIKE '%' || ? || '%') ");
        s.params << Edit1->text() << Edit1->text();
    }
    const struct {
        QLineEdit *e;
        const char *column;
    } more[] = {{Edit2, "thePro"}, {Edit3, "thePhone"}, {Edit4, "theAdd"}};
    for (const auto &m : more)
        if (!m.e->text().isEmpty()) {
            s.sql += QStringLiteral("AND (%1 LIKE '%' || ? || '%') ").arg(QLatin1String(m.column));
            s.params << m.e->text();
        }
    s.sql += QStringLiteral("ORDER BY theName, thePro, thePhone ");
    return s;
}

void TEntryForm::myFindUnits()
{
    if (!GroupBox1)
        return;
    const md::PartnerCaller caller = partnerCaller(m_desc.doc);
    const md::SearchQuery s = partnerSearch();
    auto find = std::make_unique<TfrmFindUnits>(this);
    find->prepare(caller, this);
    rt.theSQL = s.sql;
    find->ADOQuery1.open(s.sql, s.params);
    const int found = find->ADOQuery1.recordCount();
    if (found > 1) {
        ui::exec(*find);
        return;
    }
    if (found == 1) {
        const db::Query &q = find->ADOQuery1;
        if (caller.amountBox)
            setPartnerText(md::PartnerEdit::Edit7, q.field(caller.side == reg::Partner::Supplier ? QStringLiteral("theYF")
                                                                                                 : QStringLiteral("theYS")));
        md::writePartner(*this, caller, q.field(QStringLiteral("ID")), q.field(QStringLiteral("单位名称")),
                         q.field(QStringLiteral("联系人")), q.field(QStringLiteral("联系电话")),
                         q.field(QStringLiteral("联系地址")));
        return;
    }
    find.reset();
    TfrmUnits_In create(this);
    create.prepareForCaller(caller, this);
    ui::exec(create);
}

// ------------------------------------------------------------------- checks

std::optional<TEntryForm::Refusal> TEntryForm::check(const Step &step)
{
    switch (step.check) {
    case Check::None: break;
    case Check::Partner:
        if (!Edit1 || Edit1->text().isEmpty() || m_unitID.isEmpty())
            return Refusal{partnerCaller(m_desc.doc).sideWord() + QStringLiteral(" 不能为空！"), Edit1};
        break;
    case Check::Lines: {
        md::LineGrid *g = grid(step.grid);
        if (!g || g->itemLines().isEmpty())
            return Refusal{itemWord(m_desc.grids[step.grid].rules.items) + QStringLiteral("信息 不能为空！ 请重新选择！"), g};
        break;
    }
    case Check::Stock: {
        // Where the form tests stock before other checks: the stock of the
        // chosen warehouse now (the save tests it again inside its
        // transaction); with no warehouse chosen yet, the figures listed
        // when the lines were picked.
        const md::ItemKind items = m_desc.grids[step.grid].rules.items;
        if (!stock::tested(items))
            break;
        const QString warehouse = text(m_desc.grids[step.grid].warehouse);
        const QVector<stock::Line> lines = stockLines(step.grid);
        const auto short_ = warehouse.isEmpty() ? stock::shortageAtPicking(lines)
                                                : stock::shortage(items, warehouse, lines);
        if (short_)
            return Refusal{stock::refusalText(*short_), grid(step.grid)};
        break;
    }
    case Check::Filled: {
        if (step.withOption && !optionTicked())
            break;
        if (!text(step.at).isEmpty())
            break;
        const FieldDesc *fd = m_desc.fieldAt(step.at);
        QString message = step.text ? S(step.text) : QString();
        if (message.isEmpty() && fd)
            message = kindOf(fd->field) == Kind::List ? QStringLiteral("请选择 %1！").arg(compact(fd->label))
                                                      : compact(fd->label) + QStringLiteral(" 不能为空！");
        return Refusal{message, control(step.at)};
    }
    case Check::Differs:
        if (text(step.at) == text(step.other))
            return Refusal{S(step.text), control(step.at)};
        break;
    case Check::Custom: return customCheck(step.tag);
    }
    return std::nullopt;
}

std::optional<TEntryForm::Refusal> TEntryForm::numbers()
{
    // Every number is read before anything is written, so a save never
    // stops halfway on a cell that is not a number.
    for (int g = 0; g < m_desc.gridCount; ++g)
        if (const auto f = grid(g)->firstFault()) {
            grid(g)->setCurrent(f->column, f->line);
            return Refusal{f->text, grid(g)};
        }
    // Lines within the rule may still add up to totals beyond it (lines an
    // order brought).
    for (const FieldDesc &fd : m_desc.fieldList()) {
        if (fd.field != Field::Count && fd.field != Field::Money)
            continue;
        if (const auto why = dm::fieldRefusal(compact(fd.label), text(fd.at), false))
            return Refusal{*why, grid(fd.grid)};
    }
    // A typed amount may be negative, so a lone "-" there is no number.
    for (const FieldDesc &fd : m_desc.fieldList())
        if (fd.field == Field::Paid || fd.field == Field::Amount || fd.field == Field::Charge)
            if (const auto why = dm::fieldRefusal(compact(fd.label), text(fd.at), false, fd.field != Field::Amount))
                return Refusal{*why, control(fd.at)};
    return std::nullopt;
}

std::optional<TEntryForm::Refusal> TEntryForm::firstRefusal()
{
    for (const Step &step : m_desc.checkList())
        if (auto r = check(step))
            return r;
    return numbers();
}

std::optional<TEntryForm::Refusal> TEntryForm::customCheck(int)
{
    return std::nullopt;
}

QVector<stock::Line> TEntryForm::stockLines(int g) const
{
    QVector<stock::Line> lines;
    for (int r : grid(g)->itemLines())
        lines.append({.line = r,
                      .item = grid(g)->cell(md::col::ID, r).toLongLong(),
                      .count = dm::toNum(grid(g)->cell(md::col::Count, r)),
                      .name = grid(g)->cell(md::col::Name, r),
                      .figure = grid(g)->cell(md::col::Stock, r)});
    return lines;
}

// -------------------------------------------------------------------- save

docs::NewDocument TEntryForm::document()
{
    docs::NewDocument doc;
    doc.type = &docType();
    QVariantMap &h = doc.header;
    if (GroupBox1)
        h.insert(QStringLiteral("UID"), m_unitID.toLongLong());
    for (const FieldDesc &fd : m_desc.fieldList()) {
        const QString column = QString::fromLatin1(columnOf(fd));
        switch (fd.field) {
        case Field::Count:
        case Field::Money:
        case Field::Paid:
        case Field::Amount:
        case Field::Charge: h.insert(column, md::cellNum(text(fd.at))); break;
        default: h.insert(column, fd.withOption && !optionTicked() ? QString() : text(fd.at)); break;
        }
    }
    if (m_desc.option.column)
        h.insert(QString::fromLatin1(m_desc.option.column), optionTicked() ? QStringLiteral("是") : QStringLiteral("否"));
    for (int g = 0; g < m_desc.gridCount; ++g)
        for (int r : grid(g)->itemLines())
            doc.lines[g].append({grid(g)->cell(md::col::ID, r).toLongLong(), md::cellNum(grid(g)->cell(md::col::Price, r)),
                                 md::cellNum(grid(g)->cell(md::col::Count, r)),
                                 md::cellNum(grid(g)->cell(md::col::Money, r))});
    if (m_desc.orderLink)
        doc.orderNum = myDDNum;
    collect(doc);
    return doc;
}

void TEntryForm::collect(docs::NewDocument &) {}

QString TEntryForm::write(docs::NewDocument &doc)
{
    return docs::save(doc);
}

QString TEntryForm::BitBtn1Click()
{
    // A price, quantity or amount refused while it was typed, its box not
    // shown yet.
    if (forms::tellRefusedFigure(this))
        return QString();
    for (int g = 0; g < m_desc.gridCount; ++g)
        if (grid(g)->tellRefusedEdit())
            return QString();
    std::optional<Refusal> refusal;
    if (!ui::guarded(this, [&] { refusal = firstRefusal(); }))
        return QString();
    if (refusal) {
        ui::info(this, refusal->text);
        if (refusal->focus)
            refusal->focus->setFocus();
        return QString();
    }
    docs::NewDocument doc;
    if (!ui::guarded(this, [&] { doc = document(); }))
        return QString();
    QString number;
    const bool done = dm::runAction(this, [&] {
        // The stock of the moment, every line of an item summed.
        for (const Step &step : m_desc.checkList())
            if (step.check == Check::Stock)
                stock::require(m_desc.grids[step.grid].rules.items, text(m_desc.grids[step.grid].warehouse),
                               stockLines(step.grid), grid(step.grid));
        number = write(doc);
    });
    if (!done)
        return QString();
    emit saved(number);
    finishSave(number);
    return number;
}

void TEntryForm::finishSave(const QString &number)
{
    const reg::DocType &t = docType();
    ui::info(this, reg::qs(t.name) + QStringLiteral(" 保存成功！"));
    // The preview is the form's own modal window: it stays over the form,
    // and a close of the form waits for it.
    if (rt.mayPrint()) {
        if (t.printModule == reg::PrintModule::DMP1 && frmDMP1)
            frmDMP1->Print(QString::fromLatin1(t.code), number, window());
        else if (t.printModule == reg::PrintModule::DMP && frmDMP)
            frmDMP->Print(QString::fromLatin1(t.code), number, window());
    }
    if (!CheckBox1->isChecked()) {
        accept();
        return;
    }
    myNew();
    if (QWidget *w = control(m_desc.focusAfterNew))
        w->setFocus();
    else if (GroupBox1)
        Edit1->setFocus();
    else if (StringGrid1)
        StringGrid1->setFocus();
}

} // namespace entry
