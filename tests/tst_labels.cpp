// Item labels: one 60 × 30 mm page per live item, its texts, and a Code 39
// bar code that reads back as the item code.

#include "tests/testkit.h"

#include "platform/report/render.h"
#include "shell/datamodule/dm.h"
#include "shell/print/dmp.h"
#include "tests/printfit.h"

#include <QtTest>
#include <zint.h>

namespace {

// The modules of the Code 39 symbol as libzint lays out its bars.
QString zintModules(const QByteArray &data)
{
    zint_symbol *s = ZBarcode_Create();
    s->symbology = BARCODE_CODE39;
    QString out;
    if (ZBarcode_Encode_and_Buffer_Vector(s, reinterpret_cast<const unsigned char *>(data.constData()),
                                          int(data.size()), 0) == 0) {
        float unit = 1e9f, end = 0;
        for (auto *r = s->vector->rectangles; r; r = r->next) {
            unit = std::min(unit, r->width);
            end = std::max(end, r->x + r->width);
        }
        out = QString(qRound(end / unit), QLatin1Char('0'));
        for (auto *r = s->vector->rectangles; r; r = r->next)
            for (int m = qRound(r->x / unit); m < qRound((r->x + r->width) / unit); ++m)
                out[m] = QLatin1Char('1');
    }
    ZBarcode_Delete(s);
    return out;
}

// Reads the bars drawn on a rendered label along one scan line, the way a
// scanner sees them, as modules.
QString scanModules(const QImage &img, int y, double modulePx)
{
    int first = -1, last = -1;
    for (int x = 0; x < img.width(); ++x)
        if (qGray(img.pixel(x, y)) < 128) {
            if (first < 0)
                first = x;
            last = x;
        }
    QString out;
    for (int x = first; x <= last;) {
        const bool dark = qGray(img.pixel(x, y)) < 128;
        int run = 0;
        while (x <= last && (qGray(img.pixel(x, y)) < 128) == dark) {
            ++run;
            ++x;
        }
        out += QString(qRound(run / modulePx), dark ? QLatin1Char('1') : QLatin1Char('0'));
    }
    return out;
}

} // namespace

class TestLabels : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void labelOfOneMaterial();
    void labelsOfAFilter();
    void badCondition();
    void largestPricesFit();

private:
    std::unique_ptr<testkit::Env> env;
    std::unique_ptr<TfrmDMP1> dmp1;
    QList<report::Document> shown;
};

void TestLabels::init()
{
    env = std::make_unique<testkit::Env>();
    dmp1 = std::make_unique<TfrmDMP1>();
    shown.clear();
    report::setPreviewHook([this](const report::Document &d) { shown << d; });
}

void TestLabels::cleanup()
{
    report::setPreviewHook({});
    dmp1.reset();
    env.reset();
}

void TestLabels::labelOfOneMaterial()
{
    env->addItem(QStringLiteral("UCL"), QStringLiteral("CL000041"), QStringLiteral("别的"), 1);
    const qint64 id = env->addItem(QStringLiteral("UCL"), QStringLiteral("CL000042"), QStringLiteral("冷轧钢板"), 1234.5);
    env->conn().exec(QStringLiteral("UPDATE UCL SET theType = '板材', theUnit = '张' WHERE ID = ?"), {id});
    rt.theUserP = QStringLiteral("否");   // labels do not need the print right

    dmp1->PrintCLTM(QStringLiteral(" AND (ID = ?)"), {id});
    QCOMPARE(shown.size(), 1);
    const report::Document &doc = shown[0];
    QCOMPARE(doc.pageCount(), 1);
    QCOMPARE(doc.pageSize, QSizeF(60, 30));
    // The preview shows a label whole, not a screen-wide part of it.
    QCOMPARE(doc.fit, report::PreviewFit::WholePage);
    const report::Page &p = doc.pages[0];
    // Rows from the 2 mm margins: category, name, unit | price, bar code.
    QCOMPARE(p.find(QStringLiteral("分类：板材"))->rect, QRectF(2, 2, 56, 5));
    QCOMPARE(p.find(QStringLiteral("名称：冷轧钢板"))->rect, QRectF(2, 7, 56, 5));
    QCOMPARE(p.find(QStringLiteral("单位：张"))->rect, QRectF(2, 12, 28, 5));
    QCOMPARE(p.find(QStringLiteral("单价：1,234.50"))->rect, QRectF(30, 12, 28, 5));
    QCOMPARE(p.find(QStringLiteral("单价：1,234.50"))->fontPx, 12.0);

    const report::Item *bars = nullptr;
    for (const auto &it : p.items)
        if (it.kind == report::Item::Barcode)
            bars = &it;
    QVERIFY(bars);
    QCOMPARE(bars->text, QStringLiteral("CL000042"));
    QCOMPARE(bars->rect.topLeft(), QPointF(2, 17));   // 15 mm below the top
    QCOMPARE(bars->rect.width(), 34.0);
    QVERIFY(bars->rect.bottom() <= 29.0);             // within the 12 mm
    const QString expected = zintModules("CL000042");
    QCOMPARE(expected.size(), 129);                    // wide elements twice the narrow ones
    QCOMPARE(bars->modules, expected);
    QVERIFY(p.find(QStringLiteral("CL000042")));       // the code in plain text

    // What is painted scans back as the same modules.
    const double dpi = 1200;
    const QImage img = report::renderPrintedPage(doc, 0, dpi);
    const double dpm = dpi / 25.4;
    const int y = qRound(bars->rect.center().y() * dpm);
    QCOMPARE(scanModules(img, y, bars->rect.width() * dpm / expected.size()), expected);

    // On paper the label is 60 mm wide and 30 mm high (170 × 85 points).
    QTemporaryDir dir;
    QVERIFY(report::writePdf(doc, dir.filePath(QStringLiteral("label.pdf"))));
    QFile pdf(dir.filePath(QStringLiteral("label.pdf")));
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    QVERIFY(pdf.readAll().contains("/MediaBox [0 0 170.000000 85.000000]"));
}

