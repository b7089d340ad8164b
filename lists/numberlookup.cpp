#include "lists/numberlookup.h"

#include "platform/db.h"
#include "shell/schema/schema.h"

#include <QRegularExpression>

#include <optional>

namespace lists {

namespace {

// The beginnings of the numbers of the program's shape (prefix, then ten
// digits: schema::numberShape) that can hold `typed`, as LIKE '%typed%'
// finds it, Latin letters without regard to case: each number holding it
// begins with one of them. None: no such number holds it. Nothing: it
// cannot be told so briefly (a wildcard typed, a text every number holds,
// a few digits that may stand anywhere among the ten).
std::optional<QStringList> numberBeginnings(const QString &prefix, const QString &typed)
{
    constexpr int kDigits = 10;
    constexpr int kMostBeginnings = 111;   // three places for eight digits or more
    if (typed.isEmpty() || typed.contains(QLatin1Char('%')) || typed.contains(QLatin1Char('_')))
        return std::nullopt;
    const QString text = typed.toUpper();
    const QString upperPrefix = prefix.toUpper();
    qsizetype last = text.size() - 1;   // the last character that is no digit
    while (last >= 0 && text.at(last) >= QLatin1Char('0') && text.at(last) <= QLatin1Char('9'))
        --last;
    const QString digits = text.mid(last + 1);
    if (last < 0) {
        // Digits alone: at any place among the ten.
        const int places = kDigits - int(digits.size()) + 1;
        if (places <= 0)
            return QStringList();
        // 1 + 10 + 100 + … beginnings for the places after the first.
        int beginnings = 0;
        for (int p = 0, n = 1; p < places && beginnings <= kMostBeginnings; ++p, n *= 10)
            beginnings += n;
        if (beginnings > kMostBeginnings)
            return std::nullopt;
        QStringList out;
        for (int p = 0, n = 1; p < places; ++p, n *= 10)
            for (int before = 0; before < n; ++before)
                out << upperPrefix + (p > 0 ? QString::number(before).rightJustified(p, QLatin1Char('0')) : QString())
                           + digits;
        return out;
    }
    // Letters (or other characters) then digits: the letters end the
    // prefix and the digits begin the ten.
    const QString head = text.left(last + 1);
    if (!upperPrefix.endsWith(head))
        return digits.isEmpty() && upperPrefix.contains(head) ? std::nullopt : std::optional<QStringList>(QStringList());
    if (digits.isEmpty())
        return std::nullopt;   // the end of the prefix: every number holds it
    if (digits.size() > kDigits)
        return QStringList();
    return QStringList{upperPrefix + digits};
}

// The numbers of header table `table` that hold `typed` (LIKE), found by
// their beginnings in the index of the numbers and among the numbers of
// another shape, or, where their beginnings cannot be told, by one walk
// through the index of the numbers (far smaller than the documents);
// nothing when they are more than a short list.
std::optional<QStringList> numbersHolding(db::Connection &conn, const QString &table, const QString &typed)
{
    constexpr int kMostNumbers = 500;
    const QString shape = schema::numberShape(table);
    QStringList out;
    auto collect = [&](const db::Row &r) { out << QString::fromUtf8(r.utf8(0)); };
    const std::optional<QStringList> beginnings =
        shape.isEmpty() ? std::nullopt : numberBeginnings(schema::numberPrefix(table), typed);
    if (!beginnings) {
        const QString walk = QStringLiteral("SELECT theNum FROM %1 INDEXED BY %2 WHERE (theNum LIKE '%' || ? || '%') LIMIT %3")
                                 .arg(table, schema::numberIndex(table))
                                 .arg(kMostNumbers + 1);
        conn.eachRow(walk, {typed}, collect);
        if (out.size() > kMostNumbers)
            return std::nullopt;
        return out;
    }
    const QString begun = QStringLiteral("SELECT theNum FROM %1 WHERE (theNum >= ?) AND (theNum < ?) AND (theNum LIKE '%' || ? || '%')")
                              .arg(table);
    for (const QString &b : *beginnings) {
        conn.eachRow(begun, {b, b + QChar(0x7F), typed}, collect);
        if (out.size() > kMostNumbers)
            return std::nullopt;
    }
    const QString others = QStringLiteral("SELECT theNum FROM %1 INDEXED BY %3 WHERE (theNum NOT GLOB '%2') AND (theNum LIKE '%' || ? || '%')")
                               .arg(table, shape, schema::otherNumbersIndex(table));
    conn.eachRow(others, {typed}, collect);
    if (out.size() > kMostNumbers)
        return std::nullopt;
    out.removeDuplicates();
    return out;
}

} // namespace

QString numberTable(const QString &clause)
{
    static const QRegularExpression number(QStringLiteral("^ AND \\((\\w+)\\.theNum LIKE '%' \\|\\| \\? \\|\\| '%'\\) $"));
    const QRegularExpressionMatch m = number.match(clause);
    return m.hasMatch() && schema::hasNumberIndex(m.captured(1)) ? schema::checkedTable(m.captured(1)) : QString();
}

Where numbersLookedUp(db::Connection &conn, const Where &where, bool *none, bool *many)
{
    *none = false;
    *many = false;
    if (where.clauses.join(QString()) != where.sql)
        return where;
    Where out;
    qsizetype param = 0;
    for (const QString &clause : where.clauses) {
        const qsizetype count = clause.count(QLatin1Char('?'));
        const QString table = numberTable(clause);
        const std::optional<QStringList> numbers =
            table.isEmpty() ? std::nullopt : numbersHolding(conn, table, where.params.value(param).toString());
        if (numbers) {
            if (numbers->isEmpty())
                *none = true;
            const QString c = QStringLiteral(" AND (%1.theNum IN (%2)) ")
                                  .arg(table,
                                       numbers->isEmpty() ? QStringLiteral("NULL")
                                                          : QStringList(numbers->size(), QStringLiteral("?")).join(QStringLiteral(", ")));
            out.sql += c;
            out.clauses << c;
            for (const QString &n : *numbers)
                out.params << n;
        } else {
            *many = *many || !table.isEmpty();
            out.sql += clause;
            out.clauses << clause;
            for (qsizetype i = 0; i < count; ++i)
                out.params << where.params.value(param + i);
        }
        param += count;
    }
    return out;
}

} // namespace lists
