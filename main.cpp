// Penwright: picks the terminal backend, runs the application, and gives the
// terminal back on every way out.
#include <cstdio>
#include <string>

#include "app/penwright.h"
#include "platform/pc.h"
#include "platform/terminal_backend.h"

int main() {
  std::string error;
  auto backend = platform::OpenTerminalBackend(error);
  if (!backend) {
    std::fprintf(stderr, "penwright: %s\n", error.c_str());
    return 1;
  }
  int status = 0;
  {
    platform::PcInstallation installation(std::move(backend));
    status = RunPenwright();
  }
  platform::RestoreTerminal();
  return status;
}
