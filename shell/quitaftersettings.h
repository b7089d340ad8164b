#pragma once
// The settings that start-up loads are not read again while the program
// runs, so the windows that change them (company, captions, entry defaults,
// data clearing) say so and end the program after their work is done.

#include <QString>

class QWidget;

namespace shell {

// Shows `message` (a plain message ending in "请重新打开软件！") and ends the
// program through shell::endProgram(), whose handler a test may replace.
void quitAfterSettings(QWidget *parent, const QString &message);

} // namespace shell
