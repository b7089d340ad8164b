#pragma once
// Rights of one user: the menu items he sees and his four action rights.

#include <QDialog>
#include <QString>

class QCheckBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;

class TfrmLevel : public QDialog {
    Q_OBJECT
public:
    explicit TfrmLevel(QWidget *parent = nullptr);

    QGroupBox *GroupBox1 = nullptr;      // caption set by the opener
    QListWidget *CheckListBox1 = nullptr; // one entry per menu item: MNum + "&" + MName
    QCheckBox *CheckBox1 = nullptr;      // 全选
    QCheckBox *CheckBox2 = nullptr;      // 修改
    QCheckBox *CheckBox3 = nullptr;      // 删除
    QCheckBox *CheckBox4 = nullptr;      // 导出
    QCheckBox *CheckBox5 = nullptr;      // 打印
    QPushButton *BitBtn1 = nullptr;      // 保存
    QPushButton *BitBtn2 = nullptr;      // 退出
    QLabel *Lab_UID = nullptr;           // hidden: ID of the user shown
    QString myUser;                      // his name as the user list showed it

    void setBoxCaption(const QString &caption);
    // Fills the list and ticks the user's rights (runs once, when shown).
    void myLoad();
    void CheckBox1Click();
    // 保存: rewrites the user's rights in one transaction. Returns true when saved.
    bool BitBtn1Click();

signals:
    // The rights were saved: the opener shows them again.
    void rightsSaved();

protected:
    void showEvent(QShowEvent *event) override;   // FormShow

private:
    bool m_loaded = false;
};
