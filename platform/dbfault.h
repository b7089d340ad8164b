#pragma once
// What the connection found when it refused an action or an open, as a
// fact: a cause, and the names and numbers involved. A db::Error carries
// it up (Error::fault()); the shell words it for the clerk
// (shell/dbmessages.h). No words here.

#include "platform/dbholder.h"
#include "platform/turns.h"

#include <QString>
#include <QStringList>

#include <algorithm>

namespace db {

// The names of the database file (hard links), and where a save left
// unfinished lies: a journal beside a name that holds a save of this very
// file (dbjournal.cpp), which the engine takes back as it next reads the
// file through that name, and only through it. A journal beside a name
// that is not this file's is never taken back. The other names are those
// the file was opened through before and still has (recorded on the file
// by recordName), and those in the folder of this one; a name is a
// directory entry, whatever spelling reaches it. Names are shown as the
// clerk can find them: bytes that are no UTF-8 as \xNN.
struct FileNames {
    qint64 count = 1;
    QString name;             // the name the engine opened
    bool unfinished = false;  // beside this name, a save of this file left unfinished
    bool takenBack = false;   // ... and taken back as the file was opened through it
    bool otherJournal = false;  // beside this name, a journal that is not this file's
    bool keyWrong = false;      // the file's first page does not decrypt with the key
    QStringList others;            // the other names known, whole paths
    QStringList unfinishedOthers;  // those of them with an unfinished save beside them
    QStringList otherJournals;     // those of them with a journal beside them that is not this file's
    qint64 unknown() const { return std::max<qint64>(0, count - 1 - others.size()); }
};

struct Fault {
    enum class Cause {
        Engine,           // the engine refused (`code`, `engineText`)
        FileReplaced,     // the file at the path is no longer the one opened: moved, deleted or replaced
        Locked,           // the file was kept locked past the wait, by `holder`
        KeysUsedUp,       // an INSERT into `table` found the table's keys used up (2^63-1)
        OtherNames,       // the file has other names, hard links (`names`)
        OtherJournal,     // beside the file's one name a journal that is not its own (`names`, `detail`: the journal)
        TurnFile,         // something other than a turn file of ours beside the database (`path`, `turnFault`)
        NoTransaction,    // a commit or rollback with no transaction begun
        EmptyStatement,   // a statement without SQL
        ParameterCount,   // `given` values for a statement of `expected`
        NotSet,           // no file was set for the connection
        Missing,          // no file is at the path
        Empty,            // an empty file, or one without tables: no database of ours
        NoKey,            // the key is empty
        KeyRefused,       // the engine took no key (`detail`: its text)
        WrongKey,         // a wrong key, or a file that is no database
        FolderReadOnly,   // an unfinished save to take back, in a folder that may not be written to
        Exists,           // a new file not made: a file is at the path
        NotMade,          // a new file not made: the system refused (`detail`: its words)
    };
    // What the refusal ended: a statement of an action; the open of the
    // file at `path`; the making of a new file at `path`.
    enum class Stage { Action, Open, Create };

    Cause cause = Cause::Engine;
    Stage stage = Stage::Action;
    // Locked, KeysUsedUp: a save that wrote nothing; otherwise a read that
    // did not finish and changed nothing.
    bool save = false;
    Holder holder = Holder::Unknown;
    // The engine's result code, extended, when the engine refused; 0
    // otherwise. Its own text (English) tells a search text too long from
    // other statement errors.
    int code = 0;
    QString engineText{};
    QString path{};     // the database file (Open, Create), the turn file (TurnFile)
    QString table{};    // KeysUsedUp
    QString detail{};   // KeyRefused, NotMade, OtherJournal
    qint64 expected = 0, given = 0;
    TurnFile::Fault turnFault = TurnFile::Fault::None;
    FileNames names{};
};

} // namespace db
