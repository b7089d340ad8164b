// The writer of workbooks (xlsx.h): the library (xlsxlib.h) writes the
// rows, and packs the workbook here or in the packer (packer.h).

#include "platform/xlsx.h"

#include "platform/packer.h"
#include "platform/xlsxfailure.h"
#include "platform/xlsxlib.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <utility>
#include <vector>

namespace xlsx {

QString columnName(int col)
{
    QString s;
    for (int c = col + 1; c > 0; c = (c - 1) / 26)
        s.prepend(QChar(u'A' + (c - 1) % 26));
    return s;
}

QString cellName(int row, int col)
{
    return columnName(col) + QString::number(row + 1);
}

namespace {

QString g_rowsFolder;

QString rowsFolder()
{
    return g_rowsFolder.isEmpty() ? QDir::tempPath() : g_rowsFolder;
}

// How long the writer waits for the packer between two calls of `waiting`:
// often enough that the window answers, seldom enough to cost nothing.
constexpr int kWaitingMs = 20;

} // namespace

void setRowsFolder(const QString &folder)
{
    g_rowsFolder = folder;
}

struct Writer::Impl {
    // The workbook is written whole or not at all: libxlsxwriter writes the
    // file of a save file (a new file beside the target, through its
    // descriptor's /proc path), which takes the target's name only once
    // the library has written it completely.
    QSaveFile file;
    QString target;
    Descriptor fd;   // the library's descriptor of the new file (Packing)
    QByteArray tmpdir;
    lxw_workbook *book = nullptr;
    lxw_worksheet *sheet = nullptr;
    std::vector<lxw_format *> formats;
    bool closed = false;     // finish() has run
    bool finished = false;   // complete and not yet put in place
    Failure failure;

