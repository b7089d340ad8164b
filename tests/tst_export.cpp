// The Excel export of the lists, read back from the written workbook:
// title, captions, rows in the grid's order, text and number cells, the
// 合计 row from the totals query, formats, page setup and the rights.
#include "documents/detail/cg_mx.h"
#include "documents/effects.h"
#include "documents/manage/purchaselists.h"
#include "platform/db.h"
#include "platform/xlsx.h"
#include "reports/periodreport.h"
#include "shell/forms.h"
#include "tests/docfixture.h"
#include "tests/fakecallers.h"
#include "tests/otherrun.h"
#include "tests/testkit.h"
#include "tests/wholefile.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDir>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMessageBox>
#include <QMdiSubWindow>
#include <QProgressDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <optional>

#include <sqlcipher/sqlite3.h>
#include <quazip/quazipfile.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

class TestExport : public QObject {
    Q_OBJECT
private slots:
    void querySheetReadBack();
    void emptyListGivesTotalsInRowThree();
    void exportFollowsTitleSort();
    void longListExportsEveryRow_data();
    void longListExportsEveryRow();
    void rightAndFailure();
    void listLongerThanASheet();
    void unwritableTargetSaysWhy_data();
    void unwritableTargetSaysWhy();
    void saveDialogSpeaksChinese();
    void typedNameGetsTheEnding_data();
    void typedNameGetsTheEnding();
    void fileTheDesktopCannotOpenIsNamed();
    void detailSheet();
    void longExportShowsProgress_data();
    void longExportShowsProgress();
    void cancelLeavesNoStatementOpen();
    void cancelWhilePackingStopsIt();
    void packerEndsLeavingNothing_data();
    void packerEndsLeavingNothing();
    void figuresAndTheirSums_data();
    void figuresAndTheirSums();
    void desktopOpenerLeavesNoChild_data();
    void desktopOpenerLeavesNoChild();
};

