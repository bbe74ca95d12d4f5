#pragma once
// The file printer target: each letter is appended to one file.
#include <memory>
#include <string>

#include "platform/printers/printer_session.h"

namespace platform {

// Each letter is written when its job finishes, so that a letter reported
// printed is in the file: a full disk stops the run at the letter it cut,
// and that letter's part is taken back out of a regular file.
std::unique_ptr<PrinterSession> OpenFileTarget(const std::string& path, PrinterCharset charset);

// One letter on its own (its own target, written when the job finishes).
std::unique_ptr<PrinterJob> OpenFileJob(const std::string& path, std::string& error,
                                        PrinterCharset charset = PrinterCharset::Cp437);

}  // namespace platform
