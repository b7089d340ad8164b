#include "shell/datamodule/imcode.h"

#include "shell/datamodule/gbk.h"

#include <array>
#include <cstring>
#include <iterator>

namespace dm {

namespace {

// The syllable list with the characters of each reading; a syllable's
// number is its place in the list counted from 1.
struct Reading {
    const char *syllable;
    const char *chars;   // UTF-8
};
const Reading kReadings[] = {
#include "shell/datamodule/imcode.inc"
};

// The character table: one syllable number per double-byte code, lead byte
// 0x81 to 0xFE, trail byte 0x40 to 0xFE; 0 for a code without a reading.
constexpr int kLeadFirst = 0x81, kRows = 126;
constexpr int kTrailFirst = 0x40, kCols = 191;
using CharTable = std::array<quint16, kRows * kCols>;

int tableIndex(uchar lead, uchar trail)
{
    const int row = lead - kLeadFirst;
    const int col = trail - kTrailFirst;
    if (row < 0 || row >= kRows || col < 0 || col >= kCols)
        return -1;
    return row * kCols + col;
}

// Built once per process from the readings, on first use.
const CharTable &charTable()
{
    static const CharTable table = [] {
        CharTable t{};
        for (size_t s = 0; s < std::size(kReadings); ++s) {
            const QByteArray g = toGbk(QString::fromUtf8(kReadings[s].chars));
            for (qsizetype i = 0; i + 1 < g.size(); i += 2) {
                const int idx = tableIndex(uchar(g[i]), uchar(g[i + 1]));
                if (idx >= 0)
                    t[idx] = quint16(s + 1);
            }
        }
        return t;
    }();
    return table;
}

// Row 0xA2: the number of a numbered or enumerated sign, 0 for none.
int numberedSign(uchar trail)
{
    if (trail >= 0xA1 && trail <= 0xAA) return trail - 0xA0;   // small roman i to x
    if (trail >= 0xB1 && trail <= 0xC4) return trail - 0xB0;   // 1. to 20.
    if (trail >= 0xC5 && trail <= 0xD8) return trail - 0xC4;   // (1) to (20)
    if (trail >= 0xD9 && trail <= 0xE2) return trail - 0xD8;   // circled 1 to 10
    if (trail >= 0xE5 && trail <= 0xEE) return trail - 0xE4;   // parenthesized ideographs one to ten
    if (trail >= 0xF1 && trail <= 0xFC) return trail - 0xF0;   // roman I to XII
    return 0;
}

// Row 0xA6: Latin for the Greek letters, capitals and small letters alike.
const char *greekLetter(uchar trail)
{
    static const char *const latin[24] = {
        "A", "B", "G", "D", "E", "Z", "E", "TH", "I", "K", "L", "M",
        "N", "X", "O", "P", "R", "S", "T", "U", "PH", "KH", "PS", "O",
    };
    if (trail >= 0xA1 && trail <= 0xB8)
        return latin[trail - 0xA1];
    if (trail >= 0xC1 && trail <= 0xD8)
        return latin[trail - 0xC1];
    return nullptr;
}

bool isAsciiAlnum(uchar c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

char asciiUpper(uchar c)
{
    return char(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
}

} // namespace

QString GetIMCode(const QString &text, int flags, int maxLen)
{
    if (flags < 0 || maxLen <= 0)
        return {};
    const bool whole = flags & IMWholeSyllable;
    const bool mark = flags & IMUnknownMark;
    const bool keepAll = flags & IMKeepAll;

    const QByteArray g = toGbk(text);
    QByteArray out;
    out.reserve(g.size());
    qsizetype i = 0;
    while (i < g.size()) {
        const uchar c = uchar(g[i]);
        const uchar n = i + 1 < g.size() ? uchar(g[i + 1]) : 0;

        if (c < 0x81 || n < 0x40) {   // single-byte character
            if (keepAll || isAsciiAlnum(c))
                out += asciiUpper(c);
            ++i;
            continue;
        }
        i += 2;

        if (c == 0xA2 && n >= 0xA1) {
            if (const int number = numberedSign(n))
                out += QByteArray::number(number);
            continue;
        }
        if (c == 0xA3 && n >= 0xA1) {   // full-width ASCII, case kept
            const uchar a = uchar(n - 0x80);
            if (keepAll || isAsciiAlnum(a))
                out += char(a);
            continue;
        }
        if (c == 0xA6) {
            if (const char *latin = greekLetter(n)) {
                out += latin;
                continue;
            }
        }

        const int idx = tableIndex(c, n);
        const int syllable = idx < 0 ? 0 : charTable()[idx];
        if (syllable == 0) {
            if (mark)
                out += '?';
            continue;
        }
        const char *s = kReadings[syllable - 1].syllable;
        const size_t len = whole ? std::strlen(s) : 1;
        for (size_t k = 0; k < len; ++k)
            out += asciiUpper(uchar(s[k]));
    }
    return fromGbk(out).left(maxLen);
}

} // namespace dm
