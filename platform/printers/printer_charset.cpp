/*
 * Turns code page 437 text into UTF-8 and checks the printing settings of the environment. The
 * conversion looks up codes from 128 in a table that is built on first use and kept, and copies
 * the ASCII between them in whole stretches. The settings check asks the reader of each setting in
 * turn and reports the first complaint.
 */
#include "platform/printers/printer_charset.h"

#include <array>
#include <cstdlib>
#include <strings.h>

#include "platform/cp437.h"
#include "platform/printers/internal/printer_cups.h"
#include "platform/printers/printer_media.h"
#include "platform/printers/printer_target.h"

namespace platform {
namespace {

struct Utf8Code {
  std::array<char, 3> bytes{};
  uint8_t size = 0;
};

// Every code of 128-255 is shown with a character of the Basic Multilingual
// Plane, so two or three bytes of UTF-8 each.
std::array<Utf8Code, 128> MakeUpperHalf() {
  std::array<Utf8Code, 128> table{};
  for (int code = 128; code < 256; ++code) {
    const char32_t c = Cp437ToUnicode(static_cast<uint8_t>(code));
    Utf8Code& u = table[static_cast<std::size_t>(code - 128)];
    // Below U+0800 two bytes are enough, from there on three: code 130 is U+00E9 and becomes C3
    // A9, code 196 is U+2500 and becomes E2 94 80.
    if (c < 0x800) {
      u.bytes = {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F)), 0};
      u.size = 2;
    } else {
      u.bytes = {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
                 static_cast<char>(0x80 | (c & 0x3F))};
      u.size = 3;
    }
  }
  return table;
}

const std::array<Utf8Code, 128>& UpperHalf() {
  static const std::array<Utf8Code, 128> table = MakeUpperHalf();
  return table;
}

}  // namespace

std::optional<PrinterCharset> PrinterCharsetOverride(std::string* problem) {
  const char* value = std::getenv("PENWRIGHT_PRINTER_CHARSET");
  if (value == nullptr || *value == '\0') return std::nullopt;
  if (::strcasecmp(value, "utf-8") == 0) return PrinterCharset::Utf8;
  if (::strcasecmp(value, "cp437") == 0) return PrinterCharset::Cp437;
  if (problem != nullptr)
    *problem = "PENWRIGHT_PRINTER_CHARSET=" + std::string(value) + " is not a character set for printing (use utf-8 or cp437)";
  return std::nullopt;
}

std::string PrinterSettingsProblem() {
  std::string problem;
  if (const PrinterTarget target = ParsePrinterTarget(std::getenv("PENWRIGHT_PRINTER"));
      target.kind == TargetKind::Unknown)
    return UnknownTargetReason(target);
  // Called for its complaint only, the choice is dropped. The checks after it run only while
  // `problem` is empty, so the first reason is not overwritten.
  PrinterCharsetOverride(&problem);
  // Only a PENWRIGHT_MEDIA that is set can be wrong; the locale's paper is read at the first print.
  if (const char* media = std::getenv("PENWRIGHT_MEDIA"); problem.empty() && media != nullptr && *media != '\0')
    ConfiguredMedia(&problem);
  if (problem.empty()) ConfiguredCupsFormat(&problem);
  return problem;
}

void AppendCp437AsUtf8(std::string_view cp437, std::string& out) {
  const std::array<Utf8Code, 128>& upper = UpperHalf();
  std::size_t run = 0;  // start of the pending stretch of ASCII
  for (std::size_t i = 0; i < cp437.size(); ++i) {
    const auto code = static_cast<uint8_t>(cp437[i]);
    if (code < 128) continue;
    // For the bytes 61 82 62 this writes 61 when it meets 82, then C3 A9 follows and `run` becomes
    // 2; the append after the loop writes the 62.
    out.append(cp437.data() + run, i - run);
    const Utf8Code& u = upper[code - 128];
    out.append(u.bytes.data(), u.size);
    run = i + 1;
  }
  out.append(cp437.data() + run, cp437.size() - run);
}

}  // namespace platform
