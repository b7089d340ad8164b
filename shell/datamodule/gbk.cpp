/*
 * Converts between QString and GBK bytes through ICU, and measures or cuts text by its GBK byte
 * length. Each thread has one converter, which is reset before every use so that no state carries
 * over between calls. Conversion failures throw std::runtime_error. gbkLeft asks charBytes for the
 * size of each character and stops before the first one that would pass the limit.
 */
#include "shell/datamodule/gbk.h"

#include <unicode/ucnv.h>

#include <stdexcept>
#include <string>

namespace dm {

namespace {

// One converter per thread: ICU converters keep state and are not shared.
class Converter {
public:
    Converter()
    {
        UErrorCode st = U_ZERO_ERROR;
        // If the open fails, the thread_local construction throws, so the first converter() call
        // on that thread throws.
        m_cnv = ucnv_open("GBK", &st);
        if (U_FAILURE(st))
            throw std::runtime_error(std::string("GBK converter: ") + u_errorName(st));
        // The platform's conversion writes "?" for a character GBK lacks.
        ucnv_setSubstChars(m_cnv, "?", 1, &st);
    }
    ~Converter() { ucnv_close(m_cnv); }
    Converter(const Converter &) = delete;
    Converter &operator=(const Converter &) = delete;

    UConverter *get()
    {
        ucnv_reset(m_cnv);
        return m_cnv;
    }

private:
    UConverter *m_cnv = nullptr;
};

UConverter *converter()
{
    thread_local Converter cnv;
    return cnv.get();
}

// Bytes of one character of text starting at i, which is len UTF-16 units long.
int charBytes(const QString &text, qsizetype i, qsizetype len)
{
    // ASCII is one byte in GBK, so ICU is skipped for it.
    if (text.at(i).unicode() < 0x80)
        return 1;
    char buf[8];
    UErrorCode st = U_ZERO_ERROR;
    const int n = ucnv_fromUChars(converter(), buf, sizeof buf,
                                  reinterpret_cast<const UChar *>(text.constData() + i),
                                  int(len), &st);
    // A character that fails to convert is counted as one byte.
    return U_FAILURE(st) ? 1 : n;
}

} // namespace

QByteArray toGbk(const QString &text)
{
    if (text.isEmpty())
        return {};
    UConverter *cnv = converter();
    const int srcLen = int(text.size());
    // The buffer is sized for the worst case of this converter and then truncated to the n bytes
    // actually written.
    QByteArray out(UCNV_GET_MAX_BYTES_FOR_STRING(srcLen, ucnv_getMaxCharSize(cnv)), Qt::Uninitialized);
    UErrorCode st = U_ZERO_ERROR;
    const int n = ucnv_fromUChars(cnv, out.data(), int(out.size()),
                                  reinterpret_cast<const UChar *>(text.constData()), srcLen, &st);
    if (U_FAILURE(st))
        throw std::runtime_error(std::string("GBK conversion: ") + u_errorName(st));
    out.truncate(n);
    return out;
}

QString fromGbk(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return {};
    UConverter *cnv = converter();
    QString out(bytes.size() + 1, Qt::Uninitialized);
    UErrorCode st = U_ZERO_ERROR;
    const int n = ucnv_toUChars(cnv, reinterpret_cast<UChar *>(out.data()), int(out.size()),
                                bytes.constData(), int(bytes.size()), &st);
    if (U_FAILURE(st))
        throw std::runtime_error(std::string("GBK conversion: ") + u_errorName(st));
    out.truncate(n);
    return out;
}

int gbkLength(const QString &text)
{
    return int(toGbk(text).size());
}

QString gbkLeft(const QString &text, int maxBytes)
{
    int used = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        // A surrogate pair is measured and kept as one character. A lone high surrogate is
        // measured on its own.
        const qsizetype len = (text.at(i).isHighSurrogate() && i + 1 < text.size()
                               && text.at(i + 1).isLowSurrogate()) ? 2 : 1;
        used += charBytes(text, i, len);
        // Example: for "中a" with maxBytes 2, 中 brings used to 2 and i to 1; then 'a' brings used
        // to 3, which breaks the loop, so "中" is returned.
        if (used > maxBytes)
            break;
        i += len;
    }
    return text.left(i);
}

} // namespace dm
