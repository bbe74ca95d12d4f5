#pragma once
// The entry of every full-screen program on the terminal (penwright, the
// key-echo tool, the widget demo).
#include <functional>

namespace platform {

// Opens the terminal and installs the PC on it, runs `body`, and gives the
// terminal back on every way out: a normal end, exit() from deep inside, an
// uncaught exception. A bad environment (not a terminal, unknown TERM) gets
// one line "<programName>: <reason>" on stderr and status 1, the terminal
// untouched. Returns the exit status.
int RunOnTerminal(const char* programName, const std::function<int()>& body);

}  // namespace platform
