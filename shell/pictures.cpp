#include "shell/pictures.h"

#include "platform/msgbox.h"
#include "shell/datamodule/dm.h"
#include "shell/datamodule/runvalues.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollArea>
#include <QVBoxLayout>

#include <QDeadlineTimer>
#include <QThread>

#include <cerrno>
#include <cstdio>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Locks of an open file description: two windows of one program lock
// against each other as two copies do.
#ifndef F_OFD_SETLK
#define F_OFD_SETLK F_SETLK
#endif

namespace pictures {

QString folder()
{
    return rt.theAppPath + QStringLiteral("Image/");
}

namespace {

// A character of a code that no file name takes as it is: a path
// separator or a control character.
bool neverInAName(QChar ch)
{
    return ch == QLatin1Char('/') || ch == QLatin1Char('\\') || ch.unicode() < 0x20 || ch.unicode() == 0x7f;
}

// Whether "%" followed by `two` in a picture's name stands for a
// character of the code: the two upper-case hex digits of a character
// never in a name, of "%" itself or of "_".
bool standsForACharacter(QStringView two)
{
    const auto digit = [](QChar d) {
        const char16_t u = d.unicode();
        return u >= u'0' && u <= u'9' ? int(u - u'0') : u >= u'A' && u <= u'F' ? int(u - u'A' + 10) : -1;
    };
    if (two.size() != 2 || digit(two[0]) < 0 || digit(two[1]) < 0)
        return false;
    const QChar c(char16_t(digit(two[0]) * 16 + digit(two[1])));
    return neverInAName(c) || c == QLatin1Char('%') || c == QLatin1Char('_');
}

} // namespace

QString fileOf(const QString &kind, const QString &code)
{
    // The "_" of a code ending like a thumbnail's name less its ".jpg":
    // otherwise its picture would be the thumbnail of the code before it.
    const QString thumbEnd = QStringLiteral(".jpg_YS");
    const qsizetype thumbUnderscore = code.endsWith(thumbEnd) ? code.size() - 3 : -1;
    QString name = kind;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar ch = code.at(i);
        if (neverInAName(ch) || i == thumbUnderscore
            || (ch == QLatin1Char('%') && standsForACharacter(QStringView(code).mid(i + 1, 2))))
            name += QStringLiteral("%%1").arg(ch.unicode(), 2, 16, QLatin1Char('0')).toUpper();
        else
            name += ch;
    }
    return folder() + name + QStringLiteral(".jpg");
}

bool inFolder(const QString &file)
{
    if (file.isEmpty())
        return false;
    const QFileInfo f(QDir::cleanPath(QFileInfo(file).absoluteFilePath()));
    const QString home = QDir::cleanPath(QFileInfo(folder()).absoluteFilePath());
    return f.fileName() != QLatin1String("..") && f.fileName() != QLatin1String(".")
           && f.absolutePath() == home;
}

void checkInFolder(const QString &file)
{
    if (!inFolder(file))
        throw std::runtime_error(QStringLiteral("图片文件 %1 不在图片文件夹 %2 中")
                                     .arg(QDir::toNativeSeparators(file), QDir::toNativeSeparators(folder()))
                                     .toStdString());
}

QString thumbOf(const QString &file)
{
    return file + QStringLiteral("_YS.jpg");
}

QImage loadJpeg(const QString &file)
{
    QImageReader reader(file, "jpeg");
    QImage img = reader.read();
    if (img.isNull())
        throw std::runtime_error(
            QStringLiteral("图片 %1 无法读取：%2").arg(QDir::toNativeSeparators(file), reader.errorString()).toStdString());
    return img;
}

