#include "platform/xlsx.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipfileinfo.h>
#include <xlsxwriter.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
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

// ---------------------------------------------------------------- writer
//
// libxlsxwriter packs the workbook through the minizip functions (zipOpen,
// zipWriteInFileInZip, …). QuaZip, which the reader below and the imports
// use, exports functions of the same names with other arguments; in one
// process the dynamic linker binds libxlsxwriter's calls to QuaZip's, and
// the writer crashes while packing. So the program does not link
// libxlsxwriter: the writer loads it with RTLD_DEEPBIND, which makes the
// library and its own dependencies (the system minizip) bind to each other
// before anything loaded globally. AddressSanitizer refuses RTLD_DEEPBIND
// (the library would bypass its allocator); a build with it loads the
// library into a link namespace of its own instead, where it sees only its
// own dependencies, its own C library among them. That C library sets up
// the character tables of the threads it starts only: a thread the
// program started sets them up before it calls the library (threadSetUp).

namespace {

struct Api {
    decltype(&workbook_new_opt) newOpt = nullptr;
    decltype(&workbook_add_worksheet) addWorksheet = nullptr;
    decltype(&workbook_add_format) addFormat = nullptr;
    decltype(&workbook_close) close = nullptr;
    decltype(&format_set_font_name) fontName = nullptr;
    decltype(&format_set_font_size) fontSize = nullptr;
    decltype(&format_set_bold) bold = nullptr;
    decltype(&format_set_align) align = nullptr;
    decltype(&format_set_border) border = nullptr;
    decltype(&format_set_num_format) numFormat = nullptr;
    decltype(&worksheet_set_column_opt) setColumn = nullptr;
    decltype(&worksheet_merge_range) merge = nullptr;
    decltype(&worksheet_write_string) writeString = nullptr;
    decltype(&worksheet_write_number) writeNumber = nullptr;
    decltype(&worksheet_write_blank) writeBlank = nullptr;
    decltype(&worksheet_set_landscape) landscape = nullptr;
    decltype(&worksheet_set_footer) footer = nullptr;
    decltype(&lxw_strerror) strerror = nullptr;
    decltype(&lxw_workbook_free) free = nullptr;
    // The C library the writer uses, for its own files.
    decltype(&std::fclose) fclose = nullptr;
    decltype(&std::fflush) fflush = nullptr;
    decltype(&std::ferror) ferror = nullptr;
    decltype(&::ftello) ftello = nullptr;
    decltype(&::strdup) strdup = nullptr;   // a text the library frees itself
    // Where the library has a C library of its own (the sanitized build):
    // that C library's set-up of a thread's character tables, which it
    // makes only for the threads it starts itself.
    void (*threadSetUp)() = nullptr;

    template <class F>
    static bool take(void *lib, const char *name, F *f)
    {
        *f = reinterpret_cast<F>(dlsym(lib, name));
        return *f != nullptr;
    }
    bool load(void *lib)
    {
        return take(lib, "workbook_new_opt", &newOpt) && take(lib, "workbook_add_worksheet", &addWorksheet)
               && take(lib, "workbook_add_format", &addFormat) && take(lib, "workbook_close", &close)
               && take(lib, "format_set_font_name", &fontName) && take(lib, "format_set_font_size", &fontSize)
               && take(lib, "format_set_bold", &bold) && take(lib, "format_set_align", &align)
               && take(lib, "format_set_border", &border) && take(lib, "format_set_num_format", &numFormat)
               && take(lib, "worksheet_set_column_opt", &setColumn)
               && take(lib, "worksheet_merge_range", &merge) && take(lib, "worksheet_write_string", &writeString)
               && take(lib, "worksheet_write_number", &writeNumber) && take(lib, "worksheet_write_blank", &writeBlank)
               && take(lib, "worksheet_set_landscape", &landscape) && take(lib, "worksheet_set_footer", &footer)
               && take(lib, "lxw_strerror", &strerror) && take(lib, "lxw_workbook_free", &free)
               && take(lib, "fclose", &fclose) && take(lib, "fflush", &fflush) && take(lib, "ferror", &ferror)
               && take(lib, "ftello", &ftello) && take(lib, "strdup", &strdup);
    }
};

const Api &api()
{
    static const Api a = [] {
        Api x;
#ifdef __SANITIZE_ADDRESS__
        void *lib = dlmopen(LM_ID_NEWLM, "libxlsxwriter.so." LXW_SOVERSION, RTLD_NOW | RTLD_LOCAL);
        if (lib)
            Api::take(lib, "__ctype_init", &x.threadSetUp);
#else
        void *lib = dlopen("libxlsxwriter.so." LXW_SOVERSION, RTLD_NOW | RTLD_LOCAL | RTLD_DEEPBIND);
#endif
        if (!lib || !x.load(lib))
            x = Api{};
        return x;
    }();
    return a;
}

} // namespace

