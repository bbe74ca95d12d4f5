// penwright-keys: shows what the program receives for every key and mouse
// action, for tests and for reporting terminal problems.
#include <cstdio>
#include <string>

#include "platform/terminal_backend.h"

int main() {
  std::string error;
  auto backend = platform::OpenTerminalBackend(error);
  if (!backend) {
    std::fprintf(stderr, "penwright-keys: %s\n", error.c_str());
    return 1;
  }
  platform::RestoreTerminal();
  return 0;
}
