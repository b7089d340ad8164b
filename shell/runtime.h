#pragma once
// The start of a run: the run-time values the program starts with, and the
// data module's connection pointed at the program folder's database.

// The values themselves lie below the data module, which reads them
// (shell/datamodule/runvalues.h).

#include <QString>

namespace shell {

// Writes theEdition, theVersion, theAppPath and points the data module's
// connection at the database. The connection opens with the first statement.
void initRunTime(const QString &folder);

} // namespace shell
