// The workbook reader: one sheet of an .xls or an .xlsx as a table of
// texts, with numbers as a person typed them, dates as dates, captions from
// the first row that holds a value, and the worksheet row of every record.
#include "platform/workbook.h"
#include "shell/refusals.h"
#include "tests/tst_workbook_fixtures.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

// The temporary folder lives as long as the test object, and each function writes its files under
// its own names inside it.
class TestWorkbook : public QObject {
    Q_OBJECT
private slots:
    void numbersAsTyped_data();
    void numbersAsTyped();
    void sameTableFromBothKinds_data();
    void sameTableFromBothKinds();
    void xlsxParts();
    void unreadable_data();
    void unreadable();
    void hostileSheetsAreRefused_data();
    void hostileSheetsAreRefused();
    void onlyFilledCellsCount();
    void gridModel();

private:
    QTemporaryDir dir;
};

// Rows pair a double with the exact text expected. 0.1 + 0.2 is not exactly 0.3 as a double but
// must read "0.3"; 1/3 gives 15 significant digits; -0.0 gives "0"; 1e20 is written out in full,
// with no exponent.
void TestWorkbook::numbersAsTyped_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("whole") << 12.0 << "12";
    QTest::newRow("tenth") << 0.1 << "0.1";
    QTest::newRow("binary noise") << 0.1 + 0.2 << "0.3";
    QTest::newRow("negative") << -3.5 << "-3.5";
    QTest::newRow("zero") << 0.0 << "0";
    QTest::newRow("negative zero") << -0.0 << "0";
    QTest::newRow("third") << 1.0 / 3 << "0.333333333333333";
    QTest::newRow("small") << 0.00001 << "0.00001";
    QTest::newRow("15 digits") << 123456789012345.0 << "123456789012345";
    QTest::newRow("phone") << 13800138000.0 << "13800138000";
    QTest::newRow("large") << 1e20 << "100000000000000000000";
    QTest::newRow("money") << 1234.5 << "1234.5";
}

void TestWorkbook::numbersAsTyped()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(workbook::numberText(value), text);
}

namespace {

// A sheet "Sheet1" behind another sheet: blank first row and column, an
// empty caption, empty cells, an empty row inside, texts, numbers, a date.
QVector<fixtures::SheetData> sampleBook()
{
    // A null QVariant stands for an empty cell. The other sheet comes first, so finding "Sheet1"
    // must go by name and not by position.
    const QVariant none;
    fixtures::SheetData other;
    other.name = QStringLiteral("说明");
    other.rows = {{QStringLiteral("不是这张表")}};
    fixtures::SheetData s;
    // Row 1 is empty and the captions sit in row 2 from column B, with D2 empty. Records are
    // worksheet rows 3, 4, an empty row 5, and row 6, which holds one number.
    s.rows = {
        {},
        {none, QStringLiteral("名称"), QStringLiteral("单价"), none, QStringLiteral("日期"), QStringLiteral("编号")},
        {none, QStringLiteral("钢板"), 12.0, QStringLiteral("x"), QDate(2024, 1, 5), QStringLiteral("000123")},
        {none, QStringLiteral("螺丝 M6"), 0.1, none, none, 42},
        {},
        {none, none, -2.5, none, none, none},
    };
    return {other, s};
}

} // namespace

// The third file is written as an .xls but named .xlsx, so its kind has to be judged from the
// content.
void TestWorkbook::sameTableFromBothKinds_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("xlsx") << "book.xlsx";
    QTest::newRow("xls") << "book.xls";
    QTest::newRow("xls named .xlsx") << "disguised.xlsx";
}