namespace {

QString purchase(qint64 partner, const QString &date, const QVector<docs::Line> &lines, double paid)
{
    const QString work = rt.theWorkDate;
    rt.theWorkDate = date;
    double count = 0, money = 0;
    for (const auto &l : lines) {
        count += l.count;
        money += l.money;
    }
    docs::NewDocument d;
    d.type = reg::byCode(QStringLiteral("CG"));
    d.header = {{"myDate", date}, {"UID", partner}, {"theCK", "材料仓库"}, {"theJSR", "店小二"}, {"theCount", count},
                {"theMoney", money}, {"theSJ", paid}, {"theMW", "掌柜"}, {"theMT", "现金"}, {"Remark", "加急"}};
    d.lines[0] = lines;
    QString num;
    if (!dm::runAction(nullptr, [&] { num = docs::save(frmDM->ADOConnection1, d); }))
        qFatal("purchase not saved");
    rt.theWorkDate = work;
    return num;
}

struct Seed {
    qint64 sup = 0, m1 = 0, m2 = 0;
};

Seed seed(testkit::Env &env)
{
    Seed s;
    s.sup = env.addPartner(QStringLiteral("宏达五金"), QStringLiteral("供应商"));
    env.conn().exec("UPDATE SUnits SET thePhone = '013800138000', thePro = '王五' WHERE ID = ?", {s.sup});
    s.m1 = env.addItem(QStringLiteral("UCL"), QStringLiteral("CL000001"), QStringLiteral("钢板"), 10);
    s.m2 = env.addItem(QStringLiteral("UCL"), QStringLiteral("CL000002"), QStringLiteral("螺丝"), 1);
    purchase(s.sup, "2024-01-02", {{s.m1, 12.5, 4, 50}}, 50);
    purchase(s.sup, "2024-01-04", {{s.m2, 0.1, 3, 0.3}}, 0);
    purchase(s.sup, "2024-01-05", {{s.m1, 11, 2, 22}, {s.m2, 0.4, 50, 20}}, 12);
    return s;
}

// Statements of a connection stopped half way (stepped and not reset or
// finalized): each holds the file open for reading.
int unfinishedStatements(db::Connection &conn)
{
    int n = 0;
    for (sqlite3_stmt *st = sqlite3_next_stmt(conn.handle(), nullptr); st; st = sqlite3_next_stmt(conn.handle(), st))
        n += sqlite3_stmt_busy(st) != 0;
    return n;
}

// ------------------------------------------------ file systems of the test's own
//
// The program has mounts of its own (a private mount namespace, made in
// main() before its first thread: as root at once, otherwise inside a user
// namespace where the user counts as root), so a test can mount a small
// file system of its own on a folder: a read-only one, or one too small for
// a workbook. They go when the program ends.
bool g_ownMounts = false;

bool writeProcFile(const char *file, const QByteArray &text)
{
    const int fd = ::open(file, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, text.constData(), size_t(text.size())) == text.size();
    ::close(fd);
    return ok;
}

void makeOwnMounts()
{
    if (::unshare(CLONE_NEWNS) != 0) {
        const QByteArray uid = QByteArray::number(::getuid()), gid = QByteArray::number(::getgid());
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return;
        writeProcFile("/proc/self/setgroups", "deny");
        if (!writeProcFile("/proc/self/uid_map", "0 " + uid + " 1") || !writeProcFile("/proc/self/gid_map", "0 " + gid + " 1"))
            return;
    }
    g_ownMounts = ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// A memory file system of `bytes` on `folder` (made for it) while it lives.
class SmallDisk {
public:
    SmallDisk(const QString &folder, int bytes) : m_folder(QFile::encodeName(folder)), m_size("size=" + QByteArray::number(bytes))
    {
        QDir().mkpath(folder);
        m_mounted = g_ownMounts && ::mount("tovanel-test", m_folder.constData(), "tmpfs", 0, m_size.constData()) == 0;
    }
    ~SmallDisk()
    {
        if (m_mounted)
            ::umount2(m_folder.constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;
    bool mounted() const { return m_mounted; }
    bool makeReadOnly()
    {
        return ::mount("tovanel-test", m_folder.constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, m_size.constData()) == 0;
    }

private:
    QByteArray m_folder, m_size;
    bool m_mounted = false;
};

// A list of `count` rows of a code and a text that packs badly, counting
// the rows read from it.
class CountedRows : public db::QueryModel {
public:
    explicit CountedRows(int count)
    {
        QVector<QVariantList> data;
        quint64 x = 88172645463325252ULL;
        for (int r = 0; r < count; ++r) {
            QString text;
            for (int i = 0; i < 4; ++i) {
                x ^= x << 13;
                x ^= x >> 7;
                x ^= x << 17;
                text += QString::number(x, 36);
            }
            data.append({QStringLiteral("CL%1").arg(r, 6, 10, QLatin1Char('0')), text});
        }
        setRows({"theNum", "theName"}, {"编号", "名称"}, std::move(data));
    }
    void forEachRow(const std::function<void(const QVariantList &)> &row) const override
    {
        db::QueryModel::forEachRow([&](const QVariantList &values) {
            ++read;
            row(values);
        });
    }
    mutable int read = 0;
};

// A list of `count` rows of a code and a text of `length` letters and
// digits at random, made as it is read: packed, the texts take at least
// 5/8 of their length (log2(36) bits a character).
class LongTexts : public db::QueryModel {
public:
    LongTexts(int count, int length) : m_count(count), m_length(length)
    {
        beginResetModel();
        setColumns({"theNum", "theName"}, {"编号", "名称"});
        endResetModel();
    }
    int rowCount(const QModelIndex & = QModelIndex()) const override { return m_count; }
    void forEachRow(const std::function<void(const QVariantList &)> &row) const override
    {
        static const char digits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
        quint64 x = 88172645463325252ULL;
        QString text(m_length, QChar());
        for (int r = 0; r < m_count; ++r) {
            for (QChar &c : text) {
                x ^= x << 13;
                x ^= x >> 7;
                x ^= x << 17;
                c = QLatin1Char(digits[x % 36]);
            }
            row({QStringLiteral("CL%1").arg(r, 6, 10, QLatin1Char('0')), text});
        }
    }
    qint64 textBytes() const { return qint64(m_count) * m_length; }

private:
    int m_count, m_length;
};

// The files this program holds open that no name leads to any more, below
// `folder`.
QStringList heldDeleted(const QString &folder)
{
    QStringList held;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString &fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        char link[4096];
        const ssize_t n = ::readlink(QFile::encodeName(fds.filePath(fd)).constData(), link, sizeof link);
        const QString target = n > 0 ? QFile::decodeName(QByteArray(link, int(n))) : QString();
        if (target.startsWith(folder) && target.endsWith(QLatin1String(" (deleted)")))
            held << target;
    }
    return held;
}

qint64 g_packedBytes = -1;   // the new file's bytes at the end of the last packing
int g_packingsEnded = 0;

lists::SheetSource sheetOf(const db::QueryModel &rows, const QString &title)
{
    lists::SheetSource src;
    src.title = title;
    src.columns = {{"theNum", "", "编号", 0, lists::Text}, {"theName", "", "名称"}};
    src.rows = &rows;
    src.needsRight = false;
    return src;
}

xlsx::Sheet readBack(const QString &path)
{
    xlsx::Sheet sheet;
    QString error;
    if (!xlsx::readFirstSheet(path, &sheet, &error))
        qWarning() << "unreadable workbook" << error;
    return sheet;
}

} // namespace

void TestExport::querySheetReadBack()
{
    testkit::Env env;
    seed(env);
    rt.theCompany = QStringLiteral("星辰机械");
    TfrmCG_Q w;
    w.BitBtn1Click();
    const QString path = env.home() + "Export/采购.xlsx";
    QDir().mkpath(env.home() + "Export");
    QCOMPARE(w.myExcel(path), lists::ExportResult::Written);
    QVERIFY(env.messages.boxes.isEmpty());
    const xlsx::Sheet s = readBack(path);

    QCOMPARE(s.merged, QStringList{"A1:R1"});
    QCOMPARE(s.text(0, 0), QStringLiteral("星辰机械材料采购表"));
    QCOMPARE(s.cell(0, 0).fontName, QStringLiteral("宋体"));
    QCOMPARE(s.cell(0, 0).fontSize, 16.0);
    QVERIFY(s.cell(0, 0).bold);
    QCOMPARE(s.cell(0, 0).hAlign, QStringLiteral("center"));
    QCOMPARE(s.cell(0, 0).vAlign, QStringLiteral("center"));
    QVERIFY(!s.cell(0, 0).border);

    QCOMPARE(testkit::rowTexts(s, 1, 18),
             (QStringList{"序号", "单号", "采购日期", "供应商", "联系人", "联系电话", "联系地址", "材料仓库", "经手人",
                          "合计数量", "合计金额", "付款金额", "应付金额", "付款人", "付款方式", "备注", "录入日期", "录入人"}));
    QVERIFY(s.cell(1, 5).bold && s.cell(1, 5).border && s.cell(1, 5).fontSize == 9);
    QCOMPARE(s.cell(1, 5).hAlign, QStringLiteral("center"));
    QCOMPARE(s.cell(1, 5).vAlign, QStringLiteral("center"));

    // Newest first, as listed; dates and the phone number as text cells,
    // the figures as numbers, keys (ID, UID) left out.
    QCOMPARE(testkit::rowTexts(s, 2, 19),
             (QStringList{"1", "CG2401050001", "2024-01-05", "宏达五金", "王五", "013800138000", "", "材料仓库", "店小二",
                          "52", "42", "12", "30", "掌柜", "现金", "加急", "2024-01-05", "管理员", ""}));
    QVERIFY(s.cell(2, 2).isText);
    QVERIFY(s.cell(2, 16).isText);
    QVERIFY(s.cell(2, 5).isText);
    QVERIFY(s.cell(2, 0).isNumber);
    QCOMPARE(s.cell(2, 0).hAlign, QStringLiteral("center"));
    for (int c : {9, 10, 11, 12})
        QVERIFY(s.cell(2, c).isNumber);
    QVERIFY(s.cell(2, 6).border);   // an empty value still has its frame
    QCOMPARE(s.text(3, 1), QStringLiteral("CG2401040001"));
    QCOMPARE(s.text(3, 10), QStringLiteral("0.3"));
    QCOMPARE(s.text(4, 0), QStringLiteral("3"));

    // The 合计 row from the totals query.
    QCOMPARE(testkit::rowTexts(s, 5, 14), (QStringList{"合计", "", "", "", "", "", "", "", "", "59", "92.3", "62", "30.3", ""}));
    QCOMPARE(s.cell(5, 0).hAlign, QStringLiteral("center"));
    QVERIFY(s.cell(5, 10).isNumber);
    QCOMPARE(s.lastRow, 5);
    for (int c = 0; c < 18; ++c) {
        QVERIFY2(s.cell(5, c).border && s.cell(5, c).fontSize == 9, qPrintable(xlsx::cellName(5, c)));
        QVERIFY(s.cell(3, c).border && s.cell(3, c).fontSize == 9);
    }
    QVERIFY(s.widths.value(0) >= 4 && s.widths.value(0) < 5);   // 4 characters and Excel's padding
    QCOMPARE(s.orientation, QStringLiteral("landscape"));
    QCOMPARE(s.footer, QStringLiteral("&CTovanel生产管理软件 https://tovanel.example 共&N页，第&P页"));
}

void TestExport::emptyListGivesTotalsInRowThree()
{
    testkit::Env env;
    rt.theCompany.clear();
    TfrmCG_Q w;
    w.BitBtn1Click();
    QCOMPARE(w.totalTexts().at(1), QStringLiteral("合计数量：0"));
    const QString path = env.home() + "empty.xlsx";
    QCOMPARE(w.myExcel(path), lists::ExportResult::Written);
    const xlsx::Sheet s = readBack(path);
    QCOMPARE(s.text(0, 0), QStringLiteral("材料采购表"));   // no company name: the title alone
    QCOMPARE(s.text(1, 1), QStringLiteral("单号"));
    QCOMPARE(s.text(2, 0), QStringLiteral("合计"));
    for (int c = 1; c < 18; ++c) {
        QCOMPARE(s.text(2, c), QString());   // empty sums stay empty here
        QVERIFY(s.cell(2, c).border);
    }
    QCOMPARE(s.lastRow, 2);
}

void TestExport::exportFollowsTitleSort()
{
    testkit::Env env;
    seed(env);
    TfrmCG_Q w;
    w.BitBtn1Click();
    const int money = w.headerModel()->columnIndex("theMoney");
    w.DBGrid1TitleClick(money);
    w.DBGrid1TitleClick(money);   // descending
    const QString path = env.home() + "sorted.xlsx";
    QCOMPARE(w.myExcel(path), lists::ExportResult::Written);
    const xlsx::Sheet s = readBack(path);
    QCOMPARE((QStringList{s.text(2, 10), s.text(3, 10), s.text(4, 10)}), (QStringList{"50", "42", "0.3"}));
    QCOMPARE((QStringList{s.text(2, 1), s.text(3, 1), s.text(4, 1)}),
             (QStringList{"CG2401020001", "CG2401050001", "CG2401040001"}));
    QCOMPARE((QStringList{s.text(2, 0), s.text(3, 0), s.text(4, 0)}), (QStringList{"1", "2", "3"}));
}

// The export writes every row of a list, in the grid's order, however few
// the grid has read; a document saved after the listing stays out, as it
// stays out of the count and the sums.
void TestExport::longListExportsEveryRow_data()
{
    QTest::addColumn<bool>("sorted");
    QTest::newRow("the list's order") << false;
    QTest::newRow("sorted by amount, descending") << true;
}

void TestExport::longListExportsEveryRow()
{
    QFETCH(bool, sorted);
    testkit::Env env;
    const int lines = fixture::longPurchaseList(env);
    TfrmCG_MX w;
    w.BitBtn1Click();
    db::QueryModel expected;
    lists::Select whole = w.desc().list;
    whole.orderBy += QStringLiteral(", UCG_List.ID");   // lines of equal number and line number by key
    lists::runList(env.conn(), whole, w.myWhere(), expected);
    if (sorted) {
        const int money = w.headerModel()->columnIndex("theMoney");
        w.DBGrid1TitleClick(money);
        w.DBGrid1TitleClick(money);
        expected.sort(money, Qt::AscendingOrder);
        expected.sort(money, Qt::DescendingOrder);
    }
    QVERIFY(w.headerModel()->heldRows() < lines);
    fixture::save(reg::Doc::CG, {{"UID", env.scalar("SELECT MIN(ID) FROM SUnits").toLongLong()}},
                  {{env.scalar("SELECT MIN(ID) FROM UCL").toLongLong(), 1000, 1, 1000}});

    const QString path = env.home() + "long.xlsx";
    QCOMPARE(w.myExcel(path), lists::ExportResult::Written);
    const xlsx::Sheet s = readBack(path);
    QStringList want, got;
    for (int r = 0; r < lines; ++r) {
        QStringList cells{QString::number(r + 1)};
        for (const lists::Column &c : w.desc().list.columns)
            if (!(c.flags & lists::Hidden))
                cells << expected.text(r, c.alias);
        want << cells.join(QLatin1Char('|'));
        got << testkit::rowTexts(s, r + 2, 14).join(QLatin1Char('|'));
    }
    QCOMPARE(got, want);
    QCOMPARE(s.text(lines + 2, 0), QStringLiteral("合计"));
    QCOMPARE(s.lastRow, lines + 2);
}

void TestExport::rightAndFailure()
{
    testkit::Env env;
    seed(env);
    TfrmCG_Q w;
    w.BitBtn1Click();
    rt.theUserE = QStringLiteral("否");
    const QString path = env.home() + "denied.xlsx";
    QCOMPARE(w.myExcel(path), lists::ExportResult::Denied);
    QVERIFY(!QFile::exists(path));
    QVERIFY(env.messages.boxes.isEmpty());

    rt.theUserE = QString();   // only "否" denies
    const QString nowhere = env.home() + "no/such/folder/x.xlsx";
    QCOMPARE(w.myExcel(nowhere), lists::ExportResult::Failed);
    QCOMPARE(env.messages.boxes.size(), 1);
    QCOMPARE(env.messages.boxes.first().kind, ui::BoxKind::Error);
    QCOMPARE(env.messages.last(), QStringLiteral("无法保存Excel文件 %1\n文件夹不存在.").arg(QDir::toNativeSeparators(nowhere)));
    QCOMPARE(lists::defaultExportPath(QStringLiteral("材料采购表")), env.home() + "Export/材料采购表.xlsx");
}

// A list of `count` rows, each a code, made as it is read.
class Codes : public db::QueryModel {
public:
    explicit Codes(int count) : m_count(count)
    {
        beginResetModel();
        setColumns({"theNum", "theName"}, {"编号", "名称"});
        endResetModel();
    }
    int rowCount(const QModelIndex & = QModelIndex()) const override { return m_count; }
    void forEachRow(const std::function<void(const QVariantList &)> &row) const override
    {
        for (int r = 0; r < m_count; ++r, ++read)
            row({QString::number(r), QVariant()});
    }
    mutable int read = 0;

private:
    int m_count;
};

// The end of the sheet's part of the workbook at `path`.
QByteArray sheetTail(const QString &path)
{
    QuaZipFile part(path, QStringLiteral("xl/worksheets/sheet1.xml"));
    if (!part.open(QIODevice::ReadOnly))
        return {};
    QByteArray tail;
    while (!part.atEnd()) {
        tail += part.read(1 << 20);
        tail = tail.right(4096);
    }
    return tail;
}

// A sheet holds 1,048,576 rows: the title, the titles of the columns, the
// rows and the 合计 row. A list that fills them is written whole, its 合计
// in the last row; one row more is told in the error box before a file is
// asked for or a row read, and no file is written: never a workbook
// without its last rows.
void TestExport::listLongerThanASheet()
{
    testkit::Env env;
    const QString path = env.home() + "long.xlsx";
    const int fits = int(lists::kSheetRows - 3);
    {
        Codes over(fits + 1);
        QCOMPARE(lists::myExcel(nullptr, sheetOf(over, QStringLiteral("长表"))), lists::ExportResult::Failed);
        QCOMPARE(over.read, 0);
        QCOMPARE(env.messages.boxes.size(), 1);
        QCOMPARE(env.messages.boxes.first().kind, ui::BoxKind::Error);
        QCOMPARE(env.messages.last(), lists::kTooManyRows.arg(fits + 1).arg(fits) + ".");
        QString why;
        QVERIFY(!lists::writeSheet(path, sheetOf(over, QStringLiteral("长表")), &why));
        QCOMPARE(why, lists::kTooManyRows.arg(fits + 1).arg(fits));
        QVERIFY(!QFile::exists(path));
        QVERIFY(!QFile::exists(lists::defaultExportPath(QStringLiteral("长表"))));
    }
    Codes full(fits);
    QVERIFY(lists::writeSheet(path, sheetOf(full, QStringLiteral("长表"))));
    QCOMPARE(full.read, fits);
    const QByteArray tail = sheetTail(path);
    const qsizetype last = tail.lastIndexOf("<row r=\"");
    QVERIFY2(last >= 0, tail.constData());
    QVERIFY2(tail.mid(last).startsWith("<row r=\"1048576\""), tail.mid(last).constData());
    QVERIFY2(tail.mid(last).contains("合计"), tail.mid(last).constData());
}

// A file that cannot be written is named in the error box with the reason,
// and that the file there is kept when there is one. What can be seen
// before writing is found before the first row is read: a folder missing,
// a part of the path that is a file, a name too long, a folder of that
// name, a folder that takes no files, a read-only file system. A full disk
// shows only while the file is written: the old file stays as it was, and
// nothing is left beside it. Tests run as root, which a folder's
// permissions do not stop: the folders that refuse here are the system's
// own and file systems mounted for the test.
void TestExport::unwritableTargetSaysWhy_data()
{
    QTest::addColumn<QString>("target");    // below the test's folder, or from the root
    QTest::addColumn<QString>("prepare");   // "file": make "file"; "folder": make the target a folder;
                                            // "disk": mount one there; "temp": mount one for the temporary folder
    QTest::addColumn<QString>("disk");      // "read-only", "full", or the room of the temporary folder
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("rowsRead");
    const QString tooLong = QStringLiteral("材料采购明细表").repeated(13) + ".xlsx";   // 273 bytes
    QTest::newRow("a folder that does not exist") << "no/such/folder/采购.xlsx" << "" << "" << lists::kNoFolder << false;
    QTest::newRow("a folder that is a file") << "file/采购.xlsx" << "file" << "" << lists::kNoFolder << false;
    QTest::newRow("a name too long") << tooLong << "" << "" << lists::kNameTooLong << false;
    QTest::newRow("the name of a folder") << "采购.xlsx" << "folder" << "" << lists::kIsFolder << false;
    QTest::newRow("a folder that takes no files (/proc)") << "/proc/采购.xlsx" << "" << "" << lists::kNoWriteRight << false;
    QTest::newRow("a folder that may not be written (/sys)") << "/sys/采购.xlsx" << "" << "" << lists::kNoWriteRight << false;
    QTest::newRow("a read-only file system") << "disk/采购.xlsx" << "disk" << "read-only" << lists::kReadOnlyDisk << false;
    QTest::newRow("a full disk") << "disk/采购.xlsx" << "disk" << "full" << lists::kDiskFull << true;
    // The rows wait in the temporary folder until the workbook is packed:
    // they do not fit, or the sheet made of them does not.
    const QString tempFull = lists::kTempFull.arg("%1");
    QTest::newRow("a full temporary folder") << "采购.xlsx" << "temp" << "64" << tempFull << true;
    QTest::newRow("a temporary folder too small for the sheet") << "采购.xlsx" << "temp" << "2048" << tempFull << true;
}

void TestExport::unwritableTargetSaysWhy()
{
    QFETCH(QString, target);
    QFETCH(QString, prepare);
    QFETCH(QString, disk);
    QFETCH(QString, reason);
    QFETCH(bool, rowsRead);
    testkit::Env env;
    const QString path = target.startsWith('/') ? target : env.home() + target;
    const QString folder = QFileInfo(path).absolutePath();
    std::optional<SmallDisk> small;
    QByteArray before;
    const auto systemTemp = qScopeGuard([] { xlsx::setRowsFolder(QString()); });
    if (prepare == "file") {
        QFile file(env.home() + "file");
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else if (prepare == "folder") {
        QVERIFY(QDir().mkpath(path));
    } else if (prepare == "disk") {
        small.emplace(folder, 96 * 1024);
        if (!small->mounted())
            QSKIP("no file system of the test's own can be mounted here");
        CountedRows few(3);
        QVERIFY(lists::writeSheet(path, sheetOf(few, QStringLiteral("旧表"))));
        before = testkit::fileBytes(path);
        if (disk == "read-only")
            QVERIFY(small->makeReadOnly());
    } else if (prepare == "temp") {
        const QString folder = env.home() + "tmp";
        small.emplace(folder, disk.toInt() * 1024);
        if (!small->mounted())
            QSKIP("no file system of the test's own can be mounted here");
        CountedRows few(3);
        QVERIFY(lists::writeSheet(path, sheetOf(few, QStringLiteral("旧表"))));
        before = testkit::fileBytes(path);
        xlsx::setRowsFolder(folder);
        reason = reason.arg(QDir::toNativeSeparators(folder));
    }
    // What the export leaves in the folder of the test (the system's own
    // folders change by themselves).
    const QString watched = !path.startsWith(env.home()) ? QString() : QFileInfo::exists(folder) ? folder : env.home();
    const QStringList files = testkit::entries(watched);

    // Enough rows that the workbook does not fit on the small disk.
    CountedRows rows(6000);
    QWidget window;
    QCOMPARE(lists::myExcel(&window, sheetOf(rows, QStringLiteral("材料表")), path), lists::ExportResult::Failed);
    QCOMPARE(env.messages.boxes.size(), 1);
    QCOMPARE(env.messages.boxes.first().kind, ui::BoxKind::Error);
    const QString why = reason + (before.isEmpty() ? QString() : lists::kOldFileKept);
    QCOMPARE(env.messages.last(), ui::errorText(lists::kCannotSave.arg(QDir::toNativeSeparators(path), why)));
    QCOMPARE(rows.read > 0, rowsRead);
    if (!watched.isEmpty())
        QCOMPARE(testkit::entries(watched), files);
    if (!before.isEmpty())
        QCOMPARE(testkit::fileBytes(path), before);
}

// "Excel" without a file asks for one in Qt's file dialog, in Chinese,
// proposing the export folder and the title; cancelling writes nothing.
void TestExport::saveDialogSpeaksChinese()
{
    testkit::Env env;
    seed(env);
    TfrmCG_Q w;
    w.BitBtn1Click();
    QStringList texts;
    QString proposed;
    testkit::whenModal<QFileDialog>([&](QFileDialog *d) {
        for (const char *name : {"lookInLabel", "fileNameLabel", "fileTypeLabel"})
            if (auto *l = d->findChild<QLabel *>(QLatin1String(name)))
                texts << l->text();
        if (auto *box = d->findChild<QDialogButtonBox *>())
            for (QAbstractButton *b : box->buttons())
                texts << b->text();
        proposed = d->selectedFiles().value(0);
        d->reject();
    });
    QCOMPARE(w.myExcel(QString()), lists::ExportResult::Cancelled);
    QCOMPARE(texts, (QStringList{"查找范围：", "文件名称(&N)：", "文件类型：", "保存(&S)", "取消"}));
    QCOMPARE(proposed, env.home() + "Export/" + rt.theCompany + "材料采购表.xlsx");
    QVERIFY(!QFile::exists(proposed));
    QVERIFY(env.messages.boxes.isEmpty());
}

// A name typed in the save dialog without ".xlsx" gets it, also a name with
// another ending; the question whether to replace a file asks about the
// name the export writes.
void TestExport::typedNameGetsTheEnding_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    QTest::newRow("no ending") << "月报" << "月报.xlsx";
    QTest::newRow("another ending") << "月报.2024" << "月报.2024.xlsx";
    QTest::newRow("the ending in capitals") << "月报.XLSX" << "月报.XLSX";
    QTest::newRow("a file that is there, replaced") << "旧表" << "旧表.xlsx";
}

void TestExport::typedNameGetsTheEnding()
{
    QFETCH(QString, typed);
    QFETCH(QString, written);
    testkit::Env env;
    seed(env);
    TfrmCG_Q w;
    w.show();
    w.BitBtn1Click();
    const QString folder = env.home() + "Export/";
    QDir().mkpath(folder);
    QFile old(folder + "旧表.xlsx");
    QVERIFY(old.open(QIODevice::WriteOnly) && old.write("old") == 3);
    old.close();
    QString asked;
    std::optional<testkit::ModalWatch> question;
    testkit::whenModal<QFileDialog>([&](QFileDialog *d) {
        auto *name = d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        name->setFocus();
        QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
        testkit::typeText(name, typed);
        if (QCompleter *c = name->completer(); c && c->popup()->isVisible())
            c->popup()->hide();
        // Asked about a file that is there: answered 是 with its key.
        question = testkit::whenModal<QMessageBox>([&](QMessageBox *box) {
            asked = box->text();
            QTest::keyClick(box, Qt::Key_Y);
        });
        QTest::keyClick(name, Qt::Key_Return);
    });
    QCOMPARE(w.myExcel(QString()), lists::ExportResult::Written);
    QVERIFY(question);
    question->cancel();
    QCOMPARE(readBack(folder + written).text(2, 1), QStringLiteral("CG2401050001"));
    if (written == "旧表.xlsx")
        QVERIFY2(asked.contains(written), qPrintable(asked));
    else
        QCOMPARE(asked, QString());
    QCOMPARE(env.messages.boxes.size(), 0);
    QStringList files = testkit::entries(folder);
    files.removeAll(written);
    QCOMPARE(files, written == "旧表.xlsx" ? QStringList() : QStringList{"旧表.xlsx"});
}

// When the desktop has no program that opens the workbook, a plain message
// says where it was written; when it opens it, nothing is said.
void TestExport::fileTheDesktopCannotOpenIsNamed()
{
    testkit::Env env;
    seed(env);
    TfrmCG_Q w;
    w.BitBtn1Click();
    QStringList opened;
    bool desktopFails = true;
    lists::setFileOpener([&](const QString &path, const std::function<void()> &failed) {
        opened << path;
        if (desktopFails)
            failed();
    });
    const QString path = env.home() + "采购.xlsx";
    QCOMPARE(w.myExcel(path), lists::ExportResult::Written);
    QCOMPARE(env.messages.boxes.size(), 1);
    QCOMPARE(env.messages.boxes.first().kind, ui::BoxKind::Information);
    QCOMPARE(env.messages.last(), QStringLiteral("Excel文件已保存到：\n%1\n本机没有能打开它的程序，请用电子表格软件打开这个文件。")
                                      .arg(QDir::toNativeSeparators(path)));
    desktopFails = false;
    QCOMPARE(w.myExcel(path), lists::ExportResult::Written);
    lists::setFileOpener({});
    QCOMPARE(opened, (QStringList{path, path}));
    QCOMPARE(env.messages.boxes.size(), 1);
    QCOMPARE(readBack(path).text(0, 0), rt.theCompany + "材料采购表");
}

void TestExport::detailSheet()
{
    testkit::Env env;
    const Seed sd = seed(env);
    rt.theCompany.clear();
    rt.theCLF3 = QStringLiteral("钢号");
    rt.theCLF4 = QStringLiteral("厚度");
    env.conn().exec("UPDATE UCL SET theF3 = 'Q235', theF4 = '002' WHERE ID = ?", {sd.m1});
    TfrmCG_MX w;
    QVERIFY(!w.excelButton()->isEnabled());
    w.BitBtn1Click();
    QVERIFY(w.excelButton()->isEnabled());
    QCOMPARE(w.totalTexts().mid(0, 3), (QStringList{"记录：4", "数量：59", "金额：92.3"}));
    const QString path = env.home() + "mx.xlsx";
    QCOMPARE(w.myExcel(path), lists::ExportResult::Written);
    const xlsx::Sheet s = readBack(path);
    QCOMPARE(s.merged, QStringList{"A1:N1"});
    QCOMPARE(s.text(0, 0), QStringLiteral("材料采购明细表"));
    QCOMPARE(testkit::rowTexts(s, 1, 14), (QStringList{"序号", "单号", "采购日期", "供应商", "材料仓库", "经手人", "材料编号",
                                              "材料名称", "钢号", "厚度", "单位", "单价", "数量", "金额"}));
    QCOMPARE(testkit::rowTexts(s, 2, 14), (QStringList{"1", "CG2401050001", "2024-01-05", "宏达五金", "材料仓库", "店小二",
                                              "CL000001", "钢板", "Q235", "002", "", "11", "2", "22"}));
    QVERIFY(s.cell(2, 2).isText);
    QVERIFY(s.cell(2, 6).isText);
    QVERIFY(s.cell(2, 9).isText);   // "002" stays as typed
    QCOMPARE(testkit::rowTexts(s, 6, 14), (QStringList{"合计", "", "", "", "", "", "", "", "", "", "", "", "59", "92.3"}));
}

// An export that takes more than a moment shows its rows in a progress
// dialog over the window, at its full width from its first showing: its
// whole title, every label whole, its 取消 never moving. 取消 (clicked, or
// Esc) at any moment while it shows stops it and leaves the file as it was
// and nothing beside it, the dialog saying at once that the export is
// being cancelled, 取消 disabled, until it has stopped: right after it shows, pressed while the count
// grows and released later where it was pressed, at the last row, while
// the file is completed, pressed then and released once the file is
// complete. A close of the window while it runs waits for its end (the
// deferred deletes run meanwhile and find the window held); run to its end
// it writes every row.
void TestExport::longExportShowsProgress_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("when");   // the label it happens at; "" at the first
    QTest::newRow("取消 clicked") << "click" << "";
    QTest::newRow("Esc") << "esc" << "";
    QTest::newRow("取消 pressed, released 1000 rows on") << "hold" << "";
    QTest::newRow("取消 clicked at the last row") << "click" << "last";
    QTest::newRow("取消 clicked while completing") << "click" << "packing";
    QTest::newRow("Esc while completing") << "esc" << "packing";
    QTest::newRow("取消 pressed while completing, released once complete") << "hold" << "packing";
    QTest::newRow("window closed, then 取消") << "close window" << "";
    QTest::newRow("subwindow closed, then 取消") << "close subwindow" << "";
    QTest::newRow("window deleteLater, then 取消") << "close window deleteLater" << "";
    QTest::newRow("subwindow deleteLater, then 取消") << "close subwindow deleteLater" << "";
    QTest::newRow("to the end") << "end" << "";
}

namespace {

// The sizes of the progress dialog as it is shown.
class ShowWatch : public QObject {
public:
    QList<QSize> shown;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && qobject_cast<QProgressDialog *>(watched))
            shown << static_cast<QWidget *>(watched)->size();
        return false;
    }
};