    lxw_format *format(int f) const { return f >= 0 && f < int(formats.size()) ? formats[size_t(f)] : nullptr; }
    void drop();
    // The packing of a workbook whose rows are all written, or nothing
    // when it cannot begin (failure).
    std::unique_ptr<Packing> startPacking();
    bool packed(const Packing &p);
};

Writer::Writer(const QString &path) : d(std::make_unique<Impl>())
{
    d->target = path;
    d->file.setFileName(path);
    d->tmpdir = QFile::encodeName(rowsFolder());
    lxw_workbook_options options{};
    // Rows go to a temporary file as they are written: memory stays flat
    // however long the list is.
    options.constant_memory = LXW_TRUE;
    options.tmpdir = d->tmpdir.data();
    // Without the library (not installed), or where no file can be made
    // beside the target, the writer stays unusable and says why.
    if (!api().newOpt) {
        d->failure.cause = Cause::NoWriter;
        return;
    }
    d->failure = inspect(path);
    if (d->failure.cause != Cause::None)
        return;
    errno = 0;
    if (!d->file.open(QIODevice::WriteOnly)) {
        d->failure = openFailure(path, errno, d->file.errorString());
        return;
    }
    const int own = ::fcntl(d->file.handle(), F_DUPFD_CLOEXEC, 0);
    if (own < 0) {
        d->failure = failureOf(errno);
        d->file.cancelWriting();
        return;
    }
    d->fd = Descriptor(own);
    d->book = api().newOpt(d->fd.path().constData(), &options);
    if (d->book)
        d->sheet = api().addWorksheet(d->book, nullptr);
    if (!d->sheet)
        d->failure.cause = Cause::Other;   // the library could not start a workbook
}

void Writer::Impl::drop()
{
    dropBook(book, sheet);
    book = nullptr;
    sheet = nullptr;
}

Writer::~Writer()
{
    // Abandoned: the save file removes its new file unseen.
    if (!d->closed && d->book)
        d->drop();
}

int Writer::addFormat(const Format &f)
{
    if (!d->book)
        return -1;
    const Api &x = api();
    lxw_format *fmt = x.addFormat(d->book);
    if (!f.fontName.isEmpty())
        x.fontName(fmt, f.fontName.toUtf8().constData());
    if (f.fontSize > 0)
        x.fontSize(fmt, f.fontSize);
    if (f.bold)
        x.bold(fmt);
    if (f.hCenter)
        x.align(fmt, LXW_ALIGN_CENTER);
    else if (f.hRight)
        x.align(fmt, LXW_ALIGN_RIGHT);
    if (f.vCenter)
        x.align(fmt, LXW_ALIGN_VERTICAL_CENTER);
    if (f.border)
        x.border(fmt, LXW_BORDER_THIN);
    if (!f.numberFormat.isEmpty())
        x.numFormat(fmt, f.numberFormat.toUtf8().constData());
    d->formats.push_back(fmt);
    return int(d->formats.size()) - 1;
}

void Writer::setColumnWidth(int firstCol, int lastCol, double width)
{
    if (!d->sheet)
        return;
    lxw_row_col_options hidden{};
    hidden.hidden = LXW_TRUE;
    api().setColumn(d->sheet, lxw_col_t(firstCol), lxw_col_t(lastCol), width, nullptr, width == 0 ? &hidden : nullptr);
}

void Writer::mergeRange(int row1, int col1, int row2, int col2, const QString &text, int format)
{
    if (d->sheet)
        api().merge(d->sheet, lxw_row_t(row1), lxw_col_t(col1), lxw_row_t(row2), lxw_col_t(col2),
                    text.toUtf8().constData(), d->format(format));
}

void Writer::writeText(int row, int col, const QString &text, int format)
{
    if (d->sheet)
        api().writeString(d->sheet, lxw_row_t(row), lxw_col_t(col), text.toUtf8().constData(), d->format(format));
}

void Writer::writeNumber(int row, int col, double value, int format)
{
    if (d->sheet)
        api().writeNumber(d->sheet, lxw_row_t(row), lxw_col_t(col), value, d->format(format));
}

void Writer::writeBlank(int row, int col, int format)
{
    if (d->sheet)
        api().writeBlank(d->sheet, lxw_row_t(row), lxw_col_t(col), d->format(format));
}

void Writer::setLandscape()
{
    if (d->sheet)
        api().landscape(d->sheet);
}

void Writer::setFooter(const QString &footer)
{
    if (d->sheet)
        api().footer(d->sheet, footer.toUtf8().constData());
}

bool Writer::ready() const
{
    return d->sheet != nullptr;
}

const Failure &Writer::failure() const
{
    return d->failure;
}

std::unique_ptr<Packing> Writer::Impl::startPacking()
{
    if (closed)
        return nullptr;
    closed = true;
    if (!book || !sheet) {
        if (book)
            drop();
        file.cancelWriting();
        return nullptr;
    }
    // The rows kept aside in the temporary folder so far: all there, and
    // how long the sheet must be.
    const Api &x = api();
    auto p = std::make_unique<Packing>();
    p->target = target;
    p->rowsFolder = QFile::decodeName(tmpdir);
    if (FILE *rows = sheet->optimize_tmpfile) {
        errno = 0;
        if (x.fflush(rows) != 0 || x.ferror(rows)) {
            const int code = errno;
            failure = causeOf(code) == Cause::DiskFull || code == 0 ? tempFull(p->rowsFolder) : failureOf(code);
            drop();
            file.cancelWriting();
            return nullptr;
        }
        p->rowBytes = qMax<qint64>(0, x.ftello(rows));
    }
    p->book = std::exchange(book, nullptr);
    p->sheet = std::exchange(sheet, nullptr);
    p->fd = std::move(fd);
    return p;
}

bool Writer::Impl::packed(const Packing &p)
{
    if (p.ok) {
        finished = true;
        return true;
    }
    failure = p.failure;
    file.cancelWriting();
    return false;
}

bool Writer::finish()
{
    if (d->closed)
        return d->finished;
    const std::unique_ptr<Packing> p = d->startPacking();
    if (!p)
        return false;
    p->run();
    return d->packed(*p);
}

bool Writer::finish(const std::function<void()> &waiting)
{
    if (d->closed)
        return d->finished;
    const std::unique_ptr<Packing> p = d->startPacking();
    if (!p)
        return false;
    Packer packer(*p);
    if (!packer.start()) {
        // No packer to be had: packed here, while nothing else answers.
        p->run();
        return d->packed(*p);
    }
    Packed r;
    do
        waiting();   // may throw: the packer is then killed, the writer given up
    while (!packer.ended(kWaitingMs, &r));
    p->judge(r);
    return d->packed(*p);
}

bool Writer::commit()
{
    if (!d->finished)
        return false;
    d->finished = false;
    errno = 0;
    if (d->file.commit())
        return true;
    // The save file has removed its new file: the room it took is free again.
    const int code = errno;
    d->failure = causeOf(code) == Cause::Other ? Failure{Cause::Other, d->file.errorString()} : failureOf(code);
    return false;
}

bool Writer::close(QString *error)
{
    if (finish() && commit())
        return true;
    if (error)
        *error = d->failure.detail.isEmpty() ? QStringLiteral("cannot write workbook") : d->failure.detail;
    return false;
}

} // namespace xlsx
