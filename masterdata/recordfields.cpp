/*
 * Creates the controls of a record entry form at fixed pixel positions: captioned fields placed
 * one per call, and the bottom row of 连续新增, 保存 and 退出. Only 退出 is wired here; the caller connects
 * 保存 itself.
 */
#include "masterdata/recordfields.h"

#include "shell/forms.h"

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace md {

void placeField(QWidget *box, const QString &caption, QWidget *control, int x, int y, int width, QLabel **label)
{
    auto *l = new QLabel(caption, box);
    // The caption sits 64 pixels left of the control and 3 lower, 62 wide. For example, a control
    // at x 160 gets a caption from 96 to 158.
    l->setGeometry(x - 64, y + 3, 62, 16);
    control->setGeometry(x, y, width, 21);
    if (label)
        *label = l;
}

QLineEdit *textField(QWidget *parent, const char *name, int maxBytes)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    forms::limitBytes(e, maxBytes);
    return e;
}

SaveRow saveRow(QDialog *form, int saveX)
{
    SaveRow row;
    row.another = new QCheckBox(QStringLiteral("连续新增"), form);
    row.another->setObjectName(QStringLiteral("CheckBox1"));
    row.another->setGeometry(96, 212, 97, 17);
    row.another->setChecked(true);
    row.save = new QPushButton(QStringLiteral("保存"), form);
    row.save->setObjectName(QStringLiteral("BitBtn1"));
    row.save->setGeometry(saveX, 208, 75, 25);
    row.save->setDefault(true);
    row.close = new QPushButton(QStringLiteral("退出"), form);
    row.close->setObjectName(QStringLiteral("BitBtn2"));
    // 退出 sits 104 pixels right of 保存. For example, saveX 200 puts 退出 at 304.
    row.close->setGeometry(saveX + 104, 208, 75, 25);
    row.close->setAutoDefault(false);
    // 退出 rejects the dialog, so closing never saves.
    QObject::connect(row.close, &QPushButton::clicked, form, &QDialog::reject);
    return row;
}

} // namespace md
