#pragma once
// The CUPS printer target, always on a connection of our own with a
// timeout, so a stuck scheduler can never hang the program.
#include <memory>
#include <string>

#include "platform/printer_port.h"
#include "platform/printer_status_map.h"

namespace platform {

inline constexpr int kCupsAnswerMs = 2000;

struct CupsQuery {
  CupsQueueState queue;
  std::string name;  // the queue asked about (the default destination's when none was named)
};

// State of queue `name`, or of the default destination when `name` is empty.
CupsQuery QueryCupsQueue(const std::string& name, int timeoutMs = kCupsAnswerMs);

// One job on queue `name` (empty: the default destination), document
// format text/plain, laid out so that each 66-line page fills one sheet.
std::unique_ptr<PrinterJob> OpenCupsJob(const std::string& name, std::string& error);

}  // namespace platform