void TestWorkbook::sameTableFromBothKinds()
{
    QFETCH(QString, file);
    const QString path = dir.filePath(file);
    const bool xlsx = file == QLatin1String("book.xlsx");
    QVERIFY(xlsx ? fixtures::writeXlsx(path, sampleBook()) : fixtures::writeXls(path, sampleBook()));
    // Only "book.xlsx" is expected to be Xlsx; "disguised.xlsx" must come back as Xls.
    QCOMPARE(workbook::kindOf(path), xlsx ? workbook::Kind::Xlsx : workbook::Kind::Xls);

    workbook::Table t;
    workbook::Failure failure;
    QVERIFY2(workbook::readSheet(path, QStringLiteral("Sheet1"), &t, &failure), qPrintable(shell::workbookRefusal(failure)));
    // The table spans columns B to F, the first to last filled. The empty D2 caption becomes "F3",
    // the table's third column. "000123" stays as text, and the number 42 reads "42".
    QCOMPARE(t.captions, (QStringList{"名称", "单价", "F3", "日期", "编号"}));
    QCOMPARE(t.rowCount(), 4);
    QCOMPARE(t.row(0), (QStringList{"钢板", "12", "x", "2024-01-05", "000123"}));
    QCOMPARE(t.row(1), (QStringList{"螺丝 M6", "0.1", "", "", "42"}));
    // The empty worksheet row 5 inside the data is kept as a blank record. sheetRows holds the
    // 1-based worksheet row of each record.
    QCOMPARE(t.row(2), (QStringList{"", "", "", "", ""}));
    QCOMPARE(t.row(3), (QStringList{"", "-2.5", "", "", ""}));
    QCOMPARE(t.sheetRows, (QVector<int>{3, 4, 5, 6}));
    QCOMPARE(t.columnOf(QStringLiteral("编号")), 4);
    // The name is trimmed before the lookup, so " 单价 " finds column 1; an unknown caption gives
    // -1.
    QCOMPARE(t.columnOf(QStringLiteral(" 单价 ")), 1);
    QCOMPARE(t.columnOf(QStringLiteral("备注")), -1);

    // Another sheet by its name.
    QVERIFY(workbook::readSheet(path, QStringLiteral("说明"), &t));
    QCOMPARE(t.captions, QStringList{"不是这张表"});
    QCOMPARE(t.rowCount(), 0);
}

