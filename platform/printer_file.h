#pragma once
// The file printer target: each letter is appended to one file.
#include <memory>
#include <string>

#include "platform/printer_session.h"

namespace platform {

// Finished letters are held back until this much is waiting (or the run
// ends), so a long run writes in large pieces.
inline constexpr std::size_t kFileTargetBatchBytes = 256 * 1024;

std::unique_ptr<PrinterSession> OpenFileTarget(const std::string& path, PrinterCharset charset);

// One letter on its own (its own target, written when the job finishes).
std::unique_ptr<PrinterJob> OpenFileJob(const std::string& path, std::string& error,
                                        PrinterCharset charset = PrinterCharset::Cp437);

}  // namespace platform
