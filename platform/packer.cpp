#include "platform/packer.h"

#include "platform/xlsxfailure.h"

#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>

namespace xlsx {

namespace {

void (*g_packingWatch)(qint64) = nullptr;
void (*g_packerHook)(const char *, bool) = nullptr;

// Removes every file of the packer's folder and the folder. It calls the
// system only, so that a signal's handler may call it.
void sweepFolder(const PackerFolder &f)
{
    if (f.inner < 0)
        return;
    // The folder's entries are read a bufferful at a time, on the stack (a
    // signal's handler allocates nothing), a good many names each time.
    constexpr size_t kEntriesBytes = 4096;
    alignas(8) char entries[kEntriesBytes];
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

} // namespace

void setPackingWatch(void (*watch)(qint64 written))
{
    g_packingWatch = watch;
}

void setPackerHook(void (*hook)(const char *folder, bool packed))
{
    g_packerHook = hook;
}

Packing::~Packing()
{
    if (book)
        dropBook(book, sheet);
}

Packed Packing::pack()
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

void Packing::judge(const Packed &r)
{
    if (r.closed && r.synced) {
        ok = wholeWorkbook(QString::fromLocal8Bit(fd.path()), rowBytes);
        if (!ok)
            failure = tempFull(rowsFolder);
    }
    if (!ok && failure.cause == Cause::None)
        failure = writeFailure(target, r.code, QString());
}

void Packing::run()
{
    const Packed r = pack();
    book = nullptr;   // freed by the library
    sheet = nullptr;
    watched();
    judge(r);
}

void Packing::watched() const
{
    struct stat st {};
    if (g_packingWatch)
        g_packingWatch(::fstat(fd.get(), &st) == 0 ? qint64(st.st_size) : -1);
}

// ---------------------------------------------------------------- the packer

Packer::~Packer()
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

bool Packer::start()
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

bool Packer::ended(int ms, Packed *r)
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

void Packer::makeFolder()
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

void Packer::reap(int *status)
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

} // namespace xlsx
