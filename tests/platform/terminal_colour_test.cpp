// PC attributes to terminal colour pairs and video attributes.
#include "platform/terminal/internal/terminal_colour.h"

#include <gtest/gtest.h>

#include <set>

namespace platform {
namespace {

// Checks how a PC attribute byte (foreground in bits 0-3, background in bits 4-6, blink in bit 7)
// becomes a terminal style. The terminal's colour and pair counts select a scheme, StyleOfAttr
// turns an attribute into a pair number plus flags under that scheme, and ColoursOfPair maps the
// pair back to ANSI colours so the round trip can be compared.
TEST(TerminalColour, PcColoursGoThroughTheAnsiSwap) {
  // Bits 0 and 2 trade places while bits 1 and 3 stay, so PC 1 becomes 4 and PC 11 (1011) becomes
  // 14 (1110).
  const int expected[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (int pc = 0; pc < 16; ++pc) EXPECT_EQ(AnsiColour(pc), expected[pc]) << "PC colour " << pc;
}

TEST(TerminalColour, SchemeFollowsWhatTheTerminalOffers) {
  EXPECT_EQ(SchemeFor({256, 65536}), ColourScheme::Sixteen);
  EXPECT_EQ(SchemeFor({16, 256}), ColourScheme::Sixteen);
  EXPECT_EQ(SchemeFor({8, 64}), ColourScheme::Eight);   // linux, screen
  EXPECT_EQ(SchemeFor({16, 64}), ColourScheme::Eight);  // too few pairs for 16 foregrounds
  EXPECT_EQ(SchemeFor({0, 0}), ColourScheme::Mono);
  EXPECT_EQ(SchemeFor({2, 2}), ColourScheme::Mono);
}

// Every attribute's pair shows exactly its colours, and distinct colours get distinct pairs.
TEST(TerminalColour, EveryAttributeGetsAPairOfItsOwnColours) {
  struct Terminal {
    ColourScheme scheme;
    int pairs;
  } terminals[] = {
      {.scheme = ColourScheme::Sixteen, .pairs = 65536},
      {.scheme = ColourScheme::Eight, .pairs = 256},
      {.scheme = ColourScheme::Eight, .pairs = 64},
  };
  for (const Terminal& t : terminals) {
    std::set<int> pairs;
    // Stopping at 127 keeps bit 7 clear, which is why blink must stay false and the background
    // stays within 0-7.
    for (int attr = 0; attr < 128; ++attr) {
      CellStyle s = StyleOfAttr(uint8_t(attr), t.scheme, t.pairs);
      const int fg = attr & 15, bg = attr >> 4;
      const bool sixteen = t.scheme == ColourScheme::Sixteen;
      ASSERT_GE(s.pair, 0);
      ASSERT_LE(s.pair, PairCount(t.scheme, t.pairs));
      EXPECT_EQ(s.bold, !sixteen && fg >= 8) << "attr " << attr;
      EXPECT_FALSE(s.blink);
      // With 64 pairs, the 64 combinations fit only if one uses pair 0, which ColoursOfPair is not
      // asked about; it must be 0x07 or its bold form 0x0F.
      if (s.pair == 0) {
        EXPECT_EQ(t.pairs, 64);
        EXPECT_EQ(fg & 7, 7);
        EXPECT_EQ(bg, 0);
      } else {
        PairColours c = ColoursOfPair(s.pair, t.scheme, t.pairs);
        EXPECT_EQ(c.fg, AnsiColour(sixteen ? fg : fg & 7)) << "attr " << attr;
        EXPECT_EQ(c.bg, AnsiColour(bg)) << "attr " << attr;
      }
      pairs.insert(s.pair);
    }
    // Sixteen foregrounds by eight backgrounds give 128 pairs; with eight, bright foregrounds
    // share the dim pair and differ by bold, leaving 64.
    EXPECT_EQ(pairs.size(), t.scheme == ColourScheme::Sixteen ? 128u : 64u);
  }
}

TEST(TerminalColour, TitleColoursCyanOnBlue) {
  CellStyle s = StyleOfAttr(0x13, ColourScheme::Sixteen, 65536);
  PairColours c = ColoursOfPair(s.pair, ColourScheme::Sixteen, 65536);
  EXPECT_EQ(c.fg, 6);  // ANSI cyan
  EXPECT_EQ(c.bg, 4);  // ANSI blue
}

TEST(TerminalColour, BitSevenBlinks) {
  EXPECT_TRUE(StyleOfAttr(0x9F, ColourScheme::Sixteen, 65536).blink);
  EXPECT_TRUE(StyleOfAttr(0x87, ColourScheme::Mono, 0).blink);
  // 0x9F is 0x1F plus bit 7, so the pair must not change.
  EXPECT_EQ(StyleOfAttr(0x9F, ColourScheme::Sixteen, 65536).pair, StyleOfAttr(0x1F, ColourScheme::Sixteen, 65536).pair);
}

TEST(TerminalColour, MonochromeUsesDefaultColoursWithAttributes) {
  struct Case {
    int attr;
    CellStyle style;
  } cases[] = {
      {0x07, {}},
      {0x0F, {.bold = true}},
      {0x70, {.reverse = true}},
      {0x01, {.underline = true}},
      {0x09, {.bold = true, .underline = true}},
      {0x00, {.invisible = true}},
      {0x08, {.bold = true, .invisible = true}},
  };
  for (const Case& c : cases) EXPECT_EQ(StyleOfAttr(uint8_t(c.attr), ColourScheme::Mono, 0), c.style) << "attr " << c.attr;
}

}  // namespace
}  // namespace platform