// ------------------------------------------------------ why a file is not written

namespace {

QString systemWords(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

Cause causeOf(int code)
{
    switch (code) {
    case ENOENT:
    case ENOTDIR:
        return Cause::NoFolder;
    case ENAMETOOLONG:
        return Cause::NameTooLong;
    case EISDIR:
        return Cause::IsFolder;
    case EROFS:
        return Cause::ReadOnly;
    case EACCES:
    case EPERM:
        return Cause::Denied;
    case ENOSPC:
    case EDQUOT:
        return Cause::DiskFull;
    default:
        return Cause::Other;
    }
}

Failure failureOf(int code, const QString &words = QString())
{
    return {causeOf(code), code ? systemWords(code) : words};
}

// What stands in the way of a new file at `path` that is seen without
// writing anything: a folder that is missing or is a file, a name (or the
// whole path) longer than the file system takes, a folder of that name. A
// file made without a name (as the save file makes it) takes its name only
// at the end, so a name too long would otherwise show only then.
Failure inspect(const QString &path)
{
    const QFileInfo info(path);
    const QByteArray whole = QFile::encodeName(info.absoluteFilePath());
    const QByteArray dir = QFile::encodeName(info.absolutePath());
    if (whole.size() >= PATH_MAX)
        return failureOf(ENAMETOOLONG);
    struct stat st {};
    if (::stat(dir.constData(), &st) != 0)
        return failureOf(errno);
    if (!S_ISDIR(st.st_mode))
        return failureOf(ENOTDIR);
    long longest = ::pathconf(dir.constData(), _PC_NAME_MAX);
    if (longest <= 0)
        longest = NAME_MAX;
    if (QFile::encodeName(info.fileName()).size() > longest)
        return failureOf(ENAMETOOLONG);
    if (::stat(whole.constData(), &st) == 0 && S_ISDIR(st.st_mode))
        return failureOf(EISDIR);
    return {};
}

// Why no new file could be made in an existing folder: the save file
// leaves the reason in errno (`code`), or refuses a file there that may not
// be written without one; a file made without a name, as it is made, shows
// the folder's own refusal where the file system takes such files. A
// folder that takes no new files at all (as /proc, /sys) counts as one
// that may not be written.
Failure openFailure(const QString &path, int code, const QString &words)
{
    const QFileInfo info(path);
    const QByteArray whole = QFile::encodeName(info.absoluteFilePath());
    if (info.exists()) {
        if (::access(whole.constData(), W_OK) != 0)
            code = errno;
    } else {
        const int fd = ::open(QFile::encodeName(info.absolutePath()).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
        if (fd >= 0)
            ::close(fd);
        else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            code = errno;
    }
    Failure f = failureOf(code, words);
    if (f.cause == Cause::NoFolder || code == EOPNOTSUPP)
        f.cause = Cause::Denied;
    return f;
}

// Room the program may still take on the file system of `dir`; -1 unknown.
qint64 roomLeft(const QByteArray &dir)
{
    struct statvfs fs {};
    if (::statvfs(dir.constData(), &fs) != 0)
        return -1;
    return qint64(fs.f_bavail) * qint64(fs.f_frsize);
}

// Why a workbook that was being written (or put in place) failed. A full
// disk does not always leave its errno behind the library's own steps: a
// file system with (almost) no room left, while the failed file still
// takes its room, is full.
Failure writeFailure(const QString &path, int code, const QString &words)
{
    constexpr qint64 kFullBelow = 64 * 1024;
    const qint64 room = roomLeft(QFile::encodeName(QFileInfo(path).absolutePath()));
    if (causeOf(code) == Cause::DiskFull || (room >= 0 && room < kFullBelow))
        return {Cause::DiskFull, systemWords(causeOf(code) == Cause::DiskFull ? code : ENOSPC)};
    Failure f = failureOf(code, words);
    if (f.cause == Cause::NoFolder)   // the folder went away meanwhile
        f.cause = Cause::Other;
    return f;
}

// Whether the workbook the library has written at `path` holds every
// part, its sheet at least `sheetBytes` long (the rows kept aside). The
// library writes the parts into temporary files before it packs them and
// does not notice when those writes fail: with its temporary folder full
// it packs empty or cut parts and reports success.
bool wholeWorkbook(const QString &path, qint64 sheetBytes)
{
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdUnzip))
        return false;
    const QList<QuaZipFileInfo64> parts = zip.getFileInfoList64();
    zip.close();
    bool whole = !parts.isEmpty();
    for (const QuaZipFileInfo64 &part : parts) {
        if (part.uncompressedSize == 0)
            whole = false;
        if (part.name.startsWith(QLatin1String("xl/worksheets/sheet")) && qint64(part.uncompressedSize) < sheetBytes)
            whole = false;
    }
    return whole;
}

QString g_rowsFolder;

QString rowsFolder()
{
    return g_rowsFolder.isEmpty() ? QDir::tempPath() : g_rowsFolder;
}

Failure tempFull(const QString &folder)
{
    return {Cause::TempFull, QDir::toNativeSeparators(folder)};
}

// A descriptor of a file, closed with its owner.
class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() { close(); }
    Descriptor(Descriptor &&other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    Descriptor &operator=(Descriptor &&other) noexcept
    {
        if (this != &other) {
            close();
            m_fd = std::exchange(other.m_fd, -1);
        }
        return *this;
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;

    int get() const { return m_fd; }
    // The path through which the file is opened again ("/proc/self/fd/n").
    QByteArray path() const { return "/proc/self/fd/" + QByteArray::number(m_fd); }
    void close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd = -1;
};

// Drops a workbook without writing it (an error or a cancel while the rows
// were written): the rows so far sit in the sheet's temporary file, which
// libxlsxwriter closes only when it packs the workbook, so it is closed
// (and so gone) here before the rest is freed. Packing what is dropped
// anyway would take as long as writing the file.
void dropBook(lxw_workbook *book, lxw_worksheet *sheet)
{
    const Api &x = api();
    if (sheet && sheet->optimize_tmpfile) {
        x.fclose(sheet->optimize_tmpfile);
        sheet->optimize_tmpfile = nullptr;
        sheet->file = nullptr;
    }
    x.free(book);
}

// What the library's completion of a workbook came to.
struct Packed {
    bool closed = false;   // the library wrote the workbook without an error
    bool synced = false;   // and the file's blocks are claimed
    int code = 0;          // errno after the step that failed
};

void (*g_packingWatch)(qint64) = nullptr;

// The completion of a workbook: the library packs its parts into the new
// file, which is then checked. The library writes through `fd`, a
// descriptor of the new file of its own, so the writer may drop its save
// file (and with it the new file's name) while the library still packs.
struct Packing {
    lxw_workbook *book = nullptr;
    lxw_worksheet *sheet = nullptr;
    Descriptor fd;
    QString target;       // for the words of a failure
    QString rowsFolder;   // likewise
    qint64 rowBytes = 0;  // the sheet is at least this long (the rows kept aside)
    // What came of it.
    bool ok = false;
    Failure failure;

    Packing() = default;
    Packing(const Packing &) = delete;
    Packing &operator=(const Packing &) = delete;
    // A workbook the library did not complete here (it did in the
    // packer, or not at all) is dropped.
    ~Packing()
    {
        if (book)
            dropBook(book, sheet);
    }

    // The library packs the workbook. It calls nothing but the library and
    // the system, so that it may run in the packer.
    Packed pack()
    {
        if (api().threadSetUp)
            api().threadSetUp();
        Packed r;
        errno = 0;
        r.closed = api().close(book) == LXW_NO_ERROR;
        r.code = errno;
        // The library has closed its own handle. The file's blocks are
        // claimed now, so a disk that fills up says so here rather than
        // after the file has taken the target's name.
        if (r.closed) {
            r.synced = ::fsync(fd.get()) == 0;
            if (!r.synced)
                r.code = errno;
        }
        return r;
    }

    // Takes what came of the packing.
    void judge(const Packed &r)
    {
        if (r.closed && r.synced) {
            ok = wholeWorkbook(QString::fromLocal8Bit(fd.path()), rowBytes);
            if (!ok)
                failure = tempFull(rowsFolder);
        }
        if (!ok && failure.cause == Cause::None)
            failure = writeFailure(target, r.code, QString());
    }

    // Packs the workbook here, on this thread.
    void run()
    {
        const Packed r = pack();
        book = nullptr;   // freed by the library
        sheet = nullptr;
        watched();
        judge(r);
    }

    // Tells the test that watches packings that this one has ended.
    void watched() const
    {
        struct stat st {};
        if (g_packingWatch)
            g_packingWatch(::fstat(fd.get(), &st) == 0 ? qint64(st.st_size) : -1);
    }
};

// The folder of one packer's temporary files, and its removal. The
// library makes each part of the workbook as a named file in its temporary
// folder and removes the name at once, so a packer that ends between the
// two leaves that file behind: each packer makes its parts in a folder of
// its own below the rows folder, which goes with the packer however it
// ends. The packer removes it itself as it ends, also when its program
// ends (a signal then calls sweepFolder); the program removes what a
// packer killed or crashed left.
constexpr char kPackerFolder[] = "tovanel-packer.XXXXXX";

struct PackerFolder {
    QByteArray path;   // empty: the packer uses the rows folder itself
    int outer = -1;    // descriptor of the rows folder
    int inner = -1;    // descriptor of the packer's folder
    char name[sizeof kPackerFolder] = {};
};

// Removes every file of the packer's folder and the folder. It calls the
// system only, so that a signal's handler may call it.
void sweepFolder(const PackerFolder &f)
{
    if (f.inner < 0)
        return;
    alignas(8) char entries[4096];
    for (;;) {
        ::lseek(f.inner, 0, SEEK_SET);
        const long n = ::syscall(SYS_getdents64, f.inner, entries, sizeof entries);
        bool removed = false;
        for (long at = 0; at < n;) {
            const auto *e = reinterpret_cast<const struct dirent64 *>(entries + at);
            at += e->d_reclen;
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                removed = ::unlinkat(f.inner, e->d_name, 0) == 0 || removed;
        }
        if (n <= 0 || !removed)
            break;
    }
    ::unlinkat(f.outer, f.name, AT_REMOVEDIR);
}

// The folder of the packer that runs in this process, for the signal that
// ends it with its program.
PackerFolder g_ownFolder;

void endWithProgram(int)
{
    sweepFolder(g_ownFolder);
    ::_exit(1);
}

void (*g_packerHook)(const char *, bool) = nullptr;

// A packing in a process of its own (fork), the packer, so that a cancel
// ends it at once: killed, its files go with it, the parts the library
// assembles in its temporary folder and its handle of the new file. The
// packer is made from the thread that wrote the rows, which is not inside
// the library then, and it calls nothing but the library and the system
// before it ends; it says what came of the packing through a pipe, and it
// ends with the program.
class PackingProcess {
public:
    explicit PackingProcess(Packing &p) : m_packing(p) {}
    ~PackingProcess()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            reap();
        }
        if (m_said >= 0)
            ::close(m_said);
        for (const int fd : {m_folder.inner, m_folder.outer})
            if (fd >= 0)
                ::close(fd);
    }
    PackingProcess(const PackingProcess &) = delete;
    PackingProcess &operator=(const PackingProcess &) = delete;

