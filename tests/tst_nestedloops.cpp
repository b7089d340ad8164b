// Nested event loops: a box, a question, a file dialog, a lookup, a form, a
// print preview and a popup menu each run their own event loop, in which a
// close that is not the user's can reach the window that opened them (a
// session ending, an automation tool or a timer: close() of the window or of
// its MDI subwindow, a deleteLater of either, QMdiArea::closeAllSubWindows).
// Every such close is held until the loop has returned: the window and the
// dialog live on until then, and only then does the window close. Each case
// closes the window while the loop is up, waits until the deferred
// deletions posted with the close have run, and only then dismisses the
// loop with a key, as a user would; the suite runs under AddressSanitizer,
// which names a window freed under its loop at once.
//
// A box is read before it is answered: a key typed before the box was on
// screen does not answer it. And a box is wide enough for its title.

#include "app/formlist.h"
#include "documents/effects.h"
#include "documents/entry/purchaseforms.h"
#include "documents/ledger/ledger.h"
#include "lists/listwindow.h"
#include "masterdata/frmfind.h"
#include "masterdata/frmimport.h"
#include "masterdata/frmitem_in.h"
#include "masterdata/frmunits_in.h"
#include "masterdata/linegrid/linegrid.h"
#include "platform/report/render.h"
#include "reports/summary.h"
#include "shell/forms.h"
#include "shell/pictures.h"
#include "shell/print/dmp.h"
#include "tests/fakecallers.h"
#include "tests/testkit.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <functional>
#include <optional>

namespace col = md::col;

namespace {

// The modal dialog on top when it is of class `cls`.
QWidget *modalOf(const char *cls)
{
    QWidget *m = QApplication::activeModalWidget();
    return m && m->inherits(cls) ? m : nullptr;
}

QWidget *popupMenu()
{
    QWidget *p = QApplication::activePopupWidget();
    return p && p->inherits("QMenu") ? p : nullptr;
}

// The context menu key on a grid, as a user opens its popup menu.
void contextMenu(QTableView *grid)
{
    const QRect cell = grid->visualRect(grid->currentIndex());
    QContextMenuEvent e(QContextMenuEvent::Keyboard, cell.center(), grid->mapToGlobal(cell.center()));
    QApplication::sendEvent(grid, &e);
}

// Meets a nested loop as an outside close does: once the loop (`find`) is
// up, `close` runs and a sentinel deletion is posted with it; once the
// sentinel is gone (the deferred deletions have had their turn) and the
// loop takes keys, Esc dismisses it. `held` are the objects that must live
// until then. An optional first action (`firstFind`, `firstAct`) leads from
// one loop into the one under test (a popup menu's item that asks).
class UnderLoop {
public:
    using Find = std::function<QWidget *()>;
    UnderLoop(Find find, std::function<void()> close, QList<QPointer<QObject>> held)
        : m_find(std::move(find)), m_close(std::move(close)), m_held(std::move(held))
    {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
        m_timer.start();
        m_since.start();
    }

    void first(Find find, std::function<void(QWidget *)> act)
    {
        m_firstFind = std::move(find);
        m_firstAct = std::move(act);
    }

    // The loop has been dismissed and has returned.
    bool returned() const { return m_dismissed && (!m_loop || !m_loop->isVisible()); }

    bool closed = false;
    bool heldUnderLoop = false;   // every held object alive when the loop was dismissed
    bool stuck = false;           // the deferred deletions never ran

private:
    void tick()
    {
        if (m_dismissed)
            return;
        if (m_firstFind) {
            // The next loop runs inside the act: queued, so that it runs
            // outside this timer's own activation, which does not recur.
            if (QWidget *w = m_firstFind()) {
                m_firstFind = nullptr;
                QMetaObject::invokeMethod(
                    qApp, [act = m_firstAct, loop = QPointer<QWidget>(w)] { if (loop) act(loop); },
                    Qt::QueuedConnection);
            }
            return;
        }
        QWidget *w = m_find();
        if (!closed) {
            if (!w)
                return;
            closed = true;
            m_loop = w;
            m_close();
            m_sentinel.emplace();
            return;
        }
        bool held = m_loop;
        for (const QPointer<QObject> &o : std::as_const(m_held))
            held = held && o;
        if (!held) {
            // Freed under its loop: the run fails here, and every loop is
            // ended, as none can be dismissed any more.
            m_dismissed = true;
            QTest::qFail("a window or its loop was freed while the loop ran", __FILE__, __LINE__);
            QCoreApplication::exit(1);
            return;
        }
        if (!w || w != m_loop)
            return;
        if (!m_sentinel->gone() || !ui::takesKeys(w)) {
            if (m_since.elapsed() < 60000)
                return;
            stuck = true;
        }
        heldUnderLoop = true;
        m_dismissed = true;
        QTest::keyClick(w->focusWidget() ? w->focusWidget() : w, Qt::Key_Escape);
    }

