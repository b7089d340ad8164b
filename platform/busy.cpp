#include "platform/busy.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace ui {

namespace {

const QString kHoldName = QStringLiteral("ui::Busy");

// The closes held for one window, for as long as any Busy covers it: a
// child of the window that filters the window's events.
class Hold : public QObject {
public:
    explicit Hold(QWidget *window) : QObject(window), m_window(window)
    {
        setObjectName(kHoldName);
        window->installEventFilter(this);
    }

    static Hold *of(QWidget *window)
    {
        if (QObject *h = window->findChild<QObject *>(kHoldName, Qt::FindDirectChildrenOnly))
            return static_cast<Hold *>(h);
        return new Hold(window);
    }

    void enter() { ++m_depth; }

    // The last Busy over the window has ended: the hold goes, then what it
    // held happens.
    void leave()
    {
        if (--m_depth > 0)
            return;
        const bool close = m_closeHeld;
        const bool free = m_deleteHeld;
        QPointer<QWidget> window = m_window;
        delete this;
        if (window && close)
            window->close();
        if (window && free)
            QCoreApplication::postEvent(window, new QDeferredDeleteEvent);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_window || m_depth == 0)
            return false;
        switch (event->type()) {
        case QEvent::Close:
            event->ignore();
            m_closeHeld = true;
            return true;
        case QEvent::DeferredDelete:
            m_deleteHeld = true;
            return true;
        default:
            return false;
        }
    }

private:
    QWidget *m_window;
    int m_depth = 0;
    bool m_closeHeld = false;
    bool m_deleteHeld = false;
};

} // namespace

Busy::Busy(QWidget *widget)
{
    for (QWidget *w = widget; w; w = w->parentWidget()) {
        if (!w->testAttribute(Qt::WA_DeleteOnClose))
            continue;
        Hold *h = Hold::of(w);
        h->enter();
        m_holds << h;
    }
}

Busy::~Busy()
{
    for (const QPointer<QObject> &h : std::as_const(m_holds))
        if (h)
            static_cast<Hold *>(h.data())->leave();
}

} // namespace ui
