// Input codes of names and the GBK byte helpers.
#include "shell/datamodule/gbk.h"
#include "shell/datamodule/imcode.h"

#include <QRegularExpression>
#include <QTest>

namespace {

// Returns the one character that a GBK lead and trail byte pair decode to, so the loops below can
// walk the code table by byte value instead of listing characters.
QString gbkChar(int lead, int trail)
{
    const char bytes[2] = {char(lead), char(trail)};
    return dm::fromGbk(QByteArray(bytes, 2));
}

} // namespace

// Each *_data slot fills a table that QTest runs row by row through the slot of the same name
// without the suffix.
class TestIMCode : public QObject {
    Q_OBJECT

private slots:
    void imCode_data();
    void imCode();
    void gb2312AllRead();
    void gbkTableSize();
    void gbkBytes();
    void gbkLength_data();
    void gbkLength();
    void gbkLeft_data();
    void gbkLeft();
};

// The rows show how the flags bits work: bit 0 (value 1) gives whole syllables instead of
// initials, bit 1 (value 2) writes "?" for a sign without a reading, and bit 2 (value 4) keeps
// separators and other signs. So flags 2 gives SCGL and flags 3 gives SHENGCHANGUANLI.
void TestIMCode::imCode_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("flags");
    QTest::addColumn<int>("maxLen");
    QTest::addColumn<QString>("code");

    // What the forms use: flags 2, at most 255 characters.
    QTest::newRow("initials") << "生产管理" << 2 << 255 << "SCGL";
    // Half-width letters come out in capitals, and the hyphen is dropped because flags 2 lacks bit
    // 2.
    QTest::newRow("letters and digits kept") << "中国abc-12" << 2 << 255 << "ZGABC12";
    QTest::newRow("enumeration comma") << "钢材、铁" << 2 << 255 << "GC?T";
    // The blank is dropped as a separator, while × has no reading and becomes "?".
    QTest::newRow("blank and times sign") << "规格 M8×20" << 2 << 255 << "GGM8?20";
    QTest::newRow("circled digit") << "①号" << 2 << 255 << "1H";
    QTest::newRow("roman twelve") << "Ⅻ月" << 2 << 255 << "12Y";
    // A Greek letter gives its Latin spelling even as an initial, so θ gives the two letters "TH".
    QTest::newRow("greek small") << "α粒子" << 2 << 255 << "ALZ";
    QTest::newRow("greek theta") << "θ值" << 2 << 255 << "THZ";
    QTest::newRow("u diaeresis") << "绿色" << 2 << 255 << "LS";
    // Full-width letters keep their case, unlike the half-width "abc" of the second row, which
    // came out as "ABC".
    QTest::newRow("full-width keeps case") << "ＡｂＣ板" << 2 << 255 << "AbCB";
    QTest::newRow("whole syllables") << "生产管理" << 3 << 255 << "SHENGCHANGUANLI";

    // Characters whose reading the system fixes; u diaeresis is written V.
    QTest::newRow("fixed readings") << "行长重还绿女" << 1 << 255 << "HANGZHANGZHONGHUANLVNV";
    QTest::newRow("fixed initials") << "行长重还" << 0 << 255 << "HZZH";

    QTest::newRow("empty") << "" << 2 << 255 << "";
    // maxLen cuts the code, so 300 letters give 255.
    QTest::newRow("300 letters") << QString(300, u'a') << 2 << 255 << QString(255, u'A');
    // maxLen counts letters of the code, so 5 leaves "SHENG" from SHENGCHAN….
    QTest::newRow("cut whole syllables") << "生产管理" << 1 << 5 << "SHENG";
    QTest::newRow("maxLen 0") << "生产" << 2 << 0 << "";
    QTest::newRow("negative flags") << "生产" << -1 << 255 << "";

    // Single-byte and full-width signs: only letters and digits without bit 2.
    QTest::newRow("separators dropped") << "a b_c-d" << 2 << 255 << "ABCD";
    QTest::newRow("separators kept") << "a b_c-d" << 6 << 255 << "A B_C-D";
    QTest::newRow("full-width sign dropped") << "１２！" << 2 << 255 << "12";
    // Bit 2 alone keeps the full-width "！" as half-width "!" and leaves "ｘ" in lower case.
    QTest::newRow("full-width sign kept") << "１２！ｘ" << 4 << 255 << "12!x";
    // € is a single GBK byte (see gbkBytes) and is kept as it stands, while "a" still turns into a
    // capital.
    QTest::newRow("euro sign kept") << "€a" << 4 << 255 << "€A";
    QTest::newRow("euro sign dropped") << "€a" << 2 << 255 << "A";

    // Signs without a reading: "?" only with bit 1.
    QTest::newRow("punctuation marked") << "、。《》【】" << 2 << 255 << "??????";
    QTest::newRow("punctuation dropped") << "、。《》【】" << 0 << 255 << "";
    // ︵ has no reading, so with bit 1 set it still yields "?".
    QTest::newRow("greek row other sign") << "︵" << 2 << 255 << "?";

    // Row 0xA2: every numbered series; its unassigned codes give nothing.
    QTest::newRow("numbered signs") << "ⅰⅹ⒈⒛⑴⒇①⑩㈠㈩ⅠⅫ" << 0 << 255 << "110120120110110112";
    // Unlike a sign without a reading, these give nothing even with bit 1.
    QTest::newRow("numbered row gap") << QStringLiteral("\uE766\uE76C") << 2 << 255 << "";
    QTest::newRow("numbered row user area") << QStringLiteral("\uE526") << 2 << 255 << "?";

    // Row 0xA6: Greek capitals and small letters in alphabet order.
    QTest::newRow("greek capitals") << "ΑΒΓΔΕΖΗΘΙΚΛΜΝΞΟΠΡΣΤΥΦΧΨΩ" << 2 << 255
                                    << "ABGDEZETHIKLMNXOPRSTUPHKHPSO";
    QTest::newRow("greek small") << "αβγδεζηθικλμνξοπρστυφχψω" << 1 << 255
                                 << "ABGDEZETHIKLMNXOPRSTUPHKHPSO";

    // GBK extension characters and a character GBK lacks ("?" in GBK).
    QTest::newRow("gbk extension") << "丂亐" << 2 << 255 << "KY";
    // 😀 becomes "?" in GBK, which is a single-byte sign, so it appears only when bit 2 is set
    // (flags 6).
    QTest::newRow("outside gbk dropped") << "😀钢" << 2 << 255 << "G";
    QTest::newRow("outside gbk kept") << "😀钢" << 6 << 255 << "?G";
}

