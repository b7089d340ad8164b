#pragma once
// Timing of the material import on a large database: a generated workbook
// of 10,000 materials (half of them without a code) read from "Sheet1" and
// imported with opening stock and flow-log rows in one transaction, which
// is rolled back afterwards so the database stays as it was.

class QTextStream;
namespace db { class Connection; }

// Runs on the data module's connection (frmDM must be set).
void benchImports(db::Connection &conn, QTextStream &out);
