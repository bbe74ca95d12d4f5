#pragma once
// The file printer target: each letter is appended to one file.
#include <memory>
#include <string>

#include "platform/printer_port.h"

namespace platform {

int FileStatusByte(const std::string& path);
std::unique_ptr<PrinterJob> OpenFileJob(const std::string& path, std::string& error);

}  // namespace platform
