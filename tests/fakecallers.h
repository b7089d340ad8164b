#pragma once
// Small stand-ins for the forms that open lookup dialogs and new-record
// forms: a line-grid target and a partner target that record what they get.

#include "masterdata/callers.h"

#include <QApplication>
#include <QTest>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace testkit {

class FakeLineTarget : public QWidget, public md::LineGridTarget {
public:
    int row1 = 1, row2 = 1;
    QHash<QString, QString> cells;   // "grid/column/row" -> text
    QStringList calls;               // "mySum", "mySum2", "myZDCL:<id>", "focus:..."

    static QString key(md::Grid g, int c, int r) { return QStringLiteral("%1/%2/%3").arg(int(g)).arg(c).arg(r); }
    int currentRow(md::Grid g) const override { return g == md::Grid::StringGrid1 ? row1 : row2; }
    QString cell(md::Grid g, int c, int r) const override { return cells.value(key(g, c, r)); }
    void setCell(md::Grid g, int c, int r, const QString &t) override { cells.insert(key(g, c, r), t); }
    void mySum() override { calls << QStringLiteral("mySum"); }
    void mySum2() override { calls << QStringLiteral("mySum2"); }
    void myZDCL(const QString &id) override { calls << QStringLiteral("myZDCL:") + id; }
    void focusCell(md::Grid g, int c, int r) override
    {
        calls << QStringLiteral("focus:%1/%2/%3").arg(int(g)).arg(c).arg(r);
    }
    // Columns 1..n of a line of StringGrid1 (or another grid).
    QStringList line(int r, int n = 10, md::Grid g = md::Grid::StringGrid1) const
    {
        QStringList l;
        for (int c = 1; c <= n; ++c)
            l << cell(g, c, r);
        return l;
    }
};

class FakePartnerTarget : public QWidget, public md::PartnerTarget {
public:
    QString unitID;
    QHash<int, QString> edits;
    QStringList focus;

    QString myUnitID() const override { return unitID; }
    void setMyUnitID(const QString &id) override { unitID = id; }
    QString partnerText(md::PartnerEdit e) const override { return edits.value(int(e)); }
    void setPartnerText(md::PartnerEdit e, const QString &t) override { edits.insert(int(e), t); }
    void focusGrid() override { focus << QStringLiteral("grid"); }
    void focusEdit(md::PartnerEdit e) override { focus << QStringLiteral("Edit%1").arg(int(e)); }
};

// Types a text key by key (Chinese characters too).
inline void typeText(QWidget *widget, const QString &text)
{
    for (QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// A watch for a modal dialog (whenModal). It ends once its action has run;
// cancel() ends it before that: a test that expects no such dialog cancels
// it, as the action refers to the test's own variables.
class ModalWatch {
public:
    explicit ModalWatch(QTimer *timer) : m_timer(timer) {}
    void cancel() { delete m_timer.data(); }

private:
    QPointer<QTimer> m_timer;
};

// Runs `action` on the next modal dialog of class T as soon as it shows.
template <class T>
ModalWatch whenModal(std::function<void(T *)> action)
{
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        if (auto *d = qobject_cast<T *>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            action(d);
        }
    });
    timer->start();
    return ModalWatch(timer);
}

} // namespace testkit
