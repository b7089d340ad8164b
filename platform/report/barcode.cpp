/*
 * Encodes the data as Code 39 through libzint and returns the symbol's first row, one '1' or '0'
 * per module; empty data or an encoder error gives an empty string.
 */
#include "platform/report/barcode.h"

#include <zint.h>

#include <memory>

namespace report {

QString code39Modules(const QString &data)
{
    if (data.isEmpty())
        return {};
    std::unique_ptr<zint_symbol, void (*)(zint_symbol *)> sym(ZBarcode_Create(), ZBarcode_Delete);
    if (!sym)
        return {};
    sym->symbology = BARCODE_CODE39;
    sym->input_mode = DATA_MODE;
    sym->option_2 = 0;   // no check character
    const QByteArray bytes = data.toUtf8();
    const int rc = ZBarcode_Encode(sym.get(), reinterpret_cast<const unsigned char *>(bytes.constData()),
                                   int(bytes.size()));
    if (rc >= ZINT_ERROR || sym->rows < 1)
        return {};
    QString out;
    out.reserve(sym->width);
    for (int col = 0; col < sym->width; ++col) {
        // Module col is read as bit col & 7 of byte col >> 3: col 10 is bit 2 of byte 1.
        const bool bar = (sym->encoded_data[0][col >> 3] >> (col & 7)) & 1;
        out += bar ? QLatin1Char('1') : QLatin1Char('0');
    }
    return out;
}

} // namespace report
