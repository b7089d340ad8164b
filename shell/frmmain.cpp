#include "shell/frmmain.h"

#include "platform/msgbox.h"
#include "shell/datamodule/dm.h"
#include "shell/datamodule/runvalues.h"
#include "shell/endprogram.h"
#include "shell/forms.h"
#include "shell/openlayout.h"
#include "shell/runtime.h"
#include "shell/schema/menu.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <stdexcept>

TfrmMain *frmMain = nullptr;

namespace {

struct ToolButtonDef {
    const char *name;
    const char *caption;
    const char *mnum;
    QRgb colour;
};

// clang-format off
const ToolButtonDef kToolButtons[] = {
    {"SpeedButton14", "订单",     "0100", 0x3b7dd8},
    {"SpeedButton1",  "采购单",   "0200", 0x2e9e5b},
    {"SpeedButton4",  "生产单",   "0300", 0xd9822b},
    {"SpeedButton5",  "领用单",   "0306", 0x8e5bc4},
    {"SpeedButton17", "完成单",   "0311", 0x1f9aa6},
    {"SpeedButton8",  "销售单",   "0400", 0xd0453d},
    {"SpeedButton16", "材料录入", "1104", 0x5a7d2b},
    {"SpeedButton15", "商品录入", "1113", 0xb8569a},
    {"SpeedButton13", "材料库存", "1000", 0x4a6fa5},
    {"SpeedButton3",  "商品库存", "1001", 0xa5704a},
    {"SpeedButton9",  "收款单",   "0505", 0x2f8f83},
    {"SpeedButton7",  "付款单",   "0509", 0xc0612f},
    {"SpeedButton6",  "费用单",   "0902", 0x7a6a3c},
    {"SpeedButton10", "日报表",   "1003", 0x3c5e8f},
    {"SpeedButton12", "退出",     "0013", 0x80868b},
};
// clang-format on

// A 32 by 32 picture: a rounded tile with the first character of the caption.
QIcon tileIcon(const QString &caption, QRgb colour)
{
    QPixmap pm(64, 64);   // drawn at twice the size for sharp scaling
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, 64);
    g.setColorAt(0, QColor(colour).lighter(135));
    g.setColorAt(1, QColor(colour));
    QPainterPath path;
    path.addRoundedRect(QRectF(3, 3, 58, 58), 12, 12);
    p.fillPath(path, g);
    p.setPen(QPen(QColor(colour).darker(140), 2));
    p.drawPath(path);
    QFont f = p.font();
    f.setPixelSize(34);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, 64, 64), Qt::AlignCenter, caption.left(1));
    p.end();
    return QIcon(pm);
}

// Client area whose background picture is stretched over the whole area.
class BackgroundArea : public QMdiArea {
public:
    using QMdiArea::QMdiArea;

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QMdiArea::resizeEvent(event);
        const QSize size = viewport()->size();
        if (size.isEmpty())
            return;
        QPixmap pm(size);
        QPainter p(&pm);
        QLinearGradient g(0, 0, 0, size.height());
        g.setColorAt(0, QColor(0xe8, 0xf0, 0xf8));
        g.setColorAt(1, QColor(0xb9, 0xcf, 0xe6));
        p.fillRect(pm.rect(), g);
        QFont f = p.font();
        f.setPixelSize(qMax(24, size.height() / 12));
        f.setBold(true);
        p.setFont(f);
        p.setPen(QColor(255, 255, 255, 170));
        p.drawText(pm.rect(), Qt::AlignCenter, dm::kTitle);
        p.end();
        setBackground(QBrush(pm));
    }
};

} // namespace

