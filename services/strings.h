#pragma once
// Small string operations for fields and lists, case-insensitive replacement,
// and the 16-bit check value over texts.
#include <cstdint>
#include <string>
#include <string_view>

std::string Trim(std::string_view text);
std::string RightJustify(int width, std::string_view text);
std::string LeftJustify(int width, std::string_view text);
int LastCharCode(std::string_view text);
std::string ReplaceAll(int16_t& count, std::string_view source, std::string_view search, std::string_view replacement);
// ReplaceAll without the work area's limit: the result is never cut (the
// merge, which must not shorten a letter's line). The error code is cleared.
std::string ReplaceAllUncut(int16_t& count, std::string_view source, std::string_view search,
                            std::string_view replacement);
// `check` holds the 16-bit check value (0..65535); ListState keeps it in 32 bits.
std::string CrcString(int continueFlag, int32_t& check, std::string_view text);
