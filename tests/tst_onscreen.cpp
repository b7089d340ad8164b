// What a clerk reads on screen: the calendars of the date pickers speak
// Chinese on any machine, the totals of an entry form are legible, a
// number of a line grid shows whole however wide, and a text too wide for
// its box shows whole on hover.

#include "testkit.h"

#include "app/formlist.h"
#include "documents/entry/entryform.h"
#include "documents/entry/purchaseforms.h"
#include "masterdata/linegrid/linegrid.h"
#include "shell/forms.h"
#include "shell/frmlogin.h"
#include "shell/frmmain.h"
#include "shell/schema/menu.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QHelpEvent>
#include <QLineEdit>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QtTest>

namespace col = md::col;

namespace {

const QStringList kMonths{"一月", "二月", "三月", "四月", "五月", "六月",
                          "七月", "八月", "九月", "十月", "十一月", "十二月"};

bool chinese(const QLocale &l)
{
    return l.language() == QLocale::Chinese && l.territory() == QLocale::China;
}

// The tooltip a hover over `pos` of `w` shows ("" when none).
QString tipAt(QWidget *w, const QPoint &pos)
{
    QToolTip::hideText();
    if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); }, testkit::kWaitMs))
        return QStringLiteral("(an earlier tooltip stays)");
    QHelpEvent help(QEvent::ToolTip, pos, w->mapToGlobal(pos));
    QApplication::sendEvent(w, &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

// The darkest grey of the text a widget paints (0 black, 255 white).
int darkest(QWidget *w)
{
    const QImage img = w->grab().toImage();
    int dark = 255;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            dark = qMin(dark, qGray(img.pixel(x, y)));
    return dark;
}

} // namespace

class TestOnScreen : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { app::registerForms(); }
    void init();
    void cleanup();
    void everyCalendarSpeaksChinese();
    void poppedUpCalendarShowsChineseNames();
    void totalsAreLegibleAndReadOnly();
    void numbersShowWhole_data();
    void numbersShowWhole();
    void cutTotalShowsWholeOnHover();
    void toolbarCaptionsShowWhole();

private:
    std::unique_ptr<testkit::Env> env;
};

void TestOnScreen::init()
{
    env = std::make_unique<testkit::Env>(QStringLiteral("2024-01-05"));
    env->addItem(QStringLiteral("UCL"), QStringLiteral("CL000001"), QStringLiteral("钢板"), 3);
}

void TestOnScreen::cleanup()
{
    QToolTip::hideText();
    env.reset();
}

// Every date picker of every window of the menu, and the login's, pops up
// a Chinese calendar; the program's default locale (how texts sort) is left
// as the machine has it.
void TestOnScreen::everyCalendarSpeaksChinese()
{
    const QLocale before;
    TfrmMain main;
    int pickers = 0;
    QStringList wrong;
    auto check = [&](QWidget *window, const QString &name) {
        for (QDateEdit *picker : window->findChildren<QDateEdit *>()) {
            ++pickers;
            QCalendarWidget *calendar = picker->calendarWidget();
            if (!calendar || !chinese(calendar->locale()) || !chinese(picker->locale()))
                wrong << name + QLatin1Char('.') + picker->objectName();
        }
    };
    QSet<QString> seen;
    for (const menu::TopMenu &top : menu::topMenus())
        for (const menu::Item &item : top.items) {
            const QString form = menu::qs(item.form);
            if ((item.kind != menu::Kind::Dialog && item.kind != menu::Kind::Window) || seen.contains(form))
                continue;
            seen << form;
            std::unique_ptr<QWidget> w(forms::create(form, &main));
            QVERIFY2(w, qPrintable(form));
            check(w.get(), form);
        }
    TfrmLogin login;
    check(&login, QStringLiteral("TfrmLogin"));
    QCOMPARE(wrong, QStringList());
    QVERIFY(pickers > 50);   // entry forms, list filters, statistics, reports, login
    QCOMPARE(QLocale(), before);
    QCOMPARE(env->messages.texts(), QStringList());
}

