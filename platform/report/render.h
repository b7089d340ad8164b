#pragma once
// Drawing filled pages. One routine paints a page on any device; the
// preview, the printer, PDF files and images all go through it.

#include "platform/report/page.h"

#include <QImage>
#include <functional>

class QPainter;
class QPagedPaintDevice;
class QPrinter;
class QWidget;

namespace report {

// Paints one page; `dotsPerMm` maps the page's millimetres to the device.
void paintPrintedPage(QPainter &painter, const Document &doc, int page, double dotsPerMm);

// Gives the device the document's paper size (no margins: the pages carry
// their own) and paints every page. False when the device cannot be painted.
bool printTo(QPagedPaintDevice &device, const Document &doc);
// Prints on a printer (paper size set from the document, full page).
bool printTo(QPrinter &printer, const Document &doc);

// Writes the pages as a PDF file, whole or not at all: into a new file
// beside `path`, which takes its name (in place of the file there) only when
// complete. False when it cannot be written; the file there is then as it
// was. A document without pages writes nothing.
bool writePdf(const Document &doc, const QString &path);
QImage renderPrintedPage(const Document &doc, int page, double dpi);

// The preview window: zoom, page navigation, page setup and print (to a PDF
// file: through writePdf, an error box when it fails). Modal;
// it opens maximized, the page fitted to its width with the top of the
// first page in view, or, for a document that asks for it (labels), the
// whole page in view. A document without pages shows an empty preview.
void preview(const Document &doc, QWidget *parent = nullptr);

// Tests replace the preview window: the hook receives what would be shown.
using PreviewHook = std::function<void(const Document &)>;
void setPreviewHook(PreviewHook hook);

} // namespace report
