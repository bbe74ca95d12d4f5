#include "services/printer_status.h"

#include "platform/pc.h"
#include "platform/printers/printer_port.h"

namespace {

// The reason of the latest status test, kept for the caller that shows it;
// a new PC (a new run, a new test) starts without one.
platform::PcState<std::string> g_lastReason;

}  // namespace

int PrinterStatus(int printer) {
  platform::PrinterReport report = platform::QueryPrinter(printer);
  g_lastReason.get() = std::move(report.reason);
  return report.status;
}

std::string PrinterNotReadyReason() { return g_lastReason.get(); }
