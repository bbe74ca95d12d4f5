/*
 * Turns raw port bits or the state of a CUPS queue into one status byte, and a byte or a queue
 * into words for the user. Queue reasons are split into keyword and severity, then gathered into
 * findings. Both the byte and the wording of a queue draw on these, so the two agree on when it is
 * ready.
 */
#include "platform/printers/printer_status_map.h"

#include <array>
#include <string_view>

namespace platform {

// Keeps bits 3 to 7 and flips the three active-low ones: raw 0xD8 becomes 0x10, ready.
int ParallelStatusByte(int raw) { return (raw & 0xF8) ^ 0xC8; }

int UsbStatusByte(int raw) {
  int status = raw & (kPrinterPaperOut | kPrinterReady);
  // This bit is active low, so a clear one means a fault: raw 0x10 gives 0x18.
  if ((raw & 0x08) == 0) status |= kPrinterError;
  return status;
}

namespace {

struct Reason {
  std::string_view base;    // without its severity suffix
  std::string_view suffix;  // "error", "warning", "report" or empty
};

// Both parts are views into the caller's string, which must outlive them. "media-empty-warning"
// gives "media-empty" and "warning"; "-error" stays whole, since the base may not be empty.
Reason SplitReason(std::string_view reason) {
  for (std::string_view suffix : {"error", "warning", "report"}) {
    if (reason.size() > suffix.size() + 1 && reason.ends_with(suffix) &&
        reason[reason.size() - suffix.size() - 1] == '-') {
      return {reason.substr(0, reason.size() - suffix.size() - 1), suffix};
    }
  }
  return {reason, {}};
}

bool IsPaperOut(const Reason& r) {
  return (r.base == "media-empty" || r.base == "media-needed") && r.suffix != "report";
}

// Faults that printers report without a severity suffix (which means an error).
bool IsUnsuffixedFault(std::string_view base) {
  constexpr std::array<std::string_view, 4> kFaults{"media-jam", "cover-open", "door-open",
                                                    "interlock-open"};
  for (std::string_view fault : kFaults) {
    if (base == fault) return true;
  }
  return false;
}

struct Findings {
  bool offline = false;
  bool paperOut = false;
  bool error = false;
  std::string_view fault;  // the first error reason's keyword, without its suffix
};

Findings Examine(const std::vector<std::string>& reasons) {
  Findings f;
  for (const std::string& text : reasons) {
    const Reason r = SplitReason(text);
    // Severity is not looked at here: "offline-report" counts too.
    if (r.base == "offline") {
      f.offline = true;
    } else if (IsPaperOut(r)) {
      f.paperOut = true;
    } else if (r.suffix == "error" || (r.suffix.empty() && IsUnsuffixedFault(r.base))) {
      if (!f.error) f.fault = r.base;
      f.error = true;
    }
  }
  return f;
}

std::string FaultInWords(std::string_view fault) {
  if (fault == "media-jam") return "paper jam";
  if (fault == "cover-open" || fault == "door-open" || fault == "interlock-open") return "cover open";
  if (fault == "toner-empty" || fault == "marker-supply-empty") return "toner empty";
  return "printer error (" + std::string(fault) + ")";
}

}  // namespace

int CupsStatusByte(const CupsQueueState& queue) {
  if (!queue.answered || !queue.found) return kPrinterMissing;
  // No bit is set, which reads as neither ready nor missing.
  if (!queue.accepting) return 0;
  // An idle queue keeps the reasons of its last job: they say nothing now.
  if (queue.state != kCupsProcessing && queue.state != kCupsStopped) return kPrinterReady;
  const Findings f = Examine(queue.reasons);
  // A stopped queue does not get the ready bit, and paper out hides other errors.
  if (queue.state == kCupsStopped) return f.paperOut ? kPrinterPaperOut : kPrinterError;
  // While a job prints, findings add up: "media-empty-error" alone gives 0x30.
  int status = f.offline ? 0 : kPrinterReady;
  if (f.paperOut) status |= kPrinterPaperOut;
  if (f.error) status |= kPrinterError;
  return status;
}


std::string PortStatusReason(int status) {
  if (status == kPrinterReady) return "";
  if (status == kPrinterMissing) return "no such printer";
  // Tested before the select bit, so 0x20 reads "paper out" and not "printer off line".
  if ((status & kPrinterPaperOut) != 0) return "paper out";
  if ((status & kPrinterReady) == 0) return "printer off line";
  if ((status & kPrinterError) != 0) return "printer error";
  return "printer busy";
}

std::string CupsNotReadyReason(const CupsQueueState& queue, bool named) {
  if (!queue.answered) return "CUPS does not answer";
  if (!queue.found) return named ? "no such queue" : "CUPS has no default printer";
  if (CupsStatusByte(queue) == kPrinterReady) return "";
  if (!queue.accepting) return "queue rejects jobs";
  const Findings f = Examine(queue.reasons);
  if (f.paperOut) return "paper out";
  if (f.offline) return "printer off line";
  // Paper out and off line come first because they tell more; a stopped queue with "media-jam"
  // still reads "queue stopped".
  if (queue.state == kCupsStopped) return "queue stopped";
  if (f.error) return FaultInWords(f.fault);
  return "printer busy";
}

}  // namespace platform