// A press or release of the left button at `at` in the dialog's window, as
// the window system sends it: the widget under that point gets it.
void mouseAt(QWidget *dialog, bool press, QPoint at)
{
    if (press)
        QTest::mousePress(dialog->windowHandle(), Qt::LeftButton, {}, at);
    else
        QTest::mouseRelease(dialog->windowHandle(), Qt::LeftButton, {}, at);
}

} // namespace

void TestExport::longExportShowsProgress()
{
    QFETCH(QString, how);
    QFETCH(QString, when);
    testkit::Env env;
    const int lines = fixture::longPurchaseList(env);
    QMdiArea area;
    area.resize(900, 600);
    area.show();
    QPointer<TfrmCG_MX> w = new TfrmCG_MX;
    QPointer<QMdiSubWindow> sub = forms::showWindow(&area, w);
    QVERIFY(QTest::qWaitForWindowExposed(w->window()));
    w->BitBtn1Click();
    const QString path = env.home() + "mx.xlsx";
    QCOMPARE(w->myExcel(path), lists::ExportResult::Written);
    const QByteArray before = testkit::fileBytes(path);
    const QStringList files = testkit::entries(env.home());

    const QString last = QStringLiteral("正在导出Excel：%1 / %1 行").arg(lines);
    const QString at = when == "last" ? last : when == "packing" ? lists::kPackingLabel : QString();
    // Shown at once and brought up to date at every row.
    lists::setProgressPace({0, 0});
    ShowWatch shows;
    qApp->installEventFilter(&shows);
    QStringList labels;
    QSet<QString> sizes;   // of the dialog, its label and its 取消, as seen at each turn
    QString cancelText, title, tooNarrow;
    QStringList afterCancel;   // the dialog right after 取消: shown or gone, 取消 enabled or not, its label
    const auto seeCancel = [&](QProgressDialog *d, QPushButton *cancel) {
        afterCancel = QStringList{d->isVisible() ? "shown" : "gone", cancel->isEnabled() ? "enabled" : "disabled",
                                  d->labelText()};
    };
    bool returned = false, freedEarly = false, closed = false, heldWhileRunning = false, acted = false;
    int pressedAt = -1;
    QPoint pressPoint;
    QPointer<QObject> sentinel;
    QObject::connect(w, &QObject::destroyed, &area, [&] { freedEarly = !returned; });
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, &area, [&] {
        auto *d = qobject_cast<QProgressDialog *>(QApplication::activeModalWidget());
        if (!d || !d->isVisible())
            return;
        auto *label = d->findChild<QLabel *>();
        auto *cancel = d->findChild<QPushButton *>();
        if (labels.isEmpty() || labels.last() != d->labelText()) {
            labels << d->labelText();
            title = d->windowTitle();
            if (label && label->fontMetrics().horizontalAdvance(label->text()) > label->width())
                tooNarrow = label->text();
        }
        const auto place = [](const QWidget *x) {
            const QRect r = x ? x->geometry() : QRect();
            return QStringLiteral("%1,%2 %3×%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
        };
        sizes << place(d) + QLatin1Char(' ') + place(label) + QLatin1Char(' ') + place(cancel);
        if (how == "end" || acted)
            return;
        if (how == "hold" && pressedAt >= 0) {
            // Released where it was pressed, 1000 rows on (or at the next
            // turn, once the file is complete).
            const int row = d->labelText().section(QChar(u'：'), 1).section(QLatin1Char(' '), 0, 0).toInt();
            if (when.isEmpty() && row < pressedAt + 1000)
                return;
            acted = true;
            watch.stop();
            mouseAt(d, false, pressPoint);
            if (auto *cancel = d->findChild<QPushButton *>())
                seeCancel(d, cancel);
            return;
        }
        if (!at.isEmpty() && d->labelText() != at)
            return;
        if (how.startsWith("close")) {
            if (!closed) {
                // A close of the window or its subwindow, and a sentinel
                // deleted by the same deferred deletes.
                closed = true;
                QWidget *target = how.contains("subwindow") ? static_cast<QWidget *>(sub) : w.data();
                if (how.endsWith("deleteLater"))
                    target->deleteLater();
                else
                    target->close();
                sentinel = new QObject;
                sentinel->deleteLater();
                return;
            }
            if (sentinel)
                return;   // the deferred deletes have not run yet
            heldWhileRunning = w && sub && d->isVisible();
        }
        QVERIFY(cancel);
        cancelText = cancel->text();
        if (how == "hold") {
            pressedAt = d->labelText().section(QChar(u'：'), 1).section(QLatin1Char(' '), 0, 0).toInt();
            pressPoint = cancel->mapTo(d, cancel->rect().center());
            mouseAt(d, true, pressPoint);
            return;
        }
        if (how == "esc" && !d->isActiveWindow())
            return;   // a key reaches the dialog once it is the active window
        acted = true;
        watch.stop();
        if (how == "esc")
            QTest::keyClick(d, Qt::Key_Escape);
        else
            QTest::mouseClick(cancel, Qt::LeftButton);
        seeCancel(d, cancel);
    });
    watch.start();
    const lists::ExportResult result = w->myExcel(path);
    returned = true;
    watch.stop();
    qApp->removeEventFilter(&shows);
    lists::setProgressPace({});

    QVERIFY(!labels.isEmpty());
    QCOMPARE(labels.first(), QStringLiteral("正在导出Excel：1 / %1 行").arg(lines));
    QVERIFY(env.messages.boxes.isEmpty());
    QCOMPARE(unfinishedStatements(env.conn()), 0);
    // Its full size from its first showing: the whole title and every label.
    QCOMPARE(shows.shown.size(), 1);
    QCOMPARE(sizes.size(), 1);
    QVERIFY2(tooNarrow.isEmpty(), qPrintable(tooNarrow));
    QCOMPARE(title, QStringLiteral("Tovanel生产管理软件"));
    {
        QProgressDialog probe;
        probe.setWindowTitle(title);
        QFont bold = probe.font();
        bold.setBold(true);
        const QFontMetrics fm(bold);
        QVERIFY(shows.shown.first().width() >= fm.horizontalAdvance(title) + 4 * fm.height());
    }
    if (how == "end") {
        QCOMPARE(result, lists::ExportResult::Written);
        QVERIFY(labels.contains(last));
        QCOMPARE(labels.last(), lists::kPackingLabel);
        const xlsx::Sheet s = readBack(path);
        QCOMPARE(s.lastRow, lines + 2);
        QCOMPARE(s.text(lines + 1, 0), QString::number(lines));
        QCOMPARE(testkit::entries(env.home()), files);
        return;
    }
    QVERIFY(acted);
    QCOMPARE(result, lists::ExportResult::Cancelled);
    QCOMPARE(cancelText, QStringLiteral("取消"));
    // 取消 (or Esc) leaves the dialog saying what happens, with nothing more
    // to click, until the export has stopped.
    QCOMPARE(afterCancel, (QStringList{"shown", "disabled", lists::kCancellingLabel}));
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(testkit::fileBytes(path), before);
    QCOMPARE(testkit::entries(env.home()), files);
    QVERIFY(!freedEarly);
    if (how.startsWith("close")) {
        QVERIFY(heldWhileRunning);
        // Closed once the export is over. (A close of the window alone
        // leaves its empty subwindow, as it does without an export.)
        QTRY_VERIFY_WITH_TIMEOUT(w.isNull(), testkit::kWaitMs);
        if (how.contains("subwindow"))
            QTRY_VERIFY_WITH_TIMEOUT(sub.isNull(), testkit::kWaitMs);
    } else {
        QVERIFY(w && w->isVisible());
    }
}

