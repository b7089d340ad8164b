// Writes shell/datamodule/imcode.inc, the pinyin readings of the GBK
// characters used by dm::GetIMCode.
//
// Every double-byte GBK code whose character is a CJK ideograph gets one
// reading from ICU's Han-Latin transliterator: tone marks removed, ü written
// v. The few characters listed in kOverrides keep the reading given there.
// The output lists, per syllable in alphabetical order, the characters read
// so in GBK code order; the syllable's number is its place in that list
// counted from 1.
//
// Build and run from the repository root (needs libicu-dev only):
//   g++ -std=c++20 -O2 tools/gen_imcode_table.cpp $(pkg-config --cflags --libs icu-uc icu-i18n) -o /tmp/gen_imcode_table
//   /tmp/gen_imcode_table > shell/datamodule/imcode.inc

#include <unicode/normalizer2.h>
#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/uversion.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

using icu::UnicodeString;

namespace {

// Characters with several readings whose reading is fixed by the system.
const struct {
    const char *ch;
    const char *syllable;
} kOverrides[] = {
    {"行", "hang"}, {"长", "zhang"}, {"重", "zhong"},
    {"还", "huan"}, {"绿", "lv"},    {"女", "nv"},
};

[[noreturn]] void die(const char *what, UErrorCode st)
{
    std::fprintf(stderr, "%s: %s\n", what, u_errorName(st));
    std::exit(1);
}

// Toned pinyin to lower-case ASCII: marks dropped, u with diaeresis as v.
// Empty when the text holds anything but one Latin syllable.
std::string plainSyllable(const UnicodeString &latin, const icu::Normalizer2 &nfd)
{
    UErrorCode st = U_ZERO_ERROR;
    UnicodeString d = nfd.normalize(latin, st);
    if (U_FAILURE(st))
        return {};
    std::string out;
    for (int i = 0; i < d.length(); ++i) {
        const char16_t c = d[i];
        if (c == 0x0308) {
            if (out.empty() || out.back() != 'u')
                return {};
            out.back() = 'v';
        } else if (c >= 0x0300 && c <= 0x036F) {
            continue;
        } else if (c >= 'A' && c <= 'Z') {
            out += char(c - 'A' + 'a');
        } else if (c >= 'a' && c <= 'z') {
            out += char(c);
        } else {
            return {};
        }
    }
    return out.size() <= 6 ? out : std::string();
}

} // namespace

int main()
{
    UErrorCode st = U_ZERO_ERROR;
    std::unique_ptr<icu::Transliterator> han(
        icu::Transliterator::createInstance("Han-Latin", UTRANS_FORWARD, st));
    if (U_FAILURE(st))
        die("Han-Latin", st);
    const icu::Normalizer2 *nfd = icu::Normalizer2::getNFDInstance(st);
    if (U_FAILURE(st))
        die("NFD", st);
    UConverter *cnv = ucnv_open("GBK", &st);
    if (U_FAILURE(st))
        die("GBK", st);
    ucnv_setToUCallBack(cnv, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &st);
    ucnv_setFromUCallBack(cnv, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &st);

    std::map<std::string, std::string> overrides;
    for (const auto &o : kOverrides)
        overrides[o.ch] = o.syllable;

    std::map<std::string, std::string> bySyllable;   // syllable -> characters (UTF-8)
    int withReading = 0;
    std::vector<std::string> without;
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            const char bytes[2] = {char(lead), char(trail)};
            char16_t u[4];
            st = U_ZERO_ERROR;
            ucnv_reset(cnv);
            const int n = ucnv_toUChars(cnv, u, 4, bytes, 2, &st);
            if (U_FAILURE(st) || n != 1)
                continue;
            // Compatibility ideographs are read as the ideograph they stand for.
            UnicodeString base = nfd->normalize(UnicodeString(u[0]), st);
            if (U_FAILURE(st) || base.countChar32() != 1
                || !u_hasBinaryProperty(base.char32At(0), UCHAR_UNIFIED_IDEOGRAPH))
                continue;
            // The character must come back to the same code.
            char back[4];
            st = U_ZERO_ERROR;
            ucnv_reset(cnv);
            const int m = ucnv_fromUChars(cnv, back, 4, u, 1, &st);
            if (U_FAILURE(st) || m != 2 || back[0] != bytes[0] || back[1] != bytes[1])
                continue;

            std::string ch;
            UnicodeString(u[0]).toUTF8String(ch);
            std::string syllable;
            if (auto it = overrides.find(ch); it != overrides.end()) {
                syllable = it->second;
                overrides.erase(it);
            } else {
                UnicodeString latin = base;
                han->transliterate(latin);
                syllable = plainSyllable(latin, *nfd);
            }
            if (syllable.empty()) {
                without.push_back(ch);
                continue;
            }
            bySyllable[syllable] += ch;
            ++withReading;
        }
    }
    ucnv_close(cnv);
    if (!overrides.empty()) {
        std::fprintf(stderr, "override characters not found in GBK\n");
        return 1;
    }

    std::printf("// Generated by tools/gen_imcode_table.cpp (ICU %s, Han-Latin); do not edit.\n"
                "// Per syllable, in alphabetical order: the GBK characters read so.\n"
                "// %d characters, %zu syllables.\n",
                U_ICU_VERSION, withReading, bySyllable.size());
    for (const auto &[syllable, chars] : bySyllable) {
        std::printf("{\"%s\",", syllable.c_str());
        // 40 characters of 3 UTF-8 bytes per line.
        for (size_t i = 0; i < chars.size(); i += 120)
            std::printf("\n \"%s\"", chars.substr(i, 120).c_str());
        std::printf("},\n");
    }

    std::string list;
    for (const auto &c : without)
        list += c;
    std::fprintf(stderr, "%d characters with a reading, %zu syllables, %zu without: %s\n",
                 withReading, bySyllable.size(), without.size(), list.c_str());
    return 0;
}
