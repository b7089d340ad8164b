// Item pictures: upload with thumbnail, compression, deletion, the
// percentage input, unreadable files and the thumbnail list. An upload
// killed at any of its points (this program run again with "--uploader")
// leaves the old picture and thumbnail or the new pair to whoever reads
// them next.

#include "tests/testkit.h"
#include "tests/fakecallers.h"
#include "tests/otherrun.h"
#include "tests/wholefile.h"

#include "shell/pictures.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <csignal>
#include <cstdio>

namespace {

QString makeJpeg(const QString &path, int w, int h, QColor colour)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(colour);
    img.save(path, "jpeg", 100);
    return path;
}

QSize sizeOf(const QString &file)
{
    return QImage(file).size();
}

bool reddish(const QString &file)
{
    const QImage img(file);
    const QColor c = img.pixelColor(img.width() / 2, img.height() / 2);
    return c.red() > 200 && c.blue() < 60;
}

// --uploader <program folder> <picture> <point> [stop]: uploads the picture
// as the one of product SP000007 and kills itself (SIGKILL) once the
// change has passed `point`, or with "stop" stops itself there (SIGSTOP) and
// goes on once resumed; prints the text of each box it shows, then
// "done". `point` "none" is never reached.
QByteArray g_stopAt;
int g_signal = SIGKILL;

int uploader(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 5)
        return 2;
    class Printed : public ui::MessageSink {
    public:
        void shown(const ui::Box &box) override
        {
            std::puts(box.text.toUtf8().constData());
            std::fflush(stdout);
        }
        bool answer(const ui::Box &, bool defaultYes) override { return defaultYes; }
    } printed;
    ui::setMessageSink(&printed);
    rt.theAppPath = QString::fromLocal8Bit(argv[2]);
    g_stopAt = argv[4];
    if (argc > 5 && qstrcmp(argv[5], "stop") == 0)
        g_signal = SIGSTOP;
    pictures::setPointHook([](const char *point) {
        if (g_stopAt == point)
            std::raise(g_signal);
    });
    TfrmPic_M m;
    m.myFile = pictures::fileOf(QStringLiteral("SP"), QStringLiteral("SP000007"));
    m.myOpen(QString::fromLocal8Bit(argv[3]));
    m.BitBtn2Click();
    std::puts("done");
    std::fflush(stdout);
    return 0;
}

// A red picture with its thumbnail, uploaded as product SP000007's, and a
// blue one to upload over it.
struct RedPair {
    QTemporaryDir src;
    const QString red = makeJpeg(src.filePath("red.jpg"), 640, 480, Qt::red);
    const QString blue = makeJpeg(src.filePath("blue.jpg"), 300, 100, Qt::blue);
    const QString file = pictures::fileOf(QStringLiteral("SP"), QStringLiteral("SP000007"));
    const QString thumb = pictures::thumbOf(file);
    const QStringList both{QStringLiteral("SPSP000007.jpg"), QStringLiteral("SPSP000007.jpg_YS.jpg")};
    RedPair()
    {
        TfrmPic_M m;
        m.myFile = file;
        m.myOpen(red);
        m.BitBtn2Click();
    }
};

// An upload of the blue picture by another copy (the uploader), stopped
// once it has passed `point`.
testkit::OtherRun stoppedUpload(const QString &home, const RedPair &pair, const QByteArray &point)
{
    return testkit::OtherRun(
        {QStringLiteral("--uploader"), home, pair.blue, QString::fromLatin1(point), QStringLiteral("stop")}, QByteArray(),
        true);
}

} // namespace

class TestPictures : public QObject {
    Q_OBJECT
private slots:
    void init() { env = std::make_unique<testkit::Env>(); }
    void cleanup() { env.reset(); }
    void uploadCompressDelete();
    void picturesReplacedWhole();
    void pairUnderAKilledUpload_data();
    void pairUnderAKilledUpload();
    void uploadReadByAnotherCopy_data();
    void uploadReadByAnotherCopy();
    void uploadMissingItsNewFileFails_data();
    void uploadMissingItsNewFileFails();
    void compressSizesFromThePictureThere();
    void percentageTakesDigitsOnly();
    void unreadableFile();
    void tileList();
    void codesNeverLeadOutOfTheImageFolder();
    void differentCodesNeverShareAFile_data();
    void differentCodesNeverShareAFile();

private:
    std::unique_ptr<testkit::Env> env;
};