// A cancel thrown from the rows of a list read by an open statement (the
// period reports' rows) leaves no statement of the connection unfinished.
void TestExport::cancelLeavesNoStatementOpen()
{
    testkit::Env env;
    period::Criteria c;
    c.from = QDate(2024, 1, 1);
    c.to = QDate(2024, 1, 31);
    c.ticked.fill(true);
    const qint64 run = period::newRunKey();
    {
        db::Transaction tx(env.conn());
        period::write(env.conn(), period::collect(env.conn(), period::Kind::Day, c), run);
        tx.commit();
    }
    const period::RunSheet rows(env.conn(), run);
    lists::SheetSource src;
    src.title = QStringLiteral("日报表");
    src.columns = {{"myDate", "", "日期", 0, lists::Text}};
    src.rows = &rows;
    class CancelAt : public lists::SheetProgress {
    public:
        qint64 seen = 0;
        void row(qint64 written) override
        {
            seen = written;
            if (written == 10)
                throw lists::ExportCancelled();
        }
    } cancel;
    const QString path = env.home() + "day.xlsx";
    QVERIFY_THROWS_EXCEPTION(lists::ExportCancelled, lists::writeSheet(path, src, nullptr, &cancel));
    QCOMPARE(cancel.seen, 10);
    QCOMPARE(unfinishedStatements(env.conn()), 0);
    QVERIFY(!QFile::exists(path));
    // The file is free for a writer of another connection at once.
    testkit::OtherCopy other;
    QVERIFY(other.run([&] { other.conn().exec(QStringLiteral("DELETE FROM UBB WHERE theRun = ?"), {run}); }));
    QCOMPARE(env.count(QStringLiteral("UBB"), QStringLiteral("theRun = ?"), {run}), 0);
}

