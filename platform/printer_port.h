#pragma once
// Printer 1 ("lpt1:") as a printer target chosen by PENWRIGHT_PRINTER:
// cups[:NAME], device:PATH, file:PATH, or the automatic choice when unset.
// Printers 2-4 do not exist.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

// The uniform status byte: 16 ready; 0x20 out of paper, 0x08 error, 0x10
// clear when off line; 2 for no such printer, no target, or no answer.
// Answers within a few seconds whatever the print system does.
int PrinterStatusByte(int printer);

// One print job on printer 1 (one letter). Each failure gives the system's reason.
class PrinterJob {
 public:
  virtual ~PrinterJob() = default;
  virtual bool write(std::string_view bytes, std::string& error) = 0;
  // Ends the job (sends it); false with a reason when that fails.
  virtual bool finish(std::string& error) = 0;
};

// Opens printer 1 for one job; null with a reason on failure.
std::unique_ptr<PrinterJob> OpenPrinterJob(std::string& error);

}  // namespace platform