void TestPictures::uploadCompressDelete()
{
    QTemporaryDir src;
    const QString red = makeJpeg(src.filePath("red.jpg"), 1001, 601, Qt::red);
    const QString blue = makeJpeg(src.filePath("blue.jpg"), 300, 100, Qt::blue);
    const QString file = pictures::fileOf(QStringLiteral("CL"), QStringLiteral("CL000001"));
    QCOMPARE(file, env->home() + QStringLiteral("Image/CLCL000001.jpg"));
    const QString thumb = file + QStringLiteral("_YS.jpg");

    TfrmPic_M m;
    m.myFile = file;
    m.show();   // no picture yet: nothing shown, nothing remembered

    // 上传 and 压缩 do nothing before a file is chosen and a picture shown.
    m.BitBtn2Click();
    m.Edit1->setText(QStringLiteral("50"));
    m.BitBtn3Click();
    m.myOpen(red);
    QCOMPARE(m.mySrcFile, red);
    QCOMPARE(m.Image1->pixmap().size(), QSize(1001, 601));
    m.BitBtn3Click();   // only a chosen file is shown, not the item's picture
    QVERIFY(!QFile::exists(file));
    QCOMPARE(env->messages.boxes.size(), 0);

    // Upload: the picture in the new Image folder and its 200 × 200 thumbnail.
    m.BitBtn2Click();
    QCOMPARE(env->messages.texts(), QStringList{QStringLiteral("图片上传 成功！")});
    QCOMPARE(sizeOf(file), QSize(1001, 601));
    QCOMPARE(sizeOf(thumb), QSize(200, 200));
    QVERIFY(reddish(thumb));
    QVERIFY(!QFile::exists(file + QStringLiteral("_temp.jpg")));
    QCOMPARE(m.myWidth, 1001);

    // Compress at 50 %: 1001 × 601 becomes 500 × 300; the thumbnail stays.
    m.BitBtn3Click();
    QCOMPARE(env->messages.last(), QStringLiteral("图片压缩 成功！"));
    QCOMPARE(sizeOf(file), QSize(500, 300));
    QCOMPARE(m.Image1->pixmap().size(), QSize(500, 300));
    QCOMPARE(sizeOf(thumb), QSize(200, 200));
    // Above 100 % enlarges; 0 % gives no picture and does nothing.
    m.Edit1->setText(QStringLiteral("150"));
    m.BitBtn3Click();
    QCOMPARE(sizeOf(file), QSize(750, 450));
    env->messages.clear();
    m.Edit1->setText(QStringLiteral("0"));
    m.BitBtn3Click();
    QCOMPARE(sizeOf(file), QSize(750, 450));
    QCOMPARE(env->messages.boxes.size(), 0);

    // A new upload replaces the picture and makes a new thumbnail.
    m.myOpen(blue);
    m.BitBtn2Click();
    QCOMPARE(sizeOf(file), QSize(300, 100));
    QVERIFY(!reddish(thumb));
    QCOMPARE(sizeOf(thumb), QSize(200, 200));

    // Delete: picture and thumbnail gone, the display cleared.
    env->messages.clear();
    m.BitBtn4Click();
    QCOMPARE(env->messages.texts(), QStringList{QStringLiteral("图片删除 成功！")});
    QVERIFY(!QFile::exists(file));
    QVERIFY(!QFile::exists(thumb));
    QVERIFY(m.Image1->pixmap().isNull());
    m.BitBtn4Click();   // nothing left to delete: no message
    QCOMPARE(env->messages.boxes.size(), 1);
}