    // False when no packer could be made.
    bool start()
    {
        int pipe[2];
        if (::pipe2(pipe, O_CLOEXEC) != 0)
            return false;
        makeFolder();
        const pid_t parent = ::getpid();
        const pid_t pid = ::fork();
        if (pid == 0) {
            // It ends with the program, killed or crashed, and takes its
            // folder with it.
            g_ownFolder = m_folder;
            struct sigaction end {};
            end.sa_handler = endWithProgram;
            sigset_t ending;
            sigemptyset(&ending);
            sigaddset(&ending, SIGTERM);
            if (::sigaction(SIGTERM, &end, nullptr) != 0 || ::sigprocmask(SIG_UNBLOCK, &ending, nullptr) != 0
                || ::prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || ::getppid() != parent)
                endWithProgram(0);
            ::close(pipe[0]);
            // The library frees its folder's name as it ends (the rows
            // folder's is left to the end of the packer).
            if (!m_folder.path.isEmpty())
                m_packing.book->options.tmpdir = api().strdup(m_folder.path.constData());
            if (g_packerHook)
                g_packerHook(m_folder.path.constData(), false);
            const Packed r = m_packing.pack();
            if (g_packerHook)
                g_packerHook(m_folder.path.constData(), true);
            sweepFolder(m_folder);
            const ssize_t n = ::write(pipe[1], &r, sizeof r);
            ::_exit(n == ssize_t(sizeof r) ? 0 : 1);
        }
        ::close(pipe[1]);
        if (pid < 0) {
            ::close(pipe[0]);
            sweepFolder(m_folder);
            return false;
        }
        m_pid = pid;
        m_said = pipe[0];
        return true;
    }

