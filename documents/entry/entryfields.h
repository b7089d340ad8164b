#pragma once
// What the entry form (entryform.h) makes of its description's fields,
// for its layout and its checks alike: a caption as the messages name it,
// the kind of control a field takes, the work date the date fields start
// from.

#include "documents/entry/entrydesc.h"
#include "shell/datamodule/runvalues.h"

#include <QDate>
#include <QString>

namespace entry {

// A text of the description (UTF-8).
inline QString S(const char *s)
{
    return QString::fromUtf8(s);
}

// "经  手  人：" -> "经手人": a caption as the messages name it.
inline QString compact(const char *label)
{
    return S(label).remove(QLatin1Char(' ')).remove(QStringLiteral("："));
}

// The kind of control a field takes: a date box, a list, an edit.
enum class Kind { Date, List, Edit };

inline Kind kindOf(Field f)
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

// The work date, which the date fields start from.
inline QDate workDate()
{
    return QDate::fromString(rt.theWorkDate, QStringLiteral("yyyy-MM-dd"));
}

} // namespace entry
