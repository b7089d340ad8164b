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

// Tests: called each time the notice has been put on screen, with the
// window, the place and the words; an empty function removes it. It runs
// inside the wait: it must not run statements or let events through.
void setWaitNoticeWatch(std::function<void(QWidget *window, const QRect &rect, const QString &text)> watch);

} // namespace ui
