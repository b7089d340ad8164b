// The report layer: filling bands into pages, number formats, drawing and
// the preview window.

#include "platform/report/layout.h"
#include "platform/report/render.h"
#include "tests/printfit.h"
#include "tests/testkit.h"

#include <QAction>
#include <QApplication>
#include <QGraphicsItem>
#include <QGraphicsView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QFile>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <optional>

using namespace report;

namespace {

Cell text(double x, double w, const QString &t, Format f = Format::Text, bool framed = false)
{
    Cell c;
    c.x = x;
    c.width = w;
    c.text = t;
    c.format = f;
    c.framed = framed;
    return c;
}

// A page header, a table of the "lines" set with a heading and a totals
// footer, then a closing band.
Layout tableLayout()
{
    Layout l;
    l.name = QStringLiteral("测试");
    l.pageHeader = {Band{8, {text(0, 190, QStringLiteral("标题 [head.title]"))}}};
    Section t;
    t.dataSet = QStringLiteral("lines");
    t.heading = {Band{6, {text(0, 20, QStringLiteral("序号"), Format::Text, true),
                          text(20, 40, QStringLiteral("金额"), Format::Text, true)}}};
    t.row = Band{6, {text(0, 20, QStringLiteral("[lines.n]"), Format::Text, true),
                     text(20, 40, QStringLiteral("[lines.amount]"), Format::Money, true)}};
    t.footer = {Band{6, {text(0, 60, QStringLiteral("合计 [head.total]"), Format::Money)}}};
    Section tail;
    tail.bands = {Band{6, {text(0, 190, QStringLiteral("打印：[#now]"))}}};
    l.sections = {t, tail};
    return l;
}

Data tableData(int rows)
{
    QList<QStringList> lines;
    for (int i = 1; i <= rows; ++i)
        lines << QStringList{QString::number(i), QString::number(i * 1000.5)};
    Data d;
    d.set(QStringLiteral("head"), DataSet({QStringLiteral("title"), QStringLiteral("TOTAL")},
                                          {{QStringLiteral("单据"), QStringLiteral("1234.5")}}));
    d.set(QStringLiteral("lines"), DataSet({QStringLiteral("n"), QStringLiteral("amount")}, lines));
    return d;
}

} // namespace

class TestReport : public QObject {
    Q_OBJECT
private slots:
    void formats_data();
    void formats();
    void tableRunsOverPages();
    void oneShortTableFitsOnePage();
    void pagePerRecord();
    void drawsTextAndRules();
    void figuresShrinkToTheirCell();
    void pdfHasEveryPage();
    void previewShowsThePages();
    void previewOpensReadable_data();
    void previewOpensReadable();
    void previewHoldsItsWindow();
};

void TestReport::formats_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("expected");
    const int money = int(Format::Money), qty = int(Format::Quantity), txt = int(Format::Text);
    QTest::newRow("money thousands") << "1234.5" << money << "1,234.50";
    QTest::newRow("money millions negative") << "-1234567.891" << money << "-1,234,567.89";
    QTest::newRow("money zero") << "0" << money << "0.00";
    QTest::newRow("money empty") << "" << money << "";
    QTest::newRow("money not a number") << "abc" << money << "abc";
    QTest::newRow("quantity fraction") << "2.5" << qty << "2.5";
    QTest::newRow("quantity whole") << "10" << qty << "10";
    QTest::newRow("quantity trailing zeros") << "10.0000" << qty << "10";
    QTest::newRow("quantity big whole") << "1234567" << qty << "1234567";
    QTest::newRow("text untouched") << "1234.5" << txt << "1234.5";
}

void TestReport::formats()
{
    QFETCH(QString, value);
    QFETCH(int, format);
    QFETCH(QString, expected);
    QCOMPARE(formatValue(value, Format(format)), expected);
}

