#pragma once
// The character set of the bytes a printer target receives. The program's
// text is code page 437; today's print systems read UTF-8.
#include <optional>
#include <string>
#include <string_view>

namespace platform {

enum class PrinterCharset { Cp437, Utf8 };

// PENWRIGHT_PRINTER_CHARSET: "utf-8" or "cp437" (any case) overrides the
// target's own choice; unset or empty leaves it. `problem` explains any
// other value, which then counts as no override.
std::optional<PrinterCharset> PrinterCharsetOverride(std::string* problem = nullptr);

// What is wrong with the printing settings of the environment
// (PENWRIGHT_PRINTER naming no kind of target, PENWRIGHT_PRINTER_CHARSET,
// PENWRIGHT_MEDIA, PENWRIGHT_CUPS_FORMAT), for a start-up error; empty when
// nothing is.
std::string PrinterSettingsProblem();

// Appends `cp437` to `out` as UTF-8: codes 128-255 become the characters the
// screen shows for them; 0-127 (CR, LF, Ctrl-Z and the other control bytes
// included) pass unchanged.
void AppendCp437AsUtf8(std::string_view cp437, std::string& out);

}  // namespace platform