// What Excel and other programs write besides plain shared strings:
// inline and rich strings, phonetic runs, escaped characters, cells and
// rows without references, booleans, formula results, date styles and the
// 1904 date system; the sheet name matched without regard to case.
void TestWorkbook::xlsxParts()
{
    // Shared string 0 is plain. String 1 has rich runs plus a phonetic run, and must read "钢板 ",
    // keeping the preserved space and dropping "gang". String 2's escape _x000D_ must become a
    // carriage return.
    const QByteArray shared = "<si><t>编号</t></si>"
                              "<si><r><rPr><b/></rPr><t>钢</t></r><r><t xml:space=\"preserve\">板 </t></r>"
                              "<rPh sb=\"0\" eb=\"1\"><t>gang</t></rPh></si>"
                              "<si><t>甲_x000D_乙</t></si>";
    // A cell's s attribute indexes cellXfs, not cellStyleXfs, so the date format 14 in
    // cellStyleXfs must not apply. Index 1 is custom date 164, index 2 built-in 20, index 3
    // built-in 22, and index 4 custom number format 165.
    const QByteArray styles = "<numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"yyyy&quot;年&quot;m&quot;月&quot;d&quot;日&quot;\"/>"
                              "<numFmt numFmtId=\"165\" formatCode=\"#,##0.00_);[Red]\\(#,##0.00\\)\"/></numFmts>"
                              "<cellStyleXfs count=\"1\"><xf numFmtId=\"14\"/></cellStyleXfs>"
                              "<cellXfs count=\"5\"><xf numFmtId=\"0\"/><xf numFmtId=\"164\"/><xf numFmtId=\"20\"/>"
                              "<xf numFmtId=\"22\"/><xf numFmtId=\"165\"/></cellXfs>";
    // Cells without r take the next column, and rows without r take the next row, so row 1 runs A
    // to G and the second row is row 2. Row 3 is absent and row 4 holds a formula's cached text,
    // an error and a t="d" ISO date.
    const QByteArray data =
        "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c t=\"inlineStr\"><is><t>名称</t></is></c>"
        "<c><v>7</v></c><c t=\"inlineStr\"><is><t>日期</t></is></c><c t=\"inlineStr\"><is><t>时间</t></is></c>"
        "<c t=\"inlineStr\"><is><t>时刻</t></is></c><c t=\"inlineStr\"><is><t>金额</t></is></c></row>"
        "<row><c r=\"A2\" t=\"s\"><v>2</v></c><c r=\"B2\" t=\"s\"><v>1</v></c><c r=\"C2\" t=\"b\"><v>1</v></c>"
        "<c r=\"D2\" s=\"1\"><v>0</v></c><c r=\"E2\" s=\"2\"><v>0.5</v></c><c r=\"F2\" s=\"3\"><v>1.75</v></c>"
        "<c r=\"G2\" s=\"4\"><v>1234.5</v></c></row>"
        "<row r=\"4\"><c r=\"B4\" t=\"str\"><f>A2&amp;\"x\"</f><v>算出</v></c><c r=\"C4\" t=\"e\"><v>#N/A</v></c>"
        "<c r=\"D4\" t=\"d\"><v>2024-02-29T00:00:00</v></c></row>";
    const QString path = dir.filePath(QStringLiteral("parts.xlsx"));
    // The sheet is stored as "SHEET1" but read as "Sheet1", which tests the case-insensitive
    // match. Dates must come out on the 1904 system.
    QVERIFY(fixtures::writeRawXlsx(path, QStringLiteral("SHEET1"), data, shared, styles, true));

    workbook::Table t;
    workbook::Failure failure;
    QVERIFY2(workbook::readSheet(path, QStringLiteral("Sheet1"), &t, &failure), qPrintable(shell::workbookRefusal(failure)));
    QCOMPARE(t.captions, (QStringList{"编号", "名称", "7", "日期", "时间", "时刻", "金额"}));
    QCOMPARE(t.rowCount(), 3);
    // On the 1904 system, D2's serial 0 is 1904-01-01, and F2's 1.75 is one day plus 0.75 of a
    // day: 1904-01-02 18:00:00. E2's 0.5 under style 2 is 12:00:00, C2's boolean 1 is TRUE, and G2
    // keeps 1234.5 despite its format.
    QCOMPARE(t.row(0), (QStringList{"甲\r乙", "钢板 ", "TRUE", "1904-01-01", "12:00:00", "1904-01-02 18:00:00",
                                    "1234.5"}));
    QCOMPARE(t.row(1), (QStringList{"", "", "", "", "", "", ""}));
    QCOMPARE(t.row(2), (QStringList{"", "算出", "#N/A", "2024-02-29", "", "", ""}));
    QCOMPARE(t.sheetRows, (QVector<int>{2, 3, 4}));

    // On the 1900 system, serial 1 is 1900-01-01 and 45296 is 2024-01-05. Serial 60 is the
    // nonexistent 1900-02-29 Excel counts, so 61.25 is March 1 plus a quarter day: 06:00:00.
    QCOMPARE(workbook::serialText(45296, workbook::DateKind::Date), QStringLiteral("2024-01-05"));
    QCOMPARE(workbook::serialText(1, workbook::DateKind::Date), QStringLiteral("1900-01-01"));
    QCOMPARE(workbook::serialText(61.25, workbook::DateKind::DateTime), QStringLiteral("1900-03-01 06:00:00"));
}

void TestWorkbook::unreadable_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<workbook::Cause>("cause");
    QTest::addColumn<QString>("message");   // the file's name follows "无法读取Excel文件 "
    const workbook::Cause unreadable = workbook::Cause::Unreadable, noSheet = workbook::Cause::NoSheet;
    QTest::newRow("missing file") << "missing" << unreadable << "无法读取Excel文件 ";
    QTest::newRow("text file") << "text" << unreadable << "无法读取Excel文件 ";
    QTest::newRow("zip without workbook") << "zip" << unreadable << "无法读取Excel文件 ";
    QTest::newRow("broken xls") << "broken" << unreadable << "无法读取Excel文件 ";
    QTest::newRow("xlsx without Sheet1") << "xlsx" << noSheet << "Excel文件中没有工作表 Sheet1";
    QTest::newRow("xls without Sheet1") << "xls" << noSheet << "Excel文件中没有工作表 Sheet1";
}

