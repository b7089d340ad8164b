#include "bench/logwindows.h"

#include "bench/coldread.h"
#include "bench/concurrentsave.h"
#include "bench/limits.h"
#include "bench/timing.h"
#include "shell/forms.h"
#include "shell/runtime.h"

#include <QTextStream>
#include <QWidget>

#include <memory>

namespace {

// A window opens at a click: its lookups read a few pages each, however
// many rows the log holds, so a twentieth of a second is at once to the
// clerk, also for a copy that has just opened the file.
constexpr double kOpenLimitMs = 50;

// The window of `form` made as the menu makes it, and closed.
void openAndClose(const QString &form)
{
    std::unique_ptr<QWidget> w(forms::create(form, nullptr));
}

} // namespace

void benchLogWindows(db::Connection &conn, QTextStream &out)
{
    forms::registerAll();
    for (const char *form : {"TfrmCL_List", "TfrmSP_List", "TfrmA_List"}) {
        const QString name = QString::fromLatin1(form);
        // Once first, so that the cold opening counts the file's reads, not
        // the first start of Qt's widgets and fonts in this process.
        openAndClose(name);
        const bench::ColdRead cold = bench::coldRead(conn, [&](db::Connection &) { openAndClose(name); });
        const bench::Timing warm = bench::timeIt(9, [&] { openAndClose(name); });
        const bench::BesideSaver b = bench::runBesideSaver(rt.theAppPath, 3, [&] { openAndClose(name); });
        out << QStringLiteral("%1 opened: first %2 ms cold (limit %3 ms), %4 pages in %5 reads; warm %6 ms (worst %7 ms)%8")
                   .arg(name)
                   .arg(cold.ms, 0, 'f', 1)
                   .arg(kOpenLimitMs, 0, 'f', 0)
                   .arg(cold.pages)
                   .arg(cold.statements)
                   .arg(warm.median, 0, 'f', 1)
                   .arg(warm.worst, 0, 'f', 1)
                   .arg(bench::besideEnd(b, bench::Verdict().ms(QStringLiteral("first"), cold.ms, kOpenLimitMs)))
            << Qt::flush;
    }
}
