// Penwright: picks the terminal backend, runs the application, and gives the
// terminal back on every way out.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "app/commands/command_line.h"
#include "app/screens/penwright.h"
#include "platform/printers/printer_charset.h"
#include "platform/terminal/terminal_backend.h"
#include "platform/terminal/terminal_main.h"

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

int main(int argc, char** argv) {
  return RunCommandLine(
      argc, argv,
      [] {
        // A printing setting that cannot work is said at once, not at the first letter.
        if (const std::string problem = platform::PrinterSettingsProblem(); !problem.empty()) {
          std::fprintf(stderr, "penwright: %s\n", problem.c_str());
          return 1;
        }
        return platform::RunOnTerminal("penwright", [] {
          const int status = RunPenwright();
          WriteStats();
          return status;
        });
      },
      std::cout, std::cerr);
}
