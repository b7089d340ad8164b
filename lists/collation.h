#pragma once
// Texts compared in memory as the database compares them: BINARY byte by
// byte; NOCASE, the collation of every text column of the schema, with the
// Latin letters A-Z taken as a-z and nothing else folded; the shorter text
// first when one begins the other. Parts of a read merged in memory (the
// order of a list's keys, the groups of a 统计) come out as one statement
// would give them.

#include <QByteArray>

namespace lists {

inline int compareText(const QByteArray &a, const QByteArray &b, bool noCase)
{
    const qsizetype n = qMin(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        uchar x = uchar(a.at(i)), y = uchar(b.at(i));
        if (noCase) {
            if (x >= 'A' && x <= 'Z')
                x = uchar(x + ('a' - 'A'));
            if (y >= 'A' && y <= 'Z')
                y = uchar(y + ('a' - 'A'));
        }
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

} // namespace lists
