#include "shell/schema/layout.h"

#include "platform/db.h"
#include "shell/schema/registry.h"
#include "shell/schema/schema.h"

#include <QElapsedTimer>
#include <QSet>

namespace schema {

namespace {

std::function<void(db::Connection &, int)> g_stepHook;

bool isLog(const QString &table)
{
    return table == QLatin1String("SCL_List") || table == QLatin1String("SSP_List");
}

QSet<QString> statements(const std::vector<Index> &indexes)
{
    QSet<QString> s;
    for (const Index &i : indexes)
        s.insert(indexStatement(i));
    return s;
}

} // namespace

std::vector<Index> layoutIndexes(int layout)
{
    std::vector<Index> out;
    for (Index i : indexes()) {
        const reg::DocType *header = reg::byHeader(i.table);
        const QString item = itemColumn(i.table);
        if (!item.isEmpty() && i.name == itemRowsIndex(i.table)) {
            if (isLog(i.table)) {
                if (layout <= 4) {
                    // By item, with the quantities.
                    i.name = QStringLiteral("IX_%1_%2_ICount_OCount").arg(i.table, item);
                    i.columns = QStringList{item, QStringLiteral("ICount"), QStringLiteral("OCount")};
                } else if (layout == 5) {
                    // By group of 256 rows, then item, with the quantities.
                    i.name = QStringLiteral("IX_%1_%2").arg(i.table, item);
                    i.columns = QStringList{QStringLiteral("ID / 256"), item, QStringLiteral("ICount"), QStringLiteral("OCount")};
                }
            } else if (layout == 1) {
                continue;   // no index of the lines by item
            } else if (layout == 2) {
                i.columns = QStringList{item};   // by the item alone
            } else if (layout <= 6) {
                i.columns = QStringList{QStringLiteral("ID / 256"), item};   // by group of 256 lines
            }
        } else if (layout <= 5 && i.table == QLatin1String("SA_List") && i.columns.first() == QLatin1String("UID")) {
            i.name = QStringLiteral("IX_SA_List_UID_IMoney_OMoney");
            i.columns = QStringList{QStringLiteral("UID"), QStringLiteral("IMoney"), QStringLiteral("OMoney")};
        } else if (header && i.name == otherNumbersIndex(i.table)) {
            if (layout == 1)
                continue;
            if (layout <= 3)
                i.columns = QStringList{QStringLiteral("theNum")};
        } else if (header && layout == 1 && i.columns.size() == 1
                   && (i.columns.first() == QLatin1String("UID") || i.columns.first() == QLatin1String("JHDate")
                       || i.columns.first() == QLatin1String("SHDate"))) {
            continue;   // no index of the documents by partner, nor of the orders by due date
        }
        out.push_back(i);
    }
    // The headers' covering index of the statistics' joins of the lines to
    // their live headers.
    if (layout <= 3)
        for (const reg::DocType &d : reg::docTypes()) {
            if (!d.lines[0] || d.shape == reg::Shape::Production)
                continue;
            const QString h = QString::fromLatin1(d.header);
            QStringList cover{QStringLiteral("theNum"), QStringLiteral("theDel"), QStringLiteral("myDate")};
            if (d.shape == reg::Shape::Trade || d.shape == reg::Shape::Order)
                cover << QStringLiteral("UID");
            if (d.shape == reg::Shape::Order)
                cover << (h == QLatin1String("UDD") ? QStringLiteral("JHDate") : QStringLiteral("SHDate"));
            else
                cover << QStringLiteral("theCK");
            cover << QStringLiteral("theJSR");
            out.push_back({QStringLiteral("IX_%1_%2").arg(h, cover.join(QLatin1Char('_'))), h, cover, false, QString()});
        }
    return out;
}

FileLayout readLayout(db::Connection &conn)
{
    FileLayout f;
    db::ReadTransaction read(conn);
    db::Query q(conn);
    q.open(QStringLiteral("PRAGMA user_version"));
    f.version = q.value(0, 0).toInt();
    if (f.version == kLayout || f.version < 0 || f.version > kLayout) {
        f.layout = f.version == kLayout ? kLayout : 0;
        return f;
    }
    // A file of an earlier layout, or one that says nothing: its tables and
    // indexes, without the engine's own (sqlite_sequence, sqlite_stat1).
    QSet<QString> tables, indexes;
    bool other = false;
    conn.eachRow(QStringLiteral("SELECT type, name, sql FROM sqlite_master"), {}, [&](const db::Row &r) {
        const QString type = QString::fromUtf8(r.utf8(0));
        if (QString::fromUtf8(r.utf8(1)).startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive))
            return;
        if (type == QLatin1String("table"))
            tables.insert(QString::fromUtf8(r.utf8(2)));
        else if (type == QLatin1String("index"))
            indexes.insert(QString::fromUtf8(r.utf8(2)));
        else
            other = true;   // a view or a trigger: no layout of this program has one
    });
    QSet<QString> ours;
    for (const Table &t : schema::tables())
        ours.insert(tableStatement(t));
    if (other || tables != ours)
        return f;
    // A file that names its layout has that layout's indexes; one that
    // says nothing, those of one of the layouts.
    for (int layout = f.version ? f.version : kLayout; layout >= 1 && !f.layout; --layout) {
        const std::vector<Index> had = layoutIndexes(layout);
        if (statements(had) != indexes) {
            if (f.version)
                break;
            continue;
        }
        f.layout = layout;
        // The indexes it has that this layout has not go first: an index
        // of this layout may take the name of one of them.
        const QSet<QString> now = statements(schema::indexes());
        for (const Index &i : had)
            if (!now.contains(indexStatement(i)))
                f.steps << QStringLiteral("DROP INDEX %1").arg(i.name);
        for (const Index &i : schema::indexes())
            if (!indexes.contains(indexStatement(i)))
                f.steps << indexStatement(i);
    }
    return f;
}

void setStepHook(std::function<void(db::Connection &, int)> hook)
{
    g_stepHook = std::move(hook);
}

ConversionReport convertLayout(db::Connection &conn, const std::function<void(int done, int total)> &progress,
                               const std::function<void()> &working)
{
    ConversionReport report;
    // Outlives the transaction: the signs of life go on through its
    // commit or its rollback.
    db::Conversion conversion(conn);
    db::Transaction tx(conn);
    report.file = readLayout(conn);
    const FileLayout &file = report.file;
    if (file.version == kLayout) {
        report.outcome = ConversionReport::Outcome::ConvertedElsewhere;
        return report;
    }
    if (file.refused()) {
        report.outcome = ConversionReport::Outcome::Refused;
        return report;
    }
    QElapsedTimer clock;
    clock.start();
    conversion.start(file.layout, working);
    const int total = int(file.steps.size());
    if (progress)
        progress(0, total);
    for (int i = 0; i < total; ++i) {
        conn.exec(file.steps.at(i));
        if (g_stepHook)
            g_stepHook(conn, i + 1);
        if (progress)
            progress(i + 1, total);
    }
    conn.exec(QStringLiteral("PRAGMA user_version = %1").arg(kLayout));
    tx.commit();
    report.ms = clock.elapsed();
    return report;
}

} // namespace schema
