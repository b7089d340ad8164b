#pragma once
// A popup action on a record that another copy of the program deletes,
// before the action or while its delete question is open, chosen in the
// real popup menu with real boxes: what it shows, and that it opens no
// form or preview and writes nothing.

#include "lists/listdesc.h"
#include "platform/report/render.h"
#include "tests/testkit.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QMenu>
#include <QMessageBox>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <functional>
#include <utility>

namespace testkit {

// The recorder of the boxes, with what another copy does while the user
// reads a question: run as the question is shown, before its real box.
struct WhileAsked : MessageRecorder {
    std::function<void()> onQuestion;
    void shown(const ui::Box &box) override
    {
        MessageRecorder::shown(box);
        if (box.kind == ui::BoxKind::Question && onQuestion)
            std::exchange(onQuestion, {})();
    }
};

// Right-clicks row `row` of a shown grid as a user does (the press makes it
// current, the window system then asks for the context menu) and, in the
// popup menu that opens, presses the underlined letter of item `item`, or
// Escape when `item` is empty or not offered enabled. Returns the names of
// the items the menu offered enabled.
inline QStringList rightClick(QTableView *grid, int row, const QString &item = QString())
{
    QStringList enabled;
    bool shown = false;
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        watch.stop();
        shown = true;
        char key = 0;
        for (QAction *a : menu->actions()) {
            if (a->isSeparator() || !a->isEnabled())
                continue;
            enabled << a->objectName();
            if (a->objectName() == item)
                key = a->text().at(a->text().indexOf(QLatin1Char('&')) + 1).toLower().toLatin1();
        }
        if (key)
            QTest::keyClick(menu, key);
        else
            QTest::keyClick(menu, Qt::Key_Escape);
    });
    watch.start();
    QWidget *view = grid->viewport();
    const QPoint at = grid->visualRect(grid->model()->index(row, 0)).center();
    QTest::mousePress(view, Qt::RightButton, {}, at);
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, view->mapToGlobal(at));
    QCoreApplication::sendEvent(view, &menuEvent);
    QTest::mouseRelease(view, Qt::RightButton, {}, at);
    watch.stop();
    if (!shown)
        QTest::qFail("no popup menu", __FILE__, __LINE__);
    return enabled;
}

// Item `item` of the popup menu of row `row` of `grid`, on a record that
// `deleteIt` deletes through another copy: at once, or while the delete
// question is open (answered Yes). Checks that the item was offered, that
// the question (when asked) came first and alone, and that no form, no
// preview and no write followed (the tables `written` as the other copy
// left them); `seen` gets the boxes shown after the question.
inline void actOnDeleted(Env &env, QTableView *grid, int row, const QString &item, bool whileAsked,
                         const std::function<void()> &deleteIt, const QStringList &written, QList<ui::Box> *seen)
{
    WhileAsked boxes;
    ui::setMessageSink(&boxes);
    OtherCopy other;
    QStringList before;
    auto deleteNow = [&] {
        QVERIFY(other.run(deleteIt));
        before = env.snapshot(written);
    };
    if (whileAsked)
        boxes.onQuestion = deleteNow;
    else
        deleteNow();

    QStringList previews, forms;
    report::setPreviewHook([&](const report::Document &d) { previews << d.name; });
    QTimer formWatch;   // a form that opens is recorded and closed unsaved
    formWatch.setInterval(10);
    QObject::connect(&formWatch, &QTimer::timeout, [&] {
        auto *f = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (f && !qobject_cast<QMessageBox *>(f)) {
            forms << QString::fromLatin1(f->metaObject()->className());
            f->done(QDialog::Rejected);
        }
    });
    formWatch.start();
    QStringList offered;
    int dismissed = 0;
    {
        RealBoxes real(boxes);
        if (whileAsked)
            real.keys << Qt::Key_Y;
        offered = rightClick(grid, row, item);
        dismissed = real.dismissed;
    }
    formWatch.stop();
    report::setPreviewHook({});
    ui::setMessageSink(&env.messages);

    QVERIFY2(offered.contains(item), qPrintable(item));
    QCOMPARE(dismissed, int(boxes.boxes.size()));
    *seen = boxes.boxes;
    if (whileAsked) {
        QVERIFY(!seen->isEmpty());
        QCOMPARE(seen->takeFirst().text, lists::kDeleteQuestion);
    }
    QCOMPARE(previews, QStringList());
    QCOMPARE(forms, QStringList());
    QVERIFY(!before.isEmpty());
    QCOMPARE(env.snapshot(written), before);
}

} // namespace testkit
