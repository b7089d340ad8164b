#include "lists/export.h"
#include "lists/sum.h"

#include "platform/msgbox.h"
#include "platform/xlsx.h"
#include "shell/runtime.h"

#include <QDir>
#include <QFileInfo>
#include <QFileDialog>
#include <QGuiApplication>
#include <QPointer>
#include <QProcess>

#include <cmath>

namespace lists {

namespace {

// The desktop's opener (xdg-open) is run and watched to its end: it fails
// after it has started when no program opens the type, and that failure
// must reach the user (QDesktopServices only tells whether it started). It
// shares the program's output channels and is never stopped by the
// program: a spreadsheet it starts may outlive the program.
void desktopOpener(const QString &path, const std::function<void()> &failed)
{
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return;
    auto *process = new QProcess;
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::finished, process, [process, failed](int code, QProcess::ExitStatus status) {
        process->deleteLater();
        if (status != QProcess::NormalExit || code != 0)
            failed();
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, failed](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        process->deleteLater();
        failed();
    });
    process->start(QStringLiteral("xdg-open"), {path});
}

FileOpener g_opener;

} // namespace

void setFileOpener(FileOpener opener)
{
    g_opener = std::move(opener);
}

QString pageFooter()
{
    return QStringLiteral("&C") + app::kTitle + QLatin1Char(' ') + kWebAddress + QStringLiteral(" 共&N页，第&P页");
}

static bool isNumber(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

bool writeSheet(const QString &path, const SheetSource &src, QString *error)
{
    QVector<Column> cols;
    for (const Column &c : src.columns)
        if (!(c.flags & (Hidden | NoExport)))
            cols << c;
    const int last = cols.size();   // sheet column of the last exported column (A is 0)

    xlsx::Writer w(path);
    xlsx::Format title;
    title.fontName = QStringLiteral("宋体");
    title.fontSize = 16;
    title.bold = title.hCenter = title.vCenter = true;
    xlsx::Format head;
    head.fontSize = 9;
    head.bold = head.hCenter = head.vCenter = head.border = true;
    xlsx::Format cell;
    cell.fontSize = 9;
    cell.border = true;
    xlsx::Format number = cell;
    number.hCenter = true;
    const int fTitle = w.addFormat(title), fHead = w.addFormat(head), fCell = w.addFormat(cell),
              fNo = w.addFormat(number);

    w.setColumnWidth(0, 0, 4);
    for (int i = 0; i < cols.size(); ++i)
        if (cols.at(i).sheetWidth >= 0)
            w.setColumnWidth(i + 1, i + 1, cols.at(i).sheetWidth);

    w.mergeRange(0, 0, 0, last, src.title, fTitle);
    w.writeText(1, 0, QStringLiteral("序号"), fHead);
    for (int i = 0; i < cols.size(); ++i)
        w.writeText(1, i + 1, cols.at(i).caption, fHead);

    auto put = [&](int r, int c, const Column &col, const QVariant &v) {
        if (v.isNull() || !v.isValid())
            w.writeBlank(r, c, fCell);
        else if (!(col.flags & Text) && isNumber(v))
            w.writeNumber(r, c, db::valueToText(v).toDouble(), fCell);   // as the grid shows it
        else
            w.writeText(r, c, db::valueToText(v), fCell);
    };

    // The columns whose 合计 adds up the rows written.
    QVector<Sum> sums(cols.size());
    QVector<bool> summed(cols.size());
    for (int i = 0; i < cols.size(); ++i)
        summed[i] = src.summed.contains(cols.at(i).alias, Qt::CaseInsensitive);

    int r = 2;
    if (src.rows) {
        QVector<int> at;
        for (const Column &c : cols)
            at << src.rows->columnIndex(c.alias);
        src.rows->forEachRow([&](const QVariantList &row) {
            w.writeNumber(r, 0, r - 1, fNo);
            for (int i = 0; i < cols.size(); ++i) {
                const QVariant v = row.value(at.at(i));
                put(r, i + 1, cols.at(i), v);
                if (summed.at(i) && isNumber(v) && !(cols.at(i).flags & Text))
                    sums[i].addReal(db::valueToText(v).toDouble());
            }
            ++r;
        });
    }
    if (src.totalsRow) {
        w.writeText(r, 0, QStringLiteral("合计"), fNo);
        for (int i = 0; i < cols.size(); ++i)
            put(r, i + 1, cols.at(i), summed.at(i) ? sums.at(i).value() : src.totals.value(cols.at(i).alias));
    }

    w.setLandscape();
    w.setFooter(pageFooter());
    return w.close(error);
}

QString defaultExportPath(const QString &title)
{
    QString name = title;
    for (QChar &ch : name)
        if (QStringLiteral("/\\:*?\"<>|").contains(ch))
            ch = QLatin1Char('_');
    return rt.theAppPath + QStringLiteral("Export/") + name + QStringLiteral(".xlsx");
}

ExportResult myExcel(QWidget *parent, const SheetSource &src, const QString &path)
{
    if (src.needsRight && !rt.mayExport())
        return ExportResult::Denied;
    QString file = path;
    if (file.isEmpty()) {
        const QString def = defaultExportPath(src.title);
        QDir().mkpath(QFileInfo(def).absolutePath());
        file = ui::saveFileName(parent, QStringLiteral("Excel"), def, QStringLiteral("Excel (*.xlsx)"));
        if (file.isEmpty())
            return ExportResult::Cancelled;
    }
    QString why;
    bool written = false;
    // Reading the rows of a long list may fail like any statement.
    if (!ui::guarded(parent, [&] { written = writeSheet(file, src, &why); }))
        return ExportResult::Failed;
    if (!written) {
        ui::error(parent, QStringLiteral("无法创建Xls文件，请确认是否安装EXCEL"));
        return ExportResult::Failed;
    }
    QPointer<QWidget> owner(parent);
    const QString shown = QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath());
    (g_opener ? g_opener : desktopOpener)(file, [owner, shown] { ui::info(owner, kNotOpened.arg(shown)); });
    return ExportResult::Written;
}

SheetSource sheetOf(const ListDesc &desc, const db::QueryModel &rows, const QVariantList &totals)
{
    SheetSource s;
    s.title = rt.theCompany + desc.exportDesc.title;
    s.columns = desc.list.columns;
    s.rows = &rows;
    s.totalsRow = desc.exportDesc.totalsRow;
    s.needsRight = desc.exportDesc.needsRight;
    for (int i = 0; i < desc.totals.size(); ++i) {
        const Total &t = desc.totals.at(i);
        if (t.expr.isEmpty())
            s.summed << t.column;
        else
            s.totals.insert(t.column, totals.value(i));
    }
    return s;
}

} // namespace lists