// An upload and a compression put new files in the place of the picture
// and its thumbnail, which a write into them would have changed, and leave
// nothing else in the folder; an upload that cannot copy its file leaves
// the picture and its thumbnail as they were.
void TestPictures::picturesReplacedWhole()
{
    QTemporaryDir src, spare(env->home() + QStringLiteral("spare-XXXXXX"));
    const QString red = makeJpeg(src.filePath("red.jpg"), 640, 480, Qt::red);
    const QString blue = makeJpeg(src.filePath("blue.jpg"), 300, 100, Qt::blue);
    const QString file = pictures::fileOf(QStringLiteral("SP"), QStringLiteral("SP000007"));
    const QString thumb = file + QStringLiteral("_YS.jpg");
    const QStringList both{QStringLiteral("SPSP000007.jpg"), QStringLiteral("SPSP000007.jpg_YS.jpg")};
    TfrmPic_M m;
    m.myFile = file;
    m.show();
    m.myOpen(red);
    m.BitBtn2Click();
    QCOMPARE(testkit::entries(pictures::folder()), both);

    QVERIFY(QDir().mkpath(spare.filePath(QStringLiteral("p"))));
    {
        const testkit::OldFile oldPicture(file, spare.filePath(QStringLiteral("p"))), oldThumb(thumb, spare.path());
        m.myOpen(blue);
        m.BitBtn2Click();
        QVERIFY(oldPicture.untouched());
        QVERIFY(oldThumb.untouched());
        QCOMPARE(sizeOf(file), QSize(300, 100));
        QVERIFY(!reddish(thumb));
        QCOMPARE(testkit::entries(pictures::folder()), both);
    }
    {
        const testkit::OldFile oldPicture(file, spare.path());
        m.Edit1->setText(QStringLiteral("50"));
        m.BitBtn3Click();
        QVERIFY(oldPicture.untouched());
        QCOMPARE(sizeOf(file), QSize(150, 50));
        QCOMPARE(testkit::entries(pictures::folder()), both);
    }

    // The chosen file is gone by the time of 上传.
    const QByteArray picture = testkit::fileBytes(file), thumbnail = testkit::fileBytes(thumb);
    m.myOpen(red);
    QVERIFY(QFile::remove(red));
    env->messages.clear();
    m.BitBtn2Click();
    QCOMPARE(env->messages.texts(), QStringList{QStringLiteral("图片上传 失败！")});
    QCOMPARE(testkit::fileBytes(file), picture);
    QCOMPARE(testkit::fileBytes(thumb), thumbnail);
    QCOMPARE(testkit::entries(pictures::folder()), both);
}

void TestPictures::pairUnderAKilledUpload_data()
{
    QTest::addColumn<QByteArray>("point");
    QTest::addColumn<bool>("lostThumb");   // its new thumbnail taken away after the kill
    QTest::addColumn<bool>("replaced");
    QTest::newRow("new picture written") << QByteArray("picture written") << false << false;
    QTest::newRow("new thumbnail written") << QByteArray("thumbnail written") << false << false;
    QTest::newRow("both marked complete") << QByteArray("marked") << false << true;
    QTest::newRow("both marked complete, new thumbnail lost") << QByteArray("marked") << true << false;
    QTest::newRow("picture in its place") << QByteArray("picture in place") << false << true;
    QTest::newRow("picture in its place, new thumbnail lost") << QByteArray("picture in place") << true << true;
    QTest::newRow("thumbnail in its place") << QByteArray("thumbnail in place") << false << true;
    QTest::newRow("not killed") << QByteArray("none") << false << true;
}

