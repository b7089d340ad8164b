/*
 * Runs an action on a freshly made data module opened on the same file, so its engine has cached
 * no page and prepared no statement, and returns its time, pages and statement count; coldByTurns
 * alternates two actions this way and takes the median of each.
 */
#include "bench/coldread.h"

#include "bench/timing.h"
#include "bench/waitwatch.h"
#include "platform/db.h"
#include "shell/datamodule/dm.h"
#include "shell/datamodule/runvalues.h"

#include <QElapsedTimer>

namespace bench {

ColdRead coldRead(const db::Connection &conn, const std::function<void(db::Connection &)> &run)
{
    TfrmDM fresh;
    db::Connection &c = fresh.ADOConnection1;
    c.setDatabase(conn.path(), dm::databaseKey(rt.theAppPath));
    c.open();
    watchWaits(c);
    ColdRead r;
    // Each statement the connection finishes adds its pages and one count to the result.
    c.setWorkWatch([&r](const QString &, const db::Connection::Work &work) {
        r.pages += work.pages;
        ++r.statements;
    });
    TfrmDM *const was = frmDM;
    frmDM = &fresh;
    QElapsedTimer t;
    t.start();
    // frmDM is put back on both the normal and the throwing path.
    try {
        run(c);
    } catch (...) {
        frmDM = was;
        throw;
    }
    r.ms = ms(t);
    frmDM = was;
    return r;
}

ColdByTurns coldByTurns(const db::Connection &conn, int times, const std::function<void(db::Connection &)> &ours,
                        const std::function<void(db::Connection &)> &reference)
{
    QVector<double> a, b;
    for (int i = 0; i < times; ++i) {
        a << coldRead(conn, ours).ms;
        b << coldRead(conn, reference).ms;
    }
    return {median(a), median(b)};
}

} // namespace bench