namespace {

QImage stretched(const QImage &img, int width, int height)
{
    return img.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

[[noreturn]] void cannotSave(const QString &file)
{
    throw std::runtime_error(QStringLiteral("图片 %1 无法保存").arg(QDir::toNativeSeparators(file)).toStdString());
}

// Every picture file is written whole or not at all: into a new file beside
// it, which takes its name only when complete (a failure leaves the file
// that was there).
void saveJpeg(const QImage &img, const QString &file)
{
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly) || !img.save(&out, "jpeg", 100) || !out.commit())
        cannotSave(file);
}

// The bytes of `from` as the picture file `file`. False when `from` cannot
// be read or `file` cannot be written.
bool copyWhole(const QString &from, const QString &file)
{
    QFile in(from);
    QSaveFile out(file);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
        return false;
    char buffer[64 * 1024];
    for (qint64 n; (n = in.read(buffer, sizeof buffer)) != 0;)
        if (n < 0 || out.write(buffer, n) != n)
            return false;
    return out.commit();
}

// The 200 × 200 thumbnail of the picture file `picture`, written as `thumb`.
void saveThumb(const QString &picture, const QString &thumb)
{
    saveJpeg(stretched(loadJpeg(picture), 200, 200), thumb);
}

// Each point a change passes, named to a test that stops the program there
// (setPointHook).
void (*g_pointHook)(const char *) = nullptr;

void point(const char *name)
{
    if (g_pointHook)
        g_pointHook(name);
}

QString nextOf(const QString &file)
{
    return file + QStringLiteral(".new");
}

QString markOf(const QString &file)
{
    return file + QStringLiteral(".pair");
}

QString lockOf(const QString &file)
{
    return file + QStringLiteral(".lock");
}

// Puts `from` in the place of `to`. False when it cannot, or when `from`
// is not there.
bool putInPlace(const QString &from, const QString &to)
{
    const QByteArray f = QFile::encodeName(from), t = QFile::encodeName(to);
    return ::rename(f.constData(), t.constData()) == 0;
}

// The lock of one item's pictures: the file "<picture>.lock" beside the
// picture, with an advisory lock of the open file. A change of the
// pictures (an upload, a compression, a deletion) holds it from before its
// first new file to after the last takes its place, so that no other copy
// of the program takes its files for those of a dead one; a clean-up holds
// it while it completes or undoes what a dead change left. Its holder
// removes the file before letting it go, and it is taken only while its
// name still leads to the file locked. Never opened through a link.
class PictureLock {
public:
    explicit PictureLock(const QString &file) : m_path(QFile::encodeName(lockOf(file))) {}
    ~PictureLock()
    {
        if (m_fd < 0)
            return;
        ::unlink(m_path.constData());
        ::close(m_fd);
    }
    PictureLock(const PictureLock &) = delete;
    PictureLock &operator=(const PictureLock &) = delete;

    enum class Result { Held, Busy, Unusable };
    // Waits up to `ms` for it.
    Result take(int ms)
    {
        QDeadlineTimer until(ms);
        for (;;) {
            // Made as the pictures are, for whoever may change them.
            const int fd = ::open(m_path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK,
                                  0666);
            if (fd < 0)
                return Result::Unusable;
            struct flock fl {};
            fl.l_type = F_WRLCK;
            fl.l_whence = SEEK_SET;
            const int locked = ::fcntl(fd, F_OFD_SETLK, &fl) == 0 ? 0 : errno;
            struct stat mine {}, named {};
            if (locked == 0 || (locked != EAGAIN && locked != EACCES && locked != EINTR)) {
                // Held (or no locks on this file system: then as before,
                // alone): the name must still lead to this file.
                if (::fstat(fd, &mine) != 0 || !S_ISREG(mine.st_mode) || mine.st_nlink > 1) {
                    ::close(fd);
                    return Result::Unusable;
                }
                if (::lstat(m_path.constData(), &named) == 0 && named.st_dev == mine.st_dev
                    && named.st_ino == mine.st_ino) {
                    m_fd = fd;
                    return Result::Held;
                }
                ::close(fd);   // removed by its holder meanwhile: a new one
                continue;
            }
            ::close(fd);
            if (until.hasExpired())
                return Result::Busy;
            QThread::msleep(10);
        }
    }

private:
    QByteArray m_path;
    int m_fd = -1;
};

