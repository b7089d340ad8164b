#pragma once
// GBK (code page 936) view of texts. Entry limits and the cuts of the
// imports count bytes of the GBK text: a Chinese character takes two bytes,
// a letter or digit one. A character GBK lacks is written as "?" and so
// counts one byte.

#include <QByteArray>
#include <QString>

namespace dm {

QByteArray toGbk(const QString &text);
// Bytes that are no GBK character become U+FFFD.
QString fromGbk(const QByteArray &bytes);

// Number of bytes of the GBK text.
int gbkLength(const QString &text);
// The longest beginning of the text whose GBK text has at most maxBytes
// bytes; a character is never split.
QString gbkLeft(const QString &text, int maxBytes);

} // namespace dm
