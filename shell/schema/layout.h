#pragma once
// Which layout of tables and indexes a database file has, and the
// conversion of a file of an earlier layout of this program to this one.
//
// A file says its layout in its header (PRAGMA user_version); the set-up
// (createSchema) writes it. Files made before layouts were written there say
// 0: such a file is told by what it holds. Its tables must be this layout's
// exactly, and its indexes exactly those of one of the earlier layouts
// below, for it to be converted; anything else is refused.
//
//   1  the headers' covering index of the statistics (number, deleted
//      mark, date, partner, warehouse or due date, handler); the item flow
//      logs indexed by item with their quantities; no index of the lines
//      by item, of the numbers of another shape, of the documents by
//      partner or of the orders by due date
//   2  as 1, with the lines indexed by item alone, the numbers of another
//      shape by the number, the documents by partner and the orders by
//      due date
//   3  as 2, the lines' index of items by group of 256 lines
//   4  as 3 without the headers' covering index, the numbers of another
//      shape indexed under the deleted mark
//   5  as 4, the item flow logs' index of items by group, as the lines'
//   6  as 5, the item flow logs indexed by item with the rows' keys and
//      quantities, the cash log's index of partners with the rows' keys
//   7  as 6, the lines' index of items by group of 1,024 lines
//
// A conversion is one transaction: the indexes the file has and this
// layout has not are dropped, those it lacks are made, and the file is
// marked with this layout; an error anywhere leaves the file as it was.
// What this layer finds is reported as it is; the words the clerk reads of
// it, and the progress window, are the shell's (shell/openlayout.h).

#include "shell/schema/schema.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>
#include <vector>

namespace db { class Connection; }

namespace schema {

struct FileLayout {
    int version = 0;     // what the file says (0: nothing)
    int layout = 0;      // the layout it has: its version, or for a file that
                         // says nothing the earlier layout it holds; 0 when none
    QStringList steps;   // what brings a file of an earlier layout to this one
    // Neither of this layout nor of an earlier one it can be brought from:
    // the program does not open it (the shell words why, with `version`).
    bool refused() const { return layout == 0; }
};

// Reads the layout of the file of `conn` (one short read): what it says,
// and for a file of an earlier layout, or one that says nothing, its tables
// and indexes, and the steps that bring it to this layout.
FileLayout readLayout(db::Connection &conn);

// The indexes of `layout` (1 to kLayout).
std::vector<Index> layoutIndexes(int layout);

// What a conversion did: from which layout (file.layout) to this one
// (kLayout), by how many steps (file.steps), in how long.
struct ConversionReport {
    enum class Outcome {
        Converted,          // this copy converted the file
        ConvertedElsewhere, // another copy had converted it meanwhile: left as it is
        Refused,            // read again under the write lock, it cannot be converted
    };
    Outcome outcome = Outcome::Converted;
    FileLayout file;   // the file as read under the write lock
    qint64 ms = 0;     // the steps and the commit (0 unless converted here)
};

// Brings a file of an earlier layout to this one in one transaction (which
// waits for other copies as a save does, its waits and refusals told as a
// read's), reading its layout again under the write lock: a file another
// copy converted meanwhile is left as it is, one that cannot be converted
// is reported refused and left as it was. While the steps run, other
// copies find this one converting the file, alive throughout (see
// db::Conversion). `progress` is called with the steps done and their
// number, before the first and after each; `working` within the steps, at
// the engine's progress calls, at most every quarter of a second. Both may
// paint, never let events through: the transaction is open. Throws
// db::Error, the file as it was: the error of a statement.
ConversionReport convertLayout(db::Connection &conn, const std::function<void(int done, int total)> &progress = {},
                               const std::function<void()> &working = {});

// Tests: runs within each step of a conversion, after its statement, with
// the connection and the steps done so far (a step made to last); an empty
// function removes it.
void setStepHook(std::function<void(db::Connection &conn, int done)> hook);

} // namespace schema