void TestReport::tableRunsOverPages()
{
    const QDateTime now(QDate(2030, 3, 4), QTime(5, 6, 7));
    const Document doc = fill(tableLayout(), tableData(60), now);
    QCOMPARE(doc.pageCount(), 2);
    QCOMPARE(doc.name, QStringLiteral("测试"));

    // Page header and column heading on every page; field names match
    // without regard to case ("TOTAL" / "total").
    QCOMPARE(doc.pagesWith(QStringLiteral("标题 单据")), (QList<int>{0, 1}));
    QCOMPARE(doc.pagesWith(QStringLiteral("序号")), (QList<int>{0, 1}));
    // Totals and the closing band once, after the last line.
    QCOMPARE(doc.pagesWith(QStringLiteral("合计 1,234.50")), QList<int>{1});
    QCOMPARE(doc.pagesWith(QStringLiteral("打印：2030-03-04 05:06:07")), QList<int>{1});

    // Every line once, in order, the first on page 1 and the last on page 2;
    // nothing is drawn below the bottom margin.
    QStringList numbers;
    for (const Page &p : doc.pages)
        for (const Item &it : p.items) {
            QVERIFY2(it.rect.bottom() <= 287.0 + 1e-6, qPrintable(it.text));
            if (it.rect.left() == 10 && it.rect.width() == 20 && it.text != QStringLiteral("序号"))
                numbers << it.text;
        }
    QCOMPARE(numbers.size(), 60);
    for (int i = 0; i < 60; ++i)
        QCOMPARE(numbers[i], QString::number(i + 1));
    QCOMPARE(doc.pagesWith(QStringLiteral("1")), QList<int>{0});
    QCOMPARE(doc.pagesWith(QStringLiteral("60")), QList<int>{1});
    QCOMPARE(doc.pagesWith(QStringLiteral("60,030.00")), QList<int>{1});

    const Page &last = doc.pages[1];
    QVERIFY(last.find(QStringLiteral("合计 1,234.50"))->rect.top()
            >= last.find(QStringLiteral("60"))->rect.bottom() - 1e-6);
    // On page 2 the heading sits right under the page header.
    QCOMPARE(last.find(QStringLiteral("序号"))->rect.top(), 18.0);
}

void TestReport::oneShortTableFitsOnePage()
{
    const Document doc = fill(tableLayout(), tableData(3));
    QCOMPARE(doc.pageCount(), 1);
    const Page &p = doc.pages[0];
    // Top margin, then header, heading, rows, totals, closing band.
    QCOMPARE(p.find(QStringLiteral("标题 单据"))->rect, QRectF(10, 10, 190, 8));
    QCOMPARE(p.find(QStringLiteral("序号"))->rect, QRectF(10, 18, 20, 6));
    QCOMPARE(p.find(QStringLiteral("3,001.50"))->rect, QRectF(30, 36, 40, 6));
    QVERIFY(p.find(QStringLiteral("3,001.50"))->framed);
    QCOMPARE(p.find(QStringLiteral("合计 1,234.50"))->rect.top(), 42.0);
    QVERIFY(p.find(QStringLiteral("打印："), true));

    // Without any lines the heading and totals still print.
    const Document empty = fill(tableLayout(), tableData(0));
    QCOMPARE(empty.pageCount(), 1);
    QVERIFY(empty.pages[0].find(QStringLiteral("序号")));
    QVERIFY(empty.pages[0].find(QStringLiteral("合计 1,234.50")));
}

void TestReport::pagePerRecord()
{
    Layout l;
    l.pageSize = QSizeF(60, 30);
    l.margins = QMarginsF(2, 2, 0, 0);
    l.pageDataSet = QStringLiteral("items");
    Section s;
    s.bands = {Band{5, {text(0, 56, QStringLiteral("名称：[items.name]"))}},
               Band{5, {text(0, 28, QStringLiteral("单价：[items.price]"), Format::Money),
                        text(28, 28, QStringLiteral("[items.missing][nothing.at]"))}}};
    l.sections = {s};

    Data d;
    d.set(QStringLiteral("items"), DataSet({QStringLiteral("name"), QStringLiteral("price")},
                                           {{QStringLiteral("甲"), QStringLiteral("1")},
                                            {QStringLiteral("乙"), QStringLiteral("1234.5")},
                                            {QStringLiteral("丙"), QStringLiteral("")}}));
    const Document doc = fill(l, d);
    QCOMPARE(doc.pageCount(), 3);
    QCOMPARE(doc.pageSize, QSizeF(60, 30));
    QCOMPARE(doc.pages[1].texts(), (QStringList{QStringLiteral("名称：乙"), QStringLiteral("单价：1,234.50"), QString()}));
    QCOMPARE(doc.pages[2].find(QStringLiteral("名称：丙"))->rect, QRectF(2, 2, 56, 5));
    QVERIFY(doc.pages[2].find(QStringLiteral("单价：")));

    d.set(QStringLiteral("items"), DataSet({QStringLiteral("name")}, {}));
    QCOMPARE(fill(l, d).pageCount(), 0);
}

