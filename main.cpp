// Penwright: picks the terminal backend, runs the application, and gives the
// terminal back on every way out.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "app/penwright.h"
#include "platform/pc.h"
#include "platform/terminal_backend.h"

namespace {

// PENWRIGHT_STATS=path writes what the screen output cost (for tests and
// for measuring).
void WriteStats() {
  const char* path = std::getenv("PENWRIGHT_STATS");
  if (path == nullptr || *path == '\0') return;
  platform::PresentStats s = platform::TerminalStats();
  if (FILE* f = std::fopen(path, "w")) {
    std::fprintf(f, "presents %ld\nupdates %ld\ncells_sent %ld\ncells_skipped %ld\nbytes %ld\n", s.presents,
                 s.updates, s.cellsSent, s.cellsSkipped, s.bytes);
    std::fclose(f);
  }
}

}  // namespace

int main() {
  std::string error;
  auto backend = platform::OpenTerminalBackend(error);
  if (!backend) {
    std::fprintf(stderr, "penwright: %s\n", error.c_str());
    return 1;
  }
  // Every way out gives the terminal back first: exit() from deep inside,
  // an uncaught exception, a normal end.
  std::atexit([] { platform::RestoreTerminal(); });
  std::set_terminate([] {
    platform::RestoreTerminal();
    std::fputs("penwright: fatal error\n", stderr);
    std::_Exit(1);
  });
  int status = 0;
  try {
    platform::PcInstallation installation(std::move(backend));
    platform::AttachTerminal(installation.get());
    status = RunPenwright();
    WriteStats();
  } catch (const std::exception& e) {
    platform::RestoreTerminal();
    std::fprintf(stderr, "penwright: %s\n", e.what());
    return 1;
  }
  platform::RestoreTerminal();
  return status;
}
