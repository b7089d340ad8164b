#pragma once
// Bar code symbols drawn by the report layer, encoded by libzint.

#include <QString>

namespace report {

// Modules of the Code 39 symbol of `data` (start and stop characters
// included, no check character, wide elements twice the narrow ones):
// '1' for a bar module, '0' for a space module. Empty when the data cannot
// be encoded (characters outside Code 39, empty data).
QString code39Modules(const QString &data);

} // namespace report