// 取消 while the workbook is completed (the progress saying so) stops the
// completion at once: it has ended by the time the export returns, having
// written a small part of the workbook, and left no file of its own behind
// (none in the temporary folder, none held open there or beside the
// target); the old file stays as it was.
void TestExport::cancelWhilePackingStopsIt()
{
    testkit::Env env;
    QTemporaryDir rowsFolder;
    xlsx::setRowsFolder(rowsFolder.path());
    xlsx::setPackingWatch([](qint64 written) {
        g_packedBytes = written;
        ++g_packingsEnded;
    });
    const auto restore = qScopeGuard([] {
        xlsx::setRowsFolder(QString());
        xlsx::setPackingWatch(nullptr);
        lists::setProgressPace({});
    });
    const QString path = env.home() + "long.xlsx";
    const CountedRows old(3);
    QVERIFY(lists::writeSheet(path, sheetOf(old, QStringLiteral("旧表"))));
    const QByteArray before = testkit::fileBytes(path);
    const QStringList files = testkit::entries(env.home());
    g_packingsEnded = 0;
    g_packedBytes = -1;

    const LongTexts list(2000, 16000);
    QWidget window;
    window.resize(600, 400);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    lists::setProgressPace({0, 0});
    bool clicked = false;
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, &window, [&] {
        auto *d = qobject_cast<QProgressDialog *>(QApplication::activeModalWidget());
        auto *cancel = d ? d->findChild<QPushButton *>() : nullptr;
        if (!cancel || !d->isVisible() || d->labelText() != lists::kPackingLabel)
            return;
        clicked = true;
        watch.stop();
        QTest::mouseClick(cancel, Qt::LeftButton);
    });
    watch.start();
    QCOMPARE(lists::myExcel(&window, sheetOf(list, QStringLiteral("长表")), path), lists::ExportResult::Cancelled);
    watch.stop();
    QVERIFY(clicked);

    QTRY_COMPARE_WITH_TIMEOUT(g_packingsEnded, 1, 120000);
    // A complete workbook would hold at least 5/8 of the texts.
    QVERIFY2(g_packedBytes >= 0 && g_packedBytes < list.textBytes() / 8, qPrintable(QString::number(g_packedBytes)));
    QCOMPARE(testkit::entries(rowsFolder.path()), QStringList());
    QCOMPARE(heldDeleted(rowsFolder.path() + QLatin1Char('/')), QStringList());
    QCOMPARE(heldDeleted(env.home()), QStringList());
    QCOMPARE(testkit::fileBytes(path), before);
    QCOMPARE(testkit::entries(env.home()), files);
    QVERIFY(env.messages.boxes.isEmpty());
}

