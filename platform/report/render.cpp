#include "platform/report/render.h"

#include "platform/busy.h"
#include "platform/msgbox.h"

#include <QFont>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QAction>
#include <QDir>
#include <QEvent>
#include <QGraphicsView>
#include <QScrollBar>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QSaveFile>

#include <algorithm>
#include <cmath>

namespace report {

namespace {

PreviewHook g_hook;

// The units of a PDF file: 600 to the inch, as fine as a laser printer
// prints. Positions keep to 0.04 mm, and the narrowest bar of a label's
// bar code (a tenth or two of a millimetre) spans several units, so its
// bars keep their widths.
constexpr int kPdfDpi = 600;
// The rule of a framed cell: 0.2 mm, in whole units of the device, at
// least one: a hairline on a screen, alike on every edge.
constexpr double kRuleMm = 0.2;

QPageLayout pageLayout(const Document &doc)
{
    const QSizeF size = doc.pageSize;
    // Landscape paper is given as portrait size plus orientation, so that
    // printers see the sheet they hold.
    if (size.width() > size.height())
        return QPageLayout(QPageSize(size.transposed(), QPageSize::Millimeter), QPageLayout::Landscape,
                           QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    return QPageLayout(QPageSize(size, QPageSize::Millimeter), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
}

Qt::Alignment alignment(Align a)
{
    switch (a) {
    case Align::Center: return Qt::AlignHCenter;
    case Align::Right: return Qt::AlignRight;
    case Align::Left: break;
    }
    return Qt::AlignLeft;
}

QRectF toDevice(const QRectF &mm, double dpm)
{
    return QRectF(mm.left() * dpm, mm.top() * dpm, mm.width() * dpm, mm.height() * dpm);
}

void paintAll(QPainter &painter, QPagedPaintDevice &device, const Document &doc, double dpm)
{
    for (int i = 0; i < doc.pageCount(); ++i) {
        if (i > 0)
            device.newPage();
        paintPrintedPage(painter, doc, i, dpm);
    }
}

// Keeps the top of the first page in view while the preview window settles.
// Fitted to the width, a page is taller than the window, and the preview
// keeps the centre of its view whenever the window resizes (when it opens,
// when it is maximized), which would show the first page from its middle: a
// short receipt would look blank. A resize that finds the view at its top
// (or the window opening) puts it back there once the preview has fitted the
// page to the new size; once the user has scrolled away or zoomed, resizes
// leave the view alone. Nothing waits for the event loop, so it holds also
// when the preview opens from a queued call.
class TopOfFirstPage : public QObject {
public:
    TopOfFirstPage(QPrintPreviewWidget *widget, QGraphicsView *view) : QObject(view), m_widget(widget), m_view(view)
    {
        view->installEventFilter(this);
        connect(widget, &QPrintPreviewWidget::previewChanged, this, &TopOfFirstPage::fitted);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Before the view handles the resize, which refits the page.
        if ((event->type() == QEvent::Resize || event->type() == QEvent::Show) &&
            m_widget->zoomMode() == QPrintPreviewWidget::FitToWidth)
            m_toTop = m_opening || bar()->value() == bar()->minimum();
        return false;
    }

private:
    QScrollBar *bar() const { return m_view->verticalScrollBar(); }
    void fitted()
    {
        if (!m_toTop || m_widget->pageCount() == 0)
            return;
        m_toTop = m_opening = false;
        bar()->setValue(bar()->minimum());
    }

    QPrintPreviewWidget *m_widget;
    QGraphicsView *m_view;
    bool m_opening = true;
    bool m_toTop = false;
};

// How the preview shows the pages when it opens, through the dialog's own
// buttons, which then show pressed; the user zooms from there.
void fitPreview(QPrintPreviewDialog &dlg, PreviewFit fit)
{
    auto *widget = dlg.findChild<QPrintPreviewWidget *>();
    const bool whole = fit == PreviewFit::WholePage;
    const QString button = whole ? QStringLiteral("fitPageAction") : QStringLiteral("fitWidthAction");
    if (auto *action = dlg.findChild<QAction *>(button))
        action->trigger();
    else if (widget)
        widget->setZoomMode(whole ? QPrintPreviewWidget::FitInView : QPrintPreviewWidget::FitToWidth);
    if (!whole && widget)
        if (auto *view = widget->findChild<QGraphicsView *>())
            new TopOfFirstPage(widget, view);
}

} // namespace

void paintPrintedPage(QPainter &painter, const Document &doc, int pageIndex, double dpm)
{
    if (pageIndex < 0 || pageIndex >= doc.pageCount())
        return;
    const Page &page = doc.pages[pageIndex];
    painter.save();
    const double rule = std::max(1.0, std::round(kRuleMm * dpm));
    const double pad = kTextPadMm * dpm;
    for (const Item &it : page.items) {
        const QRectF r = toDevice(it.rect, dpm);
        if (it.kind == Item::Barcode) {
            if (it.modules.isEmpty())
                continue;
            const double module = r.width() / it.modules.size();
            painter.setRenderHint(QPainter::Antialiasing, false);
            for (qsizetype i = 0; i < it.modules.size();) {
                if (it.modules[i] != QLatin1Char('1')) {
                    ++i;
                    continue;
                }
                qsizetype j = i;
                while (j < it.modules.size() && it.modules[j] == QLatin1Char('1'))
                    ++j;
                painter.fillRect(QRectF(r.left() + i * module, r.top(), (j - i) * module, r.height()), Qt::black);
                i = j;
            }
            continue;
        }
        painter.setRenderHint(QPainter::Antialiasing, true);
        if (it.framed) {
            painter.setPen(QPen(Qt::black, rule));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(r);
        }
        if (it.text.isEmpty())
            continue;
        painter.setFont(textFont(doc.fontFamily, it));
        painter.setPen(Qt::black);
        const QRectF inner = r.adjusted(pad, 0, -pad, 0);
        painter.save();
        painter.setClipRect(r);
        painter.drawText(inner, int(alignment(it.align) | Qt::AlignVCenter | Qt::TextSingleLine), it.text);
        painter.restore();
    }
    painter.restore();
}

bool printTo(QPagedPaintDevice &device, const Document &doc)
{
    device.setPageLayout(pageLayout(doc));
    if (doc.pageCount() == 0)
        return true;
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    paintAll(painter, device, doc, device.logicalDpiX() / 25.4);
    return painter.end();
}

bool printTo(QPrinter &printer, const Document &doc)
{
    printer.setFullPage(true);
    printer.setDocName(doc.name);
    return printTo(static_cast<QPagedPaintDevice &>(printer), doc);
}

bool writePdf(const Document &doc, const QString &path)
{
    if (doc.pageCount() == 0)
        return true;   // nothing to write
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    {
        QPdfWriter writer(&file);
        writer.setResolution(kPdfDpi);
        writer.setTitle(doc.name);
        writer.setCreator(QStringLiteral("Tovanel"));
        if (!printTo(writer, doc))
            return false;
    }
    return file.commit();
}

QImage renderPrintedPage(const Document &doc, int page, double dpi)
{
    const double dpm = dpi / 25.4;
    QImage img(QSize(int(std::lround(doc.pageSize.width() * dpm)), int(std::lround(doc.pageSize.height() * dpm))),
               QImage::Format_RGB32);
    img.setDotsPerMeterX(int(std::lround(dpm * 1000)));
    img.setDotsPerMeterY(int(std::lround(dpm * 1000)));
    img.fill(Qt::white);
    QPainter painter(&img);
    paintPrintedPage(painter, doc, page, dpm);
    painter.end();
    return img;
}

void preview(const Document &doc, QWidget *parent)
{
    if (g_hook) {
        g_hook(doc);
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setFullPage(true);
    printer.setDocName(doc.name);
    printer.setPageLayout(pageLayout(doc));
    QPrintPreviewDialog dlg(&printer, parent);
    dlg.setWindowTitle(doc.name);
    // Opens readable: over the whole screen, the page as wide as the window
    // from the top of the first page, or a small page whole.
    fitPreview(dlg, doc.fit);
    dlg.setWindowState(dlg.windowState() | Qt::WindowMaximized);
    QString unsaved;   // a PDF file the print could not write
    QObject::connect(&dlg, &QPrintPreviewDialog::paintRequested, &dlg, [&doc, &unsaved](QPrinter *p) {
        if (doc.pageCount() == 0)
            return;
        // Printed to a PDF file: written whole by writePdf rather than
        // straight into the file by the printer (the preview itself has no
        // file name).
        if (p->outputFormat() == QPrinter::PdfFormat && !p->outputFileName().isEmpty()) {
            if (!writePdf(doc, p->outputFileName()))
                unsaved = p->outputFileName();
            return;
        }
        QPainter painter;
        if (!painter.begin(p))
            return;
        paintAll(painter, *p, doc, p->resolution() / 25.4);
    });
    ui::exec(dlg);   // the window that prints waits with a close
    if (!unsaved.isEmpty())
        ui::error(parent, QStringLiteral("无法保存PDF文件 %1").arg(QDir::toNativeSeparators(unsaved)));
}

void setPreviewHook(PreviewHook hook) { g_hook = std::move(hook); }

} // namespace report