// A red picture with its thumbnail, replaced by a blue one by an upload
// killed after `point` (its new thumbnail then taken away by another hand,
// or not): the manager, the viewer and the list that read the item next
// find the red pair or the blue pair, never one of each, and nothing else
// in the folder.
void TestPictures::pairUnderAKilledUpload()
{
    QFETCH(QByteArray, point);
    QFETCH(bool, lostThumb);
    QFETCH(bool, replaced);
    const RedPair pair;
    const QString &file = pair.file, &thumb = pair.thumb, &blue = pair.blue;
    const QByteArray oldPicture = testkit::fileBytes(file), oldThumb = testkit::fileBytes(thumb);
    QVERIFY(reddish(thumb));

    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--uploader"), env->home(), blue, QString::fromLatin1(point)});
    QVERIFY(p.waitForStarted());
    QVERIFY(p.waitForFinished(120000));
    const bool killed = p.exitStatus() == QProcess::CrashExit;
    QCOMPARE(killed, point != "none");
    if (lostThumb)
        QVERIFY(QFile::remove(thumb + QStringLiteral(".new")));

    const auto check = [&](const char *reader) {
        const QByteArray picture = testkit::fileBytes(file), thumbnail = testkit::fileBytes(thumb);
        if (replaced) {
            QVERIFY2(picture == testkit::fileBytes(blue), reader);
            QCOMPARE(sizeOf(thumb), QSize(200, 200));
            QVERIFY2(!reddish(thumb), reader);
        } else {
            QVERIFY2(picture == oldPicture, reader);
            QVERIFY2(thumbnail == oldThumb, reader);
        }
        QCOMPARE(testkit::entries(pictures::folder()), pair.both);
    };
    const QStringList left = testkit::entries(pictures::folder());
    // The viewer of the item, the first to read it after the kill.
    TfrmPic_V v;
    v.myFile = file;
    v.show();
    QCOMPARE(v.Image1->pixmap().size(), replaced ? QSize(300, 100) : QSize(640, 480));
    check("viewer");
    if (killed)
        QVERIFY2(left.size() > 2, qPrintable(left.join(' ')));   // the kill left work undone
    // The list and the manager then find the same pair.
    const qint64 id = env->addItem(QStringLiteral("USP"), QStringLiteral("SP000007"), QStringLiteral("齿轮"));
    TfrmPic_L l;
    l.myKind = QStringLiteral("SP");
    l.show();
    auto *tile = l.tiles()->findChild<QLabel *>(QStringLiteral("Img_%1").arg(id));
    QVERIFY(tile);
    const QImage shown = tile->pixmap().toImage();
    QCOMPARE(shown.size(), QSize(200, 200));
    QCOMPARE(shown.pixelColor(100, 100).red() > 200, !replaced);
    TfrmPic_M m;
    m.myFile = file;
    m.show();
    QCOMPARE(m.myWidth, replaced ? 300 : 640);
    check("manager");
    QCOMPARE(env->messages.texts(), QStringList{QStringLiteral("图片上传 成功！")});   // the red one's
}

void TestPictures::uploadReadByAnotherCopy_data()
{
    QTest::addColumn<QByteArray>("point");
    QTest::addColumn<bool>("newPicture");   // the new picture in its place by then
    QTest::newRow("lock taken") << QByteArray("locked") << false;
    QTest::newRow("new picture written") << QByteArray("picture written") << false;
    QTest::newRow("new thumbnail written") << QByteArray("thumbnail written") << false;
    QTest::newRow("both marked complete") << QByteArray("marked") << false;
    QTest::newRow("picture in its place") << QByteArray("picture in place") << true;
    QTest::newRow("thumbnail in its place") << QByteArray("thumbnail in place") << true;
}

// Another copy sharing the program folder uploads a blue picture over the
// red pair and is stopped (SIGSTOP) after `point`, while this copy shows
// the item in the viewer, the thumbnail list and the manager: they show
// the picture that is there, and take none of the upload's files. The
// upload, resumed, says "图片上传 成功！" and leaves the blue pair and
// nothing else.
void TestPictures::uploadReadByAnotherCopy()
{
    QFETCH(QByteArray, point);
    QFETCH(bool, newPicture);
    const RedPair pair;
    env->messages.clear();
    const qint64 id = env->addItem(QStringLiteral("USP"), QStringLiteral("SP000007"), QStringLiteral("齿轮"));

    testkit::OtherRun upload = stoppedUpload(env->home(), pair, point);
    QVERIFY(upload.stopped());
    const QStringList during = testkit::entries(pictures::folder());
    QVERIFY2(during.contains(QStringLiteral("SPSP000007.jpg.lock")), qPrintable(during.join(' ')));
    {
        TfrmPic_V v;
        v.myFile = pair.file;
        v.show();
        QCOMPARE(v.Image1->pixmap().size(), newPicture ? QSize(300, 100) : QSize(640, 480));
        TfrmPic_L l;
        l.myKind = QStringLiteral("SP");
        l.show();
        auto *tile = l.tiles()->findChild<QLabel *>(QStringLiteral("Img_%1").arg(id));
        QVERIFY(tile);
        QCOMPARE(tile->pixmap().size(), QSize(200, 200));
        TfrmPic_M m;
        m.myFile = pair.file;
        m.show();
        QCOMPARE(m.myWidth, newPicture ? 300 : 640);
    }
    QCOMPARE(testkit::entries(pictures::folder()), during);
    QVERIFY(env->messages.boxes.isEmpty());

    upload.resume();
    QCOMPARE(upload.said(), (QList<QByteArray>{"图片上传 成功！", "done"}));
    QCOMPARE(testkit::fileBytes(pair.file), testkit::fileBytes(pair.blue));
    QCOMPARE(sizeOf(pair.thumb), QSize(200, 200));
    QVERIFY(!reddish(pair.thumb));
    QCOMPARE(testkit::entries(pictures::folder()), pair.both);
}