void TestIMCode::imCode()
{
    QFETCH(QString, text);
    QFETCH(int, flags);
    QFETCH(int, maxLen);
    QFETCH(QString, code);
    QCOMPARE(dm::GetIMCode(text, flags, maxLen), code);
}

// Every one of the 6 763 characters of GB2312 has a reading of one to six
// letters, and its initial is the first letter of that reading.
void TestIMCode::gb2312AllRead()
{
    const QRegularExpression syllable(QStringLiteral("^[A-Z]{1,6}$"));
    int count = 0;
    // The GB2312 ideograph block is 72 leads by 94 trails, 6 768 codes. Skipping the five codes
    // 0xD7FA–0xD7FE leaves 6 763.
    for (int lead = 0xB0; lead <= 0xF7; ++lead) {
        for (int trail = 0xA1; trail <= 0xFE; ++trail) {
            if (lead == 0xD7 && trail >= 0xFA)
                continue;   // unassigned
            const QString ch = gbkChar(lead, trail);
            const QString whole = dm::GetIMCode(ch, 3, 255);
            QVERIFY2(syllable.match(whole).hasMatch(), qPrintable(ch + u' ' + whole));
            // The initials mode must give exactly the first letter of the whole reading.
            QCOMPARE(dm::GetIMCode(ch, 2, 255), whole.left(1));
            ++count;
        }
    }
    QCOMPARE(count, 6763);
}

// About 20 900 of the 21 003 ideographs of GBK have a reading.
void TestIMCode::gbkTableSize()
{
    int read = 0;
    // Walks every two-byte GBK code and counts only those whose initials code is a single letter.
    // Trail 0x7F is not a valid trail byte.
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        if (lead >= 0xA1 && lead <= 0xA9)
            continue;   // signs, handled apart
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            if (trail == 0x7F)
                continue;
            const QString ch = gbkChar(lead, trail);
            if (dm::GetIMCode(ch, 0, 255).size() == 1)
                ++read;
        }
    }
    QVERIFY2(read > 20800 && read <= 21003, qPrintable(QString::number(read)));
}

void TestIMCode::gbkBytes()
{
    // Ideographs take two bytes each, "a" takes one and € takes one.
    const QByteArray g = dm::toGbk(QStringLiteral("中国a€"));
    QCOMPARE(g, QByteArray("\xD6\xD0\xB9\xFA" "a\x80"));
    QCOMPARE(dm::fromGbk(g), QStringLiteral("中国a€"));
    // A character that GBK cannot encode becomes the single byte "?".
    QCOMPARE(dm::toGbk(QStringLiteral("😀")), QByteArray("?"));
}

void TestIMCode::gbkLength_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("bytes");
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("latin") << "abc 12" << 6;
    QTest::newRow("chinese") << "材料型号" << 8;
    // M, 8, 2 and 0 take one byte each, and × and 钢 take two each: 8 bytes.
    QTest::newRow("mixed") << "M8×20钢" << 8;
    QTest::newRow("full-width") << "ＡＢ" << 4;
}

void TestIMCode::gbkLength()
{
    QFETCH(QString, text);
    QFETCH(int, bytes);
    QCOMPARE(dm::gbkLength(text), bytes);
}

void TestIMCode::gbkLeft_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("maxBytes");
    QTest::addColumn<QString>("left");
    QTest::newRow("fits") << "材料型号" << 8 << "材料型号";
    QTest::newRow("whole characters") << "材料型号" << 6 << "材料型";
    // A fourth character would need bytes 7–8, so only three fit in 7 bytes.
    QTest::newRow("not inside a character") << "材料型号" << 7 << "材料型";
    QTest::newRow("latin then chinese") << "a材料" << 2 << "a";
    QTest::newRow("latin") << "abcdef" << 4 << "abcd";
    QTest::newRow("zero") << "材料" << 0 << "";
    QTest::newRow("negative") << "ab" << -1 << "";
    // Two bytes each, so 60 bytes hold 30 characters.
    QTest::newRow("40 chinese to 60 bytes") << QString(40, u'钢') << 60 << QString(30, u'钢');
    // 😀 counts as its one-byte "?", so "a😀" fits in 2 bytes and the surrogate pair is never split.
    QTest::newRow("surrogate pair kept whole") << "a😀b" << 2 << "a😀";
}

void TestIMCode::gbkLeft()
{
    QFETCH(QString, text);
    QFETCH(int, maxBytes);
    QFETCH(QString, left);
    QCOMPARE(dm::gbkLeft(text, maxBytes), left);
    // The cut never exceeds maxBytes. A negative limit counts as 0.
    QVERIFY(dm::gbkLength(dm::gbkLeft(text, maxBytes)) <= qMax(maxBytes, 0));
}

QTEST_GUILESS_MAIN(TestIMCode)
#include "tst_imcode.moc"
