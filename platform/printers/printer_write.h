#pragma once
// Writing to a printer that may stop taking data (a FIFO nobody reads, an
// off-line device): the write never blocks, and while it makes no progress
// the print run is asked whether to go on waiting.
#include <functional>
#include <string>
#include <string_view>

namespace platform {

// Asked after every wait of about 100 ms in which a write made no progress:
// the reason in plain words and whether the stall has just begun (progress
// was made before it). True to go on waiting, false to give the letter up.
// The run decides how long a stall may last before it tells the user.
using PrinterStallWait = std::function<bool(const std::string& reason, bool fresh)>;

// Installs the run's answer for as long as it lives; nests.
class PrinterStallHandler {
 public:
  explicit PrinterStallHandler(PrinterStallWait wait);
  ~PrinterStallHandler();
  PrinterStallHandler(const PrinterStallHandler&) = delete;
  PrinterStallHandler& operator=(const PrinterStallHandler&) = delete;

  bool keepWaiting(const std::string& reason, bool fresh) const { return wait_(reason, fresh); }

 private:
  PrinterStallWait wait_;
  PrinterStallHandler* outer_;
};

// Writes all of `bytes` to the non-blocking descriptor `fd`. While it makes
// no progress the installed handler decides whether to wait on; with none,
// the write gives up after giveUpMs without progress.
// 0, or the errno of the failure (ETIMEDOUT when given up); `bytes` keeps
// what was not written.
int WriteToPrinter(int fd, std::string_view& bytes, int giveUpMs);

// "the printer takes no data": the reason of a stalled write.
extern const char* const kPrinterTakesNoData;

}  // namespace platform
