#pragma once
// What a test sees of an action that waits for the database file: the
// looks of its waits as the connection tells them (what they waited
// against and what they ended on), and the box a clerk saw, dismissed by
// its key. A test checks what a wait waited for, never how long it took.

#include "tests/testkit.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QList>
#include <QMessageBox>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace testkit {

// The looks of the waits of a connection while it lives
// (Connection::setWaitWatch): the runs of waits they belonged to (waits
// with no progress of the action between them, each run known by when its
// first wait began), and the looks that gave up, on a copy that had
// stalled or at the deadline.
class WaitsSeen {
public:
    using Look = db::Connection::WaitLook;
    explicit WaitsSeen(db::Connection &conn) : m_conn(conn)
    {
        conn.setWaitWatch([this](const Look &look) {
            ++looks;
            if (!runs.contains(look.keptSince))
                runs << look.keptSince;
            if (look.end != Look::End::GoesOn)
                gaveUp << look;
        });
    }
    ~WaitsSeen() { m_conn.setWaitWatch({}); }
    WaitsSeen(const WaitsSeen &) = delete;
    WaitsSeen &operator=(const WaitsSeen &) = delete;
    // What the waits ended on: "" when none gave up (each got what it
    // waited for); "stalled" when each that did gave up on a copy whose
    // sign of life it saw unchanged since one and the same moment (one 2 s
    // for the whole action); "deadline" when each did at the deadline of
    // one run of waits.
    QString ended() const
    {
        if (gaveUp.isEmpty())
            return QString();
        const Look &first = gaveUp.first();
        for (const Look &l : gaveUp)
            if (l.end != first.end || (l.end == Look::End::Stalled ? l.stalledSince != first.stalledSince || l.stalledSince < 0
                                                                   : l.keptSince != first.keptSince))
                return QStringLiteral("mixed: ") + shown();
        return first.end == Look::End::Stalled ? QStringLiteral("stalled") : QStringLiteral("deadline");
    }
    // The waits for the file (not for a turn) that gave up.
    qsizetype fileGaveUp() const
    {
        return std::count_if(gaveUp.begin(), gaveUp.end(), [](const Look &l) { return !l.turn; });
    }
    QString shown() const
    {
        QStringList out{QStringLiteral("%1 looks, %2 runs of waits").arg(looks).arg(runs.size())};
        for (const Look &l : gaveUp)
            out << (l.turn ? QStringLiteral("turn ") : QStringLiteral("file "))
                       + (l.end == Look::End::Stalled ? QStringLiteral("stalled since %1").arg(l.stalledSince)
                                                      : QStringLiteral("deadline %1").arg(l.deadline));
        return out.join(QStringLiteral(", "));
    }
    qint64 looks = 0;
    QList<qint64> runs;   // the keptSince of each run of waits, once, as first seen
    QList<Look> gaveUp;

private:
    db::Connection &m_conn;
};

// What a clerk saw of an action: the box on screen (its text and details,
// dismissed by its key); how long the action took, for the log only.
struct Refusal {
    bool saved = false;
    qint64 tookMs = 0;
    QString shownText, shownDetails;
    int dismissed = 0;
    // One box, showing `words` in Chinese only, the engine's text among its
    // details.
    bool boxSays(Env &env, const QString &words) const
    {
        static const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
        return env.messages.boxes.size() == 1 && dismissed == 1 && env.messages.last() == ui::errorText(words)
               && shownText == ui::errorText(words) && !shownText.contains(latin)
               && shownDetails.startsWith(QLatin1String("database is locked"));
    }
};

// Runs `action` with real boxes, watching what they show: it took until
// it returned, or until its box showed; `atBox` runs as the box shows.
inline Refusal watchBoxes(Env &env, const std::function<bool()> &action, const std::function<void()> &atBox = {})
{
    Refusal seen;
    QElapsedTimer took;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()); box && seen.shownText.isEmpty()) {
            seen.tookMs = took.elapsed();
            seen.shownText = box->text();
            seen.shownDetails = box->detailedText();
            if (atBox)
                atBox();
        }
    });
    watch.start(5);
    RealBoxes boxes(env.messages);
    took.start();
    seen.saved = action();
    if (seen.shownText.isEmpty())
        seen.tookMs = took.elapsed();
    seen.dismissed = boxes.dismissed;
    return seen;
}

inline Refusal watchBoxes(Env &env, const std::function<void()> &action, const std::function<void()> &atBox = {})
{
    return watchBoxes(
        env,
        std::function<bool()>([&] {
            action();
            return true;
        }),
        atBox);
}

} // namespace testkit