void TestReport::drawsTextAndRules()
{
    const Document doc = fill(tableLayout(), tableData(1));
    const QImage img = renderPrintedPage(doc, 0, 300);
    const double dpm = 300 / 25.4;
    auto darkIn = [&](const QRectF &mm) {
        const QRect r = QRectF(mm.left() * dpm, mm.top() * dpm, mm.width() * dpm, mm.height() * dpm).toRect();
        int dark = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                dark += qGray(img.pixel(x, y)) < 128;
        return dark;
    };
    const Page &p = doc.pages[0];
    QVERIFY(darkIn(p.find(QStringLiteral("标题 单据"))->rect) > 20);   // CJK glyphs drawn
    // The ruled cell's left border is a dark column of pixels.
    const QRectF cell = p.find(QStringLiteral("1,000.50"))->rect;
    QVERIFY(darkIn(QRectF(cell.left() - 0.3, cell.top() + 1, 0.6, cell.height() - 2)) > 40);
    QCOMPARE(darkIn(QRectF(cell.left() + 0.5, cell.top() + 0.5, 2, 0.5)), 0);   // inside is blank
    // Blank paper below the last band.
    QCOMPARE(darkIn(QRectF(10, 100, 190, 100)), 0);
}

// A figure wider than its cell is drawn smaller until it fits, and the
// painter draws it at that size: no ink beyond the cell's padding. A figure
// that fits, and a text that is no figure, keep the layout's size.
void TestReport::figuresShrinkToTheirCell()
{
    Layout l;
    Section t;
    t.dataSet = QStringLiteral("lines");
    t.row = Band{6, {text(0, 20, QStringLiteral("[lines.amount]"), Format::Money, true),
                     text(20, 15, QStringLiteral("[lines.count]"), Format::Quantity, true),
                     text(35, 15, QStringLiteral("[lines.name]"), Format::Text, true)}};
    t.row.cells[0].align = Align::Right;
    t.row.cells[1].align = Align::Right;
    l.sections = {t};
    Data d;
    d.set(QStringLiteral("lines"),
          DataSet({QStringLiteral("amount"), QStringLiteral("count"), QStringLiteral("name")},
                  {{QStringLiteral("12500000"), QStringLiteral("123456789"), QStringLiteral("冷轧钢板冷轧钢板冷轧钢板")},
                   {QStringLiteral("-99999999999.9999"), QStringLiteral("-99999999999.9999"), QString()},
                   {QStringLiteral("1234.5"), QStringLiteral("2.5"), QString()}}));
    const Document doc = fill(l, d);
    const Page &p = doc.pages[0];

    for (const QString &figure : {QStringLiteral("12,500,000.00"), QStringLiteral("123456789"),
                                  QStringLiteral("-100,000,000,000.00"), QStringLiteral("-99999999999.9999")}) {
        const Item *it = p.find(figure);
        QVERIFY2(it, qPrintable(figure));
        QVERIFY2(it->fontPx < 12, qPrintable(figure));
        QVERIFY2(it->fontPx > 4, qPrintable(figure));   // as large as the cell allows, not a speck
        const double room = it->rect.width() - 2 * printfit::kPadMm;
        QVERIFY2(printfit::drawnWidthMm(doc, *it, 600) <= room, qPrintable(figure));
        // Near the room: the size is the largest that fits, not much less.
        QVERIFY2(printfit::drawnWidthMm(doc, *it, 600) > room * 0.85, qPrintable(figure));
    }
    QCOMPARE(p.find(QStringLiteral("1,234.50"))->fontPx, 12.0);
    QCOMPARE(p.find(QStringLiteral("2.5"))->fontPx, 12.0);
    QCOMPARE(p.find(QStringLiteral("冷轧钢板冷轧钢板冷轧钢板"))->fontPx, 12.0);
    // Only the name, which is no figure, may be cut.
    const QStringList cut = printfit::cutTexts(doc);
    QCOMPARE(cut.size(), 1);
    QVERIFY2(cut.first().startsWith(QStringLiteral("冷轧钢板")), qPrintable(cut.join('\n')));

    // On paper: the ink of each shrunk figure stays inside its cell's
    // padding (a cut figure would run up to the rule).
    const double dpi = 600, dpm = dpi / 25.4;
    const QImage img = renderPrintedPage(doc, 0, dpi);
    for (const QString &figure : {QStringLiteral("12,500,000.00"), QStringLiteral("123456789"),
                                  QStringLiteral("-100,000,000,000.00"), QStringLiteral("-99999999999.9999")}) {
        const QRectF cell = p.find(figure)->rect;
        // Between the rules, less the rules' width.
        const QRect inside = QRectF((cell.left() + 0.2) * dpm, (cell.top() + 0.2) * dpm, (cell.width() - 0.4) * dpm,
                                    (cell.height() - 0.4) * dpm)
                                 .toRect();
        int first = -1, last = -1;
        for (int x = inside.left(); x <= inside.right(); ++x)
            for (int y = inside.top(); y <= inside.bottom(); ++y)
                if (qGray(img.pixel(x, y)) < 160) {
                    if (first < 0)
                        first = x;
                    last = x;
                    break;
                }
        QVERIFY2(first >= 0, qPrintable(figure));
        const double pad = printfit::kPadMm * dpm;
        QVERIFY2(first >= cell.left() * dpm + pad - 2, qPrintable(figure));
        QVERIFY2(last <= cell.right() * dpm - pad + 2, qPrintable(figure));
    }
}