void TestPictures::uploadMissingItsNewFileFails_data()
{
    QTest::addColumn<bool>("thumbnail");   // the new thumbnail taken away, or the new picture
    QTest::newRow("new picture") << false;
    QTest::newRow("new thumbnail") << true;
}

// While another copy's upload holds the item's pictures, a deletion here
// waits a while and then says that another copy is changing them,
// deleting nothing; a new file of the upload's (the picture or the
// thumbnail) taken away meanwhile by another hand, once both were marked
// complete, makes the upload fail, naming it, and leaves the old pair.
void TestPictures::uploadMissingItsNewFileFails()
{
    QFETCH(bool, thumbnail);
    const RedPair pair;
    env->messages.clear();
    const QByteArray oldPicture = testkit::fileBytes(pair.file), oldThumb = testkit::fileBytes(pair.thumb);

    testkit::OtherRun upload = stoppedUpload(env->home(), pair, "marked");
    QVERIFY(upload.stopped());
    {
        TfrmPic_M m;
        m.myFile = pair.file;
        m.show();
        m.BitBtn4Click();   // 删除
        QCOMPARE(env->messages.boxes.size(), 1);
        QCOMPARE(env->messages.boxes.first().kind, ui::BoxKind::Error);
        QVERIFY2(env->messages.last().contains(QStringLiteral("正被另一个运行中的本软件修改")),
                 qPrintable(env->messages.last()));
        QCOMPARE(testkit::fileBytes(pair.file), oldPicture);
    }
    const QString lost = thumbnail ? pair.thumb : pair.file;
    QVERIFY(QFile::remove(lost + QStringLiteral(".new")));
    upload.resume();
    const QList<QByteArray> said = upload.said();
    QCOMPARE(said.size(), 2);
    const QString box = QString::fromUtf8(said.first());
    // The standard error box, naming the file taken away.
    QVERIFY2(box.startsWith(QStringLiteral("图片 %1 无法保存").arg(QDir::toNativeSeparators(lost))), qPrintable(box));
    QCOMPARE(testkit::fileBytes(pair.file), oldPicture);
    QCOMPARE(testkit::fileBytes(pair.thumb), oldThumb);
    QCOMPARE(testkit::entries(pictures::folder()), pair.both);
}

// 压缩 sizes the picture it compresses, as it is when it is compressed:
// after another copy replaced the 4:3 picture the window shows by one of
// 3:1, 50 % of it keeps 3:1.
void TestPictures::compressSizesFromThePictureThere()
{
    const RedPair pair;
    env->messages.clear();
    TfrmPic_M m;
    m.myFile = pair.file;
    m.show();
    QCOMPARE(m.Image1->pixmap().size(), QSize(640, 480));

    testkit::OtherRun upload({QStringLiteral("--uploader"), env->home(), pair.blue, QStringLiteral("none")},
                             QByteArray("done"), false);
    QCOMPARE(upload.said(), (QList<QByteArray>{"图片上传 成功！", "done"}));
    QCOMPARE(sizeOf(pair.file), QSize(300, 100));

    m.Edit1->setText(QStringLiteral("50"));
    m.BitBtn3Click();
    QCOMPARE(env->messages.texts(), QStringList{QStringLiteral("图片压缩 成功！")});
    QCOMPARE(sizeOf(pair.file), QSize(150, 50));
    QVERIFY(!reddish(pair.file));
    QCOMPARE(m.Image1->pixmap().size(), QSize(150, 50));
    QCOMPARE(testkit::entries(pictures::folder()), pair.both);
}