    Find m_find;
    std::function<void()> m_close;
    QList<QPointer<QObject>> m_held;
    Find m_firstFind;
    std::function<void(QWidget *)> m_firstAct;
    QTimer m_timer;
    QElapsedTimer m_since;
    QPointer<QWidget> m_loop;
    std::optional<testkit::Sentinel> m_sentinel;
    bool m_dismissed = false;
};

// Calls `fn` once the event loop has run what waits now: `fn` runs as soon
// as a modal is on top (at most a few turns later), as a key typed ahead is
// read by the window that has just taken the focus.
void whenModalUp(std::function<void()> fn, int turns = 20)
{
    QMetaObject::invokeMethod(
        qApp,
        [fn = std::move(fn), turns] {
            if (QApplication::activeModalWidget() || turns == 0)
                fn();
            else
                whenModalUp(fn, turns - 1);
        },
        Qt::QueuedConnection);
}

// A key typed right after the one that brings a box up, before the box is
// on screen: it reaches the window on top when the event loop reads it.
void typeAhead(Qt::Key key, bool *delivered)
{
    whenModalUp([key, delivered] {
        QWidget *top = QApplication::activeModalWidget();
        QWidget *to = top && top->focusWidget() ? top->focusWidget() : top ? top : QApplication::focusWidget();
        if (to)
            QTest::keyClick(to, key);
        *delivered = true;
    });
}

// One material purchase of two 钢板, saved as the entry form saves it.
bool savePurchase(testkit::Env &env)
{
    const qint64 sup = env.addPartner(QStringLiteral("宏达五金"), QStringLiteral("供应商"));
    const qint64 steel = env.addItem(QStringLiteral("UCL"), QStringLiteral("CL000001"), QStringLiteral("钢板"), 3);
    docs::NewDocument d;
    d.type = reg::byCode(QStringLiteral("CG"));
    d.header = {{"myDate", rt.theWorkDate}, {"UID", sup}, {"theCK", "材料仓库"}, {"theJSR", "店小二"},
                {"theCount", 2}, {"theMoney", 6}, {"theSJ", 0}, {"theMW", "掌柜"}, {"theMT", "现金"}, {"Remark", ""}};
    d.lines[0] = {{steel, 3, 2, 6}};
    return dm::runAction(nullptr, [&] { docs::save(frmDM->ADOConnection1, d); });
}

} // namespace

class TestNestedLoops : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void listWindowClosedUnderLoop_data();
    void listWindowClosedUnderLoop();
    void dialogClosedUnderLoop_data();
    void dialogClosedUnderLoop();
    void previewsBelongToTheList();
    void previewAfterSaveBelongsToTheForm();
    void keyTypedAheadDoesNotAnswer_data();
    void keyTypedAheadDoesNotAnswer();
    void boxShowsItsTitle();
};

void TestNestedLoops::initTestCase()
{
    app::registerForms();
}

void TestNestedLoops::listWindowClosedUnderLoop_data()
{
    QTest::addColumn<QString>("loop");
    QTest::addColumn<QString>("how");
    const QStringList loops{"box", "question", "file dialog", "popup menu", "question from the popup menu",
                            "print preview", "form", "labels"};
    const QStringList hows{"window close", "subwindow close", "window deleteLater", "subwindow deleteLater",
                           "closeAllSubWindows"};
    for (const QString &loop : loops)
        for (const QString &how : hows)
            QTest::addRow("%s, %s", qPrintable(loop), qPrintable(how)) << loop << how;
}