namespace {

// The processes whose parent is `pid`, zombies among them.
QList<qint64> childrenOf(qint64 pid)
{
    QList<qint64> children;
    const QDir proc(QStringLiteral("/proc"));
    for (const QString &entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile f(proc.filePath(entry) + QStringLiteral("/stat"));
        if (!entry.front().isDigit() || !f.open(QIODevice::ReadOnly))
            continue;
        const QByteArray stat = f.readAll();
        const QList<QByteArray> after = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        if (after.size() > 1 && after.at(1).toLongLong() == pid)
            children << entry.toLongLong();
    }
    return children;
}

// The moment a packer waits at (packerWaits): "begun", "part made" or
// "packed"; and where it says "packer <pid> waits".
const char *g_packerMoment = "";
int g_packerSays = -1;

// A packer's hook: at its moment it says so and waits until it is ended.
// At "part made" it holds a part of the workbook in its folder as the
// library makes one, a file whose name is not removed yet.
void packerWaits(const char *folder, bool packed)
{
    if (packed != (std::strcmp(g_packerMoment, "packed") == 0))
        return;
    if (std::strcmp(g_packerMoment, "part made") == 0) {
        char part[4096];
        std::snprintf(part, sizeof part, "%s/tmp.XXXXXXXXXX", folder);
        if (::mkstemp(part) < 0)
            ::_exit(3);
    }
    char line[64];
    const int n = std::snprintf(line, sizeof line, "packer %d waits\n", int(::getpid()));
    if (::write(g_packerSays, line, size_t(n)) != n)
        ::_exit(3);
    for (;;)
        ::pause();
}

// The program of "--packer-parent <rows folder> <target> <moment>": an
// export whose packer waits at that moment, until this program is killed.
int packerParent(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    xlsx::setRowsFolder(QString::fromLocal8Bit(argv[2]));
    g_packerMoment = argv[4];
    g_packerSays = STDOUT_FILENO;
    xlsx::setPackerHook(packerWaits);
    const CountedRows rows(3);
    class Quiet : public lists::SheetProgress {
    public:
        void row(qint64) override {}
    } progress;
    return lists::writeSheet(QString::fromLocal8Bit(argv[3]), sheetOf(rows, QStringLiteral("表")), nullptr, &progress) ? 0 : 1;
}

} // namespace

