// Several copies of the program on one database: a copy killed in the
// middle of saving, and copies saving at the same time. The copies are this
// test program started again with "--writer": each saves material
// purchases of 20 lines through the real services, one action each, and
// prints one line per save ("OK <number>" or "FAIL <message>").
//
// Afterwards the database opens, and every document in it is whole: its
// header, its 20 lines, their flow-log rows, its cash-log row, and the
// stock and payable they add up to agree; nothing half-written is left.
#include "documents/effects.h"
#include "shell/dbmessages.h"
#include "tests/testkit.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QThread>
#include <QtTest>

#include <cstdio>

namespace {

constexpr int kLines = 20;
const QString kWarehouse = QStringLiteral("材料仓库");
const QString kKey = QStringLiteral("pcw571");

// ------------------------------------------------------------ the copies

// --writer <database> <partner> <first item> <saves, 0 for no end>
int writer(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 6)
        return 2;
    testkit::MessageRecorder messages;
    ui::setMessageSink(&messages);
    ui::setAppTitle(dm::kTitle);
    TfrmDM dm;
    frmDM = &dm;
    dm.ADOConnection1.setDatabase(QString::fromLocal8Bit(argv[2]), kKey);
    rt.theUserName = QStringLiteral("管理员");
    rt.theWorkDate = QStringLiteral("2024-01-05");
    const qint64 partner = QByteArray(argv[3]).toLongLong();
    const qint64 firstItem = QByteArray(argv[4]).toLongLong();
    const int saves = QByteArray(argv[5]).toInt();

    docs::NewDocument d;
    d.type = reg::byCode(QStringLiteral("CG"));
    d.header = {{"myDate", "2024-01-05"}, {"UID", partner}, {"theCK", kWarehouse}, {"theJSR", ""},
                {"theCount", kLines}, {"theMoney", kLines * 2}, {"theSJ", 5}, {"theMW", ""},
                {"theMT", "现金"}, {"Remark", ""}};
    for (int i = 0; i < kLines; ++i)
        d.lines[0].append({firstItem + i, 2, 1, 2});
    for (int n = 0; saves == 0 || n < saves; ++n) {
        messages.clear();
        QString number;
        if (dm::runAction(nullptr, [&] { number = docs::save(frmDM->ADOConnection1, d); }))
            std::printf("OK %s\n", qPrintable(number));
        else
            std::printf("FAIL %s\n", qPrintable(messages.last().replace(QLatin1Char('\n'), QLatin1Char(' '))));
        std::fflush(stdout);
    }
    frmDM = nullptr;
    return 0;
}

// ------------------------------------------------------------ the checks

// What is wrong with the documents in the database; empty when every
// document is whole and the stock, payable and logs agree with them.
QStringList problems(testkit::Env &env, qint64 partner)
{
    QStringList out;
    const QString check = env.scalar(QStringLiteral("PRAGMA integrity_check"));
    if (check != QLatin1String("ok"))
        out << QStringLiteral("integrity_check: ") + check;
    auto none = [&](const QString &what, const QString &sql) {
        const QStringList rows = env.rows(sql);
        if (!rows.isEmpty())
            out << what + QStringLiteral(": ") + rows.mid(0, 3).join(QStringLiteral(", "));
    };
    none(QStringLiteral("document without its 20 lines"),
         QStringLiteral("SELECT h.theNum FROM UCG h WHERE (SELECT COUNT(*) FROM UCG_List l WHERE l.theNum = h.theNum) <> %1")
             .arg(kLines));
    none(QStringLiteral("document without its 20 log rows"),
         QStringLiteral("SELECT h.theNum FROM UCG h WHERE (SELECT COUNT(*) FROM SCL_List l WHERE l.theNum = h.theNum) <> %1")
             .arg(kLines));
    none(QStringLiteral("document without its cash row"),
         QStringLiteral("SELECT h.theNum FROM UCG h WHERE (SELECT COUNT(*) FROM SA_List a WHERE a.theNum = h.theNum) <> 1"));
    none(QStringLiteral("lines without a document"),
         QStringLiteral("SELECT theNum FROM UCG_List WHERE theNum NOT IN (SELECT theNum FROM UCG)"));
    none(QStringLiteral("log rows without a document"),
         QStringLiteral("SELECT theNum FROM SCL_List WHERE theNum NOT IN (SELECT theNum FROM UCG) "
                        "UNION ALL SELECT theNum FROM SA_List WHERE theNum NOT IN (SELECT theNum FROM UCG)"));
    none(QStringLiteral("number given twice"), QStringLiteral("SELECT theNum FROM UCG GROUP BY theNum HAVING COUNT(*) > 1"));
    const int documents = env.count(QStringLiteral("UCG"));
    none(QStringLiteral("stock that is not one per document"),
         QStringLiteral("SELECT CLID, theCount FROM UCL_KC WHERE theCount <> %1").arg(documents));
    if (env.count(QStringLiteral("UCL_KC")) != (documents ? kLines : 0))
        out << QStringLiteral("stock rows: %1").arg(env.count(QStringLiteral("UCL_KC")));
    const QString payable = env.scalar(QStringLiteral("SELECT theYF FROM SUnits WHERE ID = ?"), {partner});
    if (payable.toDouble() != documents * (kLines * 2 - 5))
        out << QStringLiteral("payable %1 for %2 documents").arg(payable).arg(documents);
    return out;
}

