/*
 * Lets the user tick groups of tables and empties them. A static table pairs each caption with a
 * check-box name and up to four table names. The constructor makes one check box per entry in that
 * order and places them on the form by caption. 清空 walks the entries by index, warns and asks for
 * each ticked one, and deletes its tables in one database action. The helpers in the clean
 * namespace hold no state; the dialog keeps only its check boxes and two buttons.
 */
#include "shell/forms.h"
#include "shell/frmclean.h"

#include "platform/msgbox.h"
#include "shell/datamodule/dm.h"
#include "shell/datamodule/runvalues.h"
#include "shell/quitaftersettings.h"
#include "shell/schema/schema.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace clean {

namespace {

// The check boxes are created in exactly this order, and BitBtn1Click pairs them with these
// entries by index, so inserting or moving an entry moves both together. One table can belong to
// several entries, as SCL_List does.
const Box kBoxes[] = {
    {"商品订单", "CheckBox1", {"UDD", "UDD_List"}},
    {"材料订单", "CheckBox2", {"UCDD", "UCDD_List"}},
    {"材料采购单", "CheckBox3", {"UCG", "UCG_List"}},
    {"材料采购退货单", "CheckBox4", {"UCT", "UCT_List"}},
    {"商品采购单", "CheckBox5", {"USCG", "USCG_List"}},
    {"商品采购退货单", "CheckBox6", {"USCT", "USCT_List"}},
    {"生产单", "CheckBox7", {"USC", "USC_CL", "USC_SP"}},
    {"材料领用单", "CheckBox8", {"UCLY", "UCLY_List"}},
    {"商品完成单", "CheckBox9", {"USWC", "USWC_List", "USWC_CL"}},
    {"材料归还单", "CheckBox10", {"UCGH", "UCGH_List"}},
    {"商品销售单", "CheckBox11", {"UXS", "UXS_List"}},
    {"商品销售退货单", "CheckBox12", {"UXT", "UXT_List"}},
    {"材料销售单", "CheckBox13", {"UCXS", "UCXS_List"}},
    {"材料销售退货单", "CheckBox14", {"UCXT", "UCXT_List"}},
    {"收款单", "CheckBox15", {"USK"}},
    {"付款单", "CheckBox16", {"UFK"}},
    {"材料调拨单", "CheckBox17", {"UCDB", "UCDB_List"}},
    {"商品调拨单", "CheckBox18", {"USDB", "USDB_List"}},
    {"材料报损单", "CheckBox19", {"UCBS", "UCBS_List"}},
    {"商品报损单", "CheckBox20", {"USBS", "USBS_List"}},
    {"费用单", "CheckBox21", {"SOType", "UFY"}},
    {"材料库存", "CheckBox22", {"UCL_KC", "SW_CL", "SCL_List"}},
    {"材料信息", "CheckBox23", {"UCL", "ST_CL", "SU_CL"}},
    {"商品库存", "CheckBox24", {"USP_KC", "SW_SP", "SSP_List"}},
    {"商品信息", "CheckBox25", {"USP", "USP_CL", "ST_SP", "SU_SP"}},
    {"往来单位信息", "CheckBox26", {"SUnits", "SA_List"}},
    {"材料流动日志", "CheckBox27", {"SCL_List"}},
    {"商品流动日志", "CheckBox28", {"SSP_List"}},
    {"资金流动日志", "CheckBox29", {"SA_List"}},
    {"材料外发出库单", "CheckBox30", {"UCWFO", "UCWFO_List"}},
    {"材料外发入库单", "CheckBox31", {"UCWFI", "UCWFI_List"}},
};

// Placement on the form: group, then rows of four captions.
const char *const kBusinessRows[][4] = {
    {"商品订单", "材料订单", "材料外发出库单", "材料外发入库单"},
    {"材料采购单", "材料采购退货单", "商品采购单", "商品采购退货单"},
    {"生产单", "材料领用单", "商品完成单", "材料归还单"},
    {"商品销售单", "商品销售退货单", "材料销售单", "材料销售退货单"},
    {"收款单", "付款单", nullptr, nullptr},
    {"材料调拨单", "商品调拨单", "材料报损单", "商品报损单"},
    {"费用单", "材料流动日志", "商品流动日志", "资金流动日志"},
};
// Every caption here and in the business rows must match a kBoxes caption character for character,
// because the constructor finds each check box by its visible text.
const char *const kBaseRows[][4] = {
    {"材料库存", "材料信息", "商品库存", "商品信息"},
    {"往来单位信息", nullptr, nullptr, nullptr},
};

} // namespace

