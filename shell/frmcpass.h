#pragma once
// The logged-in user changes his own password; the program then ends so
// that he logs in again.

#include <QDialog>
#include <QPointer>

class QLineEdit;
class QPushButton;

class TfrmCPass : public QDialog {
    Q_OBJECT
public:
    explicit TfrmCPass(QWidget *parent = nullptr);

    QLineEdit *Edit1 = nullptr;   // 原密码
    QLineEdit *Edit2 = nullptr;   // 新密码
    QLineEdit *Edit3 = nullptr;   // 确认密码
    QPushButton *BitBtn1 = nullptr;   // 保存
    QPushButton *BitBtn2 = nullptr;   // 退出

    // 保存. Returns true when the password was changed.
    bool BitBtn1Click();
};

extern QPointer<TfrmCPass> frmCPass;
