#pragma once
// The terminal backend: the emulated PC shown in a real terminal through
// ncursesw, with input read and decoded by our own table-driven decoder.
// One terminal backend is open at a time.
#include <memory>
#include <string>

#include "platform/pc.h"

namespace platform {

// What the frames have cost, on either drawing path.
struct PresentStats {
  long presents = 0;      // present() calls
  long updates = 0;       // frames actually sent (composed, or doupdate calls)
  long cellsSent = 0;     // cells drawn (composed, or handed to ncurses)
  long cellsSkipped = 0;  // cells unchanged since the last frame
  long bytes = 0;         // bytes written to the terminal for frames
};

// Opens the terminal (/dev/tty) and takes it over. On failure returns null and
// sets `error` to a one-line reason; the terminal is then untouched. Standard
// input and output must both be terminals and TERM must name a known one.
std::unique_ptr<Backend> OpenTerminalBackend(std::string& error);

// The same on an already open terminal fd (tests use a pseudo-terminal).
// The fd stays the caller's.
std::unique_ptr<Backend> OpenTerminalBackendOn(int fd, const std::string& term, std::string& error);

// Sets up the PC's display kind and mouse as the open terminal offers them;
// call once the PC holding the backend is installed.
void AttachTerminal(Pc& pc);

// Gives the terminal back as it was (idempotent; also run on fatal errors).
void RestoreTerminal();

// What the open terminal backend has sent so far; zeros when none is open.
PresentStats TerminalStats();

}  // namespace platform
