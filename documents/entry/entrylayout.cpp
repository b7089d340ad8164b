// The entry form's layout (entryform.h): the partner box, the line grids
// and the document box built from the description's row, and the lists
// bound to their tables.

#include "documents/entry/entryform.h"

#include "documents/entry/entryfields.h"
#include "masterdata/itemside.h"
#include "platform/wholetext.h"
#include "shell/datamodule/lookups.h"
#include "shell/datamodule/runvalues.h"
#include "shell/figurefield.h"
#include "shell/forms.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QFocusEvent>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <utility>

namespace entry {

namespace {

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

md::ItemKind kindOfSide(reg::Side side)
{
    return side == reg::Side::Product ? md::ItemKind::Product : md::ItemKind::Material;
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

} // namespace entry
