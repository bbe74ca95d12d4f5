#pragma once
// The terminal backend: the emulated PC shown in a real terminal through
// ncursesw, with input read and decoded by our own table-driven decoder.
#include <memory>
#include <string>

#include "platform/pc.h"

namespace platform {

// Opens the terminal (/dev/tty) and takes it over. On failure returns null and
// sets `error` to a one-line reason; the terminal is then untouched.
std::unique_ptr<Backend> OpenTerminalBackend(std::string& error);

// Gives the terminal back as it was (idempotent; also run on fatal signals).
void RestoreTerminal();

}  // namespace platform
