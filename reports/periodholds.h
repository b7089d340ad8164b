#pragma once
// The keys of period report runs and their holds: which runs' rows in UBB
// a window may still show, and which are left over for any copy to take
// out (RunCleaner, periodwindow.h).
//
// A run is held where no file beside the database can lose it: by a read
// lock of an open file description (OFD) of the database's own folder, on
// the byte the run's key names. A folder that holds the database cannot
// be removed, and no file put beside it, taken away or linked changes the
// lock: a window's run is never taken for left over while the window
// lives. The lock goes with its description, so with the hold, and with
// the program however it ends, a kill too. Every copy sees which runs are
// held: it asks, on a description of its own, whether a write lock of the
// byte could be had (a read lock of another description, of its own
// process too, is reported). Locks on the database file itself would be
// no place for it: closing any descriptor of that file drops every lock
// the engine holds on it for the process.
//
// Such locks are trusted only on a folder of a local file system: on a
// network file system a folder's locks are kept on each machine alone. A
// copy there (or where the folder cannot be locked) holds its runs by
// living: their keys are of the range no lock holds, and the rows of such
// runs, as those of earlier builds' runs, are taken out by a copy that
// finds no other connection on the turn file beside the database, the
// program's own runs excepted. The file "<database>-runs" of earlier
// builds is no longer used, whatever is in its place.
//
// The ranges of keys:
//   kHeldFirst … kHeldLast  held by the lock of byte -key of the folder
//   below kHeldFirst        held by a lock of earlier builds' holds file
//   1 … 2^62 - 1            held by no lock (newRunKey, earlier builds)
//   2^62 and above          held by no lock: holds where the folder cannot
//                           hold them
// A key of another range than the first is left over only while the copy
// looking is the only one on the file. The keys of holds name the folder
// the file lay in when the run began (a tag of its device and inode): a
// copy that finds the file in another folder now takes no such run for
// left over, as nothing it can look at tells whether that run's copy
// lives (its lock is on the other folder, its place on the turn file
// there).

#include <QVector>
#include <QtGlobal>

namespace db { class Connection; }

namespace period {

constexpr qint64 kHeldFirst = -((qint64(1) << 62) - 1);
constexpr qint64 kHeldLast = -(qint64(1) << 61);

// A key for a run's rows held by no lock, unique across windows and copies:
// this program's own clean-up never takes its rows out; another copy's does
// once this one is gone and no other copy is on the file.
qint64 newRunKey();

// A run's key held for as long as a window may show its rows (see above):
// by a lock of the database's folder, or, where the folder cannot hold it,
// by this copy living (held() false then).
class RunHold {
public:
    RunHold() = default;   // no run
    explicit RunHold(db::Connection &conn);
    RunHold(RunHold &&other) noexcept;
    RunHold &operator=(RunHold &&other) noexcept;
    ~RunHold();
    RunHold(const RunHold &) = delete;
    RunHold &operator=(const RunHold &) = delete;

    qint64 key() const { return m_key; }
    // Held by a lock of the folder.
    bool held() const { return m_fd >= 0; }

private:
    void release();
    qint64 m_key = 0;
    int m_fd = -1;   // a description of the folder, holding the lock
};

// Up to `most` runs that have rows in UBB and that nobody holds: their
// rows are left over. A run of the held range whose byte of the folder is
// free; and, while no other connection has its place on the turn file
// (looked at after the runs were found, so that the copy of each run found
// had its place then), every run of the other ranges, and of the held
// range where this copy cannot look at the folder's locks. Never a run
// this program holds or made with newRunKey.
QVector<qint64> leftOverRuns(db::Connection &conn, int most);

// Tests: the database's folder taken as one that cannot hold runs (a
// network file system), or as it is (true).
void setFolderHolds(bool usable);

} // namespace period
