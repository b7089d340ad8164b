#include "shell/figurefield.h"

#include "platform/msgbox.h"
#include "platform/pasting.h"
#include "shell/figurerule.h"

#include <QClipboard>
#include <QEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QPointer>
#include <QValidator>
#include <optional>

namespace forms {

namespace {

// The field's validator, which sees every change the clerk makes (a key, a
// paste, a drop) before it is taken, and its event filter, which sees the
// keys, the input method's texts, the pastes and the drops first.
class FigureField : public QValidator {
public:
    FigureField(QLineEdit *edit, const QString &label, bool negative)
        : QValidator(edit), m_edit(edit), m_label(label), m_negative(negative)
    {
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
        // The rule judges the text the change would leave; a figure begun
        // with its point or sign waits for the save.
        const FigureVerdict verdict = judgeFigure(m_label, input, m_negative);
        if (verdict.begun)
            return Intermediate;
        if (verdict.refused) {
            const_cast<FigureField *>(this)->refuse(*verdict.refused);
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
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            // Typed before the box about a refused text has gone: the clerk
            // has not seen it yet.
            if (m_waiting)
                return true;
            return event->type() == QEvent::KeyPress && typed(static_cast<QKeyEvent *>(event));
        // What an input method commits, and a dropped text, as a figure
        // takes them; nothing committed while the box waits.
        case QEvent::InputMethod: return resendAsFigure(m_edit, event, m_waiting.has_value());
        case QEvent::Drop: return resendAsFigure(m_edit, event);
        default: return ui::mousePaste(m_edit, event, m_route);
        }
    }

private:
    // A key: a paste, or its text as a figure takes it.
    bool typed(QKeyEvent *key)
    {
        if (key->matches(QKeySequence::Paste))
            return paste(QClipboard::Clipboard);
        return resendAsFigure(m_edit, key);
    }

    // Goes in where the cursor or the selection is, as the keys would type
    // it, without the blanks and the line end of a copied cell; the rule
    // judges the whole text (validate).
    bool paste(QClipboard::Mode mode)
    {
        if (m_edit->isReadOnly())
            return true;
        const QString text = pastedFigure(mode);
        if (!text.isEmpty())
            m_edit->insert(text);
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
    ui::PasteRoute m_route;
    std::optional<QString> m_waiting;   // the box about a refused text, until it has gone
    quint64 m_serial = 0;
};

} // namespace

void figureField(QLineEdit *edit, const QString &label, bool negative)
{
    new FigureField(edit, label, negative);
}

bool tellRefusedFigure(QWidget *window)
{
    for (QValidator *v : window->findChildren<QValidator *>())
        if (auto *f = dynamic_cast<FigureField *>(v); f && f->tellNow())
            return true;
    return false;
}

} // namespace forms
