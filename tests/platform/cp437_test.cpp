// The CP437 table: glyphs for all 256 codes, typed characters back to codes,
// and the look-alikes for terminals without Unicode.
#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>

namespace platform {
namespace {

// The code is an int, not a uint8_t, so that failure messages print it as a number and not as a
// character.
struct GlyphCase {
  int code;
  char32_t glyph;
};

TEST(Cp437, GlyphsOfCodesThatMatter) {
  // Samples from each region: control codes, which have pictures of their own, ASCII as itself,
  // then accented letters, shades, box drawing and symbols.
  const GlyphCase cases[] = {
      {0, U' '},         {1, U'\u263A'},   {7, U'\u2022'},   {13, U'\u266A'},  {27, U'\u2190'},
      {31, U'\u25BC'},   {'A', U'A'},      {'~', U'~'},      {127, U'\u2302'}, {128, U'\u00C7'},
      {130, U'\u00E9'},  {158, U'\u20A7'}, {176, U'\u2591'}, {179, U'\u2502'}, {196, U'\u2500'},
      {201, U'\u2554'},  {205, U'\u2550'}, {218, U'\u250C'}, {219, U'\u2588'}, {225, U'\u00DF'},
      {227, U'\u03C0'},  {250, U'\u00B7'}, {254, U'\u25A0'}, {255, U'\u00A0'},
  };
  for (const GlyphCase& c : cases) EXPECT_EQ(Cp437ToUnicode(uint8_t(c.code)), c.glyph) << "code " << c.code;
}

TEST(Cp437, NoCodeReachesTheTerminalAsAControlCharacter) {
  std::set<char32_t> seen;
  for (int code = 0; code < 256; ++code) {
    char32_t g = Cp437ToUnicode(uint8_t(code));
    // The two ranges are the control characters below space, and DEL with the block up to 0x9F. A
    // terminal would act on these instead of drawing them.
    EXPECT_FALSE(g < 0x20 || (g >= 0x7F && g < 0xA0)) << "code " << code;
    // Code 0 shows as a space, so it would collide with the space character's own code. The other
    // 255 glyphs must differ, or a typed character could not lead back to one code.
    if (code != 0) {
      EXPECT_TRUE(seen.insert(g).second) << "code " << code << " shares its glyph";
    }
  }
}

TEST(Cp437, TypedCharactersComeBackAsTheirCodes) {
  // Stops at 254 because 255 maps to U+00A0, which must be refused below.
  for (int code = 128; code <= 254; ++code)
    EXPECT_EQ(TypedUnicodeToCp437(Cp437ToUnicode(uint8_t(code))), code) << "code " << code;
  EXPECT_EQ(TypedUnicodeToCp437(U'\u00A0'), -1);  // 255 is the editor's paragraph mark
  EXPECT_EQ(TypedUnicodeToCp437(U'\u20AC'), -1);  // euro: not in the code page
  EXPECT_EQ(TypedUnicodeToCp437(U'\u263A'), -1);  // never a control code
  EXPECT_EQ(TypedUnicodeToCp437(U'a'), -1);       // ASCII is typed as itself
}

TEST(Cp437, NarrowTerminalsGetLineDrawingAndPrintableLookAlikes) {
  struct Case {
    int code;
    // When set, ch is a letter of the VT100 line-drawing set and not text: 'q' draws a horizontal
    // line. Single and double lines share it, so 196 and 205 both expect 'q'.
    bool acs;  // from the terminal's line-drawing set
    char ch;
  } cases[] = {
      {.code = 196, .acs = true, .ch = 'q'}, {.code = 205, .acs = true, .ch = 'q'},
      {.code = 179, .acs = true, .ch = 'x'}, {.code = 186, .acs = true, .ch = 'x'},
      {.code = 218, .acs = true, .ch = 'l'}, {.code = 201, .acs = true, .ch = 'l'},
      {.code = 191, .acs = true, .ch = 'k'}, {.code = 192, .acs = true, .ch = 'm'},
      {.code = 217, .acs = true, .ch = 'j'}, {.code = 197, .acs = true, .ch = 'n'},
      {.code = 195, .acs = true, .ch = 't'}, {.code = 180, .acs = true, .ch = 'u'},
      {.code = 193, .acs = true, .ch = 'v'}, {.code = 194, .acs = true, .ch = 'w'},
      {.code = 176, .acs = true, .ch = 'a'}, {.code = 219, .acs = true, .ch = '0'},
      {.code = 130, .acs = false, .ch = 'e'}, {.code = 0, .acs = false, .ch = ' '},
      {.code = 'Z', .acs = false, .ch = 'Z'}, {.code = 255, .acs = false, .ch = ' '},
  };
  for (const Case& c : cases) {
    NarrowGlyph g = Cp437ToNarrow(uint8_t(c.code));
    EXPECT_EQ(g.acs, c.acs) << "code " << c.code;
    EXPECT_EQ(g.ch, c.ch) << "code " << c.code;
  }
  // Covers line-drawing letters too. The cast matters because isprint is undefined for a negative
  // char.
  for (int code = 0; code < 256; ++code)
    EXPECT_TRUE(std::isprint(static_cast<unsigned char>(Cp437ToNarrow(uint8_t(code)).ch))) << "code " << code;
}

}  // namespace
}  // namespace platform