// The calendar that a click on the picker's arrow opens names the month and
// the weekdays in Chinese.
void TestOnScreen::poppedUpCalendarShowsChineseNames()
{
    auto f = testkit::openEntry(QStringLiteral("TfrmCG_In"));
    f->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.get()));
    QDateEdit *picker = f->DateTimePicker1;
    QCOMPARE(picker->date(), QDate(2024, 1, 5));
    QTest::mouseClick(picker, Qt::LeftButton, {}, QPoint(picker->width() - 6, picker->height() / 2));
    QCalendarWidget *calendar = picker->calendarWidget();
    QVERIFY(calendar);
    QTRY_VERIFY_WITH_TIMEOUT(calendar->isVisible(), testkit::kWaitMs);
    auto *month = calendar->findChild<QToolButton *>(QStringLiteral("qt_calendar_monthbutton"));
    QVERIFY(month);
    QCOMPARE(month->text(), kMonths[0]);
    auto *days = calendar->findChild<QTableView *>(QStringLiteral("qt_calendar_calendarview"));
    QVERIFY(days);
    QStringList weekdays;
    for (int c = 0; c < days->model()->columnCount(); ++c)
        weekdays << days->model()->index(0, c).data().toString();
    QCOMPARE(weekdays.mid(weekdays.size() - 7),
             (QStringList{"周一", "周二", "周三", "周四", "周五", "周六", "周日"}));
    // Picking a day still sets the picker's date.
    QTest::keyClick(days, Qt::Key_Right);
    QTest::keyClick(days, Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(!calendar->isVisible(), testkit::kWaitMs);
    QCOMPARE(picker->date(), QDate(2024, 1, 6));
}

// The totals are drawn in the normal text colour, not the faint grey of a
// disabled box; keys typed into them change nothing, and Tab passes over
// them as over the disabled boxes they were.
void TestOnScreen::totalsAreLegibleAndReadOnly()
{
    auto f = testkit::openEntry(QStringLiteral("TfrmCG_In"));
    f->show();
    QVERIFY(QTest::qWaitForWindowActive(f.get()));
    testkit::typeLine(*f, 1, QStringLiteral("CL000001"));
    testkit::editLine(*f, 1, col::Count, QStringLiteral("4"));
    QCOMPARE(f->Edit5->text(), QStringLiteral("4"));
    QCOMPARE(f->Edit6->text(), QStringLiteral("12"));

    for (QLineEdit *total : {f->Edit5, f->Edit6}) {
        QVERIFY(total->isEnabled());
        QVERIFY(total->isReadOnly());
        QVERIFY2(darkest(total) < 100, qPrintable(QString::number(darkest(total))));
        QTest::mouseClick(total, Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), total);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("9."));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
    }
    QCOMPARE(f->Edit5->text(), QStringLiteral("4"));
    QCOMPARE(f->Edit6->text(), QStringLiteral("12"));

    // 经手人 -> (合计数量, 合计金额 passed over) -> 付款金额.
    f->DBLookupComboBox2->setFocus();
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), f->DBLookupComboBox2, testkit::kWaitMs);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), f->Edit7);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), f->DBLookupComboBox2);
    f->close();
}

// Prices, quantities and amounts show whole whatever their width: the
// columns of price, quantity and amount (60, 60 and 80 pixels) widen to
// their figures, taking the room from the name column, so that the amount
// stays in view; no figure needs a tooltip. The totals show whole too.
void TestOnScreen::numbersShowWhole_data()
{
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("amount");
    QTest::newRow("all fit") << "12.5" << "2" << "25";
    QTest::newRow("long price") << "98765.4321" << "0" << "0";
    QTest::newRow("widest price") << "99999999999.9999" << "0" << "0";
    QTest::newRow("long quantity") << "0" << "123456.7891" << "0";
    QTest::newRow("all long") << "12345.6789" << "9876.5432" << "121932630.9892";
    QTest::newRow("widest quantity and amount") << "1" << "99999999999.9999" << "99999999999.9999";
}

