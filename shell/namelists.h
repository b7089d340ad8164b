#pragma once
// The name lists (warehouses, categories and units of each item side,
// employees, payment methods, expense names): one window class driven by a
// small description per list. A list only grows or shrinks; its rows are
// never edited. Rows elsewhere hold the name as text of their own, so
// removing a name leaves those rows as they are.

#include <QDialog>
#include <QString>
#include <span>

class QAction;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableView;

namespace db { class Connection; class QueryModel; }

namespace namelists {

struct List {
    const char *form;       // "TfrmWorker"
    const char *table;      // "SWorker"
    const char *caption;    // window caption "员工设置"
    const char *listBox;    // "员工列表信息"
    const char *entryBox;   // "员工信息"
    const char *label;      // "员工姓名": column caption, field label, first word of every message
};

std::span<const List> lists();
// The description of a form class; nullptr when it names no list.
const List *find(const QString &form);

QString label(const List &list);
QString table(const List &list);   // checked against the schema

// True when the list already holds `name` (the database's text comparison).
bool exists(db::Connection &conn, const List &list, const QString &name);
void add(db::Connection &conn, const List &list, const QString &name, const QString &remark);
void remove(db::Connection &conn, const List &list, qint64 id);

inline const QString kDeleteCaption = QStringLiteral("删除");
inline const QString kDeleteQuestion = QStringLiteral("确认要删除吗？该删除将不可恢复！");

} // namespace namelists

class TfrmNameList : public QDialog {
    Q_OBJECT
public:
    TfrmNameList(const namelists::List &list, QWidget *parent = nullptr);
    const namelists::List &myList() const { return m_list; }

    QTableView *DBGrid1 = nullptr;
    db::QueryModel *ADOQuery1 = nullptr;   // the grid's rows: name, 备注, ID (hidden)
    QLineEdit *Edit1 = nullptr;            // name, at most 12 bytes
    QLineEdit *Edit2 = nullptr;            // 备注, at most 50 bytes
    QPushButton *BitBtn1 = nullptr;        // 保存
    QPushButton *BitBtn2 = nullptr;        // 退出
    QMenu *PopupMenu1 = nullptr;
    QAction *D1 = nullptr;                 // 删除 &D

    void myRef();
    // "保存": returns true when the name was added.
    bool BitBtn1Click();
    // "删除 &D" on the grid's current row: returns true when a row was removed.
    bool D1Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    const namelists::List &m_list;
};

// The nine windows of the menu.
class TfrmSW_CL : public TfrmNameList { public: explicit TfrmSW_CL(QWidget *parent = nullptr); };
class TfrmSW_SP : public TfrmNameList { public: explicit TfrmSW_SP(QWidget *parent = nullptr); };
class TfrmST_CL : public TfrmNameList { public: explicit TfrmST_CL(QWidget *parent = nullptr); };
class TfrmST_SP : public TfrmNameList { public: explicit TfrmST_SP(QWidget *parent = nullptr); };
class TfrmSU_CL : public TfrmNameList { public: explicit TfrmSU_CL(QWidget *parent = nullptr); };
class TfrmSU_SP : public TfrmNameList { public: explicit TfrmSU_SP(QWidget *parent = nullptr); };
class TfrmWorker : public TfrmNameList { public: explicit TfrmWorker(QWidget *parent = nullptr); };
class TfrmMType : public TfrmNameList { public: explicit TfrmMType(QWidget *parent = nullptr); };
class TfrmSOType : public TfrmNameList { public: explicit TfrmSOType(QWidget *parent = nullptr); };
