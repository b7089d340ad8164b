#pragma once
// Figures of whole ten-thousandths, held exactly: the sums of amounts and
// quantities, which have four decimals at most each, however large they
// grow. A double holds 15 to 17 significant digits: 60 amounts of
// 99999999999.9999 make 5999999999999.994, which the nearest double
// prints as 5999999999999.9941. A Decimal is written as its decimal
// itself, digit by digit, never through a double.
//
// A Decimal travels in a QVariant (decimalValue) among the values of
// grids, totals and sheets: valueToText (db.h) writes its decimal, and a
// grid's title sorting orders it by value (compareNumbers). toString()
// gives its decimal and toDouble() the double nearest it, for what only
// needs a number near it (the number rule's limits of a document's totals).
// Bound to a statement it is the number nearest it: an integer when whole
// (exactly, within 64 bits), otherwise that double.

#include <QMetaType>
#include <QString>
#include <QVariant>
#include <compare>
#include <optional>

class QDebug;

namespace db {

class Decimal {
public:
    constexpr Decimal() = default;
    explicit constexpr Decimal(__int128 units)
        : m_low(static_cast<quint64>(units)), m_high(static_cast<qint64>(units >> 64))
    {
    }

    // The ten-thousandths the figure counts.
    constexpr __int128 units() const
    {
        return static_cast<__int128>((static_cast<unsigned __int128>(static_cast<quint64>(m_high)) << 64) | m_low);
    }
    bool isWhole() const { return units() % 10000 == 0; }
    // The decimal: "5999999999999.994", "-0.5", "12"; no zero after the
    // last other digit of the fraction, no point for a whole figure.
    QString text() const;
    // The double nearest the figure.
    double toDouble() const;

    friend constexpr bool operator==(const Decimal &a, const Decimal &b) { return a.units() == b.units(); }
    friend constexpr std::strong_ordering operator<=>(const Decimal &a, const Decimal &b)
    {
        return a.units() <=> b.units();
    }

private:
    // Two halves rather than one __int128: a QVariant keeps a value of
    // eight-byte alignment in place, without an allocation of its own.
    quint64 m_low = 0;
    qint64 m_high = 0;
};

QDebug operator<<(QDebug debug, const Decimal &d);

// The number nearest the figure, as a statement is given it: a whole
// figure as an integer (within 64 bits), any other the double nearest it.
// A figure below 10^11 (15 digits with its four decimals), and a whole one
// within 64 bits, reads back from it as the same decimal (valueToText);
// a larger one may not.
QVariant nearestNumber(const Decimal &d);

// The digits of a figure's text from the first to the last that is not 0
// ("-0.0012": 2, "1200": 2, "0": 0).
int significantDigits(const QString &figure);

// A Decimal in a QVariant. Its conversions (toString, toDouble) are made
// known to Qt before the first one is made.
QVariant decimalValue(__int128 units);
bool isDecimal(const QVariant &v);

// The ten-thousandths of a figure held exactly: a Decimal, or a whole
// number (a count); none for a double, a text or a null.
std::optional<__int128> exactUnits(const QVariant &v);
// Whether `v` is a number: a whole number, a double or a Decimal.
bool isNumber(const QVariant &v);
// Orders two numbers (isNumber) by value, exactly where both are held
// exactly: -1, 0 or 1.
int compareNumbers(const QVariant &a, const QVariant &b);

} // namespace db

Q_DECLARE_METATYPE(db::Decimal)