struct Book {
    qint64 partner = 0;
    qint64 firstItem = 0;
};

Book prepare(testkit::Env &env)
{
    Book b;
    b.partner = env.addPartner(QStringLiteral("供应商甲"), QStringLiteral("供应商"));
    for (int i = 0; i < kLines; ++i) {
        const qint64 id = env.addItem(QStringLiteral("UCL"), QStringLiteral("CL%1").arg(i + 1, 6, 10, QLatin1Char('0')),
                                      QStringLiteral("材料%1").arg(i + 1), 2);
        if (i == 0)
            b.firstItem = id;
    }
    return b;
}

QStringList writerArguments(testkit::Env &env, const Book &b, int saves)
{
    return {QStringLiteral("--writer"), dm::databasePath(env.home()), QString::number(b.partner),
            QString::number(b.firstItem), QString::number(saves)};
}

QStringList outputLines(const QByteArray &out)
{
    return QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

class TestCrowd : public QObject {
    Q_OBJECT
private slots:
    void killedInTheMiddleOfSaving();
    void copiesSavingAtOnce();
};

void TestCrowd::killedInTheMiddleOfSaving()
{
    testkit::Env env;
    const Book book = prepare(env);
    QRandomGenerator random(20240105);
    int saved = 0;
    for (int round = 1; round <= 6; ++round) {
        QProcess copy;
        copy.start(QCoreApplication::applicationFilePath(), writerArguments(env, book, 0));
        QVERIFY(copy.waitForStarted());
        // Let it save a few documents, then kill it at some moment of the
        // next ones: in a statement, in the commit or between two saves.
        QByteArray out;
        while (outputLines(out).size() < 2 && copy.state() == QProcess::Running) {
            copy.waitForReadyRead(10000);
            out += copy.readAllStandardOutput();
        }
        QThread::msleep(random.bounded(40));
        copy.kill();
        QVERIFY(copy.waitForFinished());
        out += copy.readAllStandardOutput();
        const QStringList lines = outputLines(out);
        for (const QString &l : lines)
            QVERIFY2(l.startsWith(QLatin1String("OK ")), qPrintable(l));
        saved += int(lines.size());

        const QStringList wrong = problems(env, book.partner);
        QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("round %1: ").arg(round) + wrong.join(QStringLiteral("; "))));
        // Every reported save is there; at most one more, committed just
        // before the kill could print it.
        const int documents = env.count(QStringLiteral("UCG"));
        QVERIFY2(documents >= saved && documents <= saved + 1,
                 qPrintable(QStringLiteral("%1 documents, %2 reported").arg(documents).arg(saved)));
        saved = documents;
    }
    QVERIFY(saved >= 12);
}

void TestCrowd::copiesSavingAtOnce()
{
    testkit::Env env;
    const Book book = prepare(env);
    const int copies = 8, saves = 12;
    std::vector<std::unique_ptr<QProcess>> running;
    for (int i = 0; i < copies; ++i) {
        running.push_back(std::make_unique<QProcess>());
        running.back()->start(QCoreApplication::applicationFilePath(), writerArguments(env, book, saves));
    }
    QSet<QString> numbers;
    int failed = 0;
    for (auto &p : running) {
        QVERIFY(p->waitForFinished(120000));
        QCOMPARE(p->exitStatus(), QProcess::NormalExit);
        QCOMPARE(p->exitCode(), 0);
        const QStringList lines = outputLines(p->readAllStandardOutput());
        QCOMPARE(lines.size(), saves);
        for (const QString &l : lines) {
            if (l.startsWith(QLatin1String("OK "))) {
                QVERIFY2(!numbers.contains(l.mid(3)), qPrintable(l));
                numbers.insert(l.mid(3));
            } else {
                // A save that could not get the file in time fails whole,
                // in words of the program.
                ++failed;
                QCOMPARE(l, QStringLiteral("FAIL ") + ui::errorText(shell::kFileInUse));
            }
        }
    }
    const QStringList wrong = problems(env, book.partner);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
    QCOMPARE(env.count(QStringLiteral("UCG")), int(numbers.size()));
    QCOMPARE(int(numbers.size()) + failed, copies * saves);
    qInfo("%d copies, %d saves each: %d failed", copies, saves, failed);
}

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--writer") == 0)
        return writer(argc, argv);
    QCoreApplication app(argc, argv);
    TestCrowd test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_crowd.moc"
