#pragma once
// A long wait for the database file shows itself: once a statement has
// waited about a second for a file another copy of the program or another
// program holds, a notice over the window in front says so, who holds the
// file and how long the wait has lasted, until the wait is over (done, or
// given up with its box).
//
// The wait runs inside the statement, where no event may be let through
// (a timer or a queued call could run a statement of the same connection
// in the middle of this one, a paint could read a grid's rows): the notice
// is painted straight into the window's backing store and put on screen
// at once, no widget painted, no event handled. The window paints itself
// again there once the wait is over and the program's events run.

#include <QRect>
#include <QString>

#include <functional>

class QWidget;

namespace db { struct Waiting; }

namespace ui {

// Makes it the wait notice of every connection (db::setWaitNotice).
void installWaitNotice();

// The words of the notice: who holds the file and what waits for it, or
// that another copy converts the file to this build's layout.
QString waitText(const db::Waiting &w);

// A window that says itself what a wait for the file is about (the
// progress window of a conversion, whose label says that another copy
// converts the file): while the object lives, a notice with `window` in
// front is handed to `say`, which returns the widget that now shows its
// words, or null to have them painted over the window as usual. A notice
// said by the window is not painted over it: the sentence shows once.
// `say` runs inside the wait as the notice does: it may repaint widgets
// that read nothing from the file (QWidget::repaint), never let events
// through nor run a statement.
class NoticeSaidBy {
public:
    NoticeSaidBy(QWidget *window, std::function<QWidget *(const db::Waiting &w, const QString &text)> say);
    ~NoticeSaidBy();
    NoticeSaidBy(const NoticeSaidBy &) = delete;
    NoticeSaidBy &operator=(const NoticeSaidBy &) = delete;
};

// Tests: called each time the notice has been put on screen, with the
// window, the place (the widget that said it, where the window said it
// itself) and the words; an empty function removes it. It runs inside the
// wait: it must not run statements or let events through.
void setWaitNoticeWatch(std::function<void(QWidget *window, const QRect &rect, const QString &text)> watch);

} // namespace ui
