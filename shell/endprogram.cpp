/*
 * Ends the program through the handler a test has installed, or else leaves the message loop with
 * exit code zero.
 */
#include "shell/endprogram.h"

#include <QCoreApplication>

namespace shell {

namespace {
std::function<void()> g_endHandler;
} // namespace

void endProgram()
{
    if (g_endHandler)
        g_endHandler();
    else
        QCoreApplication::exit(0);
}

void setEndProgramHandler(std::function<void()> handler)
{
    g_endHandler = std::move(handler);
}

} // namespace shell
