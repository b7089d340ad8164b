#pragma once
// The import dialogs: TfrmCL_D "材料导入", TfrmSP_D "商品导入" and
// TfrmUnits_D "往来单位导入" (modal, opened from the menu).
//
// 打开 (Button1) asks for an .xls or .xlsx file and shows its sheet "Sheet1"
// in the grid; myOpen(path) does the same for a given file. 导入 (BitBtn1,
// enabled once a sheet with rows was open) imports the rows in one
// transaction (masterdata/imports.h), shows "成功导入 N 数据！" and closes
// the dialog; a refused sheet or any error shows the standard error box and
// leaves the database and the dialog as they were.

#include "masterdata/itemside.h"
#include "platform/workbook.h"
#include "shell/forms.h"

#include <QPointer>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QTableView;

class TfrmImport : public forms::TDialog {
    Q_OBJECT
public:
    // `itemSide` null: the partner import.
    TfrmImport(const md::ItemSide *itemSide, QWidget *owner);

    QGroupBox *GroupBox1 = nullptr;        // 打开EXCEL文件
    QLabel *Label2 = nullptr;              // the note on the sheet's layout
    QPushButton *Button1 = nullptr;        // 打开
    QGroupBox *GroupBox2 = nullptr;        // EXCEL数据
    QTableView *DBGrid1 = nullptr;
    QGroupBox *GroupBox3 = nullptr;        // 增加库存 (items)
    QCheckBox *CheckBox1 = nullptr;        // 材料仓库 / 商品仓库
    QComboBox *DBLookupComboBox1 = nullptr;
    QLabel *Label1 = nullptr;              // 注：单位名称重复将不导入。 (partners)
    QPushButton *BitBtn1 = nullptr;        // 导入
    QPushButton *BitBtn2 = nullptr;        // 退出

    const workbook::Table &sheet() const { return m_model->table(); }

    // The open-file filter: both kinds of workbook.
    static QString fileFilter();

public slots:
    void Button1Click();                   // 打开
    bool myOpen(const QString &path);      // false when the file was refused
    void BitBtn1Click();                   // 导入
    void DBLookupComboBox1Click();         // choosing a warehouse ticks its box

private:
    void FormCreate();

    const md::ItemSide *m_side;
    workbook::TableModel *m_model = nullptr;
};

class TfrmCL_D : public TfrmImport {
    Q_OBJECT
public:
    explicit TfrmCL_D(QWidget *owner = nullptr) : TfrmImport(&md::materialSide(), owner) {}
};

class TfrmSP_D : public TfrmImport {
    Q_OBJECT
public:
    explicit TfrmSP_D(QWidget *owner = nullptr) : TfrmImport(&md::productSide(), owner) {}
};

class TfrmUnits_D : public TfrmImport {
    Q_OBJECT
public:
    explicit TfrmUnits_D(QWidget *owner = nullptr) : TfrmImport(nullptr, owner) {}
};
