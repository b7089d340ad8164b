#pragma once
// Printed documents: one layout per document type, built from the type's
// entry in the document registry and the print facts below it, filled from
// the company row, the type's title, the item captions, the header and its
// lines.

#include "platform/report/layout.h"

#include <QDateTime>
#include <QString>

class QWidget;
namespace db { class Connection; }
namespace reg { struct DocType; }

namespace print {

report::Layout documentLayout(const reg::DocType &dt);

struct Filled {
    report::Document doc;
    bool found = false;   // the number matched a header row
};
// Runs the type's statements for document `theNum` and fills its layout.
// Throws db::Error when a statement fails.
Filled fillDocument(db::Connection &conn, const reg::DocType &dt, const QString &theNum,
                    const QDateTime &now = QDateTime());

// The print command of a document: nothing without the print right; a
// number without a document gives a message; otherwise the preview.
// Errors end in the standard error box.
void printDocument(const reg::DocType &dt, const QString &theNum, QWidget *parent = nullptr);

// Message shown for a number that matches no document of the type.
QString notFoundText(const reg::DocType &dt, const QString &theNum);

} // namespace print
