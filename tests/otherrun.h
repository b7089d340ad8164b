#pragma once
// Another run of the test program, as another copy of the program or
// another program beside it: started with its arguments, waited for until
// it says a word (and, for one that stops itself with SIGSTOP, until it
// is stopped), resumed with SIGCONT, and killed when it goes out of scope
// whatever its state.

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QThread>

#include <csignal>
#include <sys/types.h>

namespace testkit {

// The state of a process: 'T' once it is stopped, '?' once it is gone.
inline char processState(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return '?';
    const QByteArray stat = f.readAll();
    const qsizetype end = stat.lastIndexOf(')');
    return end >= 0 && end + 2 < stat.size() ? stat.at(end + 2) : '?';
}

class OtherRun {
public:
    // Ready once it said `word` (nothing: at once), and once stopped when
    // it `stops` there.
    OtherRun(const QStringList &args, const QByteArray &word, bool stops)
    {
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(QCoreApplication::applicationFilePath(), args);
        if (!p.waitForStarted())
            return;
        while (!m_said.contains(word) && p.state() == QProcess::Running) {
            p.waitForReadyRead(10000);
            m_said += p.readAllStandardOutput();
        }
        if (!m_said.contains(word))
            return;
        if (stops) {
            QElapsedTimer wait;
            wait.start();
            while (processState(p.processId()) != 'T' && p.state() == QProcess::Running && wait.elapsed() < 120000)
                QThread::msleep(1);
            if (processState(p.processId()) != 'T')
                return;
        }
        m_ready = true;
    }
    ~OtherRun()
    {
        if (p.state() != QProcess::NotRunning) {
            p.kill();
            p.waitForFinished();
        }
    }
    OtherRun(const OtherRun &) = delete;
    OtherRun &operator=(const OtherRun &) = delete;
    bool ready() const { return m_ready; }
    bool stopped() const { return p.state() == QProcess::Running && processState(p.processId()) == 'T'; }
    void resume() { ::kill(pid_t(p.processId()), SIGCONT); }
    // What it said, once it has ended normally (a line a word, empty ones
    // left out); "not finished" when it did not within 120 s.
    QList<QByteArray> said()
    {
        if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit)
            return {"not finished"};
        QList<QByteArray> lines = (m_said + p.readAllStandardOutput()).split('\n');
        lines.removeAll(QByteArray());
        return lines;
    }
    QProcess p;

private:
    QByteArray m_said;
    bool m_ready = false;
};

} // namespace testkit
