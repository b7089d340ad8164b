#pragma once
// Item pictures: one JPEG per material or product in the folder "Image"
// below the program folder, named kind + item code + ".jpg" ("CL" for a
// material, "SP" for a product), with a 200 × 200 thumbnail named after the
// picture file plus "_YS.jpg". Nothing about pictures is in the database.
//
// TfrmPic_M manages the picture of one item, TfrmPic_V shows it, TfrmPic_L
// shows the thumbnails of a list of items.

#include "platform/db.h"

#include <QDialog>
#include <QImage>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace pictures {

// The folder of the pictures: program folder + "Image/".
QString folder();
// Picture file of an item: program folder + "Image/" + kind + code + ".jpg".
// This is the one place where an item code becomes a file name, and codes
// that differ never share one. A path separator ("/" or "\\") or a control
// character in the code is written as "%" and its two upper-case hex
// digits, so no code leads out of the folder ("x/../y" gives
// "Image/CLx%2F..%2Fy.jpg"); so is a "%" followed by two such digits that
// stand for one of them, for "%" or for "_" ("A%2F1" gives "CLA%252F1.jpg",
// apart from "A/1"), and the "_" of a code ending in ".jpg_YS", whose
// picture would otherwise be the thumbnail of the code before it
// ("X.jpg_YS" gives "CLX.jpg%5FYS.jpg"). Every other code, every code of
// letters and digits among them, is written as it is.
QString fileOf(const QString &kind, const QString &code);
// Its thumbnail: the picture file's name + "_YS.jpg".
QString thumbOf(const QString &file);
// True when `file` lies directly in the picture folder. Every picture read,
// written or deleted is checked with this first.
bool inFolder(const QString &file);
// Throws (the standard error box's text) when `file` is not in the folder.
void checkInFolder(const QString &file);
// Loads a JPEG file; throws when the file cannot be read as a JPEG.
QImage loadJpeg(const QString &file);

// A picture and its thumbnail are replaced as a pair. The new two are
// written whole beside them ("<picture>.new", "<thumbnail>.new"), then a
// mark "<picture>.pair" says both are complete, then each takes its place
// and the mark goes. Every change of an item's pictures (an upload, a
// compression, a deletion) holds the item's lock, the file
// "<picture>.lock" locked, from before its first new file to after the
// last took its place. settle() completes a replacement that a dead change
// cut short (a kill, a crash) when its mark is there and undoes it
// (removes the new files) when it is not, or when the new thumbnail is
// gone while the new picture still waits (the picture takes its place
// first), so a reader finds the old pair or the new one; with its mark and
// both new files gone it makes the thumbnail again from the picture there.
// It touches nothing while a change in another copy holds the lock. Every
// reader and writer of an item's pictures settles them first. True when
// nothing is left to complete.
bool settle(const QString &file);
// Tests only: called with the name of each point of a change as it passes it
// ("locked", and for a replacement "picture written", "thumbnail written",
// "marked", "picture in place", "thumbnail in place"), so a test can stop
// the program there.
void setPointHook(void (*hook)(const char *point));

} // namespace pictures

class TfrmPic_M : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPic_M(QWidget *parent = nullptr);

    QString myFile;     // the item's picture file, set by the opener
    QString mySrcFile;  // the file chosen with 打开
    int myWidth = 0;    // size of the picture last shown from myFile
    int myHeight = 0;

    void myLoadImg();

    // 打开 with the file already chosen (the button asks for it).
    void myOpen(const QString &file);
    void BitBtn1Click();   // 打开
    void BitBtn2Click();   // 上传
    void BitBtn3Click();   // 压缩
    void BitBtn4Click();   // 删除

    QLabel *Image1 = nullptr;       // the picture area
    QLineEdit *Edit1 = nullptr;     // compression percentage
    QPushButton *BitBtn1 = nullptr, *BitBtn2 = nullptr, *BitBtn3 = nullptr, *BitBtn4 = nullptr,
                *BitBtn5 = nullptr;

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void myShow(const QImage &img);
    bool m_shown = false;
};

class TfrmPic_V : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPic_V(QWidget *parent = nullptr);

    QString myFile;   // the picture to show, set by the opener
    QLabel *Image1 = nullptr;

protected:
    void showEvent(QShowEvent *e) override;

private:
    bool m_shown = false;
};

class TfrmPic_L : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPic_L(QWidget *parent = nullptr);

    QString myKind;       // "CL" or "SP"
    QString myWhere;      // the opener's filter: clauses beginning " AND (", values as `?`
    db::Params myParams;  // the values of myWhere

    // Adds the tile of one item at the given place.
    void myImage(const QString &ID, const QString &caption, int top, int left);
    // Opens the picture of the tile whose picture box is `img` ("Img_" + ID).
    void myClick(QObject *img);

    QWidget *tiles() const { return m_tiles; }

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void myList();
    QWidget *m_tiles = nullptr;
    bool m_shown = false;
};
