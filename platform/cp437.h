#pragma once
// Code page 437, the character set of the emulated screen and of all text
// inside the program, and how its 256 codes look in a terminal.
#include <cstdint>
#include <string>

namespace platform {

// The Unicode glyph shown for a CP437 code: 0 as a space, 1-31 and 127 as
// the PC's glyphs (never as control characters), 255 as a no-break space.
char32_t Cp437ToUnicode(uint8_t code);

// The CP437 code a typed Unicode character stands for, or -1 when code page
// 437 has no such character. Only 128-254 are given: typed characters never
// become control codes, and 255 is kept for the editor's paragraph mark.
int TypedUnicodeToCp437(char32_t c);

// How a code looks on a terminal whose locale cannot show Unicode glyphs:
// box drawing, shades and blocks through the alternate character set (`ch`
// is the letter of the VT100 line-drawing set, e.g. 'q' for a horizontal
// line), everything else as a printable ASCII look-alike.
struct NarrowGlyph {
  bool acs = false;
  char ch = ' ';
};
NarrowGlyph Cp437ToNarrow(uint8_t code);

// Appends the UTF-8 bytes of a code point.
void AppendUtf8(std::string& out, char32_t c);

}  // namespace platform
