/*
 * Maps full-width digits, point and minus to their ASCII forms and judges a figure's whole text. A
 * key, an input method's commit or a drop whose text that mapping changes is resent with the
 * mapped text. judgeFigure lets the begun forms through first, then refuses characters the keys
 * could not type, and hands the rest to the data module's field rule.
 */
#include "shell/figurerule.h"

#include "shell/datamodule/dm.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <algorithm>

namespace forms {

namespace {

// ０ to ９ map by their offset from ０, so ３ gives 3. ．and 。 become the point, － the minus, and any
// other character stays as it is.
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

// A text the keys could type into a figure: digits, the point and, where
// it takes a sign, the minus.
bool typable(const QString &text, bool negative)
{
    return std::all_of(text.begin(), text.end(), [negative](QChar c) {
        return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.') ||
               (negative && c == QLatin1Char('-'));
    });
}

bool resendKey(QObject *to, QKeyEvent *key)
{
    const QString text = figureText(key->text());
    // An unchanged text returns false, so the key goes on as it came. Otherwise a copy carrying
    // the figure's text is sent, and its acceptance is passed back to the original.
    if (text == key->text())
        return false;
    QKeyEvent figure(key->type(), key->key(), key->modifiers(), key->nativeScanCode(), key->nativeVirtualKey(),
                     key->nativeModifiers(), text, key->isAutoRepeat(), key->count(), key->device());
    QCoreApplication::sendEvent(to, &figure);
    key->setAccepted(figure.isAccepted());
    return true;
}

bool resendCommit(QObject *to, QInputMethodEvent *input, bool held)
{
    // While held, the commit becomes empty, so a non-empty commit differs and is resent committing
    // nothing while the preedit stays.
    const QString text = held ? QString() : figureText(input->commitString());
    if (text == input->commitString())
        return false;
    QInputMethodEvent figure(input->preeditString(), input->attributes());
    figure.setCommitString(text, input->replacementStart(), input->replacementLength());
    QCoreApplication::sendEvent(to, &figure);
    return true;
}

bool resendDrop(QObject *to, QDropEvent *drop)
{
    const QString given = drop->mimeData()->text();
    const QString text = figureText(given.trimmed());
    // The trimmed, mapped text is compared with the untrimmed one, so a drop whose text carries
    // blanks is resent too. A drop with no text goes on unchanged.
    if (!drop->mimeData()->hasText() || text == given)
        return false;
    QMimeData data;
    data.setText(text);
    QDropEvent figure(drop->position(), drop->possibleActions(), &data, drop->buttons(), drop->modifiers());
    figure.setDropAction(drop->dropAction());
    QCoreApplication::sendEvent(to, &figure);
    drop->setDropAction(figure.dropAction());
    drop->setAccepted(figure.isAccepted());
    return true;
}

} // namespace

QString figureText(QString text)
{
    for (QChar &c : text)
        c = figureChar(c);
    return text;
}

FigureVerdict judgeFigure(const QString &label, const QString &text, bool negative)
{
    // Only these exact texts count as begun; ".5" or "-.5" go on to the checks below.
    if (text == QLatin1String(".") || (negative && text == QLatin1String("-.")))
        return {.begun = true, .refused = std::nullopt};
    if (!typable(text, negative))
        return {.begun = false, .refused = dm::notNumberTyped(text)};
    return {.begun = false, .refused = dm::fieldRefusal(label, text, true)};
}

QString pastedFigure(QClipboard::Mode mode)
{
    return figureText(QGuiApplication::clipboard()->text(mode).trimmed());
}

bool resendAsFigure(QObject *to, QEvent *event, bool held)
{
    switch (event->type()) {
    case QEvent::KeyPress: return resendKey(to, static_cast<QKeyEvent *>(event));
    case QEvent::InputMethod: return resendCommit(to, static_cast<QInputMethodEvent *>(event), held);
    case QEvent::Drop: return resendDrop(to, static_cast<QDropEvent *>(event));
    default: return false;
    }
}

} // namespace forms
