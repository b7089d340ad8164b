#pragma once
// The filter panel "查询条件": one check box and its input per filter of a
// description, four places to a row. Changing an input ticks its box (only
// the user unticks one); setting the default dates ticks nothing. The panel
// reads its pairs for "查询" through values().

#include "lists/listquery.h"

#include <QGroupBox>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;

namespace lists {

class FilterPanel : public QGroupBox {
    Q_OBJECT
public:
    explicit FilterPanel(const QVector<Filter> &filters, QWidget *parent = nullptr);

    int count() const { return int(m_pairs.size()); }
    QCheckBox *checkBox(int i) const;
    QLineEdit *edit(int i) const;       // Edit pairs
    QDateEdit *dateFrom(int i) const;   // DateRange and Date pairs
    QDateEdit *dateTo(int i) const;     // DateRange pairs
    QComboBox *combo(int i) const;      // Lookup pairs
    QButtonGroup *choices(int i) const; // Choice pairs

    // A further control pair of a window (a grouping choice): laid out like
    // the others at `place` (or the next free one), never part of values().
    void addPair(QWidget *box, QWidget *input, int place = -1, int span = 1);

    // Binds the lookup combos to their name lists (reads the database).
    void bindLookups();
    QVector<FilterValue> values() const;

signals:
    void changed(int filter);   // an input of the pair changed and ticked its box
    void returnPressed();       // Enter in an edit

private:
    struct Pair {
        Input input;
        QCheckBox *box = nullptr;
        QLineEdit *edit = nullptr;
        QDateEdit *from = nullptr, *to = nullptr;
        QComboBox *combo = nullptr;
        QButtonGroup *group = nullptr;
        dm::Lookup lookup = dm::Lookup::Worker;
    };
    void tick(int i);
    int placeFor(int wanted, int span);
    QVector<Pair> m_pairs;
    QVector<bool> m_used;
};

} // namespace lists
