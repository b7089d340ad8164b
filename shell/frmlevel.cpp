/*
 * Rights editor for one user. The opener puts the user's ID into the hidden label and sets the
 * caption. The first show lists every menu entry as a check item, ticked from the stored rights.
 * 保存 collects the ticked entries and the four action switches, rewrites them in one database
 * action, emits rightsSaved and closes. Entries are matched to stored rights by their first four
 * characters only.
 */
#include "shell/frmlevel.h"

#include "platform/msgbox.h"
#include "shell/datamodule/dm.h"
#include "shell/users.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TfrmLevel::TfrmLevel(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmLevel"));
    resize(800, 380);

    auto *hint = new QLabel(QStringLiteral("勾选表示该用户拥有权限"), this);
    GroupBox1 = new QGroupBox(this);
    CheckListBox1 = new QListWidget(GroupBox1);
    CheckListBox1->setObjectName(QStringLiteral("CheckListBox1"));
    // Five columns of entries, filled top to bottom.
    CheckListBox1->setFlow(QListView::TopToBottom);
    CheckListBox1->setWrapping(true);
    CheckListBox1->setResizeMode(QListView::Adjust);
    CheckListBox1->setUniformItemSizes(true);
    CheckListBox1->setGridSize(QSize(150, 20));
    (new QVBoxLayout(GroupBox1))->addWidget(CheckListBox1);

    CheckBox1 = new QCheckBox(QStringLiteral("全选"), this);
    CheckBox2 = new QCheckBox(QStringLiteral("修改"), this);
    CheckBox3 = new QCheckBox(QStringLiteral("删除"), this);
    CheckBox4 = new QCheckBox(QStringLiteral("导出"), this);
    CheckBox5 = new QCheckBox(QStringLiteral("打印"), this);
    BitBtn1 = new QPushButton(QStringLiteral("保存"), this);
    // Auto-default is off on both buttons, so Enter in the dialog neither saves nor closes it.
    BitBtn1->setAutoDefault(false);
    BitBtn2 = new QPushButton(QStringLiteral("退出"), this);
    BitBtn2->setAutoDefault(false);
    Lab_UID = new QLabel(this);
    Lab_UID->setObjectName(QStringLiteral("Lab_UID"));
    Lab_UID->hide();

    auto *bottom = new QHBoxLayout;
    for (QCheckBox *c : {CheckBox1, CheckBox2, CheckBox3, CheckBox4, CheckBox5})
        bottom->addWidget(c);
    bottom->addStretch();
    bottom->addWidget(BitBtn1);
    bottom->addWidget(BitBtn2);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(hint);
    layout->addWidget(GroupBox1, 1);
    layout->addLayout(bottom);

    connect(CheckBox1, &QCheckBox::clicked, this, [this] { CheckBox1Click(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::close);
}

void TfrmLevel::setBoxCaption(const QString &caption)
{
    GroupBox1->setTitle(caption);
}

// Loads only on the first show; later shows keep whatever is ticked at that moment.
void TfrmLevel::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_loaded)
        ui::guarded(this, [this] { myLoad(); });
}

void TfrmLevel::myLoad()
{
    // Set before loading, so a load that throws is not retried on the next show.
    m_loaded = true;
    CheckListBox1->clear();
    db::Connection &conn = frmDM->ADOConnection1;
    // The hidden label's text is parsed as the user ID; text that is not a number gives 0.
    const users::Rights granted = users::readRights(conn, Lab_UID->text().toLongLong());

    for (const QString &entry : users::menuEntries(conn)) {
        auto *item = new QListWidgetItem(entry, CheckListBox1);
        item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        // The first four characters of an entry are the key kept in the rights. For example,
        // "ABCD&Name" is ticked when the rights hold "ABCD".
        item->setCheckState(granted.menus.contains(entry.left(4)) ? Qt::Checked : Qt::Unchecked);
    }
    // Columns wide enough for the longest entry, so no caption is cut.
    int widest = 0;
    for (int i = 0; i < CheckListBox1->count(); ++i)
        widest = qMax(widest, CheckListBox1->fontMetrics().horizontalAdvance(CheckListBox1->item(i)->text()));
    // Cell width is the widest caption plus 36 pixels, but never under 150: a widest caption of
    // 130 gives 166, one of 90 gives 150. The height is the font height plus 6.
    CheckListBox1->setGridSize(QSize(qMax(150, widest + 36), CheckListBox1->fontMetrics().height() + 6));

    CheckBox2->setChecked(granted.modify);
    CheckBox3->setChecked(granted.remove);
    CheckBox4->setChecked(granted.exportExcel);
    CheckBox5->setChecked(granted.print);
}

// 全选 copies its own state to every menu entry and to all four action switches, both when ticked
// and when cleared.
void TfrmLevel::CheckBox1Click()
{
    const bool on = CheckBox1->isChecked();
    for (int i = 0; i < CheckListBox1->count(); ++i)
        CheckListBox1->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    for (QCheckBox *c : {CheckBox2, CheckBox3, CheckBox4, CheckBox5})
        c->setChecked(on);
}

bool TfrmLevel::BitBtn1Click()
{
    users::Rights rights;
    for (int i = 0; i < CheckListBox1->count(); ++i) {
        const QListWidgetItem *item = CheckListBox1->item(i);
        if (item->checkState() == Qt::Checked)
            rights.menus << item->text().left(4);
    }
    rights.modify = CheckBox2->isChecked();
    rights.remove = CheckBox3->isChecked();
    rights.exportExcel = CheckBox4->isChecked();
    rights.print = CheckBox5->isChecked();
    users::Outcome out;
    // All or nothing: the old rows go only together with the new ones; a
    // refusal is shown after the rollback.
    const bool saved = dm::runAction(this, [&](db::Connection &conn) {
        // myUser goes along with the ID. A refusal is thrown so that the action rolls back, and
        // its message appears afterwards.
        out = users::saveRights(conn, Lab_UID->text().toLongLong(), myUser, rights);
        if (out.kind == users::Outcome::Refused)
            throw ui::Refusal(out.text);
    });
    if (!saved || !out.done())
        return false;
    ui::info(this, GroupBox1->title() + QStringLiteral(" 保存成功！"));
    // Emitted before close, so the opener can show the saved rights again while this dialog still
    // exists.
    emit rightsSaved();
    close();
    return true;
}
