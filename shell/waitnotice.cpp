#include "shell/waitnotice.h"

#include "platform/db.h"
#include "shell/dbmessages.h"

#include <QApplication>
#include <QBackingStore>
#include <QPainter>
#include <QPointer>
#include <QThread>
#include <QWidget>
#include <QWindow>

namespace ui {

namespace {

// A window narrower than this shows no notice: its words would not fit.
constexpr int kNarrowestWindow = 40;
// The notice keeps this far from the window's edges (4 px a side).
constexpr int kWindowMargin = 8;
// Room left beside the words, in average characters (two a side).
constexpr int kPaddingChars = 4;
// The notice is two lines of text high: its words and room around them.
constexpr int kHeightLines = 2;
// Its top is this far down the window: a third, where the eye looks
// first.
constexpr int kTopFraction = 3;
// The notice is as wide as its words at the longest wait it sizes for
// (999 s, three digits of seconds), so it need not grow as they count.
constexpr qint64 kLongestWaitMs = 999'000;

struct Shown {
    QPointer<QWidget> window;
    QRect rect;
    bool painted = false;   // over the window, not said by it
};
Shown g_shown;
std::function<void(QWidget *, const QRect &, const QString &)> g_watch;
// The window that says the notice itself (NoticeSaidBy), and how.
struct Said {
    QPointer<QWidget> window;
    std::function<QWidget *(const db::Waiting &, const QString &)> say;
};
Said g_said;

// The window in front: a modal dialog, the active window, or else the
// first window on screen.
QWidget *front()
{
    if (QWidget *w = QApplication::activeModalWidget())
        return w;
    if (QWidget *w = QApplication::activeWindow())
        return w;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && !w->isMinimized() && (w->windowType() == Qt::Window || w->windowType() == Qt::Dialog))
            return w;
    return nullptr;
}

// The place of the notice in `window`: wide enough for its words at the
// longest wait, a third of the way down, in the middle.
QRect placeIn(QWidget *window, const QString &longest)
{
    const QFontMetrics fm(window->font());
    const int width =
        qMin(window->width() - kWindowMargin, fm.horizontalAdvance(longest) + kPaddingChars * fm.averageCharWidth());
    const int height = fm.height() * kHeightLines;
    return QRect((window->width() - width) / 2, window->height() / kTopFraction, width, height);
}

void paint(QWidget *window, const QRect &rect, const QString &text)
{
    QBackingStore *store = window->backingStore();
    store->beginPaint(QRegion(rect));
    {
        QPainter p(store->paintDevice());
        const QPalette &pal = window->palette();
        p.setFont(window->font());
        p.fillRect(rect, pal.color(QPalette::ToolTipBase));
        p.setPen(pal.color(QPalette::ToolTipText));
        p.drawRect(rect.adjusted(0, 0, -1, -1));
        p.drawText(rect, Qt::AlignCenter, text);
    }
    store->endPaint();
    store->flush(QRegion(rect), window->windowHandle());
}

void notice(const db::Waiting *w)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()) || QThread::currentThread() != qApp->thread())
        return;
    if (!w) {
        // The window paints itself there again with the next events.
        if (g_shown.window && g_shown.painted)
            g_shown.window->update(g_shown.rect);
        g_shown = {};
        return;
    }
    QWidget *window = g_shown.window ? g_shown.window.data() : front();
    if (!window)
        return;
    QWindow *handle = window->windowHandle();
    QBackingStore *store = window->backingStore();
    // Not on screen, or in the middle of painting itself (the wait began
    // in a paint): nothing is shown.
    if (!handle || !handle->isExposed() || !store || !store->paintDevice()
        || store->paintDevice()->paintingActive() || window->width() < kNarrowestWindow)
        return;
    if (!g_shown.window) {
        db::Waiting longest = *w;
        longest.waitedMs = kLongestWaitMs;
        g_shown = {window, placeIn(window, waitText(longest))};
    }
    const QString text = waitText(*w);
    if (g_said.say && g_said.window == window) {
        if (QWidget *where = g_said.say(*w, text)) {
            // Painted over the window before: that goes, the window said
            // the rest.
            if (g_shown.painted) {
                g_shown.painted = false;
                window->repaint(g_shown.rect);
            }
            if (g_watch)
                g_watch(window, QRect(where->mapTo(window, QPoint(0, 0)), where->size()), text);
            return;
        }
    }
    paint(window, g_shown.rect, text);
    g_shown.painted = true;
    if (g_watch)
        g_watch(window, g_shown.rect, text);
}

} // namespace

QString waitText(const db::Waiting &w)
{
    if (w.converting)
        return QStringLiteral("数据库文件正由%1转换为本版本的数据格式，请稍候（已等待 %2 秒）……")
            .arg(shell::holderWords(w.who))
            .arg(w.waitedMs / 1000);
    return QStringLiteral("数据库文件正被%1使用，这次%2正在等待它用完（已等待 %3 秒）……")
        .arg(shell::holderWords(w.who), w.save ? QStringLiteral("保存") : QStringLiteral("读取"))
        .arg(w.waitedMs / 1000);
}

NoticeSaidBy::NoticeSaidBy(QWidget *window, std::function<QWidget *(const db::Waiting &, const QString &)> say)
{
    g_said = {window, std::move(say)};
}

NoticeSaidBy::~NoticeSaidBy()
{
    g_said = {};
}

void installWaitNotice()
{
    db::setWaitNotice(notice);
}

void setWaitNoticeWatch(std::function<void(QWidget *, const QRect &, const QString &)> watch)
{
    g_watch = std::move(watch);
}

} // namespace ui
