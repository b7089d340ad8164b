#pragma once
// Run-time values shared by every window. Each value has one writer:
// - theEdition, theVersion, theAppPath: startup (TfrmMain creation)
// - theCompany, theCLFKC, theSPFKC, theCLF3/4, theSPF3/4: loadDept()
// - theDef*: loadMRX()
// - user, rights and work date: the login
// They lie below the data module and the lists, which read them; the start
// of a run (shell/runtime.h) points the data module's connection at the
// database.

#include <QDate>
#include <QString>

namespace db { class Connection; }

struct RunTime {
    QString theEdition;
    QString theVersion;
    QString theAppPath;   // program folder, ending with "/"

    QString theCompany;
    QString theCLFKC, theSPFKC;
    QString theCLF3, theCLF4, theSPF3, theSPF4;

    QString theDefCLW, theDefCLT, theDefCLU;
    QString theDefSPW, theDefSPT, theDefSPU;
    QString theDefMT, theDefMW, theDefMJ;

    QString theUserName, theUserID;
    QString theWorkDate;   // "yyyy-MM-dd"
    QString theUserM, theUserD, theUserE, theUserP;

    // Rights: modify, delete and export are allowed unless exactly "否";
    // printing only when exactly "是".
    bool mayModify() const { return theUserM != QStringLiteral("否"); }
    bool mayDelete() const { return theUserD != QStringLiteral("否"); }
    bool mayExport() const { return theUserE != QStringLiteral("否"); }
    bool mayPrint() const { return theUserP == QStringLiteral("是"); }
};

extern RunTime rt;

namespace dm {

inline const QString kTitle = QStringLiteral("Tovanel生产管理软件");
inline const QString kEdition = QStringLiteral("单机版");
inline const QString kVersion = QStringLiteral("5.9.0.6");
inline const QString kDefaultDbKey = QStringLiteral("pcw571");
// Date texts everywhere: "yyyy-MM-dd".
inline const QString kDateFormat = QStringLiteral("yyyy-MM-dd");

// The window of dates the program works in: the work dates the login
// accepts, and the dates every picker of the documents, lists, statistics
// and reports takes (forms::datePicker), so no document is dated where no
// report can show it. Document numbers carry the year in two digits
// ("yyMMdd"), so a date a hundred years off would take the numbers of
// today's documents: only one century is allowed.
inline const QDate kFirstWorkDate{2000, 1, 1};
inline const QDate kLastWorkDate{2099, 12, 31};
bool workDateAllowed(const QDate &date);
inline const QString kWorkDateRefused = QStringLiteral("营业日期 必须在 2000-01-01 至 2099-12-31 之间，请重新选择！");

// Program folder: TOVANEL_HOME when set, else the folder of the program file.
QString programFolder();
// "<program folder>/Data/db.edb"
QString databasePath(const QString &folder);
// Database key: TOVANEL_DB_KEY when set, else key "Key" of section
// "Database" in "tovanel.ini" in the program folder, else the default. An
// empty value counts as not set.
QString databaseKey(const QString &folder);

// Company row, attribute captions and negative-stock switches (myDept), and
// the entry defaults (myMRX), with their fallbacks.
void loadDept(db::Connection &conn);
void loadMRX(db::Connection &conn);

} // namespace dm