void TestPictures::percentageTakesDigitsOnly()
{
    TfrmPic_M m;
    m.myFile = pictures::fileOf(QStringLiteral("SP"), QStringLiteral("SP000001"));
    m.show();
    QCOMPARE(m.Edit1->text(), QStringLiteral("100"));
    QCOMPARE(m.Edit1->maxLength(), 4);
    m.Edit1->setFocus();
    QTest::keyClick(m.Edit1, Qt::Key_Backspace);
    QTest::keyClick(m.Edit1, Qt::Key_Backspace);
    QTest::keyClicks(m.Edit1, QStringLiteral("a-5.%x0 7"));
    QCOMPARE(m.Edit1->text(), QStringLiteral("1507"));
    QTest::keyClicks(m.Edit1, QStringLiteral("9"));
    QCOMPARE(m.Edit1->text(), QStringLiteral("1507"));   // at most four digits
    // Enter presses no button: the form stays open, no message.
    QTest::keyClick(m.Edit1, Qt::Key_Return);
    QVERIFY(m.isVisible());
    QCOMPARE(env->messages.boxes.size(), 0);
}

void TestPictures::unreadableFile()
{
    QTemporaryDir src;
    const QString junk = src.filePath(QStringLiteral("junk.jpg"));
    QFile f(junk);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("not a picture");
    f.close();

    TfrmPic_M m;
    m.myFile = pictures::fileOf(QStringLiteral("CL"), QStringLiteral("CL000009"));
    m.myOpen(junk);
    QCOMPARE(env->messages.boxes.size(), 1);
    QCOMPARE(env->messages.boxes[0].kind, ui::BoxKind::Error);
    QVERIFY(m.mySrcFile.isEmpty());
    m.BitBtn2Click();   // nothing chosen, nothing uploaded
    QVERIFY(!QFile::exists(m.myFile));

    // The viewer of an item whose picture file is damaged.
    QDir().mkpath(env->home() + QStringLiteral("Image"));
    QVERIFY(QFile::copy(junk, m.myFile));
    TfrmPic_V v;
    v.myFile = m.myFile;
    v.show();
    QCOMPARE(env->messages.boxes.size(), 2);
    QVERIFY(v.Image1->pixmap().isNull());
}

void TestPictures::tileList()
{
    QList<qint64> ids;
    for (int i = 1; i <= 5; ++i)
        ids << env->addItem(QStringLiteral("UCL"), QStringLiteral("CL00000%1").arg(i), QStringLiteral("钢板%1").arg(i));
    env->addItem(QStringLiteral("UCL"), QStringLiteral("XX000001"), QStringLiteral("别的"));
    env->conn().exec(QStringLiteral("UPDATE UCL SET theDel = '是' WHERE ID = ?"), {ids[2]});
    // A picture with thumbnail for the first item only.
    QTemporaryDir src;
    TfrmPic_M m;
    m.myFile = pictures::fileOf(QStringLiteral("CL"), QStringLiteral("CL000001"));
    m.myOpen(makeJpeg(src.filePath("a.jpg"), 400, 300, Qt::red));
    m.BitBtn2Click();

    TfrmPic_L l;
    l.setWindowTitle(QStringLiteral("材料图片列表"));
    l.myKind = QStringLiteral("CL");
    l.myWhere = QStringLiteral(" AND (theNum LIKE ?)");
    l.myParams = {QStringLiteral("CL%")};
    l.show();

    // Deleted items of the filter are listed too, four to a row.
    const QList<QGroupBox *> boxes = l.tiles()->findChildren<QGroupBox *>();
    QCOMPARE(boxes.size(), 5);
    QStringList titles;
    for (auto *b : boxes)
        titles << b->title();
    QCOMPARE(titles, (QStringList{"CLCL000001", "CLCL000002", "CLCL000003", "CLCL000004", "CLCL000005"}));
    QCOMPARE(boxes[0]->geometry(), QRect(16, 8, 216, 234));
    QCOMPARE(boxes[3]->geometry(), QRect(16 + 3 * 224, 8, 216, 234));
    QCOMPARE(boxes[4]->geometry(), QRect(16, 248, 216, 234));

    // The first tile shows the thumbnail, the others stay empty.
    auto *img1 = boxes[0]->findChild<QLabel *>(QStringLiteral("Img_%1").arg(ids[0]));
    auto *img2 = boxes[1]->findChild<QLabel *>(QStringLiteral("Img_%1").arg(ids[1]));
    QVERIFY(img1 && img2);
    QCOMPARE(img1->geometry(), QRect(8, 16, 200, 200));
    QCOMPARE(img1->pixmap().size(), QSize(200, 200));
    QVERIFY(img2->pixmap().isNull());

    // A click opens the item's picture with its code and name as caption.
    QString caption, file;
    QSize shownSize;
    testkit::whenModal<TfrmPic_V>([&](TfrmPic_V *v) {
        caption = v->windowTitle();
        file = v->myFile;
        shownSize = v->Image1->pixmap().size();
        v->reject();
    });
    QTest::mouseClick(img1, Qt::LeftButton);
    testkit::settle();
    QCOMPARE(caption, QStringLiteral("CL000001 钢板1"));
    QCOMPARE(file, env->home() + QStringLiteral("Image/CLCL000001.jpg"));
    QCOMPARE(shownSize, QSize(400, 300));
}