// A list window in its MDI subwindow, closed while a loop it opened is up:
// the window and the loop live until the loop is dismissed; then the
// window closes and is freed (with its subwindow when that was closed).
// Nothing the loop would have done is done: the question answered with
// Esc deletes nothing, the file dialog writes nothing.
void TestNestedLoops::listWindowClosedUnderLoop()
{
    QFETCH(QString, loop);
    QFETCH(QString, how);
    testkit::Env env;
    QVERIFY(savePurchase(env));
    QDir().mkpath(env.home() + "Export");
    // The print modules exist as in the program.
    TfrmDMP dmp;
    TfrmDMP1 dmp1;
    frmDMP = &dmp;
    frmDMP1 = &dmp1;
    report::setPreviewHook(nullptr);

    QMdiArea area;
    area.resize(900, 600);
    area.show();
    const char *cls = loop == "form" || loop == "labels" ? "TfrmCL_M" : loop == "file dialog" ? "TfrmCG_Q" : "TfrmCG_M";
    QPointer<lists::ListWindow> w = qobject_cast<lists::ListWindow *>(forms::create(cls, nullptr));
    QVERIFY(w);
    QPointer<QMdiSubWindow> sub = forms::showWindow(&area, w);
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    w->BitBtn1Click();
    w->headerGrid()->setCurrentIndex(w->headerModel()->index(0, 0));
    QVERIFY(w->hasRows());

    UnderLoop::Find find;
    std::function<void()> start;
    if (loop == "box") {
        find = [] { return modalOf("QMessageBox"); };
        start = [&] { ui::info(w->headerGrid(), QStringLiteral("材料采购单 保存成功！")); };
    } else if (loop == "question") {
        find = [] { return modalOf("QMessageBox"); };
        start = [&] { w->popupAction("D1")->trigger(); };
    } else if (loop == "file dialog") {
        find = [] { return modalOf("QFileDialog"); };
        start = [&] { QTest::mouseClick(w->excelButton(), Qt::LeftButton); };
    } else if (loop == "popup menu") {
        find = popupMenu;
        start = [&] { contextMenu(w->headerGrid()); };
    } else if (loop == "question from the popup menu") {
        find = [] { return modalOf("QMessageBox"); };
        start = [&] { contextMenu(w->headerGrid()); };
    } else if (loop == "print preview" || loop == "labels") {
        find = [] { return modalOf("QPrintPreviewDialog"); };
        start = [&] { w->popupAction(loop == "labels" ? "T1" : "N1")->trigger(); };
    } else if (loop == "form") {
        find = [] { return modalOf("TfrmCL_In"); };
        start = [&] { w->popupAction("M1")->trigger(); };
    }
    const auto close = [&] {
        if (how == "window close")
            w->close();
        else if (how == "subwindow close")
            sub->close();
        else if (how == "window deleteLater")
            w->deleteLater();
        else if (how == "subwindow deleteLater")
            sub->deleteLater();
        else
            area.closeAllSubWindows();
    };
    env.messages.real = true;
    UnderLoop driver(find, close, {w.data(), sub.data()});
    if (loop == "question from the popup menu") {
        // 删除 chosen in the popup menu asks inside the menu's loop.
        driver.first(popupMenu, [&](QWidget *menu) {
            static_cast<QMenu *>(menu)->setActiveAction(w->popupAction("D1"));
            QTest::keyClick(menu, Qt::Key_Return);
        });
    }
    start();
    QTRY_VERIFY_WITH_TIMEOUT(driver.returned(), 90000);
    env.messages.real = false;
    QVERIFY(driver.closed);
    QVERIFY(!driver.stuck);
    QVERIFY(driver.heldUnderLoop);
    QTRY_VERIFY_WITH_TIMEOUT(w.isNull(), testkit::kWaitMs);
    if (how.startsWith("subwindow") || how == "closeAllSubWindows")
        QTRY_VERIFY_WITH_TIMEOUT(sub.isNull() && area.subWindowList().isEmpty(), testkit::kWaitMs);
    QCOMPARE(env.scalar("SELECT theDel FROM UCG"), QStringLiteral("否"));
    QVERIFY(QDir(env.home() + "Export").entryList(QDir::Files).isEmpty());
    frmDMP = nullptr;
    frmDMP1 = nullptr;
}

void TestNestedLoops::dialogClosedUnderLoop_data()
{
    QTest::addColumn<QString>("loop");
    QTest::addColumn<QString>("how");
    const QStringList loops{"item lookup", "partner lookup", "new item form", "new partner form",
                            "print preview after 保存", "summary's file dialog", "import's file dialog",
                            "picture's file dialog", "picture view"};
    for (const QString &loop : loops)
        for (const QString &how : {QStringLiteral("close"), QStringLiteral("deleteLater")})
            QTest::addRow("%s, %s", qPrintable(loop), qPrintable(how)) << loop << how;
}