// Something a change of the item's pictures left beside them.
bool leftovers(const QString &file)
{
    for (const QString &name : {nextOf(file), nextOf(thumbOf(file)), markOf(file), lockOf(file)}) {
        const QFileInfo left(name);
        if (left.exists() || left.isSymLink())
            return true;
    }
    return false;
}

// Completes a replacement that a dead change cut short when its mark is
// there, and undoes it (removes its new files) when it is not. The caller
// holds the item's lock.
bool settleHeld(const QString &file)
{
    const QString picture = nextOf(file), thumb = nextOf(thumbOf(file)), mark = markOf(file);
    const bool newPicture = QFileInfo::exists(picture), newThumb = QFileInfo::exists(thumb);
    // The new picture takes its place before the new thumbnail: a new
    // picture still waiting without its thumbnail lost its pair.
    if (!QFileInfo::exists(mark) || (newPicture && !newThumb)) {
        // Not both complete: the old pair stays.
        if (newPicture)
            QFile::remove(picture);
        if (newThumb)
            QFile::remove(thumb);
        return !QFileInfo::exists(mark) || QFile::remove(mark);
    }
    if (newPicture && !putInPlace(picture, file))
        return false;
    if (newThumb)
        return putInPlace(thumb, thumbOf(file)) && QFile::remove(mark);
    // Both new files gone from beside the pair: in their places, or the
    // new thumbnail lost once the new picture was in its place. The
    // thumbnail is made again from the picture there.
    try {
        if (QFileInfo::exists(file))
            saveThumb(file, thumbOf(file));
    } catch (const std::exception &) {
        return false;
    }
    return QFile::remove(mark);
}

// How long a change waits for another copy's change of the same pictures.
constexpr int kChangeWaitMs = 5000;

// A change of an item's pictures: holds their lock, waiting for another
// copy's change for up to kChangeWaitMs, and settles what a dead one left
// first. Throws (the error box's text) when the lock cannot be had.
class Change {
public:
    explicit Change(const QString &file) : m_lock(file)
    {
        switch (m_lock.take(kChangeWaitMs)) {
        case PictureLock::Result::Held:
            break;
        case PictureLock::Result::Busy:
            throw std::runtime_error(QStringLiteral("图片 %1 正被另一个运行中的本软件修改，这次没有改动图片，请稍后再试")
                                         .arg(QDir::toNativeSeparators(file))
                                         .toStdString());
        case PictureLock::Result::Unusable:
            throw std::runtime_error(QStringLiteral("图片 %1 旁的锁文件 %2 无法使用，这次没有改动图片")
                                         .arg(QDir::toNativeSeparators(file), QDir::toNativeSeparators(lockOf(file)))
                                         .toStdString());
        }
        point("locked");
        if (!settleHeld(file))
            cannotSave(file);
    }

private:
    PictureLock m_lock;
};

// Item table of a picture kind; the kind is spliced into statements.
QString itemTable(const QString &kind)
{
    if (kind != QLatin1String("CL") && kind != QLatin1String("SP"))
        throw std::runtime_error(QStringLiteral("未知的图片种类 %1").arg(kind).toStdString());
    return QLatin1Char('U') + kind;
}

QLabel *pictureArea(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);   // unscaled, from the top left corner
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    return label;
}

} // namespace

void setPointHook(void (*hook)(const char *))
{
    g_pointHook = hook;
}

bool settle(const QString &file)
{
    if (!leftovers(file))
        return true;
    // A change running in another copy holds the lock: its files are its
    // own, and stay.
    PictureLock lock(file);
    return lock.take(0) == PictureLock::Result::Held && settleHeld(file);
}

