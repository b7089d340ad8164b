#pragma once
// A window is never freed under its own action.
//
// An action that lets events through (a progress bar repainting between
// statements, a modal box or dialog with its own event loop) can receive a
// close that is not the user's: close() of the window or of its MDI
// subwindow from a timer, as an ending desktop session may send, or a
// deleteLater. A window that frees itself when closed would then be freed
// in the middle of the action, which goes on using it.
//
// While a Busy lives, the widget given and each of its parents that frees
// itself when closed (an MDI window and its subwindow) hold such closes:
// the close event is ignored and a deferred deletion kept back. When the
// last Busy over a window ends, what was held happens: the window closes as
// it would have (it is freed once the running handler has returned to the
// event loop) or its deferred deletion is posted again. The action itself
// always runs to its end on a live window.
//
//     void Window::BitBtn1Click()
//     {
//         ui::Busy busy(this);
//         ...   // processEvents, boxes, dialogs
//     }

#include <QPointer>
#include <QVector>

class QObject;
class QWidget;

namespace ui {

class Busy {
public:
    explicit Busy(QWidget *widget);
    ~Busy();
    Busy(const Busy &) = delete;
    Busy &operator=(const Busy &) = delete;

private:
    QVector<QPointer<QObject>> m_holds;   // one per window held, innermost first
};

} // namespace ui
