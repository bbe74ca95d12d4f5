#pragma once
// The bytes of the program's fixed records, built from their field widths
// alone, so tests can write data files and compare what the program wrote.
#include <array>
#include <cstddef>
#include <string>

namespace testing_support {

// `text` cut or padded with blanks to `width` bytes.
inline std::string Padded(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

// The 196 bytes of a person: name, street, city, state, zip, phone, note1, note2.
inline std::string PersonBytes(const std::array<std::string, 8>& fields) {
  static constexpr std::array<std::size_t, 8> kWidths{30, 30, 20, 2, 10, 18, 43, 43};
  std::string bytes;
  for (std::size_t i = 0; i < fields.size(); ++i) bytes += Padded(fields[i], kWidths[i]);
  return bytes;
}

}  // namespace testing_support