void TestLabels::labelsOfAFilter()
{
    for (int i = 1; i <= 27; ++i)
        env->addItem(QStringLiteral("UCL"), QStringLiteral("CL%1").arg(i, 6, 10, QLatin1Char('0')),
                     QStringLiteral("螺丝%1").arg(i), i);
    env->addItem(QStringLiteral("UCL"), QStringLiteral("CL000099"), QStringLiteral("垫片"), 1);
    env->addItem(QStringLiteral("USP"), QStringLiteral("SP000001"), QStringLiteral("螺丝刀"), 1);
    // Two matching materials are deleted.
    env->conn().exec(QStringLiteral("UPDATE UCL SET theDel = '是' WHERE theNum IN ('CL000003', 'CL000020')"));

    dmp1->PrintCLTM(QStringLiteral(" AND (theName LIKE ?)"), {QStringLiteral("螺丝%")});
    QCOMPARE(shown.size(), 1);
    const report::Document &doc = shown[0];
    QCOMPARE(doc.pageCount(), 25);
    QCOMPARE(doc.pagesWith(QStringLiteral("名称：螺丝1")), QList<int>{0});
    QVERIFY(doc.pagesWith(QStringLiteral("名称：螺丝3")).isEmpty());
    QVERIFY(doc.pagesWith(QStringLiteral("名称：螺丝20")).isEmpty());
    QVERIFY(doc.pagesWith(QStringLiteral("名称：垫片")).isEmpty());
    for (const auto &page : doc.pages)
        QCOMPARE(page.texts().filter(QStringLiteral("名称：")).size(), 1);

    // Products come from their own table; no condition means every live one.
    dmp1->PrintSPTM(QString());
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown[1].allTexts().filter(QStringLiteral("名称：")), QStringList{QStringLiteral("名称：螺丝刀")});

    // A deleted item alone gives a preview without pages.
    const QString deletedId = env->scalar(QStringLiteral("SELECT ID FROM UCL WHERE theNum = 'CL000003'"));
    dmp1->PrintCLTM(QStringLiteral(" AND (ID = ?)"), {deletedId});
    QCOMPARE(shown.size(), 3);
    QCOMPARE(shown[2].pageCount(), 0);
    QCOMPARE(env->messages.boxes.size(), 0);
}

void TestLabels::badCondition()
{
    dmp1->PrintCLTM(QStringLiteral(" AND (nonsense"));
    QCOMPARE(shown.size(), 0);
    QCOMPARE(env->messages.boxes.size(), 1);
    QCOMPARE(env->messages.boxes[0].kind, ui::BoxKind::Error);
}

// The largest prices of either sign print whole on the label, smaller than
// the label's size; a short price keeps it.
void TestLabels::largestPricesFit()
{
    const double largest = dm::kMaxNum - 0.0001;
    for (const double price : {largest, -largest, 1234.5}) {
        const qint64 id = env->addItem(QStringLiteral("USP"), QStringLiteral("SP%1").arg(env->count("USP") + 1, 6, 10, QLatin1Char('0')),
                                       QStringLiteral("书桌"), 1);
        env->conn().exec(QStringLiteral("UPDATE USP SET thePrice = ?, theType = '家具', theUnit = '张' WHERE ID = ?"),
                         {price, id});
    }
    dmp1->PrintSPTM(QString());
    QCOMPARE(shown.size(), 1);
    const report::Document &doc = shown[0];
    QCOMPARE(doc.pageCount(), 3);
    const QStringList cut = printfit::cutTexts(doc);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("\n"))));
    const report::Item *high = doc.pages[0].find(QStringLiteral("单价：100,000,000,000.00"));
    const report::Item *low = doc.pages[1].find(QStringLiteral("单价：-100,000,000,000.00"));
    QVERIFY(high && low);
    QVERIFY(high->fontPx < 12 && low->fontPx < 12);
    QCOMPARE(doc.pages[2].find(QStringLiteral("单价：1,234.50"))->fontPx, 12.0);
}

QTEST_MAIN(TestLabels)
#include "tst_labels.moc"
