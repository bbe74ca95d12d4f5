#pragma once
// Printer targets that are a device node (parallel port, USB printer, any
// writable special file). A device is never created.
#include <memory>
#include <string>

#include "platform/printer_port.h"

namespace platform {

// How long a write may make no progress before the printer counts as stuck.
inline constexpr int kDeviceStallLimitMs = 30000;

int DeviceStatusByte(const std::string& path);
bool DeviceOpens(const std::string& path);
std::unique_ptr<PrinterJob> OpenDeviceJob(const std::string& path, std::string& error,
                                          int stallLimitMs = kDeviceStallLimitMs);

}  // namespace platform
