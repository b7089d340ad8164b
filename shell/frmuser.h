#pragma once
// User list: add users, delete them and open their rights.

#include <QDialog>
#include <QPointer>
#include <QString>

#include "shell/users.h"

class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableView;
namespace db { class QueryModel; }

class TfrmUser : public QDialog {
    Q_OBJECT
public:
    explicit TfrmUser(QWidget *parent = nullptr);

    QTableView *DBGrid1 = nullptr;
    db::QueryModel *ADOQuery1 = nullptr;
    QLineEdit *Edit1 = nullptr;    // user name
    QLineEdit *Edit2 = nullptr;    // remark
    QLabel *Label3 = nullptr;      // initial password
    QPushButton *BitBtn1 = nullptr;   // 保存
    QPushButton *BitBtn2 = nullptr;   // 退出
    QMenu *PopupMenu1 = nullptr;

    void myRef();
    void BitBtn1Click();   // 保存: add a user
    void D1Click();        // 删除 &D
    void L1Click();        // 权限设置 &L
    // Row the popup commands act on (-1 when the list is empty).
    int currentRow() const;
    void setCurrentRow(int row);

protected:
    void showEvent(QShowEvent *event) override;
};

extern QPointer<TfrmUser> frmUser;
