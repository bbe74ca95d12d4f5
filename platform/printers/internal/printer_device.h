#pragma once
// Printer targets that are a device node (parallel port, USB printer, any
// writable special file). A device is never created.
#include <memory>
#include <string>

#include "platform/printers/printer_session.h"

namespace platform {

// How long a write may make no progress before the printer counts as stuck.
inline constexpr int kDeviceStallLimitMs = 30000;

// The device stays open from the status test that first finds it to the end
// of the run; a write that fails closes it, so the next test opens it anew.
std::unique_ptr<PrinterSession> OpenDeviceTarget(const std::string& path, PrinterCharset charset,
                                                 int stallLimitMs = kDeviceStallLimitMs);

bool DeviceOpens(const std::string& path);
std::unique_ptr<PrinterJob> OpenDeviceJob(const std::string& path, std::string& error,
                                          int stallLimitMs = kDeviceStallLimitMs);

}  // namespace platform
