#pragma once
// A field of a form that takes one figure (an amount paid or received, an
// expense, a charge, a price, an opening balance) keeps the number rule at
// once, by the rule a line grid's price or quantity cell keeps too
// (figurerule.h).

#include <QString>

class QLineEdit;
class QWidget;

namespace forms {

// Makes `edit` a figure field named `label` ("付款金额"):
//  - typed, it takes the digits and "." ("-" too where `negative`), also
//    a Chinese input method's full-width ones ("１２．５", "。" as the point,
//    "－"), which it holds as their own ("12.5");
//  - a key or a paste that would leave a text the rule refuses is refused
//    whole: the field keeps what it held, and once the handler has
//    returned the box says why, in a cell's words (forms::judgeFigure:
//    "“12x” 不是有效的数字！", "付款金额 超出允许范围！", "付款金额 最多4位小数！");
//    keys typed until the box has gone go nowhere, and then the clerk is
//    back in the field. A figure begun with its point or sign ("." before
//    ".5", "-.") is taken: the save judges it;
//  - a paste (Ctrl+V, Shift+Insert, the field's 粘贴, a middle click) goes
//    in where the cursor or the selection is, a drop where it is dropped,
//    without the blanks and the line end a copied cell brings, and is
//    judged as typed keys are ("1e5" is “1e5” 不是有效的数字！).
// The rule, not a count of characters, bounds its length. A text the
// program sets is taken as it is (the save checks it). The field must not
// be given another validator, nor setModified (the rule tells the
// program's text from the clerk's by it).
void figureField(QLineEdit *edit, const QString &label, bool negative = false);

// 保存 of `window` clicked while the box about a figure field's refused
// text still waits to be shown: the box is shown now, in place of the one
// waiting, and the clerk is in that field. True when there was one: the
// save then stops.
bool tellRefusedFigure(QWidget *window);

} // namespace forms