// However the packer ends, at any moment of its packing (before the
// library begins, while a part of the workbook has a name in its folder,
// once the workbook is packed): stopped by a 取消, killed by another hand,
// or with its program, which is killed (a program of its own, a packer of
// its own: real signals between real processes). It is gone then, and so
// is every temporary file it made; the old file stays as it was and
// nothing is left beside it.
void TestExport::packerEndsLeavingNothing_data()
{
    QTest::addColumn<QString>("end");
    QTest::addColumn<QByteArray>("moment");
    for (const char *end : {"取消", "killed", "program killed"})
        for (const char *moment : {"begun", "part made", "packed"})
            QTest::addRow("%s, %s", end, moment) << QString::fromUtf8(end) << QByteArray(moment);
}

void TestExport::packerEndsLeavingNothing()
{
    QFETCH(QString, end);
    QFETCH(QByteArray, moment);
    QTemporaryDir rowsFolder, home;
    const QString path = home.path() + QStringLiteral("/old.xlsx");
    const CountedRows old(3);
    QVERIFY(lists::writeSheet(path, sheetOf(old, QStringLiteral("旧表"))));
    const QByteArray before = testkit::fileBytes(path);
    const QStringList files = testkit::entries(home.path());

    if (end == QLatin1String("program killed")) {
        // Orphans come to this program, which sees the packer's end.
        QVERIFY(::prctl(PR_SET_CHILD_SUBREAPER, 1) == 0);
        const auto notReaper = qScopeGuard([] { ::prctl(PR_SET_CHILD_SUBREAPER, 0); });
        testkit::OtherRun program({QStringLiteral("--packer-parent"), rowsFolder.path(), path, QString::fromLatin1(moment)},
                                  "waits", false);
        QVERIFY(program.ready());
        const QList<qint64> packers = childrenOf(program.p.processId());
        QCOMPARE(packers.size(), 1);
        QVERIFY(!testkit::entries(rowsFolder.path()).isEmpty());   // the packer's folder
        QCOMPARE(::kill(pid_t(program.p.processId()), SIGKILL), 0);
        QVERIFY(program.p.waitForFinished());
        int status = 0;
        bool ended = false;
        const auto reaped = [&] {
            ended = ended || ::waitpid(pid_t(packers.first()), &status, WNOHANG) == packers.first();
            return ended;
        };
        QTRY_VERIFY_WITH_TIMEOUT(reaped(), testkit::kWaitMs);
        QVERIFY(!WIFSIGNALED(status));   // it ended itself, and took its files
    } else {
        xlsx::setRowsFolder(rowsFolder.path());
        xlsx::setPackerHook(packerWaits);
        int says[2];
        QVERIFY(::pipe2(says, O_CLOEXEC | O_NONBLOCK) == 0);
        g_packerMoment = moment.constData();
        g_packerSays = says[1];
        const auto restore = qScopeGuard([&] {
            xlsx::setRowsFolder(QString());
            xlsx::setPackerHook(nullptr);
            ::close(says[0]);
            ::close(says[1]);
        });
        // 取消 or a kill once the packer waits at its moment.
        class EndPacker : public lists::SheetProgress {
        public:
            EndPacker(int says, bool cancel) : m_says(says), m_cancel(cancel) {}
            void row(qint64) override {}
            void packing() override
            {
                char line[64] = {};
                if (packer > 0 || ::read(m_says, line, sizeof line - 1) <= 0)
                    return;
                packer = std::atoi(line + 7);
                folderHeld = !testkit::entries(rowsFolder).isEmpty();
                if (m_cancel)
                    throw lists::ExportCancelled();
                ::kill(pid_t(packer), SIGKILL);
            }
            int packer = 0;
            bool folderHeld = false;
            QString rowsFolder;

        private:
            int m_says;
            bool m_cancel;
        } progress(says[0], end == QLatin1String("取消"));
        progress.rowsFolder = rowsFolder.path();
        const CountedRows rows(50);
        QString why;
        bool written = true, cancelled = false;
        try {
            written = lists::writeSheet(path, sheetOf(rows, QStringLiteral("新表")), &why, &progress);
        } catch (const lists::ExportCancelled &) {
            cancelled = true;
        }
        QVERIFY(progress.packer > 0);
        QVERIFY(progress.folderHeld);
        QCOMPARE(cancelled, end == QLatin1String("取消"));
        QVERIFY(!written);
        QCOMPARE(testkit::processState(progress.packer), '?');   // ended and reaped
        QCOMPARE(heldDeleted(rowsFolder.path() + QLatin1Char('/')), QStringList());
        QCOMPARE(heldDeleted(home.path() + QLatin1Char('/')), QStringList());
    }
    QCOMPARE(testkit::entries(rowsFolder.path()), QStringList());
    QCOMPARE(testkit::fileBytes(path), before);
    QCOMPARE(testkit::entries(home.path()), files);
}