// A modal form (an entry form, a summary, an import, the pictures), shown
// as the menu shows it, closed while a loop it opened is up: the form and
// the loop live until the loop is dismissed; a deleted form is freed then.
void TestNestedLoops::dialogClosedUnderLoop()
{
    QFETCH(QString, loop);
    QFETCH(QString, how);
    testkit::Env env;
    env.addPartner(QStringLiteral("钢材供应商"), QStringLiteral("供应商"));
    env.addPartner(QStringLiteral("钢管供应商"), QStringLiteral("两者皆是"));
    const qint64 steel = env.addItem(QStringLiteral("UCL"), QStringLiteral("CL000001"), QStringLiteral("钢材"), 3);
    const qint64 screw = env.addItem(QStringLiteral("UCL"), QStringLiteral("CL000002"), QStringLiteral("螺丝"), 1);
    ledger::mySaveKC_CL(env.conn(), QStringLiteral("材料仓库"), steel, 1);
    ledger::mySaveKC_CL(env.conn(), QStringLiteral("材料仓库"), screw, 1);
    QDir().mkpath(env.home() + "Export");

    // The print modules exist as in the program.
    TfrmDMP dmp;
    TfrmDMP1 dmp1;
    frmDMP = &dmp;
    frmDMP1 = &dmp1;
    report::setPreviewHook(nullptr);

    QPointer<QDialog> form;
    UnderLoop::Find find;
    std::function<void()> start;
    if (loop == "print preview after 保存") {
        auto *f = new TfrmCG_In(nullptr);
        form = f;
        f->Edit1->setText(QStringLiteral("钢材供应商"));
        f->myFindUnits();
        testkit::typeLine(*f, 1, QStringLiteral("CL000001"));
        find = [] { return modalOf("QPrintPreviewDialog"); };
        start = [f] { f->BitBtn1Click(); };
    } else if (loop.contains("lookup") || loop.startsWith("new")) {
        auto *f = new TfrmCG_In(nullptr);
        form = f;
        if (loop == "item lookup") {
            find = [] { return modalOf("TfrmFindCL"); };
            start = [f] { testkit::typeLine(*f, 1, QString()); };   // both materials match
        } else if (loop == "new item form") {
            find = [] { return modalOf("TfrmCL_In"); };
            start = [f] { testkit::typeLine(*f, 1, QStringLiteral("无此材料")); };
        } else {
            find = loop == "partner lookup" ? UnderLoop::Find([] { return modalOf("TfrmFindUnits"); })
                                            : UnderLoop::Find([] { return modalOf("TfrmUnits_In"); });
            f->Edit1->setText(loop == "partner lookup" ? QStringLiteral("钢") : QStringLiteral("无此单位"));
            start = [f] { f->myFindUnits(); };
        }
    } else if (loop == "summary's file dialog") {
        auto *s = new TfrmBB_CL(nullptr);
        form = s;
        find = [] { return modalOf("QFileDialog"); };
        start = [s] { s->BitBtn1Click(); };
    } else if (loop == "import's file dialog") {
        auto *i = new TfrmCL_D(nullptr);
        form = i;
        find = [] { return modalOf("QFileDialog"); };
        start = [i] { QTest::mouseClick(i->Button1, Qt::LeftButton); };
    } else if (loop == "picture's file dialog") {
        auto *p = new TfrmPic_M(nullptr);
        form = p;
        find = [] { return modalOf("QFileDialog"); };
        start = [p] { QTest::mouseClick(p->BitBtn1, Qt::LeftButton); };
    } else if (loop == "picture view") {
        auto *l = new TfrmPic_L(nullptr);
        l->myKind = QStringLiteral("CL");
        form = l;
        find = [] { return modalOf("TfrmPic_V"); };
        start = [l, steel] {
            QObject tile;
            tile.setObjectName(QStringLiteral("Img_%1").arg(steel));
            l->myClick(&tile);
        };
    }
    QVERIFY(form);
    form->setAttribute(Qt::WA_DeleteOnClose, false);   // as forms::showDialog shows it
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form));

    UnderLoop driver(find, [&] { how == "close" ? void(form->close()) : form->deleteLater(); }, {form.data()});
    start();
    QTRY_VERIFY_WITH_TIMEOUT(driver.returned(), 90000);
    QVERIFY(driver.closed);
    QVERIFY(!driver.stuck);
    QVERIFY(driver.heldUnderLoop);
    if (how == "deleteLater")
        QTRY_VERIFY_WITH_TIMEOUT(form.isNull(), testkit::kWaitMs);
    testkit::settle();
    delete form.data();
    QVERIFY(QDir(env.home() + "Export").entryList(QDir::Files).isEmpty());
    frmDMP = nullptr;
    frmDMP1 = nullptr;
}

