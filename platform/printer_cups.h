#pragma once
// The CUPS printer target, always on a connection of our own with a
// timeout, so a stuck scheduler can never hang the program.
#include <memory>
#include <string>
#include <vector>

#include "platform/printer_session.h"
#include "platform/printer_status_map.h"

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

// State of queue `name`, or of the default destination when `name` is empty.
CupsQuery QueryCupsQueue(const std::string& name, int timeoutMs = kCupsAnswerMs);

// The document format of a job in `charset`: text/plain, with
// charset=utf-8 when it is UTF-8.
const char* CupsDocumentFormat(PrinterCharset charset);

// One job on queue `name` (empty: the default destination), plain text in
// `charset`, laid out so that each 66-line page fills one sheet.
// The job carries `title` (UTF-8) as its name in the print system.
std::unique_ptr<PrinterJob> OpenCupsJob(const std::string& name, std::string& error,
                                        PrinterCharset charset = PrinterCharset::Utf8,
                                        const std::string& title = kDefaultJobTitle);

// Queue `name` (empty: the default destination) for a print run: one job
// per letter; the status asks the scheduler each time.
std::unique_ptr<PrinterSession> OpenCupsTarget(const std::string& name, PrinterCharset charset);

}  // namespace platform
