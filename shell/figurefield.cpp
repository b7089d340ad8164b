#include "shell/figurefield.h"

#include "platform/msgbox.h"
#include "platform/pasting.h"
#include "shell/datamodule/dm.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QValidator>
#include <algorithm>
#include <optional>

namespace forms {

namespace {

// A character as a figure takes it: a Chinese input method's full-width
// digits, point and minus as their own ("１２．５" is 12.5), and "。", which
// its point key gives in Chinese punctuation, as the point.
QChar figureChar(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'０' && u <= u'９')
        return QChar(char16_t(u'0' + (u - u'０')));
    if (u == u'．' || u == u'。')
        return QLatin1Char('.');
    if (u == u'－')
        return QLatin1Char('-');
    return c;
}

QString figureText(QString text)
{
    for (QChar &c : text)
        c = figureChar(c);
    return text;
}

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
        // A figure begun with its point or sign: the save judges it.
        if (input == QLatin1String(".") || (m_negative && input == QLatin1String("-.")))
            return Intermediate;
        const auto why = typable(input) ? dm::fieldRefusal(m_label, input, true) : dm::notNumberTyped(input);
        if (why) {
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
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            // Typed before the box about a refused text has gone: the clerk
            // has not seen it yet.
            if (m_waiting)
                return true;
            return event->type() == QEvent::KeyPress && typed(static_cast<QKeyEvent *>(event));
        case QEvent::InputMethod: return committed(static_cast<QInputMethodEvent *>(event));
        case QEvent::Drop: return dropped(static_cast<QDropEvent *>(event));
        default: return ui::mousePaste(m_edit, event, m_route);
        }
    }

private:
    // A key: a paste, or its text as a figure takes it.
    bool typed(QKeyEvent *key)
    {
        if (key->matches(QKeySequence::Paste))
            return paste(QClipboard::Clipboard);
        const QString text = figureText(key->text());
        if (text == key->text())
            return false;
        QKeyEvent figure(key->type(), key->key(), key->modifiers(), key->nativeScanCode(), key->nativeVirtualKey(),
                         key->nativeModifiers(), text, key->isAutoRepeat(), key->count(), key->device());
        QCoreApplication::sendEvent(m_edit, &figure);
        key->setAccepted(figure.isAccepted());
        return true;
    }

    // What an input method commits, as a key's text; nothing while the box
    // about a refused text waits (what it composes stays as it is).
    bool committed(QInputMethodEvent *input)
    {
        const QString text = m_waiting ? QString() : figureText(input->commitString());
        if (text == input->commitString())
            return false;
        QInputMethodEvent figure(input->preeditString(), input->attributes());
        figure.setCommitString(text, input->replacementStart(), input->replacementLength());
        QCoreApplication::sendEvent(m_edit, &figure);
        return true;
    }

    // A dropped text, as a pasted one.
    bool dropped(QDropEvent *drop)
    {
        const QString given = drop->mimeData()->text();
        const QString text = figureText(given.trimmed());
        if (!drop->mimeData()->hasText() || text == given)
            return false;
        QMimeData data;
        data.setText(text);
        QDropEvent figure(drop->position(), drop->possibleActions(), &data, drop->buttons(), drop->modifiers());
        figure.setDropAction(drop->dropAction());
        QCoreApplication::sendEvent(m_edit, &figure);
        drop->setDropAction(figure.dropAction());
        drop->setAccepted(figure.isAccepted());
        return true;
    }

    // A text the keys could type here.
    bool typable(const QString &text) const
    {
        return std::all_of(text.begin(), text.end(), [this](QChar c) {
            return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.') ||
                   (m_negative && c == QLatin1Char('-'));
        });
    }

    // Goes in where the cursor or the selection is, as the keys would type
    // it, without the blanks and the line end of a copied cell; the rule
    // judges the whole text (validate).
    bool paste(QClipboard::Mode mode)
    {
        if (m_edit->isReadOnly())
            return true;
        const QString text = figureText(QGuiApplication::clipboard()->text(mode).trimmed());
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