void TestReport::pdfHasEveryPage()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.pdf"));
    QVERIFY(writePdf(fill(tableLayout(), tableData(60)), path));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray pdf = f.readAll();
    QVERIFY(pdf.startsWith("%PDF"));
    static const QRegularExpression pageObj(QStringLiteral(R"(/Type\s*/Page[^s])"));
    QCOMPARE(QString::fromLatin1(pdf).count(pageObj), 2);
    // A4 in points.
    QVERIFY(pdf.contains("/MediaBox [0 0 595"));
}

void TestReport::previewShowsThePages()
{
    const Document doc = fill(tableLayout(), tableData(60));
    int pages = -1;
    QString title;
    bool maximized = false;
    QPrintPreviewWidget::ZoomMode zoom = QPrintPreviewWidget::CustomZoom;
    QStringList tips;
    QTimer::singleShot(0, this, [&] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *dlg = qobject_cast<QPrintPreviewDialog *>(w)) {
                title = dlg->windowTitle();
                maximized = dlg->isMaximized();
                if (auto *view = dlg->findChild<QPrintPreviewWidget *>()) {
                    pages = view->pageCount();
                    zoom = view->zoomMode();
                }
                for (QAction *a : dlg->findChildren<QAction *>())
                    if (a->isCheckable() && a->isChecked() && !a->toolTip().isEmpty())
                        tips << a->toolTip();
                dlg->reject();
            }
        }
    });
    preview(doc);
    QCOMPARE(title, QStringLiteral("测试"));
    QCOMPARE(pages, 2);
    // It opens readable: over the whole screen, the page as wide as the
    // window; its buttons speak Chinese (the pressed ones: fit width,
    // portrait, one page at a time).
    QVERIFY(maximized);
    QCOMPARE(zoom, QPrintPreviewWidget::FitToWidth);
    tips.sort();
    QCOMPARE(tips, (QStringList{"单页显示", "纵向", "适应宽度"}));

    // Tests may take the preview's place.
    int hooked = 0;
    setPreviewHook([&](const Document &d) { hooked = d.pageCount(); });
    preview(doc);
    setPreviewHook({});
    QCOMPARE(hooked, 2);
}

// A document fitted to the width opens at the top of its first page (a
// short receipt must not look like a blank page) and stays there while the
// window settles, as when a window manager maximizes it after it shows; once
// the user has scrolled, a resize leaves the view alone. A label opens whole.
void TestReport::previewOpensReadable_data()
{
    QTest::addColumn<QSizeF>("paper");
    QTest::addColumn<int>("pages");
    QTest::addColumn<bool>("whole");
    QTest::newRow("receipt, one page") << QSizeF(210, 297) << 1 << false;
    QTest::newRow("two pages") << QSizeF(210, 297) << 2 << false;
    QTest::newRow("labels") << QSizeF(60, 30) << 3 << true;
}