void TestWorkbook::unreadable()
{
    QFETCH(QString, kind);
    QFETCH(workbook::Cause, cause);
    QFETCH(QString, message);
    // Every file gets a .bin extension, so its kind must come from its content. The "missing" kind
    // writes nothing at all.
    const QString path = dir.filePath(kind + QStringLiteral(".bin"));
    // Workbooks of the xlsx and xls kinds hold only this sheet, named "Data", so Sheet1 is absent.
    const fixtures::SheetData other{QStringLiteral("Data"), {{QStringLiteral("a")}}};
    if (kind == QLatin1String("text")) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("名称,单价\n钢板,12\n");
    } else if (kind == QLatin1String("zip")) {
        QVERIFY(fixtures::writeZip(path, {{"readme.txt", "x"}}));
    } else if (kind == QLatin1String("broken")) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Eight fixed leading bytes followed by 100 bytes of 0x01.
        f.write(QByteArray::fromHex("D0CF11E0A1B11AE1") + QByteArray(100, '\x01'));
    } else if (kind == QLatin1String("xlsx")) {
        QVERIFY(fixtures::writeXlsx(path, {other}));
    } else if (kind == QLatin1String("xls")) {
        QVERIFY(fixtures::writeXls(path, {other}));
    }
    workbook::Table t;
    // The table is filled beforehand to check that a failed read leaves it empty.
    t.captions << QStringLiteral("old");
    workbook::Failure failure;
    QVERIFY(!workbook::readSheet(path, QStringLiteral("Sheet1"), &t, &failure));
    QCOMPARE(failure.cause, cause);
    QCOMPARE(failure.path, path);
    QCOMPARE(failure.sheet, QStringLiteral("Sheet1"));
    QCOMPARE(shell::workbookRefusal(failure), cause == workbook::Cause::Unreadable ? message + path : message);
    QVERIFY(t.captions.isEmpty());
}

// Small files that name cells far away, or unpack to far more than they
// hold, are refused without building what they describe.
void TestWorkbook::hostileSheetsAreRefused_data()
{
    // Each xlsx case has a valid caption row and then one cell past the limit of 65536 rows or 256
    // columns. Column IW is 9 × 26 + 23 = 257, and row 65537 is one past. The 16-letter column and
    // the 30-digit row overflow any integer.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<workbook::Cause>("cause");
    const workbook::Cause range = workbook::Cause::BeyondRange;
    const QByteArray head = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>名称</t></is></c></row>";
    QTest::newRow("last cell of a sheet") << "xlsx"
                                          << head + "<row r=\"1048576\"><c r=\"XFD1048576\"><v>1</v></c></row>" << range;
    QTest::newRow("sixteen letters") << "xlsx" << head + "<row r=\"2\"><c r=\"AAAAAAAAAAAAAAAA2\"><v>1</v></c></row>"
                                     << range;
    QTest::newRow("row 2147483647") << "xlsx" << head + "<row r=\"2147483647\"><c><v>1</v></c></row>" << range;
    QTest::newRow("row of 30 digits")
        << "xlsx" << head + "<row r=\"2\"><c r=\"A999999999999999999999999999999\"><v>1</v></c></row>" << range;
    QTest::newRow("column 257") << "xlsx" << head + "<row r=\"2\"><c r=\"IW2\"><v>1</v></c></row>" << range;
    QTest::newRow("row 65537") << "xlsx" << head + "<row r=\"65537\"><c r=\"A65537\"><v>1</v></c></row>" << range;
    QTest::newRow("2 GB of shared strings") << "strings" << QByteArray() << workbook::Cause::TooLarge;
    QTest::newRow("xls declaring 70000 rows") << "xls" << QByteArray() << range;
}