    // Waits up to `ms` for the end of the packing: true once it has ended,
    // what came of it in `r` (nothing closed when the packer did not say).
    bool ended(int ms, Packed *r)
    {
        pollfd answer{m_said, POLLIN, 0};
        const int ready = ::poll(&answer, 1, ms);
        if (ready == 0 || (ready < 0 && errno == EINTR))
            return false;
        *r = Packed{};
        Packed said;
        ssize_t n;
        do
            n = ::read(m_said, &said, sizeof said);
        while (n < 0 && errno == EINTR);
        int status = 0;
        reap(&status);
        if (n == ssize_t(sizeof said) && WIFEXITED(status) && WEXITSTATUS(status) == 0)
            *r = said;
        return true;
    }

private:
    // The packer's folder below the rows folder; where none can be made
    // (a full temporary folder) the packer uses the rows folder, whose
    // failure the packing then tells.
    void makeFolder()
    {
        const QByteArray rows = QFile::encodeName(m_packing.rowsFolder);
        m_folder.outer = ::open(rows.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        QByteArray path = rows + '/' + kPackerFolder;
        if (m_folder.outer < 0 || !::mkdtemp(path.data()))
            return;
        std::memcpy(m_folder.name, path.constData() + path.size() - (sizeof kPackerFolder - 1), sizeof kPackerFolder);
        m_folder.inner = ::openat(m_folder.outer, m_folder.name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (m_folder.inner < 0)
            ::unlinkat(m_folder.outer, m_folder.name, AT_REMOVEDIR);
        else
            m_folder.path = path;
    }

    void reap(int *status = nullptr)
    {
        int st = 0;
        while (::waitpid(m_pid, &st, 0) < 0 && errno == EINTR) {
        }
        m_pid = -1;
        if (status)
            *status = st;
        // What a packer killed left (one that ended by itself took it).
        if (WIFSIGNALED(st))
            sweepFolder(m_folder);
        m_packing.watched();
    }

    Packing &m_packing;
    PackerFolder m_folder;
    pid_t m_pid = -1;
    int m_said = -1;
};

} // namespace

void setRowsFolder(const QString &folder)
{
    g_rowsFolder = folder;
}

void setPackingWatch(void (*watch)(qint64 written))
{
    g_packingWatch = watch;
}

void setPackerHook(void (*hook)(const char *folder, bool packed))
{
    g_packerHook = hook;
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
    const int copy = ::fcntl(d->file.handle(), F_DUPFD_CLOEXEC, 0);
    if (copy < 0) {
        d->failure = failureOf(errno);
        d->file.cancelWriting();
        return;
    }
    d->fd = Descriptor(copy);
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
    PackingProcess process(*p);
    if (!process.start()) {
        // No packer to be had: packed here, while nothing else answers.
        p->run();
        return d->packed(*p);
    }
    Packed r;
    do
        waiting();   // may throw: the packing's process is then killed, the writer given up
    while (!process.ended(20, &r));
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

// ---------------------------------------------------------------- reader

namespace {

bool readEntry(QuaZip &zip, const QString &name, QByteArray *data)
{
    if (!zip.setCurrentFile(name))
        return false;
    QuaZipFile f(&zip);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    *data = f.readAll();
    f.close();
    return true;
}

QString attr(const QXmlStreamReader &x, const char *name)
{
    return x.attributes().value(QLatin1String(name)).toString();
}

// Text of the element the reader stands on, runs included (<si>, <is>).
QString richText(QXmlStreamReader &x)
{
    const QString end = x.name().toString();
    QString s;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && x.name() == QLatin1String("t"))
            s += x.readElementText();
        else if (x.isEndElement() && x.name() == end)
            break;
    }
    return s;
}

struct Style {
    int font = 0;
    int border = 0;
    QString hAlign, vAlign;
    QString numberFormat;
};
struct Font {
    QString name;
    double size = 0;
    bool bold = false;
};

struct Styles {
    QVector<Font> fonts;
    QVector<bool> borders;   // all four sides set
    QVector<Style> xfs;
};

// The code of a number format: a workbook's own (`custom`), or one of the
// built-in ones a workbook names by number only; empty for General.
QString formatCode(int id, const QHash<int, QString> &custom)
{
    static const QHash<int, QString> builtIn{{1, QStringLiteral("0")}, {2, QStringLiteral("0.00")},
                                             {3, QStringLiteral("#,##0")}, {4, QStringLiteral("#,##0.00")}};
    if (custom.contains(id))
        return custom.value(id);
    return id == 0 ? QString() : builtIn.value(id, QStringLiteral("built-in %1").arg(id));
}

Styles readStyles(const QByteArray &xml)
{
    Styles st;
    QXmlStreamReader x(xml);
    QString section;
    Font font;
    int sides = 0;
    QHash<int, QString> formats;
    while (!x.atEnd()) {
        x.readNext();
        const QString n = x.name().toString();
        if (x.isStartElement()) {
            if (n == QLatin1String("numFmt"))
                formats.insert(attr(x, "numFmtId").toInt(), attr(x, "formatCode"));
            else if (n == QLatin1String("fonts") || n == QLatin1String("borders") || n == QLatin1String("cellXfs")
                     || n == QLatin1String("cellStyleXfs"))
                section = n;
            else if (section == QLatin1String("fonts")) {
                if (n == QLatin1String("font"))
                    font = Font{};
                else if (n == QLatin1String("b"))
                    font.bold = attr(x, "val") != QLatin1String("0");
                else if (n == QLatin1String("sz"))
                    font.size = attr(x, "val").toDouble();
                else if (n == QLatin1String("name"))
                    font.name = attr(x, "val");
            } else if (section == QLatin1String("borders")) {
                if (n == QLatin1String("border"))
                    sides = 0;
                else if ((n == QLatin1String("left") || n == QLatin1String("right") || n == QLatin1String("top")
                          || n == QLatin1String("bottom"))
                         && !attr(x, "style").isEmpty())
                    ++sides;
            } else if (section == QLatin1String("cellXfs")) {
                if (n == QLatin1String("xf")) {
                    Style s;
                    s.font = attr(x, "fontId").toInt();
                    s.border = attr(x, "borderId").toInt();
                    s.numberFormat = formatCode(attr(x, "numFmtId").toInt(), formats);
                    st.xfs << s;
                } else if (n == QLatin1String("alignment") && !st.xfs.isEmpty()) {
                    st.xfs.last().hAlign = attr(x, "horizontal");
                    st.xfs.last().vAlign = attr(x, "vertical");
                }
            }
        } else if (x.isEndElement()) {
            if (n == section)
                section.clear();
            else if (section == QLatin1String("fonts") && n == QLatin1String("font"))
                st.fonts << font;
            else if (section == QLatin1String("borders") && n == QLatin1String("border"))
                st.borders << (sides == 4);
        }
    }
    return st;
}

// Zip path of the first sheet, from the workbook and its relations.
QString firstSheetPath(QuaZip &zip)
{
    QByteArray book, rels;
    if (!readEntry(zip, QStringLiteral("xl/workbook.xml"), &book)
        || !readEntry(zip, QStringLiteral("xl/_rels/workbook.xml.rels"), &rels))
        return QString();
    QString rid;
    QXmlStreamReader x(book);
    while (!x.atEnd() && rid.isEmpty()) {
        x.readNext();
        if (x.isStartElement() && x.name() == QLatin1String("sheet"))
            for (const auto &a : x.attributes())
                if (a.name() == QLatin1String("id"))
                    rid = a.value().toString();
    }
    QXmlStreamReader r(rels);
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement() && r.name() == QLatin1String("Relationship") && attr(r, "Id") == rid) {
            QString target = attr(r, "Target");
            return target.startsWith(QLatin1Char('/')) ? target.mid(1) : QStringLiteral("xl/") + target;
        }
    }
    return QString();
}