void TestReport::previewOpensReadable()
{
    QFETCH(QSizeF, paper);
    QFETCH(int, pages);
    QFETCH(bool, whole);
    Document doc;
    doc.name = QStringLiteral("测试");
    doc.pageSize = paper;
    doc.fit = whole ? PreviewFit::WholePage : PreviewFit::Width;
    doc.pages.resize(pages);

    struct Seen {
        QPrintPreviewWidget::ZoomMode zoom = QPrintPreviewWidget::CustomZoom;
        QRect firstPage;   // in the view's viewport
        QRect viewport;
        bool atTop = false;
    };
    QList<Seen> seen;   // opened; maximized again; scrolled by the user, then resized
    QTimer::singleShot(0, this, [&] {
        QPrintPreviewDialog *dlg = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<QPrintPreviewDialog *>(w); d && d->isVisible())
                dlg = d;
        auto *widget = dlg ? dlg->findChild<QPrintPreviewWidget *>() : nullptr;
        auto *view = widget ? widget->findChild<QGraphicsView *>() : nullptr;
        if (!view) {
            if (dlg)
                dlg->reject();
            return;
        }
        QScrollBar *bar = view->verticalScrollBar();
        auto look = [&] {
            QTest::qWait(100);   // the window settles
            const QList<QGraphicsItem *> items = view->scene()->items();
            QGraphicsItem *first = nullptr;
            for (QGraphicsItem *it : items)
                if (!first || it->sceneBoundingRect().top() < first->sceneBoundingRect().top())
                    first = it;
            Seen s;
            s.zoom = widget->zoomMode();
            s.firstPage = first ? view->mapFromScene(first->sceneBoundingRect()).boundingRect() : QRect();
            s.viewport = view->viewport()->rect();
            s.atTop = bar->value() == bar->minimum();
            seen << s;
        };
        look();
        dlg->showNormal();
        dlg->resize(640, 480);
        QTest::qWait(50);
        dlg->showMaximized();
        look();
        bar->setValue((bar->minimum() + bar->maximum()) / 2);
        dlg->showNormal();
        dlg->resize(600, 400);
        look();
        dlg->reject();
    });
    preview(doc);

    QCOMPARE(seen.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const Seen &s = seen[i];
        if (whole) {
            QCOMPARE(s.zoom, QPrintPreviewWidget::FitInView);
            if (i < 2)
                QVERIFY2(s.viewport.contains(s.firstPage), qPrintable(QString::number(i)));
            continue;
        }
        QCOMPARE(s.zoom, QPrintPreviewWidget::FitToWidth);
        // Fitted to the width the page is taller than the window.
        QVERIFY(s.firstPage.height() > s.viewport.height());
        if (i < 2) {
            QVERIFY2(s.atTop, qPrintable(QString::number(i)));
            QVERIFY2(qAbs(s.firstPage.top() - s.viewport.top()) <= 2, qPrintable(QString::number(i)));
        } else {
            QVERIFY(!s.atTop);
        }
    }
}

// The window that prints is not freed under its preview: a close of its
// MDI subwindow that comes while the preview waits (not the user's: from a
// timer) is held until the preview has returned, then the window closes.
void TestReport::previewHoldsItsWindow()
{
    const Document doc = fill(tableLayout(), tableData(3));
    QMdiArea area;
    area.resize(800, 600);
    area.show();
    QPointer<QWidget> window = new QWidget;
    window->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<QMdiSubWindow> sub = area.addSubWindow(window);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->showMaximized();
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    int closes = 0;
    QTimer underPreview;
    std::optional<testkit::Sentinel> sentinel;
    bool aliveUnderPreview = false;
    underPreview.setInterval(0);
    connect(&underPreview, &QTimer::timeout, this, [&] {
        auto *dlg = qobject_cast<QPrintPreviewDialog *>(QApplication::activeModalWidget());
        if (!dlg)
            return;
        if (closes++ == 0) {
            sub->close();   // the preview's loop runs on before Esc ends it
            sentinel.emplace();
        } else if (sentinel->gone()) {   // the deferred deletions have run
            aliveUnderPreview = window && sub;
            QTest::keyClick(dlg, Qt::Key_Escape);
        }
    });
    underPreview.start();
    preview(doc, window);
    underPreview.stop();
    QVERIFY(closes >= 2);
    QVERIFY(aliveUnderPreview);
    QVERIFY(window);   // alive until the preview's caller has returned
    QTRY_VERIFY_WITH_TIMEOUT(window.isNull() && sub.isNull(), testkit::kWaitMs);
}

QTEST_MAIN(TestReport)
#include "tst_report.moc"
