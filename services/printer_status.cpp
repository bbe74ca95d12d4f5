#include "services/printer_status.h"

#include "platform/printers/printer_port.h"

namespace {

// The reason of the latest status test, kept for the caller that shows it.
std::string g_lastReason;

}  // namespace

int PrinterStatus(int printer) {
  platform::PrinterReport report = platform::QueryPrinter(printer);
  g_lastReason = std::move(report.reason);
  return report.status;
}

std::string PrinterNotReadyReason() { return g_lastReason; }
