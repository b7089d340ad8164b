#pragma once
// Money amounts in Chinese capital numerals (壹, 贰 … with 元, 角, 分), the
// text stored in theDX and shown on the printed documents.

#include <QString>
#include <stdexcept>

namespace dm {

// An amount that cannot be written in capitals: 10^13 yuan or more, not a
// number, or a text that is no number.
class AmountError : public std::runtime_error {
public:
    explicit AmountError(const QString &message);
    QString message() const { return m_message; }

private:
    QString m_message;
};

// The amount in yuan, rounded to whole fen (an exact half fen to the even
// neighbour). Empty for an amount that rounds to 0 fen; a negative amount
// gives "负" followed by the capitals of its absolute value.
// Throws AmountError for 10^13 yuan or more.
QString NumToChar(double amount);

// The same for an amount as the forms hold it: an empty text or "-" counts
// as 0; a text that is no number throws AmountError.
QString NumToChar(const QString &amount);

} // namespace dm
