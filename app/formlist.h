#pragma once
// The table of windows the main menu opens: the program's composition root,
// above every window folder (app/formlist.cpp).

namespace app {

// Registers the windows of the shell and of every layer above it under their
// form class names (forms::registerForm), and installs the hand-overs
// between windows of different folders; called once at start by main(), and
// by the tests and the benchmark that open the real windows.
void registerForms();

} // namespace app