TfrmMain::TfrmMain(QWidget *parent) : QMainWindow(parent)
{
    frmMain = this;
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(dm::kTitle);
    QFont f(QStringLiteral("Arial"));
    f.setPointSize(font().pointSize());
    setFont(f);
    resize(1280, 720);

    Image1 = new BackgroundArea(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Image1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(Image1);

    qApp->installEventFilter(this);   // Ctrl+F4 (eventFilter)

    buildMenu();
    buildToolBar();
    buildStatusBar();
    FormCreate();
}

TfrmMain::~TfrmMain()
{
    qApp->removeEventFilter(this);
    if (frmMain == this)
        frmMain = nullptr;
}

// Ctrl+F4 closes the active child window, as its own close key (Ctrl+W)
// does. Where the desktop's close key is Ctrl+F4 as well, the child
// window's shortcut takes the key before it is delivered, so it never
// arrives here; elsewhere it comes here as a key press to the control that
// has the focus. Not while a menu or a modal window is open.
bool TfrmMain::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const auto *widget = qobject_cast<QWidget *>(watched);
        if (key->key() == Qt::Key_F4 && (key->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier && widget
            && widget->window() == this && !QApplication::activePopupWidget() && !QApplication::activeModalWidget()
            && Image1->activeSubWindow()) {
            Image1->closeActiveSubWindow();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

bool TfrmMain::myMaximizedFor(int screenWidth)
{
    return screenWidth <= 1366;
}

void TfrmMain::FormCreate()
{
    // 1. Placement
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 720);
    m_maximized = myMaximizedFor(screen ? screen->geometry().width() : 0);
    if (!m_maximized)
        move(area.center() - QPoint(width() / 2, height() / 2));

    // 2.-7. Date format is fixed (dm::kDateFormat); program folder, edition,
    // version and the data module's connection.
    shell::initRunTime(dm::programFolder());

    // 8. The first statement opens the connection; an error skips the rest
    // and is shown once. The program does not run on with an empty company,
    // default captions and no defaults: the start ends (see shell::Shell).
    // The file's layout first: one of an earlier layout of this program is
    // converted, any other refused, before anything reads it.
    m_loaded = ui::guarded(this, [this] {
        shell::openLayout(frmDM->ADOConnection1, this);
        myDept();
        myMRX();
    });
}

void TfrmMain::myDept()
{
    dm::loadDept(frmDM->ADOConnection1);
}

void TfrmMain::myMRX()
{
    dm::loadMRX(frmDM->ADOConnection1);
}

void TfrmMain::myShow()
{
    if (m_maximized)
        showMaximized();
    else
        showNormal();
    raise();
    activateWindow();
}

void TfrmMain::buildMenu()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    for (const menu::TopMenu &top : menu::topMenus()) {
        QMenu *m = bar->addMenu(menu::qs(top.caption));
        m->setObjectName(QString::fromLatin1(top.name));
        // A granted separator shows its line even at the edge of the items
        // a user sees (Qt would hide it there).
        m->setSeparatorsCollapsible(false);
        // Only 文件 and 帮助 show before the login grants anything.
        m->menuAction()->setVisible(top.index == 0 || !top.rightsApply);
        for (const menu::Item &item : top.items) {
            QAction *a = nullptr;
            if (item.kind == menu::Kind::Separator) {
                a = m->addSeparator();
            } else {
                a = m->addAction(menu::qs(item.caption));
                const menu::Item *it = &item;
                connect(a, &QAction::triggered, this, [this, it] { myItemClick(*it); });
            }
            a->setObjectName(QString::fromLatin1(item.name));
            a->setVisible(item.kind == menu::Kind::Exit || !top.rightsApply);
        }
    }
}

void TfrmMain::buildToolBar()
{
    ToolBar1 = addToolBar(QStringLiteral("ToolBar1"));
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    ToolBar1->setIconSize(QSize(32, 32));
    ToolBar1->toggleViewAction()->setVisible(false);
    setContextMenuPolicy(Qt::NoContextMenu);
    ToolBar1->addSeparator();
    for (const ToolButtonDef &def : kToolButtons) {
        const menu::Item *item = menu::findItem(QString::fromLatin1(def.mnum));
        auto *b = new QToolButton(ToolBar1);
        b->setObjectName(QString::fromLatin1(def.name));
        b->setText(QString::fromUtf8(def.caption));
        b->setIcon(tileIcon(b->text(), def.colour));
        b->setIconSize(QSize(32, 32));
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::NoFocus);
        if (item)
            connect(b, &QToolButton::clicked, this, [this, item] { myItemClick(*item); });
        ToolBar1->addWidget(b);
    }
    fitToolBar();
}

void TfrmMain::fitToolBar()
{
    // The buttons share one size, 60 by 60 pixels or, at a larger font, what
    // the longest caption needs whole under its picture; the bar is as tall
    // as they are with a little room.
    QSize size(60, 60);
    for (const ToolButtonDef &def : kToolButtons)
        if (const QToolButton *b = toolButton(QString::fromLatin1(def.name)))
            size = size.expandedTo(b->sizeHint());
    for (const ToolButtonDef &def : kToolButtons)
        if (QToolButton *b = toolButton(QString::fromLatin1(def.name)))
            b->setFixedSize(size);
    ToolBar1->setFixedHeight(size.height() + 6);
}