// 打印 and 条码 in a list's popup show their preview over the list window,
// so that the window is what the preview holds.
void TestNestedLoops::previewsBelongToTheList()
{
    testkit::Env env;
    QVERIFY(savePurchase(env));
    TfrmDMP dmp;
    TfrmDMP1 dmp1;
    frmDMP = &dmp;
    frmDMP1 = &dmp1;
    report::setPreviewHook(nullptr);
    QWidget main;   // the program's main window, active when the popup is chosen
    main.show();
    QApplication::setActiveWindow(&main);

    for (const char *cls : {"TfrmCG_M", "TfrmCL_M"}) {
        std::unique_ptr<QWidget> owned(forms::create(cls, nullptr));
        auto *w = qobject_cast<lists::ListWindow *>(owned.get());
        QVERIFY(w);
        w->show();
        w->BitBtn1Click();
        w->headerGrid()->setCurrentIndex(w->headerModel()->index(0, 0));
        QWidget *parent = nullptr;
        testkit::whenModal<QPrintPreviewDialog>([&](QPrintPreviewDialog *p) {
            parent = p->parentWidget();
            p->reject();
        });
        w->popupAction(QString::fromLatin1(cls) == "TfrmCG_M" ? "N1" : "T1")->trigger();
        QCOMPARE(parent, w);
    }
    frmDMP = nullptr;
    frmDMP1 = nullptr;
}

// The preview shown after 保存 in an entry form is the form's: a modal
// window over the form, whichever window was active when it showed.
void TestNestedLoops::previewAfterSaveBelongsToTheForm()
{
    testkit::Env env;
    env.addPartner(QStringLiteral("钢材供应商"), QStringLiteral("供应商"));
    env.addItem(QStringLiteral("UCL"), QStringLiteral("CL000001"), QStringLiteral("钢材"), 3);
    TfrmDMP dmp;
    TfrmDMP1 dmp1;
    frmDMP = &dmp;
    frmDMP1 = &dmp1;
    report::setPreviewHook(nullptr);
    QWidget main;   // the program's main window
    main.show();

    TfrmCG_In form(nullptr);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.Edit1->setText(QStringLiteral("钢材供应商"));
    form.myFindUnits();
    testkit::typeLine(form, 1, QStringLiteral("CL000001"));
    QApplication::setActiveWindow(&main);
    QWidget *parent = nullptr;
    bool overTheForm = false;
    testkit::whenModal<QPrintPreviewDialog>([&](QPrintPreviewDialog *p) {
        parent = p->parentWidget();
        overTheForm = p->isWindow() && p->isModal() && QApplication::activeModalWidget() == p;
        QTest::keyClick(p, Qt::Key_Escape);
    });
    QCOMPARE(form.BitBtn1Click(), QStringLiteral("CG2401050001"));
    QCOMPARE(env.messages.texts(), QStringList{"材料采购单 保存成功！"});
    QCOMPARE(parent, &form);
    QVERIFY(overTheForm);
    frmDMP = nullptr;
    frmDMP1 = nullptr;
}

void TestNestedLoops::keyTypedAheadDoesNotAnswer_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<int>("ahead");    // the key typed right after the one that brings the box
    QTest::addColumn<int>("answer");   // the key that answers it once it is read
    QTest::newRow("refused number, Enter") << "refused" << int(Qt::Key_Return) << int(Qt::Key_Return);
    QTest::newRow("refused number, Esc") << "refused" << int(Qt::Key_Escape) << int(Qt::Key_Return);
    QTest::newRow("leaving unsaved, Enter") << "unsaved" << int(Qt::Key_Return) << int(Qt::Key_N);
    QTest::newRow("leaving unsaved, Esc") << "unsaved" << int(Qt::Key_Escape) << int(Qt::Key_N);
}