int rowOf(const QString &ref)
{
    int i = 0;
    while (i < ref.size() && ref.at(i).isLetter())
        ++i;
    return ref.mid(i).toInt() - 1;
}

} // namespace

bool readFirstSheet(const QString &path, Sheet *sheet, QString *error)
{
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    *sheet = Sheet{};
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdUnzip))
        return fail(QStringLiteral("not a zip container"));
    const QString sheetPath = firstSheetPath(zip);
    QByteArray xml, stylesXml, stringsXml;
    if (sheetPath.isEmpty() || !readEntry(zip, sheetPath, &xml))
        return fail(QStringLiteral("no sheet"));
    readEntry(zip, QStringLiteral("xl/styles.xml"), &stylesXml);
    readEntry(zip, QStringLiteral("xl/sharedStrings.xml"), &stringsXml);
    zip.close();

    QStringList shared;
    {
        QXmlStreamReader x(stringsXml);
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement() && x.name() == QLatin1String("si"))
                shared << richText(x);
        }
    }
    const Styles styles = readStyles(stylesXml);

    QXmlStreamReader x(xml);
    QString ref, type;
    int style = 0;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement()) {
            const auto n = x.name();
            if (n == QLatin1String("c")) {
                ref = attr(x, "r");
                type = attr(x, "t");
                style = attr(x, "s").toInt();
                Cell c;
                if (style >= 0 && style < styles.xfs.size()) {
                    const Style &s = styles.xfs.at(style);
                    if (s.font >= 0 && s.font < styles.fonts.size()) {
                        c.fontName = styles.fonts.at(s.font).name;
                        c.fontSize = styles.fonts.at(s.font).size;
                        c.bold = styles.fonts.at(s.font).bold;
                    }
                    c.border = s.border >= 0 && s.border < styles.borders.size() && styles.borders.at(s.border);
                    c.hAlign = s.hAlign;
                    c.vAlign = s.vAlign;
                    c.numberFormat = s.numberFormat;
                }
                sheet->cells.insert(ref, c);
                sheet->lastRow = qMax(sheet->lastRow, rowOf(ref));
            } else if (n == QLatin1String("v")) {
                const QString v = x.readElementText();
                Cell &c = sheet->cells[ref];
                if (type == QLatin1String("s")) {
                    c.value = shared.value(v.toInt());
                    c.isText = true;
                } else if (type == QLatin1String("str")) {
                    c.value = v;
                    c.isText = true;
                } else {
                    c.value = v;
                    c.isNumber = true;
                }
            } else if (n == QLatin1String("is")) {
                Cell &c = sheet->cells[ref];
                c.value = richText(x);
                c.isText = true;
            } else if (n == QLatin1String("col")) {
                const int first = attr(x, "min").toInt() - 1, last = attr(x, "max").toInt() - 1;
                for (int col = first; col <= last; ++col) {
                    sheet->widths.insert(col, attr(x, "width").toDouble());
                    if (attr(x, "hidden") == QLatin1String("1"))
                        sheet->hiddenColumns.insert(col, true);
                }
            } else if (n == QLatin1String("mergeCell")) {
                sheet->merged << attr(x, "ref");
            } else if (n == QLatin1String("pageSetup")) {
                sheet->orientation = attr(x, "orientation");
            } else if (n == QLatin1String("oddFooter")) {
                sheet->footer = x.readElementText();
            }
        }
    }
    if (x.hasError())
        return fail(x.errorString());
    return true;
}

} // namespace xlsx
