#include "platform/busy.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QWidget>

namespace ui {

namespace {

const QString kHoldName = QStringLiteral("ui::Busy");

// A deleteLater that was held, made again. Qt drops a further deferred
// deletion of an object whose deleteLater has been called once while other
// events wait for it, so a stand-in made for the purpose carries it, with the
// same timing: once the handler that ended the hold has returned to the
// event loop, the stand-in is deleted and frees the widget, or hands the
// deletion to a hold that has begun over it meanwhile.
class Deletion : public QObject {
public:
    explicit Deletion(QWidget *widget) : m_widget(widget) { deleteLater(); }
    ~Deletion() override;

private:
    QPointer<QWidget> m_widget;
};

// What is held for one widget, for as long as any Busy covers it: a child
// of the widget that filters the widget's events. Its deferred deletion is
// held while any Busy covers it, its close while one covers it as an opener.
class Hold : public QObject {
public:
    explicit Hold(QWidget *widget) : QObject(widget), m_widget(widget)
    {
        setObjectName(kHoldName);
        widget->installEventFilter(this);
    }

    // The hold over a widget while a Busy covers it, else null.
    static Hold *over(QWidget *widget)
    {
        return static_cast<Hold *>(widget->findChild<QObject *>(kHoldName, Qt::FindDirectChildrenOnly));
    }

    static Hold *of(QWidget *widget)
    {
        Hold *h = over(widget);
        return h ? h : new Hold(widget);
    }

    void holdDeletion() { m_deleteHeld = true; }

    void enter(bool closes)
    {
        ++m_depth;
        if (closes)
            ++m_closeDepth;
    }

    // A Busy over the widget has ended; after the last, the hold goes, then
    // what it held happens.
    void leave(bool closes)
    {
        if (closes)
            --m_closeDepth;
        if (--m_depth > 0)
            return;
        const bool close = m_closeHeld;
        const bool free = m_deleteHeld;
        QPointer<QWidget> widget = m_widget;
        delete this;
        if (widget && close)
            widget->close();
        if (widget && free)
            new Deletion(widget);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_widget || m_depth == 0)
            return false;
        switch (event->type()) {
        case QEvent::Close:
            if (m_closeDepth == 0)
                return false;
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
    QWidget *m_widget;
    int m_depth = 0;
    int m_closeDepth = 0;
    bool m_closeHeld = false;
    bool m_deleteHeld = false;
};

Deletion::~Deletion()
{
    if (!m_widget)
        return;
    if (Hold *h = Hold::over(m_widget))
        h->holdDeletion();
    else
        delete m_widget.data();
}

// Whether a close of the widget can end it while an action of it runs: a
// window closes (a dialog beneath the loop is rejected), and an MDI window
// and its subwindow free themselves.
bool closeMatters(const QWidget *w)
{
    return w->isWindow() || w->testAttribute(Qt::WA_DeleteOnClose);
}

} // namespace

void Busy::hold(QWidget *widget, bool closes)
{
    Hold *h = Hold::of(widget);
    h->enter(closes);
    m_holds.append({h, closes});
}

Busy::Busy(QWidget *widget) : Busy(widget, nullptr) {}

Busy::Busy(QWidget *opener, QWidget *dialog)
{
    if (dialog)
        hold(dialog, false);
    for (QWidget *w = opener; w; w = w->parentWidget())
        hold(w, closeMatters(w));
}

Busy::~Busy()
{
    for (const Held &h : std::as_const(m_holds))
        if (h.hold)
            static_cast<Hold *>(h.hold.data())->leave(h.closes);
}

int exec(QDialog &dialog)
{
    const Busy busy(dialog.parentWidget(), &dialog);
    return dialog.exec();
}

QAction *exec(QMenu &menu, const QPoint &at)
{
    const Busy busy(menu.parentWidget(), &menu);
    return menu.exec(at);
}

namespace {

// A file dialog whose file has a given ending. Qt adds the default suffix
// only to a name without a dot; a name with another ending ("报表.2024")
// gets it too, before the dialog looks for a file to replace.
class FileDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;
    QString suffix;

    void accept() override
    {
        const QString file = selectedFiles().value(0);
        const QString ending = QLatin1Char('.') + suffix;
        if (!suffix.isEmpty() && !file.isEmpty() && !QFileInfo(file).isDir()
            && !file.endsWith(ending, Qt::CaseInsensitive)) {
            if (auto *name = findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                name->setText(name->text() + ending);
        }
        QFileDialog::accept();
    }
};

// What QFileDialog's static functions do on every desktop without a file
// dialog of its own, with the loop run through exec().
QString fileName(QWidget *parent, const QString &caption, const QString &path, const QString &filter,
                 QFileDialog::AcceptMode mode, const QString &suffix = QString())
{
    FileDialog dialog(parent, caption, path, filter);
    dialog.suffix = suffix;
    dialog.setDefaultSuffix(suffix);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (exec(dialog) != QDialog::Accepted)
        return QString();
    return dialog.selectedFiles().value(0);
}

} // namespace

QString openFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter)
{
    return fileName(parent, caption, dir, filter, QFileDialog::AcceptOpen);
}

QString saveFileName(QWidget *parent, const QString &caption, const QString &file, const QString &filter,
                     const QString &suffix)
{
    return fileName(parent, caption, file, filter, QFileDialog::AcceptSave, suffix);
}

} // namespace ui
