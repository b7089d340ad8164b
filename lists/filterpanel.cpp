/*
 * Builds the filter group box from a list of filters: each filter gets a check box and an input of
 * its Input kind, laid out in a grid of four places per row, each place two grid columns wide
 * (box, then input). Pairs added later through addPair share the same record of taken places
 * (m_used), so a wanted place that is already taken falls back to the first free one. A change to
 * an input ticks its box and emits changed through tick(). values() reads only the filters' own
 * pairs, in filter order.
 */
#include "lists/filterpanel.h"

#include "shell/forms.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QValidator>

namespace lists {

namespace {

// A filter text is used whole, as the user sees it: a control character
// (a NUL would end the database's pattern there) is never taken, so a
// paste holding one is refused and the box keeps its text.
class WholeText : public QValidator {
public:
    using QValidator::QValidator;
    // Any control character (tab and newline included) makes the whole input Invalid, so the edit
    // rejects the change and keeps its previous text; the cursor position is not used.
    State validate(QString &input, int &) const override
    {
        for (const QChar c : std::as_const(input))
            if (c.category() == QChar::Other_Control)
                return Invalid;
        return Acceptable;
    }
};

// The shared date picker, with a minimum width of 100 so that every date input lines up.
QDateEdit *datePicker(QWidget *parent, const QDate &d)
{
    QDateEdit *e = forms::datePicker(parent, d);
    e->setMinimumWidth(100);
    return e;
}

} // namespace

FilterPanel::FilterPanel(const QVector<Filter> &filters, QWidget *parent)
    : QGroupBox(QStringLiteral("查询条件"), parent)
{
    setObjectName(QStringLiteral("GroupBox1"));
    auto *grid = new QGridLayout(this);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(4);

    for (int i = 0; i < filters.size(); ++i) {
        const Filter &f = filters.at(i);
        Pair p;
        p.input = f.input;
        p.lookup = f.lookup;
        p.box = new QCheckBox(f.caption, this);
        // A positive f.box gives the name; otherwise the position does: the third filter with box
        // 0 becomes "CheckBox3".
        p.box->setObjectName(QStringLiteral("CheckBox%1").arg(f.box > 0 ? f.box : i + 1));

        QWidget *input = nullptr;
        int span = 1;
        switch (f.input) {
        case Input::Edit:
            p.edit = new QLineEdit(this);
            p.edit->setValidator(new WholeText(p.edit));
            input = p.edit;
            break;
        case Input::Date:
            p.from = datePicker(this, defaultDate(f.dateBase, f.toMonths, f.toDays));
            input = p.from;
            break;
        case Input::DateRange: {
            // A range takes two places, and its input covers three grid columns (span * 2 - 1):
            // both pickers and the "至：" label between them.
            span = 2;
            input = new QWidget(this);
            auto *h = new QHBoxLayout(input);
            h->setContentsMargins(0, 0, 0, 0);
            p.from = datePicker(input, defaultDate(f.dateBase, f.fromMonths, f.fromDays));
            p.to = datePicker(input, defaultDate(f.dateBase, f.toMonths, f.toDays));
            h->addWidget(p.from);
            h->addWidget(new QLabel(QStringLiteral("至："), input));
            h->addWidget(p.to);
            break;
        }
        case Input::Lookup:
            p.combo = new QComboBox(this);
            p.combo->setMinimumWidth(100);
            input = p.combo;
            break;
        case Input::Choice: {
            input = new QWidget(this);
            auto *h = new QHBoxLayout(input);
            h->setContentsMargins(0, 0, 0, 0);
            p.group = new QButtonGroup(input);
            for (int k = 0; k < f.choices.size(); ++k) {
                auto *r = new QRadioButton(f.choices.at(k).label, input);
                // The button id is the choice's index k, so FilterValue::choice indexes f.choices;
                // checkedId() gives -1 while no button is checked.
                p.group->addButton(r, k);
                h->addWidget(r);
            }
            break;
        }
        }

        addPair(p.box, input, f.place, span);

        // The tick events; connected after the defaults were set.
        if (p.edit) {
            connect(p.edit, &QLineEdit::textChanged, this, [this, i] { tick(i); });
            connect(p.edit, &QLineEdit::returnPressed, this, &FilterPanel::returnPressed);
        }
        if (p.from)
            connect(p.from, &QDateEdit::dateChanged, this, [this, i] { tick(i); });
        if (p.to)
            connect(p.to, &QDateEdit::dateChanged, this, [this, i] { tick(i); });
        // activated, not currentIndexChanged: it fires only on the user's pick, so filling the
        // combo later in bindLookups ticks nothing.
        if (p.combo)
            connect(p.combo, &QComboBox::activated, this, [this, i] { tick(i); });
        if (p.group)
            connect(p.group, &QButtonGroup::idClicked, this, [this, i] { tick(i); });
        m_pairs << p;
    }
}

namespace {
constexpr int kPerRow = 4;
}

// Places are numbered row by row, and place % kPerRow is the column. A span may not cross the end
// of a row: place 3 with span 2 gives 3 + 2 > 4 and is refused. When the wanted place is negative
// or not free, the search starts at 0 and takes the first free one. It always ends, because places
// past m_used are free.
int FilterPanel::placeFor(int wanted, int span)
{
    auto isFree = [&](int place) {
        if (place % kPerRow + span > kPerRow)
            return false;
        for (int k = place; k < place + span; ++k)
            if (k < m_used.size() && m_used.at(k))
                return false;
        return true;
    };
    int place = wanted;
    if (place < 0 || !isFree(place)) {
        place = 0;
        while (!isFree(place))
            ++place;
    }
    // Growing the vector fills new places with false, so gaps left by a far wanted place stay
    // free.
    if (m_used.size() < place + span)
        m_used.resize(place + span);
    for (int k = place; k < place + span; ++k)
        m_used[k] = true;
    return place;
}

void FilterPanel::addPair(QWidget *box, QWidget *input, int place, int span)
{
    // The constructor set a QGridLayout on the panel, which makes the cast valid.
    auto *grid = static_cast<QGridLayout *>(layout());
    place = placeFor(place, span);
    // Place 6 gives row 1 and column 4: the box goes in column 4 and the input in column 5.
    const int row = place / kPerRow, col = (place % kPerRow) * 2;
    grid->addWidget(box, row, col);
    grid->addWidget(input, row, col + 1, 1, span * 2 - 1);
}

void FilterPanel::tick(int i)
{
    m_pairs.at(i).box->setChecked(true);
    emit changed(i);
}

QCheckBox *FilterPanel::checkBox(int i) const
{
    // Null for an index out of range, or for a pair whose kind has no such control.
    return i >= 0 && i < m_pairs.size() ? m_pairs.at(i).box : nullptr;
}

QLineEdit *FilterPanel::edit(int i) const
{
    return i >= 0 && i < m_pairs.size() ? m_pairs.at(i).edit : nullptr;
}

QDateEdit *FilterPanel::dateFrom(int i) const
{
    return i >= 0 && i < m_pairs.size() ? m_pairs.at(i).from : nullptr;
}

QDateEdit *FilterPanel::dateTo(int i) const
{
    return i >= 0 && i < m_pairs.size() ? m_pairs.at(i).to : nullptr;
}

QComboBox *FilterPanel::combo(int i) const
{
    return i >= 0 && i < m_pairs.size() ? m_pairs.at(i).combo : nullptr;
}

QButtonGroup *FilterPanel::choices(int i) const
{
    return i >= 0 && i < m_pairs.size() ? m_pairs.at(i).group : nullptr;
}

void FilterPanel::bindLookups()
{
    for (const Pair &p : m_pairs)
        if (p.combo)
            dm::bindLookup(p.combo, p.lookup);
}

QVector<FilterValue> FilterPanel::values() const
{
    QVector<FilterValue> out;
    for (const Pair &p : m_pairs) {
        FilterValue v;
        v.ticked = p.box->isChecked();
        if (p.edit)
            v.text = p.edit->text();
        // The lookup value replaces the text; Lookup pairs have no edit, so nothing is lost.
        // Fields of controls a pair lacks keep FilterValue's defaults.
        if (p.combo)
            v.text = dm::lookupValue(p.combo);
        if (p.from)
            v.from = p.from->date();
        if (p.to)
            v.to = p.to->date();
        if (p.group)
            v.choice = p.group->checkedId();
        out << v;
    }
    return out;
}

} // namespace lists
