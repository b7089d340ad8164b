#include "platform/textorder.h"

#include <QLocale>

#include <unicode/ucol.h>

namespace db {

namespace {

// The text order of the grids (localeSortKeys). Qt compares through a
// collator of the default locale's collation locale, opened by its BCP 47
// name with normalization on, the locale's own strength, numbers as texts
// and punctuation significant; under "C" it compares UTF-16 code units.
struct LocaleOrder {
    QString locale;             // BCP 47 name of the collator's locale
    UCollator *icu = nullptr;   // null: UTF-16 order
    ~LocaleOrder() { close(); }
    void close()
    {
        if (icu)
            ucol_close(icu);
        icu = nullptr;
    }
    void follow()
    {
        const QLocale l = QLocale().collation();
        const QString name = l.language() == QLocale::C ? QString() : l.bcp47Name();
        if (name == locale && (icu || name.isEmpty()))
            return;
        close();
        locale = name;
        if (name.isEmpty())
            return;
        UErrorCode status = U_ZERO_ERROR;
        icu = ucol_open(name.toLatin1().replace('-', '_').constData(), &status);
        if (U_FAILURE(status)) {
            close();
            return;
        }
        const std::pair<UColAttribute, UColAttributeValue> attributes[] = {
            {UCOL_NORMALIZATION_MODE, UCOL_ON},
            {UCOL_STRENGTH, UCOL_DEFAULT_STRENGTH},
            {UCOL_NUMERIC_COLLATION, UCOL_OFF},
            {UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE},
        };
        for (const auto &[attribute, value] : attributes) {
            status = U_ZERO_ERROR;
            ucol_setAttribute(icu, attribute, value, &status);
        }
    }
};

LocaleOrder &localeOrder()
{
    static LocaleOrder order;
    return order;
}

} // namespace

QVector<QByteArray> localeSortKeys(const QVector<QString> &texts)
{
    LocaleOrder &order = localeOrder();
    order.follow();
    QVector<QByteArray> keys;
    keys.reserve(texts.size());
    QByteArray key;
    for (const QString &text : texts) {
        key.clear();
        if (text.isEmpty()) {
        } else if (!order.icu) {
            // UTF-16 code units, high byte first.
            key.resize(text.size() * 2);
            for (qsizetype i = 0; i < text.size(); ++i) {
                const char16_t u = text.at(i).unicode();
                key[2 * i] = char(u >> 8);
                key[2 * i + 1] = char(u & 0xff);
            }
        } else {
            const auto *chars = reinterpret_cast<const UChar *>(text.utf16());
            const auto length = int32_t(text.size());
            key.resize(qMax<qsizetype>(64, text.size() * 4));
            int32_t n = ucol_getSortKey(order.icu, chars, length, reinterpret_cast<uint8_t *>(key.data()), int32_t(key.size()));
            if (n > key.size()) {
                key.resize(n);
                n = ucol_getSortKey(order.icu, chars, length, reinterpret_cast<uint8_t *>(key.data()), int32_t(key.size()));
            }
            key.resize(n);
        }
        keys.append(QByteArray(key.constData(), key.size()));
    }
    return keys;
}

} // namespace db