std::span<const Box> boxes()
{
    return kBoxes;
}

// Unused slots of the four-name array are null and are skipped. For 商品订单 the result is UDD, then
// UDD_List, in array order.
QStringList tablesOf(const Box &box)
{
    QStringList t;
    for (const char *name : box.tables)
        if (name)
            t << schema::checkedTable(QString::fromLatin1(name));
    return t;
}

void clearTable(db::Connection &conn, const QString &table)
{
    // A table name cannot be bound as a parameter, so it goes through the schema check before it
    // is joined into the statement text.
    const QString sql = QStringLiteral("DELETE FROM ") + schema::checkedTable(table);
    conn.exec(sql);
}

void clearBox(db::Connection &conn, const Box &box)
{
    // All of the box's DELETEs run inside one transaction, committed only after the last one has
    // run.
    db::Transaction tx(conn);
    for (const QString &table : tablesOf(box))
        clearTable(conn, table);
    tx.commit();
}

QString warningText(const Box &box)
{
    return QStringLiteral("您正在清空 全部 ") + QString::fromUtf8(box.caption) + QStringLiteral(" 数据，请谨慎操作！");
}

QString questionText(const Box &box)
{
    return QStringLiteral("确认要清空 全部 ") + QString::fromUtf8(box.caption) + QStringLiteral(" 吗？该清空将不可恢复！");
}

} // namespace clean

TfrmClean::TfrmClean(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmClean"));
    setWindowTitle(QStringLiteral("数据清空"));
    resize(530, 450);

    // Appended in boxes() order, so myBoxes[i] always belongs to boxes()[i].
    for (const clean::Box &b : clean::boxes()) {
        auto *check = new QCheckBox(QString::fromUtf8(b.caption), this);
        check->setObjectName(QString::fromLatin1(b.name));
        myBoxes << check;
    }

    // Builds one group box. A row's index becomes its grid row, and a null slot leaves that cell
    // empty.
    auto group = [this](const QString &caption, auto &rows) {
        auto *box = new QGroupBox(caption, this);
        auto *grid = new QGridLayout(box);
        int r = 0;
        for (const auto &row : rows) {
            for (int c = 0; c < 4; ++c)
                if (row[c])
                    grid->addWidget(myBox(QString::fromUtf8(row[c])), r, c);
            ++r;
        }
        return box;
    };
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group(QStringLiteral("业务数据"), clean::kBusinessRows));
    layout->addWidget(group(QStringLiteral("基础数据"), clean::kBaseRows));

    QHBoxLayout *buttons = forms::buttonRow(this, QStringLiteral("清空"), &BitBtn1, &BitBtn2);
    layout->addLayout(buttons);

    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
}

// Linear search by visible text; it returns null when no check box carries that caption.
QCheckBox *TfrmClean::myBox(const QString &caption) const
{
    for (QCheckBox *b : myBoxes)
        if (b->text() == caption)
            return b;
    return nullptr;
}

void TfrmClean::myClean(db::Connection &conn, const QString &table)
{
    clean::clearTable(conn, table);
}

bool TfrmClean::BitBtn1Click()
{
    const auto all = clean::boxes();
    // Each ticked box is handled on its own. A declined question skips only that box. A database
    // error stops the loop and returns false, and boxes already cleared stay cleared.
    for (int i = 0; i < int(all.size()); ++i) {
        if (!myBoxes.at(i)->isChecked())
            continue;
        const clean::Box &box = all[i];
        ui::info(this, clean::warningText(box));
        if (!ui::ask(this, clean::kQuestionCaption, clean::questionText(box), false))
            continue;
        // The box's tables go together: an error leaves all of them as they were.
        const bool cleared = dm::runAction(this, [&](db::Connection &conn) {
            for (const QString &table : clean::tablesOf(box))
                myClean(conn, table);
        });
        if (!cleared)
            return false;
    }
    // Also reached when no box was ticked or every question was declined.
    shell::quitAfterSettings(this, clean::kDone);
    return true;
}
