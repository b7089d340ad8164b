/*
 * Shows the message first, then ends the program through endProgram.
 */
#include "shell/quitaftersettings.h"

#include "platform/msgbox.h"
#include "shell/endprogram.h"

namespace shell {

void quitAfterSettings(QWidget *parent, const QString &message)
{
    ui::info(parent, message);
    endProgram();
}

} // namespace shell
