#include "shell/figurefield.h"

#include "platform/msgbox.h"
#include "platform/pasting.h"
#include "shell/datamodule/dm.h"
#include "shell/datamodule/gbk.h"

#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QPointer>
#include <QValidator>
#include <algorithm>
#include <optional>

namespace forms {

namespace {

// The field's validator, which sees every change the clerk makes (a key, a
// paste, a drop) before it is taken, and its event filter, which sees the
// pastes first.
class FigureField : public QValidator {
public:
    FigureField(QLineEdit *edit, const QString &label, bool negative, int maxBytes)
        : QValidator(edit), m_edit(edit), m_label(label), m_negative(negative), m_max(maxBytes),
          m_before(dm::gbkLength(edit->text()))
    {
        QObject::connect(edit, &QLineEdit::textChanged, this,
                         [this](const QString &text) { m_before = dm::gbkLength(text); });
        m_route = {.paste = [this](QLineEdit *, QClipboard::Mode mode) { return paste(mode); },
                   .allowed = {},
                   .held = [this] { return m_waiting.has_value(); }};
        edit->setValidator(this);
        edit->installEventFilter(this);
    }

    State validate(QString &input, int &) const override
    {
        // The line edit counts a text the program sets as unmodified: it is
        // taken as it stands.
        if (!m_edit->isModified())
            return Acceptable;
        if (!typable(input))
            return Invalid;   // a key no figure has: dropped
        if (!fits(input))
            return Invalid;   // a key past the field's length: dropped
        if (const auto why = dm::fieldRefusal(m_label, input, true)) {
            const_cast<FigureField *>(this)->refuse(*why);
            return Invalid;
        }
        return Acceptable;
    }

    bool tellNow()
    {
        if (!m_waiting)
            return false;
        ++m_serial;   // the box queued is not shown again
        show();
        return true;
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
            // Typed before the box about a refused text has gone: the clerk
            // has not seen it yet.
            if (m_waiting)
                return true;
            if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->matches(QKeySequence::Paste))
                return paste(QClipboard::Clipboard);
            return false;
        }
        return ui::mousePaste(m_edit, event, m_route);
    }

private:
    // A text the keys could type here.
    bool typable(const QString &text) const
    {
        return std::all_of(text.begin(), text.end(), [this](QChar c) {
            return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.') ||
                   (m_negative && c == QLatin1Char('-'));
        });
    }

    // No longer than the field takes, or no longer than it was.
    bool fits(const QString &text) const
    {
        const int bytes = dm::gbkLength(text);
        return bytes <= m_max || bytes <= m_before;
    }

    bool paste(QClipboard::Mode mode)
    {
        if (m_edit->isReadOnly())
            return true;
        const QString text = QGuiApplication::clipboard()->text(mode).trimmed();
        QString after = m_edit->text();
        if (m_edit->hasSelectedText())
            after.replace(m_edit->selectionStart(), m_edit->selectedText().size(), text);
        else
            after.insert(m_edit->cursorPosition(), text);
        if (!typable(text)) {
            refuse(dm::notNumberTyped(after));
            return true;
        }
        // A paste is never cut to the field's length: a figure longer than
        // the field takes is refused whole, in the rule's words where the
        // rule refuses it too.
        if (!fits(after)) {
            refuse(dm::fieldRefusal(m_label, after, true).value_or(dm::beyondRuleText(m_label)));
            return true;
        }
        if (!text.isEmpty())
            m_edit->insert(text);   // the rule judges the whole text (validate)
        return true;
    }

    // From inside the handler of a key, a paste or a drop: the box comes
    // once it has returned.
    void refuse(const QString &text)
    {
        if (m_waiting)
            return;
        m_waiting = text;
        const quint64 serial = ++m_serial;
        QPointer<FigureField> self(this);
        ui::later(this, [self, serial] {
            if (self && self->m_waiting && self->m_serial == serial)
                self->show();
        });
    }

    void show()
    {
        QPointer<FigureField> self(this);
        QWidget *window = m_edit->window();
        const QString text = *m_waiting;
        ui::info(window, text);
        if (!self)
            return;
        m_waiting.reset();
        if (window->isVisible())
            m_edit->setFocus();
    }

    QLineEdit *m_edit;
    QString m_label;
    bool m_negative;
    int m_max;      // bytes the clerk may type
    int m_before;   // bytes of the text as it stands before the edit
    ui::PasteRoute m_route;
    std::optional<QString> m_waiting;   // the box about a refused text, until it has gone
    quint64 m_serial = 0;
};

} // namespace

void figureField(QLineEdit *edit, const QString &label, bool negative, int maxBytes)
{
    new FigureField(edit, label, negative, maxBytes);
}

bool tellRefusedFigure(QWidget *window)
{
    for (QValidator *v : window->findChildren<QValidator *>())
        if (auto *f = dynamic_cast<FigureField *>(v); f && f->tellNow())
            return true;
    return false;
}

} // namespace forms
