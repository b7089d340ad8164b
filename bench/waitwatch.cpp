/*
 * Groups the looks that a connection's wait watch reports into waits, and keeps in words the last
 * wait that gave up. One file-level record is shared by every watched connection; lastGivenUpText
 * reads it and forgetGivenUp clears it.
 */
#include "bench/waitwatch.h"

#include "platform/db.h"
#include "platform/turns.h"

#include <QString>

namespace bench {

namespace {

// A look more than this after the one before starts another wait.
constexpr qint64 kNewWaitAfterMs = 100;

struct Waits {
    qint64 firstLook = -1, lastLook = -1;
    int looks = 0;
    QString givenUp;
};
// There is one record for all watched connections, so looks on two connections close in time count
// as one wait.
Waits g_waits;

} // namespace

void watchWaits(db::Connection &c)
{
    // `c` is captured by reference, so the connection must outlive its watch.
    c.setWaitWatch([&c](const db::Connection::WaitLook &look) {
        using End = db::Connection::WaitLook::End;
        const qint64 now = db::clockMs();
        Waits &w = g_waits;
        // A first look, or one more than 100 ms after the last, starts a new wait and restarts the
        // look count.
        if (w.lastLook < 0 || now - w.lastLook > kNewWaitAfterMs) {
            w.firstLook = now;
            w.looks = 0;
        }
        w.lastLook = now;
        ++w.looks;
        // Only a look that ends the wait, by a stall or by the deadline, writes the text; it
        // replaces the one before.
        if (look.end == End::GoesOn)
            return;
        // The last figure is the time since the deadline's window began, that is, the deadline
        // minus busyTimeout.
        w.givenUp = QStringLiteral("a wait %1 gave up after %2 ms and %3 looks: %4; its deadline %5 ms %6, its action kept from the file %7 ms")
                        .arg(look.turn ? QStringLiteral("for the turn") : QStringLiteral("for the file"))
                        .arg(now - w.firstLook)
                        .arg(w.looks)
                        .arg(look.end == End::Stalled
                                 ? QStringLiteral("a copy it waited for stalled %1 ms before")
                                       .arg(look.stalledSince >= 0 ? now - look.stalledSince : -1)
                                 : QStringLiteral("the deadline passed"))
                        .arg(qAbs(look.deadline - now))
                        .arg(look.deadline >= now ? QStringLiteral("ahead") : QStringLiteral("past"))
                        .arg(now - (look.deadline - c.busyTimeout()));
    });
}

QString lastGivenUpText()
{
    return g_waits.givenUp;
}

void forgetGivenUp()
{
    g_waits.givenUp.clear();
}

} // namespace bench
