/*
 * Tells which US-layout key types a character and whether Shift is needed. The rows of kRows are
 * expanded once, on the first lookup, into two arrays indexed by ASCII code, and the queries only
 * read them. Codes from 128 on get 0 or false before indexing, since the arrays hold 128 entries.
 */
#include "platform/keycodes.h"

#include <array>
#include <cstring>

namespace platform {
namespace {

struct KeyRow {
  uint8_t firstScan;
  const char* plain;
  const char* shifted;
};

// The US layout by scan code: each row lists consecutive keys.
constexpr std::array<KeyRow, 5> kRows{{
    {2, "1234567890-=", "!@#$%^&*()_+"},
    {16, "qwertyuiop[]", "QWERTYUIOP{}"},
    {30, "asdfghjkl;'`", "ASDFGHJKL:\"~"},
    {43, "\\zxcvbnm,./", "|ZXCVBNM<>?"},
    {57, " ", " "},
}};

struct Table {
  std::array<uint8_t, 128> scanOf{};
  std::array<bool, 128> shifted{};
  Table() {
    for (const KeyRow& row : kRows) {
      for (std::size_t i = 0; row.plain[i] != 0; ++i) {
        auto p = static_cast<uint8_t>(row.plain[i]);
        auto s = static_cast<uint8_t>(row.shifted[i]);
        scanOf[p] = static_cast<uint8_t>(row.firstScan + i);
        if (s != p) {
          scanOf[s] = static_cast<uint8_t>(row.firstScan + i);
          shifted[s] = true;
        }
      }
    }
    // Must follow the rows, whose letter codes it copies: 1 takes the 30 of 'a'. The assignments
    // below must come after it, or 8, 9 and 13 would keep the keys of h, i and m.
    for (uint8_t c = 1; c <= 26; ++c) scanOf[c] = scanOf[static_cast<uint8_t>('a' + c - 1)];
    scanOf[8] = scan::Backspace;
    scanOf[9] = scan::Tab;
    scanOf[13] = scan::Enter;
    scanOf[27] = scan::Esc;
    scanOf[127] = scan::Backspace;  // Ctrl+Backspace
  }
};

const Table& table() {
  static const Table t;
  return t;
}

}  // namespace

uint8_t ScanCodeOfChar(uint8_t c) { return c < 128 ? table().scanOf[c] : 0; }

bool IsShiftedChar(uint8_t c) { return c < 128 && table().shifted[c]; }

uint8_t ScanCodeOfLetter(uint8_t c) {
  if (c >= 'A' && c <= 'Z') c = static_cast<uint8_t>(c - 'A' + 'a');
  if (c < 'a' || c > 'z') return 0;
  return table().scanOf[c];
}

}  // namespace platform
