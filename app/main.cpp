// Tovanel生产管理软件: one copy per desktop, login first, then the main window.
#include "app/formlist.h"
#include "shell/startup.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    shell::Application application(argc, argv);
    // The program ends only when the login dialog is closed or the exit
    // question is answered Yes, never because a window was hidden.
    QApplication::setQuitOnLastWindowClosed(false);
    int rc = 0;
    {
        app::registerForms();
        shell::Shell shell;
        if (!shell.start())
            return 0;
        rc = QApplication::exec();
    }
    return rc;
}
