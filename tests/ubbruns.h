#pragma once
// What the period reports' table holds of each run, as the tests count it.

#include "tests/testkit.h"

#include <QList>
#include <QString>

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