// The picture copied from `from` and its thumbnail in place of the pair
// there, as a pair. False when `from` cannot be read or the picture cannot
// be written: the old pair stays. Throws when the thumbnail cannot be made
// or a new file is not there to take its place (the old pair stays), or
// when the new thumbnail, lost once the new picture took its place, cannot
// be made again (whoever next reads the pictures makes it). The caller
// holds the item's lock (Change).
bool replacePair(const QString &from, const QString &file)
{
    const QString picture = nextOf(file), thumb = nextOf(thumbOf(file)), mark = markOf(file);
    const auto undo = [&] {
        QFile::remove(mark);
        QFile::remove(picture);
        QFile::remove(thumb);
    };
    if (!copyWhole(from, picture)) {
        undo();
        return false;
    }
    point("picture written");
    try {
        saveThumb(picture, thumb);
    } catch (...) {
        undo();
        throw;
    }
    point("thumbnail written");
    QFile m(mark);
    if (!m.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        undo();
        cannotSave(mark);
    }
    m.close();
    point("marked");
    // Each new file must be there to take its place: one gone (taken away
    // by another hand) fails the upload before either has taken its place.
    if (!QFileInfo::exists(picture) || !QFileInfo::exists(thumb)) {
        const QString lost = QFileInfo::exists(picture) ? thumbOf(file) : file;
        undo();
        cannotSave(lost);
    }
    if (!putInPlace(picture, file)) {
        undo();
        cannotSave(file);
    }
    point("picture in place");
    if (!putInPlace(thumb, thumbOf(file)))
        saveThumb(file, thumbOf(file));   // lost since: made again (marked: by the next to look when this fails)
    point("thumbnail in place");
    QFile::remove(mark);
    return true;
}

} // namespace pictures

// ---- TfrmPic_M ---------------------------------------------------------------

TfrmPic_M::TfrmPic_M(QWidget *parent) : QDialog(parent)
{
    resize(700, 600);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    Image1 = pictures::pictureArea(this);
    layout->addWidget(Image1, 1);

    auto *bar = new QWidget(this);
    bar->setFixedHeight(48);
    auto *row = new QHBoxLayout(bar);
    auto button = [&](const QString &text) {
        auto *b = new QPushButton(text, bar);
        b->setAutoDefault(false);   // Enter in the percentage presses nothing
        row->addWidget(b);
        return b;
    };
    BitBtn1 = button(QStringLiteral("打开"));
    BitBtn2 = button(QStringLiteral("上传"));
    row->addWidget(new QLabel(QStringLiteral("压缩比例："), bar));
    Edit1 = new QLineEdit(QStringLiteral("100"), bar);
    Edit1->setMaxLength(4);
    Edit1->setFixedWidth(48);
    Edit1->installEventFilter(this);
    row->addWidget(Edit1);
    row->addWidget(new QLabel(QStringLiteral("%"), bar));
    BitBtn3 = button(QStringLiteral("压缩"));
    BitBtn4 = button(QStringLiteral("删除"));
    BitBtn5 = button(QStringLiteral("退出"));
    row->addStretch(1);
    layout->addWidget(bar);

    connect(BitBtn1, &QPushButton::clicked, this, &TfrmPic_M::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TfrmPic_M::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &TfrmPic_M::BitBtn3Click);
    connect(BitBtn4, &QPushButton::clicked, this, &TfrmPic_M::BitBtn4Click);
    connect(BitBtn5, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmPic_M::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (!m_shown) {
        m_shown = true;
        ui::guarded(this, [this] { myLoadImg(); });
    }
}

// The percentage takes digits, Backspace and Enter; other typed characters
// are dropped.
bool TfrmPic_M::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == Edit1 && e->type() == QEvent::KeyPress) {
        const auto *k = static_cast<QKeyEvent *>(e);
        const QString t = k->text();
        const bool allowed = t.isEmpty() || (t.size() == 1 && t[0] >= QLatin1Char('0') && t[0] <= QLatin1Char('9'))
                             || k->key() == Qt::Key_Backspace || k->key() == Qt::Key_Return
                             || k->key() == Qt::Key_Enter;
        if (!allowed)
            return true;
    }
    return QDialog::eventFilter(watched, e);
}

