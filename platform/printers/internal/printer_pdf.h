#pragma once
// The PDF printer target: the whole run becomes one PDF, each letter from a
// new page, drawn as it comes (see pdf_pages.h). The PDF is written beside
// its path and renamed into place when the run ends, so a half-made PDF
// never appears there.
#include <memory>
#include <string>

#include "platform/printers/printer_session.h"

namespace platform {

std::unique_ptr<PrinterSession> OpenPdfTarget(const std::string& path);

}  // namespace platform
