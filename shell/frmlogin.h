#pragma once
// The login dialog: user, password and work date. A successful login stores
// the user, his four rights and the work date in the run-time values, shows
// the menu items his rights grant, remembers his name in "myDefault.ini",
// hides itself and shows the main window. Closing it ends the program.

#include <QDialog>
#include <QString>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;

class TfrmLogin : public QDialog {
    Q_OBJECT
public:
    explicit TfrmLogin(QWidget *parent = nullptr);
    ~TfrmLogin() override;

    QComboBox *DBLookupComboBox1 = nullptr;   // user names
    QLineEdit *Edit1 = nullptr;               // password
    QDateEdit *DateTimePicker1 = nullptr;     // work date
    QPushButton *BitBtn1 = nullptr;           // 登录
    QPushButton *BitBtn2 = nullptr;           // 退出

    // "登录". Returns true when the user is logged in.
    bool BitBtn1Click();

    void myLoadIni();
    // Writes the chosen name; returns false when the file cannot be written.
    bool mySaveIni();
    static QString iniPath();

protected:
    void showEvent(QShowEvent *event) override;     // FormShow
    void reject() override;                         // FormClose

private:
    void FormCreate();
    bool m_loggedIn = false;
};

extern TfrmLogin *frmLogin;
