// tovanel-setup: creates a new database for the program.
//
//   tovanel-setup [--folder DIR] [--key KEY] [--admin-password PASS] [--if-missing]
//
// The file is "<folder>/Data/db.edb" (folder: TOVANEL_HOME or the folder of
// the program files). KEY defaults to the program's database-key setting;
// the first user "管理员" gets PASS, by default the empty password (also
// settable through TOVANEL_ADMIN_PASSWORD). An existing file is never
// overwritten: with --if-missing that is not an error. A run leaves only
// the file, and removes what set-ups killed before it left beside it.

#include "shell/datamodule/runvalues.h"
#include "shell/dbmessages.h"
#include "shell/schema/schema.h"
#include "platform/db.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tovanel-setup"));
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Creates the database Data/db.edb of the Tovanel program folder."));
    p.addHelpOption();
    QCommandLineOption folder(QStringLiteral("folder"), QStringLiteral("Program folder."), QStringLiteral("DIR"));
    QCommandLineOption key(QStringLiteral("key"), QStringLiteral("Database key."), QStringLiteral("KEY"));
    QCommandLineOption admin(QStringLiteral("admin-password"), QStringLiteral("Password of the first user."),
                             QStringLiteral("PASS"));
    QCommandLineOption ifMissing(QStringLiteral("if-missing"), QStringLiteral("Do nothing when the database exists."));
    p.addOptions({folder, key, admin, ifMissing});
    p.process(app);

    const QString dir = p.isSet(folder) ? QFileInfo(p.value(folder)).absoluteFilePath() + QLatin1Char('/')
                                        : dm::programFolder();
    const QString path = dm::databasePath(dir);
    if (QFileInfo::exists(path)) {
        schema::clearDeadSetUps(path);
        if (p.isSet(ifMissing)) {
            std::printf("Database exists: %s\n", qPrintable(path));
            return 0;
        }
        std::fprintf(stderr, "Database exists, not overwritten: %s\n", qPrintable(path));
        return 1;
    }
    schema::InitialOptions options;
    if (p.isSet(admin))
        options.adminPassword = p.value(admin);
    else if (qEnvironmentVariableIsSet("TOVANEL_ADMIN_PASSWORD"))
        options.adminPassword = qEnvironmentVariable("TOVANEL_ADMIN_PASSWORD");
    try {
        schema::createDatabase(path, p.isSet(key) ? p.value(key) : dm::databaseKey(dir), options);
    } catch (const db::Error &e) {
        std::fprintf(stderr, "%s\n", qPrintable(shell::errorText(e)));
        return 1;
    }
    std::printf("Created %s\n", qPrintable(path));
    return 0;
}
