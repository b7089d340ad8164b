#pragma once
// A window is never freed under its own action.
//
// An action that lets events through (a progress bar repainting between
// statements, a modal box or dialog with its own event loop) can receive a
// close that is not the user's: close() of the window or of its MDI
// subwindow from a timer, as an ending desktop session may send,
// QMdiArea::closeAllSubWindows(), or a deleteLater. A window freed then
// would be freed in the middle of the action, which goes on using it; a
// dialog on the action's stack would be freed with its parent, and freed
// again when the action returns.
//
// While a Busy lives, the widget given and every widget above it hold such
// closes: a close of a window, or of a widget that frees itself when closed
// (an MDI window and its subwindow), is ignored and a deferred deletion kept
// back. When the last Busy over a widget ends, what was held happens: the
// window closes as it would have (a window that frees itself when closed is
// freed once the running handler has returned to the event loop) or it is
// freed as its deferred deletion would have freed it, once that handler has
// returned. The action itself always runs to its end on a live window.
//
//     void Window::BitBtn1Click()
//     {
//         ui::Busy busy(this);
//         ...   // processEvents
//     }
//
// Every nested event loop of the program (a box, a dialog, a file dialog, a
// lookup, a form, a print preview, a popup menu) runs through exec() or the
// file functions below, which hold the window that opened the loop and the
// dialog itself until the loop has returned.

#include <QPointer>
#include <QString>
#include <QVector>

class QAction;
class QDialog;
class QMenu;
class QObject;
class QPoint;
class QWidget;

namespace ui {

class Busy {
public:
    explicit Busy(QWidget *widget);
    // Holds `opener` and every widget above it as above, and the deferred
    // deletion of `dialog`, the one whose loop runs (its own close is how
    // the loop ends, so it is not held).
    Busy(QWidget *opener, QWidget *dialog);
    ~Busy();
    Busy(const Busy &) = delete;
    Busy &operator=(const Busy &) = delete;

private:
    struct Held {
        QPointer<QObject> hold;
        bool closes;
    };
    void hold(QWidget *widget, bool closes);
    QVector<Held> m_holds;   // one per widget held, innermost first
};

// Runs the modal loop of `dialog` (QDialog::exec) while its parent, the
// window that opened it, and the dialog are held; returns exec()'s result.
// A dialog made on the heap is freed by its owner only after this returns.
int exec(QDialog &dialog);
// Runs the loop of a popup menu at `at` (global) while the menu and the
// window it belongs to (its parent) are held; the item chosen, or null.
QAction *exec(QMenu &menu, const QPoint &at);

// The file dialogs (Qt's, in the program's language), run through exec():
// the file chosen, or an empty text when cancelled. `file` proposes a
// folder, or a file in a folder. A name typed in the save dialog without
// the ending `suffix` (given without its dot) gets it, and the question
// whether to replace a file that is there asks about that name.
QString openFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter);
QString saveFileName(QWidget *parent, const QString &caption, const QString &file, const QString &filter,
                     const QString &suffix = QString());

} // namespace ui
