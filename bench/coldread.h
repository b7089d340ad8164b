#pragma once
// A copy's first read: an action run on a data module of its own, opened
// on the same file just before the clock starts, as a copy of the program
// that has just opened the file (its catalogue read, nothing else). Its
// engine caches no page of the file and has prepared no statement yet: a
// truly cold engine, which releasing the pages of a connection that has
// run before would not give (its prepared statements would stay). While
// the action runs, frmDM is that data module, so windows, whose reads go
// through the data module's connection, read through it too. The system's
// cache of the file is left as it is: each page is still read from the
// file and decrypted, not waited for on the disk.

#include <QtGlobal>

#include <functional>

namespace db { class Connection; }

namespace bench {

struct ColdRead {
    double ms = 0;
    qint64 pages = 0;     // pages read from the file, summed over every statement
    int statements = 0;   // reads run (each one counted by the connection's work watch)
};

// `run` on the fresh connection; `conn` names the file.
ColdRead coldRead(const db::Connection &conn, const std::function<void(db::Connection &)> &run);

// The median of `times` first reads of `ours` and of `reference`, each on
// a connection of its own, by turns: one first read on a machine whose
// processors other processes keep busy may share its processor with one
// of them throughout, the other not at all.
struct ColdByTurns {
    double ours = 0;
    double reference = 0;
};
ColdByTurns coldByTurns(const db::Connection &conn, int times, const std::function<void(db::Connection &)> &ours,
                        const std::function<void(db::Connection &)> &reference);

} // namespace bench
