#pragma once
// Where printer 1 goes, as PENWRIGHT_PRINTER names it.
#include <string>

namespace platform {

enum class TargetKind { Automatic, Cups, Device, File, Pdf, Unknown };

struct PrinterTarget {
  TargetKind kind = TargetKind::Automatic;
  std::string where;  // queue name (empty: the default destination) or path
  bool operator==(const PrinterTarget&) const = default;
};

// Unset or empty: Automatic. Anything unrecognised is Unknown, with the
// value kept in `where` for the error message.
PrinterTarget ParsePrinterTarget(const char* value);

// Why an Unknown target prints nowhere: "PENWRIGHT_PRINTER=cpus:office names
// no printer (use ...)".
std::string UnknownTargetReason(const PrinterTarget& target);

}  // namespace platform
