/*
 * Converts single characters between the program's 8-bit codes and what a terminal shows or sends.
 * For output there are two routes: a glyph table gives a code point, which the UTF-8 routine can
 * turn into bytes, or a second pair of tables gives one ASCII letter and a flag for the
 * line-drawing set. Typed characters go the other way through a sorted index built from the upper
 * glyph table, so an edit to that table changes both directions.
 */
#include "platform/cp437.h"

#include <algorithm>
#include <array>

namespace platform {
namespace {

// Codes 0-31 and 127-255; 32-126 are ASCII.
constexpr std::array<char16_t, 32> kLow{
    u' ',    u'\u263A', u'\u263B', u'\u2665', u'\u2666', u'\u2663', u'\u2660', u'\u2022',
    u'\u25D8', u'\u25CB', u'\u25D9', u'\u2642', u'\u2640', u'\u266A', u'\u266B', u'\u263C',
    u'\u25BA', u'\u25C4', u'\u2195', u'\u203C', u'\u00B6', u'\u00A7', u'\u25AC', u'\u21A8',
    u'\u2191', u'\u2193', u'\u2192', u'\u2190', u'\u221F', u'\u2194', u'\u25B2', u'\u25BC'};

// Indexed by code - 128, so the order is fixed; code 127 is in neither table and is handled by the
// functions below.
constexpr std::array<char16_t, 128> kHigh{
    // 128
    u'\u00C7', u'\u00FC', u'\u00E9', u'\u00E2', u'\u00E4', u'\u00E0', u'\u00E5', u'\u00E7',
    u'\u00EA', u'\u00EB', u'\u00E8', u'\u00EF', u'\u00EE', u'\u00EC', u'\u00C4', u'\u00C5',
    // 144
    u'\u00C9', u'\u00E6', u'\u00C6', u'\u00F4', u'\u00F6', u'\u00F2', u'\u00FB', u'\u00F9',
    u'\u00FF', u'\u00D6', u'\u00DC', u'\u00A2', u'\u00A3', u'\u00A5', u'\u20A7', u'\u0192',
    // 160
    u'\u00E1', u'\u00ED', u'\u00F3', u'\u00FA', u'\u00F1', u'\u00D1', u'\u00AA', u'\u00BA',
    u'\u00BF', u'\u2310', u'\u00AC', u'\u00BD', u'\u00BC', u'\u00A1', u'\u00AB', u'\u00BB',
    // 176
    u'\u2591', u'\u2592', u'\u2593', u'\u2502', u'\u2524', u'\u2561', u'\u2562', u'\u2556',
    u'\u2555', u'\u2563', u'\u2551', u'\u2557', u'\u255D', u'\u255C', u'\u255B', u'\u2510',
    // 192
    u'\u2514', u'\u2534', u'\u252C', u'\u251C', u'\u2500', u'\u253C', u'\u255E', u'\u255F',
    u'\u255A', u'\u2554', u'\u2569', u'\u2566', u'\u2560', u'\u2550', u'\u256C', u'\u2567',
    // 208
    u'\u2568', u'\u2564', u'\u2565', u'\u2559', u'\u2558', u'\u2552', u'\u2553', u'\u256B',
    u'\u256A', u'\u2518', u'\u250C', u'\u2588', u'\u2584', u'\u258C', u'\u2590', u'\u2580',
    // 224
    u'\u03B1', u'\u00DF', u'\u0393', u'\u03C0', u'\u03A3', u'\u03C3', u'\u00B5', u'\u03C4',
    u'\u03A6', u'\u0398', u'\u03A9', u'\u03B4', u'\u221E', u'\u03C6', u'\u03B5', u'\u2229',
    // 240
    u'\u2261', u'\u00B1', u'\u2265', u'\u2264', u'\u2320', u'\u2321', u'\u00F7', u'\u2248',
    u'\u00B0', u'\u2219', u'\u00B7', u'\u221A', u'\u207F', u'\u00B2', u'\u25A0', u'\u00A0'};

// Look-alikes for a terminal without Unicode, one character per code; the
// entries NarrowIsAcs names are letters of the line-drawing set instead.
constexpr char kNarrowLow[] = " @@*`**~#o#oodd*><|!PS_|-.+,L-^v";
// Must stay in step with kHigh, 16 codes to a row: code 179 is index 51, the vertical line there
// and 'x' here.
constexpr char kNarrowHigh[] =
    "CueaaaaceeeiiiAA"   // 128
    "EaAooouuyOUc}YPf"   // 144
    "aiounNao?--%%!<>"   // 160
    "aaaxuuukkuxkjjjk"   // 176
    "mvwtqnttmlvwtqnv"   // 192
    "vwwmmllnnjl00000"   // 208
    "aBG{Ssut0OOd8fen"   // 224
    "=gzy()/~f~.vn20 ";  // 240
// Which entries of the tables above are line-drawing letters.
constexpr bool NarrowIsAcs(uint8_t code) {
  // The letter alone does not tell which set it is from: '~' is a plain tilde for 247 but a
  // line-drawing letter for 249. A changed table entry may therefore need a change here too.
  switch (code) {
    case 4: case 7: case 24: case 25: case 26: case 27:
    case 156: case 227: case 241: case 242: case 243: case 248: case 249:
      return true;
    default:
      return (code >= 176 && code <= 223) || code == 254;
  }
}

struct Reverse {
  // 127 entries cover codes 128 to 254; 255 is left out so that no typed character can yield it.
  std::array<std::pair<char32_t, uint8_t>, 127> byUnicode{};
  Reverse() {
    for (int code = 128; code <= 254; ++code)
      byUnicode[static_cast<std::size_t>(code - 128)] = {kHigh[static_cast<std::size_t>(code - 128)],
                                                         static_cast<uint8_t>(code)};
    // Pairs sort by code point first, which the binary search in TypedUnicodeToCp437 relies on.
    std::sort(byUnicode.begin(), byUnicode.end());
  }
};

}  // namespace

char32_t Cp437ToUnicode(uint8_t code) {
  if (code < 32) return kLow[code];
  if (code < 127) return code;
  if (code == 127) return U'\u2302';
  return kHigh[static_cast<std::size_t>(code - 128)];
}

int TypedUnicodeToCp437(char32_t c) {
  // Built and sorted once, at the first call.
  static const Reverse reverse;
  // Code 0 is below every stored code, so the search lands on the entry for c itself if there is
  // one: U+00E9 finds 130.
  auto it = std::lower_bound(reverse.byUnicode.begin(), reverse.byUnicode.end(), std::pair<char32_t, uint8_t>{c, 0});
  // ASCII is not in the index either, so 'A' also gives -1 and callers must deal with it
  // themselves.
  if (it == reverse.byUnicode.end() || it->first != c) return -1;
  return it->second;
}

NarrowGlyph Cp437ToNarrow(uint8_t code) {
  if (code >= 32 && code < 127) return {false, static_cast<char>(code)};
  if (code == 127) return {false, '^'};
  // Codes 32 to 127 have returned by now, which keeps both indexes inside their tables.
  char ch = code < 32 ? kNarrowLow[code] : kNarrowHigh[code - 128];
  return {NarrowIsAcs(code), ch};
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    // Three bytes carry 4, 6 and 6 bits: U+2502 becomes E2 94 82.
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace platform
