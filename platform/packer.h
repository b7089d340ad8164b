#pragma once
// The completion of a workbook (xlsx::Writer::finish): the library packs
// the parts of the workbook into the new file, here or in the packer, a
// process of its own (fork) that a cancel ends at once.

#include "platform/xlsxfailure.h"
#include "platform/xlsxlib.h"

#include <QByteArray>
#include <QString>

#include <sys/types.h>
#include <unistd.h>
#include <utility>

namespace xlsx {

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

// What the library's completion of a workbook came to.
struct Packed {
    bool closed = false;   // the library wrote the workbook without an error
    bool synced = false;   // and the file's blocks are claimed
    int code = 0;          // errno after the call that failed
};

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
    ~Packing();

    // The library packs the workbook. It calls nothing but the library and
    // the system, so that it may run in the packer.
    Packed pack();
    // Takes what came of the packing.
    void judge(const Packed &r);
    // Packs the workbook here, on this thread.
    void run();
    // Tells the test that watches packings that this one has ended.
    void watched() const;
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

// The packer: a packing in a process of its own (fork), so that a cancel
// ends it at once: killed, its files go with it, the parts the library
// assembles in its temporary folder and its handle of the new file. The
// packer is made from the thread that wrote the rows, which is not inside
// the library then, and it calls nothing but the library and the system
// before it ends; it says what came of the packing through a pipe, and it
// ends with the program.
class Packer {
public:
    explicit Packer(Packing &p) : m_packing(p) {}
    ~Packer();
    Packer(const Packer &) = delete;
    Packer &operator=(const Packer &) = delete;

    // False when no packer could be made.
    bool start();
    // Waits up to `ms` for the end of the packing: true once it has ended,
    // what came of it in `r` (nothing closed when the packer did not say).
    bool ended(int ms, Packed *r);

private:
    // The packer's folder below the rows folder; where none can be made
    // (a full temporary folder) the packer uses the rows folder, whose
    // failure the packing then tells.
    void makeFolder();
    void reap(int *status = nullptr);

    Packing &m_packing;
    PackerFolder m_folder;
    pid_t m_pid = -1;
    int m_said = -1;
};

} // namespace xlsx