void TestWorkbook::hostileSheetsAreRefused()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, data);
    QFETCH(workbook::Cause, cause);
    // The file name comes from the data tag, with spaces replaced by underscores.
    const QString path = dir.filePath(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_') + ".bin");
    if (kind == QLatin1String("xlsx")) {
        QVERIFY(fixtures::writeRawXlsx(path, QStringLiteral("Sheet1"), data));
    } else if (kind == QLatin1String("strings")) {
        // 65 MB of one letter: a few hundred kilobytes packed.
        const QByteArray item = "<si><t>" + QByteArray(65 << 20, 'a') + "</t></si>";
        QVERIFY(fixtures::writeRawXlsx(path, QStringLiteral("Sheet1"), "<row r=\"1\"><c t=\"s\"><v>0</v></c></row>",
                                       item));
        // 65 << 20 is 68,157,440 letters, yet the file must stay under 1 << 20 bytes, so the
        // refusal has to come from the unpacked size and not the file size.
        QVERIFY(QFileInfo(path).size() < 1 << 20);
    } else {
        fixtures::SheetData s;
        s.rows = {{QStringLiteral("名称")}, {QStringLiteral("钢板")}};
        // The file declares 70000 rows while holding two, so the declaration alone must trigger
        // BeyondRange.
        s.declaredRows = 70000;
        QVERIFY(fixtures::writeXls(path, {s}));
    }
    workbook::Table t;
    workbook::Failure failure;
    QVERIFY(!workbook::readSheet(path, QStringLiteral("Sheet1"), &t, &failure));
    QCOMPARE(failure.cause, cause);
    // Both refusals name the path; TooLarge gets the content suffix, and range refusals get the
    // one stating 65536 rows and 256 columns.
    QCOMPARE(shell::workbookRefusal(failure),
             QStringLiteral("无法读取Excel文件 ") + path
                 + (cause == workbook::Cause::TooLarge ? QStringLiteral("：文件的内容超出了能导入的范围")
                                                       : QStringLiteral("：工作表的数据超出了能导入的范围（最多 65536 行、256 列）")));
    QCOMPARE(t.rowCount(), 0);
    QVERIFY(t.captions.isEmpty());
}

// Cells without a value, wherever they stand (Excel writes formatted empty
// cells), neither widen the table nor refuse it; the table keeps its first
// to last filled row and column.
void TestWorkbook::onlyFilledCellsCount()
{
    // Captions are in B3:C3 and row 4 is absent. C5 appears twice, and row 1048576 holds only a
    // styled empty cell and an empty value, which must neither widen nor refuse the table.
    const QByteArray data = "<row r=\"3\"><c r=\"B3\" t=\"inlineStr\"><is><t>名称</t></is></c>"
                            "<c r=\"C3\" t=\"inlineStr\"><is><t>单价</t></is></c></row>"
                            "<row r=\"5\"><c r=\"B5\" t=\"inlineStr\"><is><t>钢板</t></is></c>"
                            "<c r=\"C5\"><v>12</v></c><c r=\"C5\"><v>13</v></c></row>"
                            "<row r=\"1048576\"><c r=\"XFD1048576\" s=\"1\"/><c r=\"A1048576\"><v></v></c></row>";
    const QString path = dir.filePath(QStringLiteral("formatted.xlsx"));
    QVERIFY(fixtures::writeRawXlsx(path, QStringLiteral("Sheet1"), data));
    workbook::Table t;
    workbook::Failure failure;
    QVERIFY2(workbook::readSheet(path, QStringLiteral("Sheet1"), &t, &failure), qPrintable(shell::workbookRefusal(failure)));
    QCOMPARE(t.captions, (QStringList{"名称", "单价"}));
    QCOMPARE(t.rowCount(), 2);
    QCOMPARE(t.row(0), (QStringList{"", ""}));
    QCOMPARE(t.row(1), (QStringList{"钢板", "13"}));   // a cell given twice keeps its last value
    // The table spans worksheet rows 3 to 5 and columns B to C, so the absent row 4 becomes a
    // blank record.
    QCOMPARE(t.sheetRows, (QVector<int>{4, 5}));
    // Reading outside the table, at column 7 or row 9, gives an empty string instead of failing.
    QCOMPARE(t.text(1, 7), QString());
    QCOMPARE(t.text(9, 0), QString());
}

void TestWorkbook::gridModel()
{
    workbook::Table t;
    t.captions = QStringList{"名称", "单价"};
    // addRow takes the worksheet row first; the model shows it as the vertical header, so the
    // second record reads 5.
    t.addRow(2, {"钢板", "12"});
    t.addRow(5, {"螺丝", "0.1"});
    workbook::TableModel m;
    m.setTable(t);
    QCOMPARE(m.rowCount(), 2);
    QCOMPARE(m.columnCount(), 2);
    QCOMPARE(m.headerData(1, Qt::Horizontal).toString(), QStringLiteral("单价"));
    QCOMPARE(m.headerData(1, Qt::Vertical).toInt(), 5);
    QCOMPARE(m.data(m.index(1, 0)).toString(), QStringLiteral("螺丝"));
    // After clear the model has no rows.
    m.clear();
    QCOMPARE(m.rowCount(), 0);
}

QTEST_MAIN(TestWorkbook)
#include "tst_workbook.moc"
