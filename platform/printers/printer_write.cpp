/*
 * Sends bytes to a non-blocking descriptor, pausing in short polls whenever it takes no more. The
 * innermost live handler decides whether a stall goes on; without one, a time limit does. Handlers
 * are stacked through one global pointer, so they must be destroyed in reverse order of creation.
 */
#include "platform/printers/printer_write.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace platform {
namespace {

PrinterStallHandler* g_handler = nullptr;

// Steady, so that setting the wall clock cannot stretch or cut a stall.
long long NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

constexpr int kPollMs = 100;

}  // namespace

const char* const kPrinterTakesNoData = "the printer takes no data (off line, or nothing reads it)";

PrinterStallHandler::PrinterStallHandler(PrinterStallWait wait) : wait_(std::move(wait)), outer_(g_handler) {
  g_handler = this;
}

PrinterStallHandler::~PrinterStallHandler() { g_handler = outer_; }

int WriteToPrinter(int fd, std::string_view& bytes, int giveUpMs) {
  long long lastProgress = NowMs();
  bool fresh = true;
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      // Restarts the limit, so a slow printer that keeps taking bytes is not given up.
      lastProgress = NowMs();
      fresh = true;
      continue;
    }
    if (n == 0) return ENOSPC;
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return errno;
    // The parallel driver has no poll and says writable at once: the poll
    // then only paces the retries.
    pollfd p{fd, POLLOUT, 0};
    const long long before = NowMs();
    ::poll(&p, 1, kPollMs);
    // Without this pause a poll that returns at once would make the loop spin.
    if (NowMs() - before < 10) ::poll(nullptr, 0, 10);
    if (g_handler != nullptr) {
      if (!g_handler->keepWaiting(kPrinterTakesNoData, fresh)) return ETIMEDOUT;
      fresh = false;
    } else if (NowMs() - lastProgress >= giveUpMs) {
      return ETIMEDOUT;
    }
  }
  return 0;
}

}  // namespace platform
