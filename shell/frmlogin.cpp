/*
 * Login dialog that also governs program start and end. The constructor fills the user combo,
 * preselects the last name from myDefault.ini and sets today's date. 登录 checks the name and work
 * date, then verifies the password against every SUser row of that name. It copies the user's
 * details into the run values, shows the permitted menu items on the main form and hides itself.
 * Closing the dialog before a successful login ends the program.
 */
#include "shell/frmlogin.h"

#include "platform/msgbox.h"
#include "platform/password.h"
#include "shell/datamodule/dm.h"
#include "shell/datamodule/lookups.h"
#include "shell/datamodule/runvalues.h"
#include "shell/endprogram.h"
#include "shell/forms.h"
#include "shell/frmmain.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

// Raw pointer that the destructor clears only while it still points at this dialog.
TfrmLogin *frmLogin = nullptr;

namespace {
const QString kSection = QStringLiteral("Default/Text");
}

TfrmLogin::TfrmLogin(QWidget *parent) : QDialog(parent)
{
    frmLogin = this;
    setObjectName(QStringLiteral("frmLogin"));
    setWindowTitle(QStringLiteral("软件登录"));
    // Title bar with a close box only: no minimize or maximize buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(false);

    auto *box = new QGroupBox(QStringLiteral("软件登录"), this);
    auto *form = new QFormLayout(box);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont fieldFont(QStringLiteral("Arial"));
    fieldFont.setBold(true);

    DBLookupComboBox1 = new QComboBox(box);
    DBLookupComboBox1->setObjectName(QStringLiteral("DBLookupComboBox1"));
    DBLookupComboBox1->setFont(fieldFont);
    DBLookupComboBox1->setMinimumWidth(160);
    Edit1 = new QLineEdit(box);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setFont(fieldFont);
    forms::makePasswordField(Edit1, 12);
    DateTimePicker1 = new QDateEdit(box);
    DateTimePicker1->setObjectName(QStringLiteral("DateTimePicker1"));
    DateTimePicker1->setFont(fieldFont);
    DateTimePicker1->setDisplayFormat(dm::kDateFormat);
    DateTimePicker1->setCalendarPopup(true);
    forms::chineseCalendar(DateTimePicker1);

    form->addRow(QStringLiteral("用  户  名："), DBLookupComboBox1);
    form->addRow(QStringLiteral("密        码："), Edit1);
    form->addRow(QStringLiteral("营业日期："), DateTimePicker1);

    BitBtn1 = new QPushButton(QStringLiteral("登录"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setDefault(true);
    BitBtn1->setAutoDefault(true);
    BitBtn2 = new QPushButton(QStringLiteral("退出"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setAutoDefault(false);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(box);
    layout->addLayout(buttons);
    setFixedWidth(300);

    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::close);
    // Choosing a user moves the cursor to the password field.
    connect(DBLookupComboBox1, &QComboBox::activated, this, [this] { Edit1->setFocus(); });

    // Runs last, once every widget it fills has been created.
    FormCreate();
}

TfrmLogin::~TfrmLogin()
{
    if (frmLogin == this)
        frmLogin = nullptr;
}

void TfrmLogin::FormCreate()
{
    ui::guarded(this, [this] {
        dm::DBComUser(DBLookupComboBox1);
        myLoadIni();
        DateTimePicker1->setDate(QDate::currentDate());
    });
}

QString TfrmLogin::iniPath()
{
    return QDir(dm::programFolder()).filePath(QStringLiteral("myDefault.ini"));
}

void TfrmLogin::myLoadIni()
{
    // The key "Default/Text" is entry Text of section Default in the INI file in the program
    // folder.
    QSettings ini(iniPath(), QSettings::IniFormat);
    dm::setLookupValue(DBLookupComboBox1, ini.value(kSection).toString());
}

bool TfrmLogin::mySaveIni()
{
    QSettings ini(iniPath(), QSettings::IniFormat);
    ini.setValue(kSection, dm::lookupValue(DBLookupComboBox1));
    ini.sync();
    // Returns false when the file could not be written, for example in a read-only program folder.
    return ini.status() == QSettings::NoError;
}

bool TfrmLogin::BitBtn1Click()
{
    const QString name = dm::lookupValue(DBLookupComboBox1);
    if (name.isEmpty()) {
        ui::info(this, QStringLiteral("用户名 不能为空！"));
        DBLookupComboBox1->setFocus();
        return false;
    }
    if (!dm::workDateAllowed(DateTimePicker1->date())) {
        ui::info(this, dm::kWorkDateRefused);
        DateTimePicker1->setFocus();
        return false;
    }
    // The result is true only when the block ran without error and logged in. A wrong password
    // leaves the block normally, which is why m_loggedIn is checked as well.
    return ui::guarded(this, [&] {
        // The name is compared by the database; the password against the
        // salted hash of each row of that name. Exactly one must match.
        const QString users = QStringLiteral("SELECT ID, theName, thePass, theM, theD, theE, theP FROM SUser WHERE (theName = ?)");
        db::Query q(frmDM->ADOConnection1);
        q.open(users, {name});
        // Every row is checked rather than stopping at the first match. Zero matches, or two rows
        // of that name whose hashes both accept the password, are refused with the same message.
        int matches = 0, row = -1;
        for (q.first(); !q.eof(); q.next()) {
            if (pw::verify(q.field(QStringLiteral("thePass")), Edit1->text())) {
                ++matches;
                row = q.recNo();
            }
        }
        if (matches != 1) {
            ui::info(this, QStringLiteral("密码错误，请重新录入！"));
            Edit1->setFocus();
            return;
        }
        // Returns the query to the single matching row before its fields are read.
        q.moveTo(row);
        rt.theUserName = q.field(QStringLiteral("theName"));
        rt.theUserID = q.field(QStringLiteral("ID"));
        rt.theWorkDate = DateTimePicker1->date().toString(dm::kDateFormat);

        const QString levels = QStringLiteral("SELECT MNum FROM SLevel WHERE UID = ? ORDER BY MNum");
        db::Query level(frmDM->ADOConnection1);
        level.open(levels, {rt.theUserID});
        // Each granted MNum makes its menu item visible on the main form. The query is ordered by
        // MNum, so items are shown in that order.
        for (level.first(); !level.eof(); level.next())
            frmMain->myShowItem(level.field(QStringLiteral("MNum")));

        rt.theUserM = q.field(QStringLiteral("theM"));
        rt.theUserD = q.field(QStringLiteral("theD"));
        rt.theUserE = q.field(QStringLiteral("theE"));
        rt.theUserP = q.field(QStringLiteral("theP"));

        // Remembering the name is a convenience: a folder without write
        // permission does not stop the login.
        if (!mySaveIni())
            qWarning("myDefault.ini could not be written");

        // Set before the dialog hides, so a later reject no longer ends the program.
        m_loggedIn = true;
        hide();
        frmMain->myShow();
    }) && m_loggedIn;
}

void TfrmLogin::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // When a remembered user is preselected, the cursor starts in the password field.
    if (!dm::lookupValue(DBLookupComboBox1).isEmpty())
        Edit1->setFocus();
}

void TfrmLogin::reject()
{
    // 退出, the close box and Escape: closing the dialog ends the program.
    QDialog::reject();
    // After a login the dialog was only hidden, not rejected, so the program ends here only when
    // the dialog is closed before logging in.
    if (!m_loggedIn)
        shell::endProgram();
}