// An item code is a file name only through pictures::fileOf: separators
// are written as "%2F"/"%5C", so "x/../../../y" stays a name in Image/. A
// picture path outside Image/ is refused before anything is read, written
// or removed.
void TestPictures::codesNeverLeadOutOfTheImageFolder()
{
    QTemporaryDir src;
    const QString red = makeJpeg(src.filePath("red.jpg"), 40, 30, Qt::red);
    const QString hostile = QStringLiteral("x/../../../y");
    const QString file = pictures::fileOf(QStringLiteral("CL"), hostile);
    QCOMPARE(file, env->home() + QStringLiteral("Image/CLx%2F..%2F..%2F..%2Fy.jpg"));
    QCOMPARE(pictures::fileOf(QStringLiteral("SP"), QStringLiteral("a\\b")), env->home() + QStringLiteral("Image/SPa%5Cb.jpg"));
    QCOMPARE(pictures::fileOf(QStringLiteral("CL"), QStringLiteral("..")), env->home() + QStringLiteral("Image/CL...jpg"));
    QVERIFY(pictures::inFolder(file));

    TfrmPic_M m;
    m.myFile = file;
    m.myOpen(red);
    m.BitBtn2Click();
    QCOMPARE(env->messages.texts(), QStringList{QStringLiteral("图片上传 成功！")});
    QVERIFY(QFile::exists(file));
    QVERIFY(QFile::exists(file + QStringLiteral("_YS.jpg")));
    // Nothing beside or above the program folder.
    const QDir home(env->home());
    QVERIFY(!QFile::exists(home.absoluteFilePath(QStringLiteral("../y.jpg"))));
    QVERIFY(!QFile::exists(home.absoluteFilePath(QStringLiteral("../../y.jpg"))));
    QCOMPARE(QDir(env->home() + QStringLiteral("Image")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 2);
    m.BitBtn4Click();
    QVERIFY(!QFile::exists(file));

    // A path given from outside, leading out of Image/: refused whole.
    QTemporaryDir outside;
    const QString victim = outside.filePath(QStringLiteral("victim.jpg"));
    makeJpeg(victim, 10, 10, Qt::blue);
    for (const QString &path : {victim, env->home() + QStringLiteral("Image/../victim.jpg"),
                                env->home() + QStringLiteral("Image/sub/victim.jpg")}) {
        QVERIFY2(!pictures::inFolder(path), qPrintable(path));
        env->messages.clear();
        TfrmPic_M bad;
        bad.myFile = path;
        bad.myOpen(red);
        bad.BitBtn2Click();   // 上传
        bad.BitBtn4Click();   // 删除
        QCOMPARE(env->messages.boxes.size(), path == victim ? 2 : 1);
        for (const ui::Box &b : env->messages.boxes)
            QCOMPARE(b.kind, ui::BoxKind::Error);
    }
    QCOMPARE(sizeOf(victim), QSize(10, 10));
    QVERIFY(!QFile::exists(env->home() + QStringLiteral("victim.jpg")));
    QVERIFY(!QFile::exists(victim + QStringLiteral("_YS.jpg")));
}

void TestPictures::differentCodesNeverShareAFile_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("firstName");   // its picture's file name
    QTest::addColumn<QString>("secondName");
    QTest::newRow("a slash, and spelt as its escape") << "A/1" << "A%2F1" << "CLA%2F1.jpg" << "CLA%252F1.jpg";
    QTest::newRow("a backslash, and spelt as its escape") << "a\\b" << "a%5Cb" << "CLa%5Cb.jpg" << "CLa%255Cb.jpg";
    QTest::newRow("a new line, and spelt as its escape") << "x\ny" << "x%0Ay" << "CLx%0Ay.jpg" << "CLx%250Ay.jpg";
    QTest::newRow("a percent sign, and spelt as its escape") << "%" << "%25" << "CL%.jpg" << "CL%2525.jpg";
    QTest::newRow("a code, and it with its thumbnail's ending")
        << "X" << "X.jpg_YS" << "CLX.jpg" << "CLX.jpg%5FYS.jpg";
    QTest::newRow("a thumbnail's ending, and spelt as its escape")
        << "X.jpg_YS" << "X.jpg%5FYS" << "CLX.jpg%5FYS.jpg" << "CLX.jpg%255FYS.jpg";
    // Codes that clash with nothing keep the names they always had.
    QTest::newRow("letters and digits") << "CL000001" << "000123" << "CLCL000001.jpg" << "CL000123.jpg";
    QTest::newRow("percent signs standing for nothing") << "50%" << "A%41" << "CL50%.jpg" << "CLA%41.jpg";
    QTest::newRow("Chinese, dots and dashes") << "钢板-1.2" << "x.jpg" << "CL钢板-1.2.jpg" << "CLx.jpg.jpg";
    QTest::newRow("almost a thumbnail's ending") << "X.jpg_YS2" << "X.JPG_YS" << "CLX.jpg_YS2.jpg" << "CLX.JPG_YS.jpg";
}

