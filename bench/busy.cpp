/*
 * Sets how loaded the bench machine counts as, from TOVANEL_BENCH_BUSY, which is read anew on each
 * call. With "start", BusyLoad runs one copy of the executable per core with "--busy" and the
 * bench's process id. busyMain makes each copy spin, and the destructor kills the copies and waits
 * for them.
 */
#include "bench/busy.h"

#include <QCoreApplication>
#include <QString>
#include <QThread>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace bench {

namespace {

QByteArray busyValue()
{
    return qgetenv("TOVANEL_BENCH_BUSY");
}

} // namespace

bool machineBusy()
{
    const QByteArray v = busyValue();
    // Only the exact values "1" and "start" count as busy, and both double time limits.
    return v == "1" || v == "start";
}

double timeLimitScale()
{
    return machineBusy() ? 2 : 1;
}

QString machineText(int started)
{
    if (busyValue() == "start")
        return QStringLiteral("loaded with %1 busy processes the bench started (TOVANEL_BENCH_BUSY=start)").arg(started);
    return machineBusy() ? QStringLiteral("loaded with one busy process per core (TOVANEL_BENCH_BUSY=1)")
                         : QStringLiteral("quiet");
}

int busyMain(int, char **argv)
{
    // The system ends this copy when the bench ends, however it ends;
    // should the bench have ended before that was asked, it ends at once.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the bench has already died, this copy now has a different parent, so it ends here instead
    // of spinning.
    if (getppid() != pid_t(QByteArray(argv[2]).toLongLong()))
        return 0;
    // volatile makes the loop do real work on every pass.
    volatile unsigned long spin = 0;
    for (;;)
        spin = spin + 1;
}

BusyLoad::BusyLoad()
{
    if (busyValue() != "start")
        return;
    const QStringList args{QStringLiteral("--busy"), QString::number(QCoreApplication::applicationPid())};
    for (int i = 0; i < QThread::idealThreadCount(); ++i) {
        auto copy = std::make_unique<QProcess>();
        copy->setProcessChannelMode(QProcess::ForwardedChannels);
        copy->start(QCoreApplication::applicationFilePath(), args);
        // A copy that fails to start is dropped, so started() can be lower than the core count.
        if (copy->waitForStarted())
            m_copies.push_back(std::move(copy));
    }
}

BusyLoad::~BusyLoad()
{
    for (const auto &copy : m_copies) {
        copy->kill();
        // Waiting after the kill makes sure each copy has ended before BusyLoad is gone.
        copy->waitForFinished();
    }
}

} // namespace bench
