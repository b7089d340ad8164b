#pragma once
// What the period reports' tests share: a report window of each kind, and
// what the reports' table holds of each run, as the tests count it.

#include "reports/periodwindow.h"
#include "tests/testkit.h"

#include <QList>
#include <QString>

#include <memory>

inline int ubbRows(testkit::Env &env, qint64 run)
{
    return env.count("UBB", "theRun = ?", {run});
}

inline QList<qint64> runsInUbb(testkit::Env &env)
{
    QList<qint64> runs;
    for (const QString &r : env.rows("SELECT DISTINCT theRun FROM UBB ORDER BY theRun"))
        runs << r.toLongLong();
    return runs;
}

inline std::unique_ptr<period::ReportWindow> window(period::Kind kind)
{
    switch (kind) {
    case period::Kind::Day:
        return std::make_unique<TfrmBB_D>();
    case period::Kind::Month:
        return std::make_unique<TfrmBB_M>();
    case period::Kind::Year:
        return std::make_unique<TfrmBB_Y>();
    }
    return nullptr;
}
