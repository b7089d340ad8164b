#pragma once
// Opening the windows of the main menu.
//
// Every window that a menu command opens is registered here under its form
// class name ("TfrmCG_M"); the menu table (shell/schema/menu.h) says whether
// it opens as a modal dialog or as a maximized MDI child. A window is wired
// by one line in app::registerForms() (app/formlist.cpp):
//
//     forms::add<TfrmCG_M>("TfrmCG_M", &frmCG_M);
//
// The class needs a constructor taking the owner `QWidget *`. Dialogs derive
// from QDialog; MDI windows are plain widgets. The optional form variable
// (a QPointer) is set to the instance created last, the way other windows
// reach it. A command whose class is not registered does nothing.

#include <QDate>
#include <QDialog>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

class QDateEdit;
class QHBoxLayout;
class QPushButton;
class QLineEdit;
class QMdiArea;
class QMdiSubWindow;

namespace forms {

// A dialog whose FormShow runs each time the program shows it (not when the
// window system merely exposes it again).
class TDialog : public QDialog {
public:
    using QDialog::QDialog;
    virtual void FormShow() {}

protected:
    void showEvent(QShowEvent *event) override;
};

// Esc, 退出 and the close box of a dialog that takes input all come to its
// reject(), which hands them here. With nothing unsaved the dialog closes at
// once; otherwise, once the key or click that led here has been handled, a
// question asks "<what> 尚未保存，确认要放弃录入的内容吗？" (caption 退出,
// 是/否, 否 first), and only 是 closes the dialog. While the question waits
// or shows, another Esc or click asks nothing more.
class DiscardQuestion {
public:
    void closeOrAsk(QDialog *dialog, bool unsaved, const QString &what);

private:
    bool m_asking = false;
};

// The bottom row of a dialog: the action button (object name "BitBtn1") and
// "退出" ("BitBtn2", closes the dialog), right-aligned. With enterActs false
// neither button is pressed by Enter in a field.
QHBoxLayout *buttonRow(QDialog *dialog, const QString &action, QPushButton **actionButton, QPushButton **closeButton,
                       bool enterActs = true);

using Factory = std::function<QWidget *(QWidget *owner)>;

// Registers (or replaces) the factory of a form class.
void registerForm(const QString &className, Factory factory);
bool isRegistered(const QString &className);
// Creates a new instance owned by `owner`; nullptr when not registered.
QWidget *create(const QString &className, QWidget *owner);
// The window of a class that create() made last, null once it is closed and
// freed: the form variable of every registered class. Windows that are one
// shared class driven by a table of descriptions (the document lists, the
// statistics) have no variable of their own and are reached this way.
QWidget *last(const QString &className);
template <class T>
T *last(const QString &className)
{
    return qobject_cast<T *>(last(className));
}

template <class T>
void add(const QString &className)
{
    registerForm(className, [](QWidget *owner) -> QWidget * { return new T(owner); });
}

template <class T>
void add(const QString &className, QPointer<T> *formVariable)
{
    registerForm(className, [formVariable](QWidget *owner) -> QWidget * {
        T *w = new T(owner);
        *formVariable = w;
        return w;
    });
}

// Shows a modal dialog centred on its owner; once the user has closed it,
// it is freed (when the opening handler has returned) and its form
// variable turns null. While it shows, a close or deletion of the window
// that opened it, or of the dialog, waits (ui::exec).
void showDialog(QDialog *dialog);
// Shows a widget as a maximized MDI child of `area` that frees itself when
// closed.
QMdiSubWindow *showWindow(QMdiArea *area, QWidget *window);

// Limits what the user types into a text field to `maxBytes` bytes of GBK
// text (a Chinese character counts two bytes, a letter or digit one) and,
// when `allowed` is given, to texts matching that pattern ("[0-9.]*").
// Text the program sets is never cut (QLineEdit::setMaxLength would cut it):
// what is stored stays what the user saw. Typed after it, the limit holds:
// a filled text longer than the limit may be shortened or edited in place,
// never made longer. Fields limited this way must not use setMaxLength or
// another validator, nor setModified (the limit tells what the program set
// from what was typed by it).
void limitBytes(QLineEdit *edit, int maxBytes, const QString &allowed = QString());

// Password fields show "@" for every character.
void makePasswordField(QLineEdit *edit, int maxBytes);

// A date picker of the documents, lists, statistics and reports: "yyyy-MM-dd"
// with a calendar, showing `date` and keeping to the dates the program
// works in (dm::kFirstWorkDate to dm::kLastWorkDate): a date outside can be
// neither chosen nor typed, so every document dated in one can be shown by
// every list and report.
QDateEdit *datePicker(QWidget *parent, const QDate &date = QDate());

// The calendar a date picker pops up names months and weekdays in Chinese
// and starts the week on Monday, whatever the machine's locale (the
// program's default locale, which decides how texts sort, stays as it is).
// Every picker made by datePicker has it; the picker must have its calendar
// popup switched on first.
void chineseCalendar(QDateEdit *picker);

} // namespace forms