// Two codes that differ have pictures of their own, and thumbnails of their
// own apart from every picture: each code's picture uploaded reads back
// its own in the manager, the viewer and the list.
void TestPictures::differentCodesNeverShareAFile()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, firstName);
    QFETCH(QString, secondName);
    const QString file1 = pictures::fileOf(QStringLiteral("CL"), first);
    const QString file2 = pictures::fileOf(QStringLiteral("CL"), second);
    QCOMPARE(file1, pictures::folder() + firstName);
    QCOMPARE(file2, pictures::folder() + secondName);

    QTemporaryDir src;
    const QString red = makeJpeg(src.filePath("red.jpg"), 64, 48, Qt::red);
    const QString blue = makeJpeg(src.filePath("blue.jpg"), 30, 10, Qt::blue);
    const qint64 id1 = env->addItem(QStringLiteral("UCL"), first, QStringLiteral("钢板"));
    const qint64 id2 = env->addItem(QStringLiteral("UCL"), second, QStringLiteral("螺丝"));
    for (const auto &[file, picture] : {std::pair{file1, red}, std::pair{file2, blue}}) {
        TfrmPic_M m;
        m.myFile = file;
        m.show();
        m.myOpen(picture);
        m.BitBtn2Click();
    }
    QCOMPARE(env->messages.texts(), (QStringList{"图片上传 成功！", "图片上传 成功！"}));
    QStringList four{firstName, firstName + QStringLiteral("_YS.jpg"), secondName, secondName + QStringLiteral("_YS.jpg")};
    QStringList there = testkit::entries(pictures::folder());
    four.sort();
    there.sort();
    QCOMPARE(there, four);

    for (const auto &[file, size] : {std::pair{file1, QSize(64, 48)}, std::pair{file2, QSize(30, 10)}}) {
        TfrmPic_M m;
        m.myFile = file;
        m.show();
        QCOMPARE(m.Image1->pixmap().size(), size);
        TfrmPic_V v;
        v.myFile = file;
        v.show();
        QCOMPARE(v.Image1->pixmap().size(), size);
        QCOMPARE(reddish(pictures::thumbOf(file)), file == file1);
    }
    TfrmPic_L l;
    l.myKind = QStringLiteral("CL");
    l.show();
    for (const auto &[id, isRed] : {std::pair{id1, true}, std::pair{id2, false}}) {
        auto *tile = l.tiles()->findChild<QLabel *>(QStringLiteral("Img_%1").arg(id));
        QVERIFY(tile);
        const QImage shown = tile->pixmap().toImage();
        QCOMPARE(shown.size(), QSize(200, 200));
        QCOMPARE(shown.pixelColor(100, 100).red() > 200, isRed);
    }
    QCOMPARE(env->messages.boxes.size(), 2);
}

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--uploader") == 0)
        return uploader(argc, argv);
    QApplication app(argc, argv);
    TestPictures test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_pictures.moc"
