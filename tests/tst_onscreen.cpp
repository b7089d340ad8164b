// What a clerk reads on screen: the calendars of the date pickers speak
// Chinese on any machine, the totals of an entry form are legible, and a
// number too wide for its cell or box shows whole on hover.

#include "testkit.h"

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
    if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000))
        return QStringLiteral("(an earlier tooltip stays)");
    QHelpEvent help(QEvent::ToolTip, pos, w->mapToGlobal(pos));
    QApplication::sendEvent(w, &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

// Whether the style draws the text of a grid cell cut: the text rectangle
// less its margins, the text elided to that width, at the cell's font. How
// wide a number is depends on the face the machine gives for the grid's
// font, so each case measures instead of assuming.
bool drawnCut(const md::LineGrid &grid, int column, int line)
{
    const QModelIndex index = grid.model()->index(line - 1, column);
    const QVariant font = index.data(Qt::FontRole);
    QStyleOptionViewItem option;
    option.initFrom(&grid);
    option.font = font.isValid() ? font.value<QFont>() : grid.font();
    option.fontMetrics = QFontMetrics(option.font);
    option.rect = grid.visualRect(index);
    option.features = QStyleOptionViewItem::HasDisplay;
    option.text = index.data(Qt::DisplayRole).toString();
    const QRect textRect = grid.style()->subElementRect(QStyle::SE_ItemViewItemText, &option, &grid);
    const int margin = grid.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &grid) + 1;
    return option.fontMetrics.elidedText(option.text, Qt::ElideRight, textRect.width() - 2 * margin) != option.text;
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
    void initTestCase() { forms::registerAll(); }
    void init();
    void cleanup();
    void everyCalendarSpeaksChinese();
    void poppedUpCalendarShowsChineseNames();
    void totalsAreLegibleAndReadOnly();
    void cutNumbersShowWholeOnHover_data();
    void cutNumbersShowWholeOnHover();
    void cutTotalShowsWholeOnHover();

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
    QTRY_VERIFY(calendar->isVisible());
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
    QTRY_VERIFY(!calendar->isVisible());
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
    QTRY_COMPARE(QApplication::focusWidget(), f->DBLookupComboBox2);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), f->Edit7);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), f->DBLookupComboBox2);
    f->close();
}

// Prices, quantities and amounts wider than their column (60, 60 and 80
// pixels) show whole in a tooltip; one that fits shows none. Whether a
// number is cut is measured at the face the machine gives for the grid's
// font; "sure" holds what is the same at any common face.
void TestOnScreen::cutNumbersShowWholeOnHover_data()
{
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("sure");   // price, quantity, amount: 1 cut, 0 whole, - as measured
    QTest::newRow("all fit") << "12.5" << "2" << "000";
    QTest::newRow("long price") << "98765.4321" << "0" << "-00";
    QTest::newRow("widest price") << "99999999999" << "0" << "100";
    QTest::newRow("long quantity") << "0" << "123456.7891" << "0-0";
    QTest::newRow("all long") << "98765.4321" << "123456.7891" << "--1";
}

void TestOnScreen::cutNumbersShowWholeOnHover()
{
    QFETCH(QString, price);
    QFETCH(QString, count);
    QFETCH(QString, sure);
    auto f = testkit::openEntry(QStringLiteral("TfrmCG_In"));
    f->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.get()));
    md::LineGrid *g = f->StringGrid1;
    testkit::typeLine(*f, 1, QStringLiteral("CL000001"));
    testkit::editLine(*f, 1, col::Price, price);
    testkit::editLine(*f, 1, col::Count, count);
    QCOMPARE(g->cell(col::Price, 1), price);
    QCOMPARE(g->cell(col::Count, 1), count);
    const int columns[] = {col::Price, col::Count, col::Money};
    for (int i = 0; i < 3; ++i) {
        const int c = columns[i];
        const QString text = g->cell(c, 1);
        const QRect cell = g->visualRect(g->model()->index(0, c));
        QVERIFY(g->viewport()->rect().contains(cell));
        const bool cut = drawnCut(*g, c, 1);
        if (sure[i] != QLatin1Char('-'))
            QCOMPARE(cut, sure[i] == QLatin1Char('1'));
        QCOMPARE(tipAt(g->viewport(), cell.center()), cut ? text : QString());
    }
    // The code and name columns are not numbers: no tip of ours.
    const QRect code = g->visualRect(g->model()->index(0, col::Code));
    QCOMPARE(tipAt(g->viewport(), code.center()), QString());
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

QTEST_MAIN(TestOnScreen)
#include "tst_onscreen.moc"
