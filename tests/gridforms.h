#pragma once
// The entry forms and the bill editor as tst_gridkeys drives them: a form
// shown and active with line 1 of its grid filled as a clerk fills it, and
// what the grid and the form show.

#include "documents/entry/entryform.h"
#include "masterdata/frmsp_cl.h"
#include "masterdata/linegrid/linegrid.h"
#include "shell/datamodule/dm.h"
#include "shell/datamodule/runvalues.h"
#include "tests/fakecallers.h"
#include "tests/testkit.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QDialog>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

namespace gridforms {

namespace col = md::col;
using testkit::keyFocused;
using testkit::typeFocused;

// A form shown and active, as the clerk has it, with line 1 of the grid
// that is tested filled by typing its code and Enter.
struct Opened {
    std::unique_ptr<QDialog> form;
    md::LineGrid *grid = nullptr;
    std::function<QString()> totals;   // the totals as the form shows them
    std::function<QString(double count, double money)> shows;   // totals as the form would show these
};

// The totals the form must show: the quantities and amounts its lines show.
inline QString linesAddUp(const Opened &o)
{
    double count = 0, money = 0;
    for (int r : o.grid->itemLines()) {
        count += dm::toNum(o.grid->cell(col::Count, r));
        money += dm::toNum(o.grid->cell(col::Money, r));
    }
    return o.shows(count, money);
}

// Each line's amount is its price times its quantity, as shown.
// "ID|price|count|amount" of each line holding an item, as the grid shows it.
inline QStringList itemLines(const md::LineGrid &g)
{
    QStringList lines;
    for (int r : g.itemLines())
        lines << QStringList{g.cell(col::ID, r), g.cell(col::Price, r), g.cell(col::Count, r), g.cell(col::Money, r)}
                     .join(QLatin1Char('|'));
    return lines;
}

inline bool amountsAgree(const md::LineGrid &g)
{
    for (int r : g.itemLines())
        if (g.cell(col::Money, r) != md::lineAmount(g.cell(col::Price, r), g.cell(col::Count, r)))
            return false;
    return true;
}

// Records the modal windows in the order they show: a box by its text,
// any other dialog by its caption, which is then closed unanswered.
struct ModalLog {
    QStringList seen;
    QList<bool> fits;   // each box whole on its screen
    QTimer timer;
    QPointer<QWidget> last;
    ModalLog()
    {
        timer.setInterval(0);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            QWidget *m = QApplication::activeModalWidget();
            if (!m || m == last)
                return;
            last = m;
            if (auto *box = qobject_cast<QMessageBox *>(m)) {
                seen << box->text();
                fits << (box->frameGeometry().width() <= box->screen()->availableGeometry().width());
            } else {
                seen << m->windowTitle();
                if (auto *d = qobject_cast<QDialog *>(m))
                    d->reject();
            }
        });
        timer.start();
    }
};

inline Opened open(const QString &form, int gridIndex, qint64 desk)
{
    Opened o;
    if (form == QLatin1String("TfrmSP_CL")) {
        auto *f = new TfrmSP_CL(nullptr);
        f->myShowProduct(QString::number(desk));
        o.form.reset(f);
        o.grid = f->StringGrid1;
        o.totals = [f] { return f->Label9->text() + QLatin1Char('|') + f->Label10->text(); };
        o.shows = [](double count, double money) {
            return QStringLiteral("合计数量：") + dm::numText(count) + QStringLiteral("|合计金额：") + dm::numText(money);
        };
    } else {
        auto *f = testkit::openEntry(form).release();
        o.form.reset(f);
        o.grid = f->grid(gridIndex);
        o.totals = [f] {
            QStringList t;
            for (QLineEdit *e : {f->Edit5, f->Edit6})
                t << (e ? e->text() : QString());
            return t.join(QLatin1Char('|'));
        };
        o.shows = [](double count, double money) { return dm::numText(count) + QLatin1Char('|') + dm::numText(money); };
        if (f->DBLookupComboBox2 && form == QLatin1String("TfrmSC_In"))
            testkit::choose(f->DBLookupComboBox2, rt.theDefSPW);
    }
    o.form->show();
    if (!QTest::qWaitForWindowActive(o.form.get()))
        return {};
    if (form != QLatin1String("TfrmSP_CL")) {
        // The production's materials come with the product (its bill).
        md::LineGrid *typed = form == QLatin1String("TfrmSC_In") ? static_cast<entry::TEntryForm *>(o.form.get())->grid(1)
                                                                 : o.grid;
        typed->focusCell(col::Code, 1);
        typeFocused(typed->rules().items == md::ItemKind::Material ? QStringLiteral("CL000001")
                                                                   : QStringLiteral("SP000001"));
        keyFocused(Qt::Key_Return);
    }
    return o;
}

// `text` into the selected price or quantity the clerk is on, and the cell
// then left with Tab: "typed" key by key, every key and the Tab (Enter for
// "typed, Enter") before a box could show (the keys after a refused one go
// with it); "committed" by an input method into the editor F2 opened over
// the cell's text, or "on the cell", where the view opens the editor for
// it; pasted from the clipboard with Ctrl+V on the cell, or by the 粘贴 of
// the editor F2 opened; "dropped" at the end of that editor's text.
inline void enterFigure(md::LineGrid &g, const QString &how, const QString &text)
{
    const auto commit = [](QWidget *to, const QString &committed) {
        QInputMethodEvent event;
        event.setCommitString(committed);
        QCoreApplication::sendEvent(to, &event);
    };
    if (how.startsWith(QLatin1String("typed"))) {
        for (const QChar c : text)
            testkit::typeText(QApplication::focusWidget(), QString(c));
    } else if (how == QLatin1String("committed on the cell")) {
        commit(&g, text);
    } else if (how == QLatin1String("Ctrl+V")) {
        QApplication::clipboard()->setText(text);
        QTest::keyClick(&g, Qt::Key_V, Qt::ControlModifier);
    } else {
        keyFocused(Qt::Key_F2);
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY(editor && g.isAncestorOf(editor) && editor->hasSelectedText());
        if (how == QLatin1String("committed")) {
            commit(editor, text);
        } else if (how == QLatin1String("dropped")) {
            QMimeData data;
            data.setText(text);
            const QPoint at(editor->width() - 4, editor->height() / 2);
            QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(editor, &enter);
            QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(editor, &drop);
        } else {
            QApplication::clipboard()->setText(text);
            testkit::pasteFromMenu(editor);
        }
    }
    QTest::keyClick(QApplication::focusWidget(), how.endsWith(QLatin1String("Enter")) ? Qt::Key_Return : Qt::Key_Tab);
}

} // namespace gridforms
