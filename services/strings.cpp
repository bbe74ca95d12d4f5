#include "services/strings.h"

// Placeholder bodies; the string services replace them.
std::string Trim(std::string_view text) { return std::string(text); }
std::string RightJustify(int, std::string_view text) { return std::string(text); }
std::string LeftJustify(int, std::string_view text) { return std::string(text); }
int LastCharCode(std::string_view text) { return text.empty() ? -1 : static_cast<unsigned char>(text.back()); }
std::string ReplaceAll(int16_t& count, std::string_view source, std::string_view, std::string_view) {
  count = 0;
  return std::string(source);
}
std::string CrcString(int, int32_t& check, std::string_view) {
  check = 0;
  return std::string(2, '\0');
}