void TfrmPic_M::myShow(const QImage &img)
{
    Image1->setPixmap(QPixmap::fromImage(img));
}

void TfrmPic_M::myLoadImg()
{
    pictures::checkInFolder(myFile);
    pictures::settle(myFile);
    if (!QFile::exists(myFile))
        return;
    const QImage img = pictures::loadJpeg(myFile);
    myShow(img);
    myWidth = img.width();
    myHeight = img.height();
}

void TfrmPic_M::myOpen(const QString &file)
{
    ui::guarded(this, [&] {
        myShow(pictures::loadJpeg(file));
        mySrcFile = file;
    });
}

void TfrmPic_M::BitBtn1Click()
{
    const QString file = ui::openFileName(this, QString(), QString(), QStringLiteral("*.jpg"));
    if (!file.isEmpty())
        myOpen(file);
}

void TfrmPic_M::BitBtn2Click()
{
    if (mySrcFile.isEmpty())
        return;
    ui::guarded(this, [this] {
        pictures::checkInFolder(myFile);
        QDir().mkpath(QFileInfo(myFile).absolutePath());
        bool replaced = true;
        {
            // The new picture and its thumbnail take the place of the old
            // pair together, under the item's lock; a file that fails to be
            // copied leaves the old pair as it was.
            const pictures::Change change(myFile);
            if (QFileInfo(mySrcFile).canonicalFilePath() == QFileInfo(myFile).canonicalFilePath()) {
                // The picture itself again: only its thumbnail is new.
                pictures::saveThumb(myFile, pictures::thumbOf(myFile));
            } else {
                replaced = pictures::replacePair(mySrcFile, myFile);
            }
        }
        if (!replaced) {
            ui::info(this, QStringLiteral("图片上传 失败！"));
            return;
        }
        ui::info(this, QStringLiteral("图片上传 成功！"));
        myLoadImg();
    });
}

void TfrmPic_M::BitBtn3Click()
{
    if (myWidth == 0 || myHeight == 0 || Edit1->text().isEmpty())
        return;
    const int p = Edit1->text().toInt();
    if (p < 1 || !QFile::exists(myFile))
        return;
    ui::guarded(this, [&] {
        pictures::checkInFolder(myFile);
        {
            const pictures::Change change(myFile);
            if (!QFile::exists(myFile))
                return;
            // Sized from the picture as it is now: another copy may have
            // replaced the one shown.
            const QImage img = pictures::loadJpeg(myFile);
            const int height = p * img.height() / 100;
            const int width = p * img.width() / 100;
            if (width < 1 || height < 1)
                return;   // no picture of that size can be written
            pictures::saveJpeg(pictures::stretched(img, width, height), myFile);
        }
        ui::info(this, QStringLiteral("图片压缩 成功！"));
        myLoadImg();
    });
}

void TfrmPic_M::BitBtn4Click()
{
    if (!pictures::inFolder(myFile)) {
        if (QFile::exists(myFile))
            ui::guarded(this, [this] { pictures::checkInFolder(myFile); });
        return;
    }
    if (!QFile::exists(myFile) && !pictures::leftovers(myFile))
        return;
    bool deleted = false;
    ui::guarded(this, [&] {
        const pictures::Change change(myFile);
        if (!QFile::exists(myFile))
            return;
        QFile::remove(myFile);
        QFile::remove(pictures::thumbOf(myFile));
        deleted = true;
    });
    if (!deleted)
        return;
    ui::info(this, QStringLiteral("图片删除 成功！"));
    Image1->clear();
    myWidth = myHeight = 0;
    ui::guarded(this, [this] { myLoadImg(); });
}

// ---- TfrmPic_V ---------------------------------------------------------------

