// Every command of the main menu opens its window on a fresh database:
// a modal dialog for the dialog items, a maximized child window for the
// others, and no message box on the way.
#include "testkit.h"

#include "app/formlist.h"
#include "shell/forms.h"
#include "shell/frmmain.h"
#include "shell/schema/menu.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>
#include <QtTest>

// Each data row becomes one run of the test function, so every menu command succeeds or fails on
// its own row.
class TestWholeMenu : public QObject {
    Q_OBJECT
private slots:
    // Runs once before any row, so that forms::isRegistered and forms::last can find every form
    // the menu names.
    void initTestCase() { app::registerForms(); }
    void everyCommandOpensItsWindow_data();
    void everyCommandOpensItsWindow();
};

void TestWholeMenu::everyCommandOpensItsWindow_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("form");
    QTest::addColumn<bool>("dialog");
    // Only items of kind Dialog or Window get a row; any other kind is skipped. The item's name
    // serves both as row tag and as the text used to find its action.
    for (const menu::TopMenu &top : menu::topMenus())
        for (const menu::Item &item : top.items) {
            if (item.kind != menu::Kind::Dialog && item.kind != menu::Kind::Window)
                continue;
            QTest::newRow(item.name) << QString::fromLatin1(item.name) << menu::qs(item.form)
                                     << (item.kind == menu::Kind::Dialog);
        }
}

void TestWholeMenu::everyCommandOpensItsWindow()
{
    QFETCH(QString, name);
    QFETCH(QString, form);
    QFETCH(bool, dialog);
    // An item with an empty or unregistered form fails here, before any window is built.
    QVERIFY2(!form.isEmpty() && forms::isRegistered(form), qPrintable(name + QStringLiteral(" opens nothing")));

    // Each row builds its own Env and main window, so windows and messages from earlier rows
    // cannot count.
    testkit::Env env;
    TfrmMain main;
    QAction *a = main.menuItem(name);
    QVERIFY(a);
    a->setVisible(true);

    // A modal window is closed as soon as it shows; what it was is kept.
    QString shown;
    // A modal dialog's exec blocks trigger(), but timers still fire in its nested event loop, so
    // this 10 ms poll closes it from inside. Only the first title is kept, with "?" for an
    // untitled window.
    QTimer closer;
    closer.setInterval(10);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        QWidget *w = QApplication::activeModalWidget();
        if (!w)
            return;
        if (shown.isEmpty())
            shown = w->windowTitle().isEmpty() ? QStringLiteral("?") : w->windowTitle();
        if (auto *d = qobject_cast<QDialog *>(w))
            d->reject();
        else
            w->close();
    });
    closer.start();
    a->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), testkit::kWaitMs);
    closer.stop();

    // A dialog item must have shown a modal window and opened no child window; a window item must
    // open exactly one maximized child window, with a title, holding the form's latest instance.
    if (dialog) {
        QVERIFY2(!shown.isEmpty(), qPrintable(form + QStringLiteral(" showed no dialog")));
        QVERIFY(main.Image1->subWindowList().isEmpty());
    } else {
        const auto subs = main.Image1->subWindowList();
        QCOMPARE(subs.size(), 1);
        QVERIFY(subs.first()->widget());
        QCOMPARE(forms::last(form), subs.first()->widget());
        QVERIFY(subs.first()->isMaximized());
        QVERIFY(!subs.first()->widget()->windowTitle().isEmpty());
    }
    QCOMPARE(env.messages.texts(), QStringList());
    // No message text and no transaction left open after the window came and went.
    QCOMPARE(env.conn().transactionDepth(), 0);
}

QTEST_MAIN(TestWholeMenu)
#include "tst_wholemenu.moc"
