#pragma once
// The CUPS printer target, always on a connection of our own with a
// timeout, so a stuck scheduler can never hang the program.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/printers/printer_session.h"
#include "platform/printers/printer_status_map.h"

namespace platform {

inline constexpr int kCupsAnswerMs = 2000;

struct CupsQuery {
  CupsQueueState queue;
  std::string name;  // the queue asked about (the default destination's when none was named)
  std::vector<std::string> queues;  // when a named queue was not found: the queues there are, sorted
};

// Why a named queue is not ready when the scheduler does not know it:
// no such queue "offce" (queues: office, officepdf).
std::string NoSuchQueueReason(const std::string& name, const std::vector<std::string>& queues);

// State of queue `name`, or of the default destination when `name` is empty;
// no answer when the CUPS library cannot be loaded (CupsLibraryProblem).
CupsQuery QueryCupsQueue(const std::string& name, int timeoutMs = kCupsAnswerMs);

// The document format of a job in `charset`: text/plain, with
// charset=utf-8 when it is UTF-8.
const char* CupsDocumentFormat(PrinterCharset charset);

// One job on queue `name` (empty: the default destination), plain text in
// `charset`, laid out so that each 66-line page fills one sheet. Every job
// is named as the print run says (PrinterJobTitle).
std::unique_ptr<PrinterJob> OpenCupsJob(const std::string& name, std::string& error,
                                        PrinterCharset charset = PrinterCharset::Utf8);

// What a letter's job carries (PENWRIGHT_CUPS_FORMAT): plain text for the
// queue's own text filter, or the PDF the pdf: target draws. Unset or
// empty is text; any other value gives nullopt and the reason in `problem`.
enum class CupsFormat { Text, Pdf };
std::optional<CupsFormat> ConfiguredCupsFormat(std::string* problem = nullptr);

// Queue `name` (empty: the default destination) for a print run: one job
// per letter; the status asks the scheduler each time. Pages (envelopes,
// labels) always go as PDF.
std::unique_ptr<PrinterSession> OpenCupsTarget(const std::string& name, PrinterCharset charset);

}  // namespace platform
