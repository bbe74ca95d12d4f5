#pragma once
// The PDF printer target: the whole run becomes one PDF, each letter from a
// new page, made by the print system's text filter without a scheduler. The
// PDF is made beside its path and renamed into place when the run ends, so
// a half-made PDF never appears there.
#include <memory>
#include <string>

#include "platform/printer_session.h"

namespace platform {

// The installed filter program, or empty when the text filter, its program,
// the PDF printer description or the program that adds the fonts' character
// maps is missing.
std::string PdfFilterProgram();

// Test hook: use `program` as the whole filter chain, its output taken as the
// PDF (an empty string goes back to the installed chain).
void UsePdfFilterProgram(const std::string& program);

std::unique_ptr<PrinterSession> OpenPdfTarget(const std::string& path, PrinterCharset charset);

}  // namespace platform
