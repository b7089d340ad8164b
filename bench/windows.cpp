#include "bench/windows.h"

#include "app/formlist.h"
#include "bench/coldread.h"
#include "bench/concurrentsave.h"
#include "bench/limits.h"
#include "bench/timing.h"
#include "shell/datamodule/runvalues.h"
#include "shell/forms.h"
#include "shell/schema/menu.h"

#include <QTextStream>
#include <QWidget>

#include <memory>

namespace {

// A window opens at a click: its lookups read a few pages each, however
// many rows the file holds, so a twentieth of a second is at once to the
// clerk, also for a copy that has just opened the file.
constexpr double kOpenLimitMs = 50;

// The window of `form` made as the menu makes it, and closed.
void openAndClose(const QString &form)
{
    std::unique_ptr<QWidget> w(forms::create(form, nullptr));
}

} // namespace

void benchWindows(db::Connection &conn, QTextStream &out)
{
    app::registerForms();
    for (const menu::TopMenu &top : menu::topMenus())
        for (const menu::Item &item : top.items) {
            if (item.kind != menu::Kind::Window || !forms::isRegistered(menu::qs(item.form)))
                continue;
            const QString name = menu::qs(item.form);
            // Once first, so that the cold opening counts the file's reads,
            // not the first start of Qt's widgets and fonts in this process.
            openAndClose(name);
            const bench::ColdRead cold = bench::coldRead(conn, [&](db::Connection &) { openAndClose(name); });
            const bench::Timing warm = bench::timeIt(9, [&] { openAndClose(name); });
            const bench::BesideSaver b = bench::runBesideSaver(rt.theAppPath, 3, [&] { openAndClose(name); });
            out << QStringLiteral("%1 %2 opened: first %3 ms cold (limit %4 ms), %5 pages in %6 reads; warm %7 ms "
                                  "(worst %8 ms)%9")
                       .arg(name, menu::qs(item.caption))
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