// A key typed right after the one that brings a box up, before the box is
// on screen, reaches the box once it shows: it does not answer it. The box
// stays until a key typed once it is read answers it. Here: a "." that
// makes the quantity typed in a line unreadable, and Esc on an entry form
// holding a line, which asks whether to give it up.
void TestNestedLoops::keyTypedAheadDoesNotAnswer()
{
    QFETCH(QString, box);
    QFETCH(int, ahead);
    QFETCH(int, answer);
    testkit::Env env;
    const qint64 steel = env.addItem(QStringLiteral("UCL"), QStringLiteral("CL000001"), QStringLiteral("钢材"), 3);
    ledger::mySaveKC_CL(env.conn(), QStringLiteral("材料仓库"), steel, 1);
    std::unique_ptr<entry::TEntryForm> f = testkit::openEntry(QStringLiteral("TfrmCG_In"));
    f->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.get()));
    md::LineGrid *g = f->StringGrid1;
    testkit::typeLine(*f, 1, QStringLiteral("CL000001"));
    QTRY_VERIFY_WITH_TIMEOUT(g->hasItem(1), testkit::kWaitMs);
    g->focusCell(col::Count, 1);
    testkit::typeFocused(QStringLiteral("3.3"));
    QVERIFY(env.messages.boxes.isEmpty());

    // Watches the box once the typed-ahead key has reached it, and answers
    // it once it is read.
    bool delivered = false, upAfterIt = false, answered = false;
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto *b = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!b || !delivered || answered)
            return;
        upAfterIt = b->isVisible();
        if (!ui::takesKeys(b))
            return;
        answered = true;
        QTest::keyClick(b->focusWidget() ? b->focusWidget() : b, Qt::Key(answer));
    });
    watch.start();
    env.messages.real = true;
    if (box == "refused")
        QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_Period, QStringLiteral("."), Qt::NoModifier);
    else
        QTest::keyClick(f.get(), Qt::Key_Escape);
    typeAhead(Qt::Key(ahead), &delivered);
    QTRY_VERIFY_WITH_TIMEOUT(delivered, testkit::kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(answered, testkit::kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), testkit::kWaitMs);
    watch.stop();
    env.messages.real = false;
    QVERIFY(upAfterIt);
    QCOMPARE(env.messages.boxes.size(), 1);
    QCOMPARE(env.messages.boxes.first().kind == ui::BoxKind::Question, box == "unsaved");
    // Answered 否: the form and its line stay.
    QVERIFY(f->isVisible());
    QVERIFY(g->hasItem(1));
}

// A box is wide enough for its title: the title bar shows the program's
// icon, the title and three buttons, each at least as wide as the title's
// text is high; a box is never wider than the screen.
void TestNestedLoops::boxShowsItsTitle()
{
    testkit::Env env;
    env.messages.real = true;
    struct Seen {
        QString title;
        int width = 0;
        QFont font;
        int screen = 0;
    };
    QList<Seen> seen;
    QTimer watch;
    watch.setInterval(0);
    QPointer<QWidget> last;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto *b = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!b || b == last || !ui::takesKeys(b))
            return;
        last = b;
        seen << Seen{b->windowTitle(), b->width(), b->font(), b->screen()->availableGeometry().width()};
        QTest::keyClick(b->focusWidget() ? b->focusWidget() : b, Qt::Key_Return);
    });
    watch.start();
    ui::info(nullptr, QStringLiteral("保存成功！"));
    ui::ask(nullptr, QStringLiteral("删除"), QStringLiteral("确认要删除吗？"));
    ui::warning(nullptr, QStringLiteral("警告").repeated(200), QStringLiteral("！"));
    watch.stop();
    env.messages.real = false;
    QCOMPARE(seen.size(), 3);
    QCOMPARE(seen.at(0).title, QStringLiteral("Tovanel生产管理软件"));
    for (const Seen &s : std::as_const(seen)) {
        QFont bold = s.font;
        bold.setBold(true);
        const QFontMetrics fm(bold);
        const int needed = fm.horizontalAdvance(s.title) + 4 * fm.height();
        QVERIFY2(s.width >= qMin(needed, s.screen), qPrintable(QStringLiteral("%1: %2 < %3").arg(s.title.left(20)).arg(s.width).arg(needed)));
        QVERIFY(s.width <= s.screen);
    }
}

QTEST_MAIN(TestNestedLoops)
#include "tst_nestedloops.moc"
