#pragma once
// Another copy of the program saving while this one reads: the bench
// started again as "--saver <program folder>" saves a one-line material
// purchase through the real save, one action after the other, and prints
// when each began and ended and how long it waited for the file
// (db::Connection::waitedMs). What a list does while it runs shows in how
// long those saves wait.

#include <QProcess>
#include <QVector>

#include <functional>

namespace db { class Connection; }

namespace bench {

// The copy saves purchases of the material with this code, when the file
// has it (ensureSaverMaterial; its name holds neither 材料 nor any code or
// mark a line list is filtered by in the bench), else of the first
// material.
inline const QString kSaverMaterialCode = QStringLiteral("BENCHSAVER");
void ensureSaverMaterial(db::Connection &conn);

// The copy's own main (argv[1] is "--saver").
int saverMain(int argc, char **argv);
inline bool isSaver(int argc, char **argv)
{
    return argc > 1 && qstrcmp(argv[1], "--saver") == 0;
}

class ConcurrentSaver {
public:
    // Starts the copy on the database of `folder` and returns once it has
    // saved its first document.
    explicit ConcurrentSaver(const QString &folder);
    ~ConcurrentSaver();

    struct Save {
        qint64 began = 0, ended = 0;   // ms since the epoch
        qint64 waited = 0;             // ms waiting for the file
        bool ok = false;
    };
    // Stops the copy; its saves, in order.
    QVector<Save> stop();
    // The saves that ran within [from, to] (ms since the epoch).
    struct During {
        int saves = 0;
        qint64 waited = 0;    // the longest wait of one save
        qint64 longest = 0;   // the longest save, its own work included
        qint64 median = 0;
        bool allOk = true;
    };
    static During during(const QVector<Save> &saves, qint64 from, qint64 to);

private:
    QProcess m_copy;
    QByteArray m_out;
};

// `run` `times` times while another copy started on `folder` saves back to
// back: the time of each run, in ms, and the copy's saves during the runs
// (the longest wait of one of them, all of them counted).
//
// No read may make a save wait longer than this, whatever it reads: every
// line with the longest wait of the copy's saves is judged by it
// (bench/limits.h). A read gives way to a waiting save within about
// db::Connection::kGiveWayAfterMs of holding the file, so on a quiet
// machine a save waits a few tens of milliseconds at most: a tenth of a
// second is that with room for the save's own turn. With one busy process
// per core (bench/busy.h) each copy gets its processor a share of the time
// only, and a wait is judged at three times that.
constexpr qint64 kQuietSaveWaitLimitMs = 100;
constexpr qint64 kBusySaveWaitLimitMs = 300;
// The limit that applies to this run.
qint64 saveWaitLimitMs();
// "waited at most <ms> ms (limit <ms> ms)": the longest wait of a save.
QString waitedText(qint64 waited);
struct BesideSaver {
    QVector<double> runs;
    ConcurrentSaver::During saves;
};
BesideSaver runBesideSaver(const QString &folder, int times, const std::function<void()> &run);
// The same beside `copies` copies saving back to back at once (each its own
// one-line purchases, taking turns for the file with the others and with
// this one), their saves counted together; `run` returns false to end the
// runs early (a run already over its limit: those after it would tell
// nothing more).
BesideSaver runBesideSavers(const QString &folder, int copies, int times, const std::function<bool()> &run);
// "beside a saving copy <median> ms, its saves waited at most <ms> ms
// (limit <ms> ms)", and ", SOME REFUSED" when a save was refused.
QString besideText(const BesideSaver &b);

} // namespace bench