// Every figure of a list in its cell and in the 合计 exactly, whatever its
// size and sign: a number cell in a format that shows every digit it has
// (no exponent, no point without decimals), a figure of more than 15
// digits as a text cell of its digits, and the 合计 the exact sum of the
// figures, whole numbers of 64 bits and reals past 10^11 alike.
void TestExport::figuresAndTheirSums_data()
{
    QTest::addColumn<QVariantList>("figures");
    QTest::addColumn<QStringList>("shown");   // each cell "figure (number format)" or "figure (text)", then the 合计
    constexpr qint64 most = std::numeric_limits<qint64>::max(), least = std::numeric_limits<qint64>::min();
    QTest::newRow("whole numbers at both ends of 64 bits")
        << QVariantList{most, most, least}
        << QStringList{"9223372036854775807 (text)", "9223372036854775807 (text)", "-9223372036854775808 (text)",
                       "9223372036854775806 (text)"};
    QTest::newRow("a whole number of 18 digits and a real")
        << QVariantList{qint64(123456789012345678), 0.0706}
        << QStringList{"123456789012345678 (text)", "0.0706 (0.0000)", "123456789012345678.0706 (text)"};
    QTest::newRow("reals of four decimals past 10^11, both signs")
        << QVariantList{333333333333333.25, -111111111111.1111, 99999999999.9999, -0.0001}
        << QStringList{"333333333333333.25 (text)", "-111111111111.1111 (text)", "99999999999.9999 (0.0000)",
                       "-0.0001 (0.0000)", "333322222222222.1387 (text)"};
    QTest::newRow("figures of few digits, however large")
        << QVariantList{qint64(10800000000000000), -12, 0.5, 1.25}
        << QStringList{"10800000000000000 (0)", "-12 (0)", "0.5 (0.0)", "1.25 (0.00)", "10799999999999989.75 (text)"};
    QTest::newRow("small figures")
        << QVariantList{12, -0.25, 1.5} << QStringList{"12 (0)", "-0.25 (0.00)", "1.5 (0.0)", "13.25 (0.00)"};
}

void TestExport::figuresAndTheirSums()
{
    QFETCH(QVariantList, figures);
    QFETCH(QStringList, shown);
    QTemporaryDir home;
    db::QueryModel rows;
    QVector<QVariantList> data;
    for (const QVariant &figure : figures)
        data.append({figure});
    rows.setRows({"theCount"}, {"数量"}, std::move(data));
    lists::SheetSource src;
    src.title = QStringLiteral("数量表");
    src.columns = {{"theCount", "", "数量"}};
    src.rows = &rows;
    src.summed = QStringList{"theCount"};
    src.needsRight = false;
    const QString path = home.path() + QStringLiteral("/figures.xlsx");
    QVERIFY(lists::writeSheet(path, src));
    const xlsx::Sheet sheet = readBack(path);
    QCOMPARE(sheet.lastRow, int(figures.size()) + 2);
    QCOMPARE(sheet.text(sheet.lastRow, 0), QStringLiteral("合计"));
    QStringList seen;
    for (int r = 2; r <= sheet.lastRow; ++r) {
        const xlsx::Cell c = sheet.cell(r, 1);
        seen << testkit::shownFigure(sheet, r, 1) + (c.isNumber ? " (" + c.numberFormat + ')' : QStringLiteral(" (text)"));
    }
    QCOMPARE(seen, shown);
}

// The desktop's opener (xdg-open) is no child of the program: the export
// returns while it runs, the program has no child meanwhile nor once it
// has ended (no zombie), and its failure still reaches the user.
void TestExport::desktopOpenerLeavesNoChild_data()
{
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<int>("boxes");
    QTest::newRow("opened") << 0 << 0;
    QTest::newRow("no program opens it") << 3 << 1;
}

void TestExport::desktopOpenerLeavesNoChild()
{
    QFETCH(int, exitCode);
    QFETCH(int, boxes);
    testkit::Env env;
    seed(env);
    TfrmCG_Q w;
    w.BitBtn1Click();
    // An opener that says which file it was given and who runs it, and
    // waits for "go".
    QTemporaryDir bin;
    const QString opener = bin.path() + QStringLiteral("/xdg-open");
    {
        QFile script(opener);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\necho \"$$ $PPID $1\" > '%1/asked.new' && mv '%1/asked.new' '%1/asked'\n"
                                    "while [ ! -e '%1/go' ]; do sleep 0.01; done\nexit %2\n")
                         .arg(bin.path())
                         .arg(exitCode)
                         .toUtf8());
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin.path()) + ':' + path);
    lists::setFileOpener(lists::openOnDesktop);
    const auto restore = qScopeGuard([&] {
        qputenv("PATH", path);
        lists::setFileOpener({});
    });
    const QString file = env.home() + "采购.xlsx";
    QCOMPARE(w.myExcel(file), lists::ExportResult::Written);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(bin.path() + "/asked"), testkit::kWaitMs);
    const QStringList asked = QString::fromUtf8(testkit::fileBytes(bin.path() + "/asked")).trimmed().split(' ');
    QCOMPARE(asked.mid(2).join(' '), file);
    const qint64 running = asked.at(0).toLongLong(), watcher = asked.at(1).toLongLong();
    QVERIFY(testkit::processState(running) != '?');
    QCOMPARE(childrenOf(QCoreApplication::applicationPid()), QList<qint64>());
    QVERIFY(env.messages.boxes.isEmpty());

    QFile go(bin.path() + "/go");
    QVERIFY(go.open(QIODevice::WriteOnly));
    go.close();
    // Ended, and its watcher too (which the system reaps).
    QTRY_COMPARE_WITH_TIMEOUT(testkit::processState(running), '?', testkit::kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(QList<char>({'?', 'Z'}).contains(testkit::processState(watcher)), testkit::kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(int(env.messages.boxes.size()), boxes, testkit::kWaitMs);
    QCoreApplication::processEvents();
    QCOMPARE(int(env.messages.boxes.size()), boxes);
    if (boxes)
        QCOMPARE(env.messages.last(), lists::kNotOpened.arg(QDir::toNativeSeparators(file)));
    QCOMPARE(childrenOf(QCoreApplication::applicationPid()), QList<qint64>());
}

int main(int argc, char *argv[])
{
    if (argc == 5 && qstrcmp(argv[1], "--packer-parent") == 0)
        return packerParent(argc, argv);
    makeOwnMounts();   // before the first thread
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestExport test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_export.moc"
