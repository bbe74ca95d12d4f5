/*
 * Runs a program body on the opened terminal and gives back its status, or 1 when opening fails or
 * an exception escapes.
 */
#include "platform/terminal/terminal_main.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <string>

#include "platform/pc.h"
#include "platform/terminal/terminal_backend.h"

namespace platform {
namespace {

const char* g_programName = "";  // for the message of a fatal error

}  // namespace

int RunOnTerminal(const char* programName, const std::function<int()>& body) {
  std::string error;
  auto backend = OpenTerminalBackend(error);
  if (!backend) {
    std::fprintf(stderr, "%s: %s\n", programName, error.c_str());
    return 1;
  }
  g_programName = programName;
  // exit() inside the body does not unwind the stack, so the restoring calls below would not run.
  std::atexit([] { RestoreTerminal(); });
  std::set_terminate([] {
    // std::_Exit skips the atexit handler, so the terminal is restored here, ahead of the message
    // so that this prints after the screen is given back.
    RestoreTerminal();
    std::fprintf(stderr, "%s: fatal error\n", g_programName);
    std::_Exit(1);
  });
  int status = 0;
  try {
    PcInstallation installation(std::move(backend));
    AttachTerminal(installation.get());
    status = body();
  } catch (const std::bad_alloc&) {
    RestoreTerminal();
    std::fprintf(stderr, "%s: out of memory; the program was ended\n", programName);
    return 1;
  } catch (const std::exception& e) {
    RestoreTerminal();
    std::fprintf(stderr, "%s: %s\n", programName, e.what());
    return 1;
  }
  RestoreTerminal();
  return status;
}

}  // namespace platform
