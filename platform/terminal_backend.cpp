/*
 * Reports the terminal backend as unavailable: null and a one-line reason.
 */
#include "platform/terminal_backend.h"

namespace platform {

std::unique_ptr<Backend> OpenTerminalBackend(std::string& error) {
  error = "the terminal backend is not built yet";
  return nullptr;
}

void RestoreTerminal() {}

}  // namespace platform
