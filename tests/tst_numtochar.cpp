// Amounts in Chinese capital numerals.
#include "shell/datamodule/numtochar.h"

#include <QTest>
#include <limits>

// Data-driven QtTest cases for dm::NumToChar, which has a double overload and a QString overload.
// Each *_data slot fills rows that the slot of the same name without the suffix reads back by
// column name.
class TestNumToChar : public QObject {
    Q_OBJECT

private slots:
    void capitals_data();
    void capitals();
    void negativeAmount_data();
    void negativeAmount();
    void outOfRange_data();
    void outOfRange();
    void amountText_data();
    void amountText();
    void badAmountText();
};

void TestNumToChar::capitals_data()
{
    // The column names and types here must match the QFETCH calls in capitals(). A mismatch fails
    // the row at run time, not at compile time.
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("text");

    // The worked amounts of the position table.
    QTest::newRow("0") << 0.0 << "";
    QTest::newRow("0.05") << 0.05 << "伍分";
    QTest::newRow("0.5") << 0.5 << "伍角";
    // 0.125 yuan is 12.5 fen. Rounding the exact half to the even neighbour gives 12 fen, so the
    // text is 壹角贰分, not 壹角叁分.
    QTest::newRow("0.125") << 0.125 << "壹角贰分";
    QTest::newRow("1") << 1.0 << "壹元整";
    // A zero between yuan and fen is written once as 零 (1.05 gives 壹元零伍分). 整 ends only amounts
    // without jiao or fen.
    QTest::newRow("1.05") << 1.05 << "壹元零伍分";
    QTest::newRow("10.5") << 10.5 << "壹拾元伍角";
    QTest::newRow("100") << 100.0 << "壹佰元整";
    QTest::newRow("101") << 101.0 << "壹佰零壹元整";
    QTest::newRow("1010") << 1010.0 << "壹仟零壹拾元整";
    QTest::newRow("10001") << 10001.0 << "壹万零壹元整";
    // Trailing zeros after the last non-zero digit add nothing. 105000 stops at 伍仟 before 元.
    QTest::newRow("105000") << 105000.0 << "壹拾万伍仟元整";
    // A run of zeros across a 万 or 亿 boundary collapses to a single 零 before the next non-zero
    // digit.
    QTest::newRow("100010001") << 100010001.0 << "壹亿零壹万零壹元整";
    QTest::newRow("987654321.98") << 987654321.98
                                  << "玖亿捌仟柒佰陆拾伍万肆仟叁佰贰拾壹元玖角捌分";
    // Units above 亿 are built from 万 and 亿 (1e12 gives 壹万亿), not from a unit of their own.
    QTest::newRow("1e12") << 1e12 << "壹万亿元整";
    // This is the largest amount accepted: 13 digits of yuan, which is 15 digits in fen.
    QTest::newRow("9999999999999.99") << 9999999999999.99
        << "玖万玖仟玖佰玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖元玖角玖分";

    // Rounding to whole fen, an exact half to the even neighbour.
    QTest::newRow("below half a fen") << 0.004 << "";
    // 37.5 fen rounds to the even 38, giving 叁角捌分.
    QTest::newRow("0.375 half up to even") << 0.375 << "叁角捌分";
    QTest::newRow("0.006") << 0.006 << "壹分";

    // Zeros inside the amount.
    QTest::newRow("20.04") << 20.04 << "贰拾元零肆分";
    QTest::newRow("1000.01") << 1000.01 << "壹仟元零壹分";
    QTest::newRow("100000000.1") << 100000000.1 << "壹亿元壹角";
    QTest::newRow("10000010000") << 10000010000.0 << "壹佰亿零壹万元整";
    QTest::newRow("100000000") << 100000000.0 << "壹亿元整";
    QTest::newRow("1234.5") << 1234.5 << "壹仟贰佰叁拾肆元伍角";
}

void TestNumToChar::capitals()
{
    QFETCH(double, amount);
    QFETCH(QString, text);
    QCOMPARE(dm::NumToChar(amount), text);
}

// Receipts, payments and expenses may be negative; their capitals carry 负.
void TestNumToChar::negativeAmount_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("text");
    QTest::newRow("-1") << -1.0 << "负壹元整";
    QTest::newRow("-20.04") << -20.04 << "负贰拾元零肆分";
    QTest::newRow("-0.5") << -0.5 << "负伍角";
    // -0.004 rounds to zero fen, and the result is empty with no 负 left over.
    QTest::newRow("rounds to 0") << -0.004 << "";
    QTest::newRow("-0") << -0.0 << "";
}

void TestNumToChar::negativeAmount()
{
    QFETCH(double, amount);
    QFETCH(QString, text);
    QCOMPARE(dm::NumToChar(amount), text);
}

// 10^13 yuan and more have 16 digits in fen and do not fit the field.
void TestNumToChar::outOfRange_data()
{
    QTest::addColumn<double>("amount");
    // 1e13 yuan is 1e15 fen, which is 16 digits.
    QTest::newRow("1e13") << 1e13;
    QTest::newRow("-1e13") << -1e13;
    // Rounding to fen happens before the range check. 9999999999999.996 becomes 1e13 yuan and is
    // rejected.
    QTest::newRow("rounds up to 1e13") << 9999999999999.996;
    QTest::newRow("1e20") << 1e20;
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity();
    QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN();
}

void TestNumToChar::outOfRange()
{
    QFETCH(double, amount);
    // QFAIL sits inside the try, so a conversion that does not throw fails the row and shows the
    // text it produced.
    try {
        const QString text = dm::NumToChar(amount);
        QFAIL(qPrintable(QStringLiteral("converted to %1").arg(text)));
    } catch (const dm::AmountError &e) {
        // The message is checked twice: as the QString from message(), and as the UTF-8 bytes that
        // what() returns.
        QCOMPARE(e.message(), QStringLiteral("金额超出范围"));
        QCOMPARE(QString::fromUtf8(e.what()), e.message());
    }
}

void TestNumToChar::amountText_data()
{
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("text");
    // In the string overload, empty text, a lone minus and zero all give empty capitals rather
    // than throwing.
    QTest::newRow("empty") << "" << "";
    QTest::newRow("minus only") << "-" << "";
    QTest::newRow("0") << "0" << "";
    QTest::newRow("1.05") << "1.05" << "壹元零伍分";
    QTest::newRow("negative") << "-20.04" << "负贰拾元零肆分";
    QTest::newRow("15 digits") << "987654321.98" << "玖亿捌仟柒佰陆拾伍万肆仟叁佰贰拾壹元玖角捌分";
}

void TestNumToChar::amountText()
{
    QFETCH(QString, amount);
    QFETCH(QString, text);
    QCOMPARE(dm::NumToChar(amount), text);
}

void TestNumToChar::badAmountText()
{
    // A trailing unit and a group separator are rejected. The row with "1e13" does not tell apart
    // a rejected exponent form from an amount out of range.
    QVERIFY_THROWS_EXCEPTION(dm::AmountError, dm::NumToChar(QStringLiteral("12元")));
    QVERIFY_THROWS_EXCEPTION(dm::AmountError, dm::NumToChar(QStringLiteral("1,000")));
    QVERIFY_THROWS_EXCEPTION(dm::AmountError, dm::NumToChar(QStringLiteral("1e13")));
}

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, since no widget is made here.
QTEST_GUILESS_MAIN(TestNumToChar)
#include "tst_numtochar.moc"
