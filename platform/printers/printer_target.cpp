/*
 * Reads the printer setting by exact, case-sensitive prefix into a kind and a path or queue name,
 * and words the complaint for a value that fits none.
 */
#include "platform/printers/printer_target.h"

#include <string_view>

namespace platform {

PrinterTarget ParsePrinterTarget(const char* value) {
  if (value == nullptr || *value == '\0') return {};
  const std::string_view text(value);
  // "cups:" with nothing after it gives the same result through the table below.
  if (text == "cups") return {TargetKind::Cups, ""};
  struct Prefix {
    std::string_view prefix;
    TargetKind kind;
  };
  for (const Prefix& p : {Prefix{"cups:", TargetKind::Cups}, Prefix{"device:", TargetKind::Device},
                          Prefix{"file:", TargetKind::File}, Prefix{"pdf:", TargetKind::Pdf}}) {
    if (text.starts_with(p.prefix)) {
      std::string rest(text.substr(p.prefix.size()));
      // A device, file or PDF needs a path; an empty queue name means the default.
      if (rest.empty() && p.kind != TargetKind::Cups) break;
      return {p.kind, std::move(rest)};
    }
  }
  // Also reached by a prefix that lacks its path: "pdf:" becomes Unknown, kept whole for the
  // message.
  return {TargetKind::Unknown, std::string(text)};
}

std::string UnknownTargetReason(const PrinterTarget& target) {
  return "PENWRIGHT_PRINTER=" + target.where +
         " names no printer (use cups, cups:NAME, device:PATH, file:PATH or pdf:PATH)";
}

}  // namespace platform