void TfrmMain::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // The buttons have their new font or style by now.
    if ((event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) && ToolBar1)
        fitToolBar();
}

void TfrmMain::buildStatusBar()
{
    QStatusBar *bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar1"));
    bar->setSizeGripEnabled(false);
    struct Panel {
        int width;
        Qt::Alignment align;
        QString text;
    };
    const Panel panels[5] = {
        {120, Qt::AlignLeft, dm::kTitle},
        {80, Qt::AlignRight, QStringLiteral("营业日期：")},
        {100, Qt::AlignLeft, QString()},
        {100, Qt::AlignRight, QStringLiteral("当前登录用户：")},
        {100, Qt::AlignLeft, QString()},
    };
    for (int i = 0; i < 5; ++i) {
        auto *l = new QLabel(panels[i].text, bar);
        l->setObjectName(QStringLiteral("Panel%1").arg(i));
        l->setMinimumWidth(panels[i].width);
        l->setAlignment(panels[i].align | Qt::AlignVCenter);
        l->setFrameShape(QFrame::StyledPanel);
        l->setFrameShadow(QFrame::Sunken);
        bar->addWidget(l);
        StatusPanels[i] = l;
    }
}

QMenu *TfrmMain::topMenu(int index) const
{
    const auto actions = menuBar()->actions();
    if (index < 0 || index >= actions.size())
        return nullptr;
    return actions.at(index)->menu();
}

QAction *TfrmMain::menuItem(int top, int index) const
{
    QMenu *m = topMenu(top);
    if (!m)
        return nullptr;
    const auto actions = m->actions();
    return index >= 0 && index < actions.size() ? actions.at(index) : nullptr;
}

QAction *TfrmMain::menuItem(const QString &name) const
{
    for (QAction *top : menuBar()->actions())
        for (QAction *a : top->menu()->actions())
            if (a->objectName() == name)
                return a;
    return nullptr;
}

QToolButton *TfrmMain::toolButton(const QString &name) const
{
    return ToolBar1->findChild<QToolButton *>(name);
}

void TfrmMain::myShowItem(const QString &mnum)
{
    bool okP = false, okQ = false;
    const int p = mnum.left(2).toInt(&okP, 10);
    const int q = mnum.mid(2, 2).toInt(&okQ, 10);
    auto digits = [](const QString &s) {
        for (QChar c : s)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
        return true;
    };
    QMenu *m = okP ? topMenu(p) : nullptr;
    QAction *a = okQ && m ? menuItem(p, q) : nullptr;
    if (mnum.size() != 4 || !digits(mnum) || !a)
        throw std::runtime_error(QStringLiteral("菜单编号“%1”无效").arg(mnum).toStdString());
    m->menuAction()->setVisible(true);
    a->setVisible(true);
}

void TfrmMain::myItemClick(const menu::Item &item)
{
    if (item.kind == menu::Kind::Exit) {
        E1Click();
        return;
    }
    if (item.kind == menu::Kind::Separator || !item.form)
        return;
    // A toolbar button does nothing while its menu item is hidden.
    if (item.gated) {
        QAction *a = menuItem(QString::fromLatin1(item.name));
        if (!a || !a->isVisible())
            return;
    }
    ui::guarded(this, [&] {
        QWidget *w = forms::create(QString::fromLatin1(item.form), this);
        if (!w)
            return;
        if (item.kind == menu::Kind::Window) {
            forms::showWindow(Image1, w);
        } else if (auto *d = qobject_cast<QDialog *>(w)) {
            forms::showDialog(d);
        } else {
            // A modal window that is no QDialog: freed when closed, too.
            w->setAttribute(Qt::WA_DeleteOnClose);
            w->setWindowFlag(Qt::Dialog);
            w->setWindowModality(Qt::ApplicationModal);
            w->show();
        }
    });
}

void TfrmMain::E1Click()
{
    close();
}

void TfrmMain::closeEvent(QCloseEvent *event)
{
    if (!ui::ask(this, shell::kExitCaption, shell::kExitQuestion, true)) {
        event->ignore();
        return;
    }
    event->accept();
    shell::endProgram();
}

void TfrmMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    StatusPanels[2]->setText(rt.theWorkDate);
    StatusPanels[4]->setText(rt.theUserName);
}
