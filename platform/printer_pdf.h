#pragma once
// The PDF printer target: the whole run becomes one PDF, each letter from a
// new page, made by the print system's text filter without a scheduler. The
// PDF is made beside its path and renamed into place when the run ends, so
// a half-made PDF never appears there.
#include <memory>
#include <string>

#include "platform/printer_session.h"

namespace platform {

// The installed filter program, or empty when the text filter, its program
// or the PDF printer description is missing.
std::string PdfFilterProgram();

// Test hook: use `program` as the filter program (an empty string goes back
// to the installed one).
void UsePdfFilterProgram(const std::string& program);

std::unique_ptr<PrinterSession> OpenPdfTarget(const std::string& path, PrinterCharset charset);

}  // namespace platform
