#include "bench/converted.h"

#include "bench/builder.h"
#include "bench/limits.h"
#include "bench/save.h"
#include "bench/timing.h"
#include "platform/db.h"
#include "shell/datamodule/dm.h"
#include "shell/datamodule/runvalues.h"
#include "shell/schema/layout.h"
#include "shell/schema/schema.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

constexpr int kBefore = 20;          // saves on the copied file before its conversion
constexpr int kFirst = 40;           // the first saves after it, whose median the line gives
constexpr int kWindow = 20;          // the last saves whose median says that it is back
constexpr double kBackWithin = 1.1;  // back: within a tenth of the median before
constexpr int kMostSaves = 2000;     // saves after the conversion at most
// What docs/reads.md states of a file just converted: its first saves
// write at most this many times what they wrote before, and they are back
// after at most this many saves.
constexpr double kFirstTimes = 1.8;
constexpr int kBackLimit = 300;

// The steps that bring a file of this layout back to the one before it:
// the indexes this layout has and that one has not dropped, that one's
// made, and the file marked with that layout.
QStringList stepsBack()
{
    const std::vector<schema::Index> now = schema::layoutIndexes(schema::kLayout),
                                     before = schema::layoutIndexes(schema::kLayout - 1);
    QSet<QString> nowMade, beforeMade;
    for (const schema::Index &i : now)
        nowMade.insert(schema::indexStatement(i));
    for (const schema::Index &i : before)
        beforeMade.insert(schema::indexStatement(i));
    QStringList steps;
    for (const schema::Index &i : now)
        if (!beforeMade.contains(schema::indexStatement(i)))
            steps << QStringLiteral("DROP INDEX %1").arg(i.name);
    for (const schema::Index &i : before)
        if (!nowMade.contains(schema::indexStatement(i)))
            steps << schema::indexStatement(i);
    steps << QStringLiteral("PRAGMA user_version = %1").arg(schema::kLayout - 1);
    return steps;
}

// frmDM is `dm` for the object's life.
class DataModuleScope {
public:
    explicit DataModuleScope(TfrmDM &dm) : m_was(frmDM) { frmDM = &dm; }
    ~DataModuleScope() { frmDM = m_was; }
    DataModuleScope(const DataModuleScope &) = delete;
    DataModuleScope &operator=(const DataModuleScope &) = delete;

private:
    TfrmDM *m_was;
};

} // namespace

void benchConverted(db::Connection &conn, const bench::Fixture &f, QTextStream &out)
{
    const QString label = QStringLiteral("99-line purchase on a file just converted from layout %1").arg(schema::kLayout - 1);
    if (f.materials.size() < 99 || f.suppliers.isEmpty()) {
        out << label << ": the file has fewer than 99 materials or no supplier\n" << Qt::flush;
        return;
    }
    QTemporaryDir dir(rt.theAppPath + QStringLiteral("converted-XXXXXX"));
    const QString path = dm::databasePath(dir.path() + QLatin1Char('/'));
    QElapsedTimer clock;
    clock.start();
    // The bench's connection holds no lock between its statements, and no
    // other copy writes now: the bytes of the file are one whole state.
    if (!dir.isValid() || !QDir().mkpath(QFileInfo(path).absolutePath()) || !QFile::copy(conn.path(), path)) {
        out << label << ": the database could not be copied beside it\n" << Qt::flush;
        return;
    }
    const double copiedMs = bench::ms(clock);
    TfrmDM copied;
    db::Connection &c = copied.ADOConnection1;
    c.setDatabase(path, dm::databaseKey(rt.theAppPath));
    c.open();
    const DataModuleScope scope(copied);
    QRandomGenerator rng(11);
    const auto saveOne = [&] {
        docs::NewDocument d = bench::makeDocument(f, rng, reg::Doc::CG, 99);
        bench::pagesWritten(c);
        db::Transaction tx(c);
        bench::formSave(d);
        tx.commit();
        return double(bench::pagesWritten(c));
    };
    QVector<double> before;
    for (int i = 0; i < kBefore; ++i)
        before << saveOne();
    const double settled = bench::median(before);

    {
        db::Transaction tx(c);
        for (const QString &step : stepsBack())
            c.exec(step);
        tx.commit();
    }
    clock.restart();
    const schema::ConversionReport report = schema::convertLayout(c);
    const double convertedMs = bench::ms(clock);
    if (report.outcome != schema::ConversionReport::Outcome::Converted) {
        out << label << ": the copied file brought back to that layout was not converted\n" << Qt::flush;
        return;
    }

    QVector<double> after;
    int back = 0;
    while (after.size() < kMostSaves && (!back || after.size() < kFirst)) {
        after << saveOne();
        if (!back && after.size() >= kWindow && bench::median(after.mid(after.size() - kWindow)) <= settled * kBackWithin)
            back = int(after.size());
    }
    const double first = bench::median(after.mid(0, kFirst));
    const double firstLimit = kFirstTimes * settled;
    out << QStringLiteral("%1 (copied in %2 s, converted in %3 s): the first %4 saves wrote a median of %5 pages "
                          "(limit %6, %7 the %8 pages of a save before the conversion; the first five %9), %10%11\n")
               .arg(label)
               .arg(copiedMs / 1000, 0, 'f', 1)
               .arg(convertedMs / 1000, 0, 'f', 1)
               .arg(kFirst)
               .arg(first, 0, 'f', 0)
               .arg(firstLimit, 0, 'f', 0)
               .arg(bench::ratioText(kFirstTimes))
               .arg(settled, 0, 'f', 0)
               .arg(bench::runsText(after.mid(0, 5)))
               .arg(back ? QStringLiteral("back within a tenth of them after %1 saves (limit %2)").arg(back).arg(kBackLimit)
                         : QStringLiteral("not back within a tenth of them after %1 saves (limit %2)")
                               .arg(after.size())
                               .arg(kBackLimit))
               .arg(bench::Verdict()
                        .pages(QStringLiteral("first %1").arg(kFirst), qint64(first), qint64(firstLimit))
                        .count(QStringLiteral("back after"), back ? back : kMostSaves + 1, kBackLimit)
                        .mark())
        << Qt::flush;
}
