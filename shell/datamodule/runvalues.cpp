/*
 * Holds the shared RunTime rt and the functions that locate the program folder, the database file
 * and its key. loadDept and loadMRX read the company, caption and default tables through the given
 * connection and write the results into rt.
 */
#include "shell/datamodule/runvalues.h"

#include "platform/db.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>

RunTime rt;

namespace dm {

bool workDateAllowed(const QDate &date)
{
    // Both ends of the range are allowed, and an invalid date is always refused.
    return date.isValid() && date >= kFirstWorkDate && date <= kLastWorkDate;
}

QString programFolder()
{
    QString folder = qEnvironmentVariable("TOVANEL_HOME");
    if (folder.isEmpty())
        folder = QCoreApplication::applicationDirPath();
    // absolutePath normally drops a trailing slash, but the root folder keeps its "/". The check
    // below therefore avoids a doubled "//".
    folder = QDir(folder).absolutePath();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

QString databasePath(const QString &folder)
{
    return QDir(folder).filePath(QStringLiteral("Data/db.edb"));
}

QString databaseKey(const QString &folder)
{
    // An empty setting counts as no setting: an empty key would leave the
    // file unencrypted, and no database of this program has one.
    const QString env = qEnvironmentVariable("TOVANEL_DB_KEY");
    if (!env.isEmpty())
        return env;
    // The ini file is read only when the environment variable is unset or empty. An empty Key
    // falls through to kDefaultDbKey.
    QString ini = QDir(folder).filePath(QStringLiteral("tovanel.ini"));
    if (QFile::exists(ini)) {
        QSettings s(ini, QSettings::IniFormat);
        const QString v = s.value(QStringLiteral("Database/Key")).toString();
        if (!v.isEmpty())
            return v;
    }
    return kDefaultDbKey;
}

void loadDept(db::Connection &conn)
{
    db::Query q(conn);
    // When there are several company rows, the one with the lowest ID is used.
    const QString dept = QStringLiteral("SELECT theName, thePhone, theAdd, theGG, CLFKC, SPFKC FROM SDept ORDER BY ID LIMIT 1");
    q.open(dept);
    rt.theCompany = q.field(QStringLiteral("theName"));
    rt.theCLFKC = q.field(QStringLiteral("CLFKC"));
    rt.theSPFKC = q.field(QStringLiteral("SPFKC"));

    auto captions = [&](const QString &side, QString &f3, QString &f4, const QString &d3, const QString &d4) {
        const QString sql = QStringLiteral("SELECT F3, F4 FROM SCS WHERE (theT = ?)");
        // Reopening q drops the SDept result, so the company fields must already have been copied
        // into rt above.
        q.open(sql, {side});
        // Zero rows or more than one row for a side both fall back to the given default captions.
        if (q.recordCount() == 1) {
            f3 = q.field(QStringLiteral("F3"));
            f4 = q.field(QStringLiteral("F4"));
        } else {
            f3 = d3;
            f4 = d4;
        }
    };
    captions(QStringLiteral("材料"), rt.theCLF3, rt.theCLF4, QStringLiteral("材料型号"), QStringLiteral("材料规格"));
    captions(QStringLiteral("商品"), rt.theSPF3, rt.theSPF4, QStringLiteral("商品型号"), QStringLiteral("商品规格"));
}

void loadMRX(db::Connection &conn)
{
    db::Query q(conn);
    const QString sql = QStringLiteral("SELECT CLW, CLT, CLU, SPW, SPT, SPU, MT, MW, MJ FROM SMRX");
    q.open(sql);
    // Unless SMRX holds exactly one row, every default is left empty.
    const bool one = q.recordCount() == 1;
    auto f = [&](const char *name) { return one ? q.field(QString::fromLatin1(name)) : QString(); };
    rt.theDefCLW = f("CLW");
    rt.theDefCLT = f("CLT");
    rt.theDefCLU = f("CLU");
    rt.theDefSPW = f("SPW");
    rt.theDefSPT = f("SPT");
    rt.theDefSPU = f("SPU");
    rt.theDefMT = f("MT");
    rt.theDefMW = f("MW");
    rt.theDefMJ = f("MJ");
}

} // namespace dm
