#pragma once
// The statistics window: the list kit's window (filter panel, grid, totals
// bar, Excel) over one grouped statement per run, configured by a member
// row (members.h). A run ("统计") maps the grouping combo's text to its
// item, builds the filter of the ticked pairs and runs
//
//   SELECT <item> AS theGroup, <measures> FROM <lines ⋈ header [⋈ partner] ⋈ item | header>
//   WHERE (<header>.theDel = '否') <filter> GROUP BY <item>
//
// in parts: by ranges of the header's keys, each part that statement over
// those documents alone, read from the header's key range with the lines
// by their number, a short read of its own; the parts' groups are added up
// in memory into the groups and order one statement gives, every amount
// and quantity as whole ten-thousandths (lists/groupread.h). An item of the
// partner or item table (a name, a code, a unit) is grouped in two stages:
// the parts group by the partner's or item's ID, and the names are read
// once at the end, so that a rename during the 统计 never splits a group
// and two records of one name make one. The totals bar adds up the groups;
// "记录：" counts them. A 统计 that fails leaves an empty grid and an empty
// bar, and its export no 合计 of rows that are not there.
// The combo is editable: a text is only ever compared with the member's
// item captions, never put into the statement; a text that names no item
// groups by the member's fallback item ("单号").
//
// The windows have no class of their own: the program registers one
// factory per member under its class name (app/formlist.cpp), and other
// code reaches a window through forms::last("TfrmTJ_CG").

#include "lists/listwindow.h"
#include "statistics/members.h"

class QCheckBox;
class QComboBox;

namespace stats {

// A grouping item: what the user sees and what is grouped by.
struct GroupItem {
    QString caption;   // myGroupCap: the grid title and export caption
    QString expr;      // myGroup: a constant SQL expression
    // How its values compare: as the schema's description of its column
    // says, byte by byte for a part of a date.
    lists::Collation collation = lists::Collation::Unknown;
    // Items of a joined partner or item table are grouped in two stages (see
    // lists::Select): by the row's key into that table first, then by `expr`.
    QString key = {};  // "UXS_List.theID"; empty: grouped in one stage
    QString table = {};  // "USP"
};

GroupItem groupItem(const Member &m, Group g);
// The item whose caption equals `text` exactly, else the fallback item.
GroupItem groupFor(const Member &m, const QString &text);

// The list description of a member: grouped by its initial item.
lists::ListDesc describe(const Member &m);
// Makes `g` the grouping of a description (its first column and GROUP BY).
void setGrouping(lists::ListDesc &d, const GroupItem &g);

// Alias of the grouping column.
inline const QString kGroupAlias = QStringLiteral("theGroup");

class StatWindow : public lists::ListWindow {
    Q_OBJECT
public:
    StatWindow(const Member &member, QWidget *owner = nullptr);

    const Member &member() const { return m_member; }
    QComboBox *groupCombo() const { return m_combo; }       // ComboBox1
    QCheckBox *groupCheckBox() const { return m_groupBox; } // "统计的项"
    // The caption of the grouping of the last run (empty before the first).
    const QString &myGroupCap() const { return m_group.caption; }

protected:
    void prepareQuery() override;

private:
    const Member &m_member;
    QComboBox *m_combo = nullptr;
    QCheckBox *m_groupBox = nullptr;
    GroupItem m_group;
};

} // namespace stats
