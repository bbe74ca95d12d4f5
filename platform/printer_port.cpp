#include "platform/printer_port.h"

namespace platform {

int PrinterStatusByte(int) { return 2; }

std::unique_ptr<PrinterJob> OpenPrinterJob(std::string& error) {
  error = "no printer";
  return nullptr;
}

}  // namespace platform
