#pragma once
// The end of the program, asked for by the windows that end it.

#include <functional>

namespace shell {

// Ends the program: leaves the message loop. Windows that end the program
// (login closed, exit confirmed, settings saved) call this. A test may
// install its own handler to see the request.
void endProgram();
void setEndProgramHandler(std::function<void()> handler);

} // namespace shell
