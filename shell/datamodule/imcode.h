#pragma once
// Input code of a name: the pinyin initials of its Chinese characters with
// its Latin letters and digits, as stored in thePY and matched by the name
// searches.

#include <QString>

namespace dm {

// Switches of GetIMCode's flags.
enum IMCodeFlag {
    IMWholeSyllable = 1,   // a character gives its whole syllable, not its initial
    IMUnknownMark = 2,     // a double-byte character without a reading gives "?"
    IMKeepAll = 4,         // every single-byte and full-width ASCII character stays
};

// The input code of text, cut to its first maxLen characters; empty for a
// negative flags value. The forms use flags 2 and maxLen 255.
QString GetIMCode(const QString &text, int flags, int maxLen);

} // namespace dm
