#pragma once
// The controls of a record entry form (materials, products, partners),
// placed as the forms were drawn: captions left of their boxes, and the
// row of 连续新增, 保存 and 退出 under them.

#include <QString>

class QCheckBox;
class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace md {

// `control` at (x, y), `width` wide, one row of `box`, with `caption` 64
// pixels left of it; the caption's label in `label` when asked for.
void placeField(QWidget *box, const QString &caption, QWidget *control, int x, int y, int width,
                QLabel **label = nullptr);
// A text box named `name` taking at most `maxBytes` bytes (forms::limitBytes).
QLineEdit *textField(QWidget *parent, const char *name, int maxBytes);

// The bottom row of a record entry form: 连续新增 (ticked) at the left,
// 保存 (the default button) at `saveX` and 退出 (closing the form) beside it.
struct SaveRow {
    QCheckBox *another;
    QPushButton *save;
    QPushButton *close;
};
SaveRow saveRow(QDialog *form, int saveX);

} // namespace md
