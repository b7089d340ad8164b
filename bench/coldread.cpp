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
    c.setWorkWatch([&r](const QString &, const db::Connection::Work &work) {
        r.pages += work.pages;
        ++r.statements;
    });
    TfrmDM *const was = frmDM;
    frmDM = &fresh;
    QElapsedTimer t;
    t.start();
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

} // namespace bench