TfrmPic_V::TfrmPic_V(QWidget *parent) : QDialog(parent)
{
    resize(700, 600);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Image1 = pictures::pictureArea(this);
    layout->addWidget(Image1);
}

void TfrmPic_V::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (m_shown)
        return;
    m_shown = true;
    if (pictures::inFolder(myFile))
        pictures::settle(myFile);
    if (QFile::exists(myFile))
        ui::guarded(this, [this] {
            pictures::checkInFolder(myFile);
            Image1->setPixmap(QPixmap::fromImage(pictures::loadJpeg(myFile)));
        });
}

// ---- TfrmPic_L ---------------------------------------------------------------

TfrmPic_L::TfrmPic_L(QWidget *parent) : QDialog(parent)
{
    resize(960, 530);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    m_tiles = new QWidget;
    scroll->setWidget(m_tiles);
    layout->addWidget(scroll);
}

void TfrmPic_L::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (!m_shown) {
        m_shown = true;
        ui::guarded(this, [this] { myList(); });
    }
}

// Every item of the filter, deleted ones included, four tiles a row.
void TfrmPic_L::myList()
{
    db::Query q(frmDM->ADOConnection1);
    const QString sql = QStringLiteral("SELECT ID, theNum FROM %1 WHERE (ID > 0) ").arg(pictures::itemTable(myKind)) + myWhere
                        + QStringLiteral(" ORDER BY ID");
    q.open(sql, myParams);
    for (int i = 0; i < q.recordCount(); ++i) {
        q.moveTo(i);
        myImage(q.field(QStringLiteral("ID")), q.field(QStringLiteral("theNum")), (i / 4) * 240 + 8,
                (i % 4) * 224 + 16);
    }
    const int rows = (q.recordCount() + 3) / 4;
    m_tiles->resize(4 * 224 + 16, rows * 240 + 8);
}

void TfrmPic_L::myImage(const QString &ID, const QString &caption, int top, int left)
{
    auto *box = new QGroupBox(myKind + caption, m_tiles);
    box->setGeometry(left, top, 216, 234);
    auto *img = new QLabel(box);
    img->setObjectName(QStringLiteral("Img_") + ID);
    img->setGeometry(8, 16, 200, 200);
    img->setAlignment(Qt::AlignCenter);
    img->installEventFilter(this);
    // Only the thumbnail is read here, never the picture itself.
    const QString file = pictures::fileOf(myKind, caption);
    const QString thumb = pictures::thumbOf(file);
    if (pictures::inFolder(file))
        pictures::settle(file);
    if (pictures::inFolder(thumb) && QFile::exists(thumb))
        img->setPixmap(QPixmap::fromImage(pictures::loadJpeg(thumb)));
    box->show();
}

bool TfrmPic_L::eventFilter(QObject *watched, QEvent *e)
{
    if (e->type() == QEvent::MouseButtonRelease && watched->objectName().startsWith(QLatin1String("Img_"))) {
        // The picture opens in a dialog once the click's handling is over.
        ui::later(watched, [this, watched] { myClick(watched); });
        return true;
    }
    return QDialog::eventFilter(watched, e);
}

void TfrmPic_L::myClick(QObject *img)
{
    const QString name = img->objectName();
    if (name.size() <= 4)
        return;
    const QString id = name.mid(4);
    ui::guarded(this, [&] {
        db::Query q(frmDM->ADOConnection1);
        const QString sql = QStringLiteral("SELECT theNum, theName FROM %1 WHERE (ID = ?)").arg(pictures::itemTable(myKind));
        q.open(sql, {id});
        const QString code = q.field(QStringLiteral("theNum"));
        TfrmPic_V view(this);
        view.setWindowTitle(code + QLatin1Char(' ') + q.field(QStringLiteral("theName")));
        view.myFile = pictures::fileOf(myKind, code);
        ui::exec(view);
    });
}
