#pragma once
// The rule of a figure a clerk types, commits with an input method, pastes
// or drops: one rule for the figure fields of the forms (figurefield.h)
// and the price and quantity cells of the line grids
// (masterdata/linegrid/linegrid.h), in the same words.

#include <QClipboard>
#include <QString>
#include <optional>

class QEvent;
class QObject;

namespace forms {

// A text as a figure takes it: a Chinese input method's full-width digits,
// point and minus as their own ("１２．５" is "12.5"), and "。", which its
// point key gives in Chinese punctuation, as the point.
QString figureText(QString text);

// What the rule makes of the whole text that a key, an input method's
// commit or a paste leaves in a figure field or cell named `label`
// ("付款金额", "第3行 数量"), which takes a sign where `negative`.
struct FigureVerdict {
    // A figure begun with its point or sign ("." before ".5", "-."): taken
    // as it stands and judged once it is done (at 保存, as a cell is left).
    bool begun = false;
    // The box's words when the text is refused: a text the keys could not
    // type there (anything but digits, the point and, where `negative`,
    // the minus) quoted ("“12x” 不是有效的数字！", "“1e5” …", "“-3” …" where
    // no sign is taken), as is a text that is no number ("“1.2.” …"); a
    // number beyond the rule named by `label` ("第3行 数量 超出允许范围！",
    // "付款金额 最多4位小数！"). Nothing when the rule takes the text.
    std::optional<QString> refused;
};
FigureVerdict judgeFigure(const QString &label, const QString &text, bool negative);

// The text of the clipboard or of the desktop's selection (`mode`) as a
// figure takes it pasted: without the blanks and the line end a copied
// cell brings, its full-width characters as their own (figureText).
QString pastedFigure(QClipboard::Mode mode);

// A key press, an input method's commit or a drop on `to` whose text a
// figure takes as another ("１" as "1"): sent to `to` once more with the
// figure's text (a drop's without its blanks), and true; the event given
// is then done with. False when its text is already as a figure takes it,
// or it brings none. While `held` (the box about a refused text waits to
// be seen) an input method commits nothing: what it composes stays as it
// is.
bool resendAsFigure(QObject *to, QEvent *event, bool held = false);

} // namespace forms