void TestOnScreen::numbersShowWhole()
{
    QFETCH(QString, price);
    QFETCH(QString, count);
    QFETCH(QString, amount);
    auto f = testkit::openEntry(QStringLiteral("TfrmCG_In"));
    f->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.get()));
    md::LineGrid *g = f->StringGrid1;
    testkit::typeLine(*f, 1, QStringLiteral("CL000001"));
    testkit::editLine(*f, 1, col::Price, price);
    testkit::editLine(*f, 1, col::Count, count);
    QCOMPARE(g->cell(col::Price, 1), price);
    QCOMPARE(g->cell(col::Count, 1), count);
    QCOMPARE(g->cell(col::Money, 1), amount);
    QCOMPARE(testkit::cutFigures(*g, {col::Price, col::Count, col::Money}).join(", "), QString());
    const int columns[] = {col::Price, col::Count, col::Money};
    const int widths[] = {60, 60, 80};
    for (int i = 0; i < 3; ++i) {
        const int c = columns[i];
        QVERIFY(g->columnWidth(c) >= widths[i]);
        const QRect cell = g->visualRect(g->model()->index(0, c));
        QVERIFY2(g->viewport()->rect().contains(cell), qPrintable(g->cell(c, 1)));
        QCOMPARE(tipAt(g->viewport(), cell.center()), QString());
    }
    QVERIFY(g->columnWidth(col::Name) >= 60);
    // The totals.
    QCOMPARE(f->Edit5->text(), count);
    QCOMPARE(f->Edit6->text(), amount);
    for (QLineEdit *total : {f->Edit5, f->Edit6})
        QCOMPARE(tipAt(total, total->rect().center()), QString());
    f->close();
}

// A total wider than its box shows whole on hover too.
void TestOnScreen::cutTotalShowsWholeOnHover()
{
    auto f = testkit::openEntry(QStringLiteral("TfrmCG_In"));
    f->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.get()));
    const QString wide = QStringLiteral("123456789012345.123456789");
    QVERIFY(f->Edit6->fontMetrics().horizontalAdvance(wide) > f->Edit6->width());
    f->Edit6->setText(wide);
    QCOMPARE(tipAt(f->Edit6, f->Edit6->rect().center()), wide);
    f->Edit6->setText(QStringLiteral("12"));
    QCOMPARE(tipAt(f->Edit6, f->Edit6->rect().center()), QString());
    f->close();
}

// The captions of the main toolbar show whole under their pictures at the
// program's font and at the small and large fonts the other windows are
// tried at (a desktop's larger font, or its screen's higher resolution):
// each button as large as its style needs it for its picture and whole
// caption, within the bar's height.
void TestOnScreen::toolbarCaptionsShowWhole()
{
    TfrmMain main;
    main.resize(1366, 768);
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    QStringList cut;
    QFont font = main.font();
    for (const int pixels : {0, 11, 22, 24}) {
        if (pixels) {
            font.setPixelSize(pixels);
            main.setFont(font);
        }
        testkit::settle();
        const QString at = pixels ? QStringLiteral("%1 px").arg(pixels) : QStringLiteral("the program's font");
        const auto buttons = main.ToolBar1->findChildren<QToolButton *>(QString(), Qt::FindDirectChildrenOnly);
        int seen = 0;
        for (const QToolButton *b : buttons) {
            if (!b->objectName().startsWith(QLatin1String("SpeedButton")))
                continue;
            ++seen;
            const QSize needs = b->sizeHint();
            const int caption = QFontMetrics(b->font()).horizontalAdvance(b->text());
            if (b->width() < needs.width() || b->height() < needs.height() || caption >= b->width()
                || b->height() > main.ToolBar1->contentsRect().height())
                cut << QStringLiteral("%1 at %2: %3x%4 of %5x%6, caption %7 px, bar %8 px")
                           .arg(b->text(), at).arg(b->width()).arg(b->height()).arg(needs.width()).arg(needs.height())
                           .arg(caption).arg(main.ToolBar1->contentsRect().height());
        }
        QCOMPARE(seen, 15);
    }
    QCOMPARE(cut, QStringList());
}

QTEST_MAIN(TestOnScreen)
#include "tst_onscreen.moc"
