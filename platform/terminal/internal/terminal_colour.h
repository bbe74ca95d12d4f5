#pragma once
// How a PC attribute byte is shown by a terminal's colours: the pair of a
// fixed table and the video attributes. Pure, so the mapping is testable
// without a terminal.
#include <cstdint>

namespace platform {

// What the terminal offers, from terminfo.
struct ColourCaps {
  int colours = 0;  // 0 or fewer than 8: monochrome
  int pairs = 0;
};

enum class ColourScheme : uint8_t {
  Mono,     // the terminal's default colours; bold, reverse, underline
  Eight,    // 8 colours; bright foreground as bold
  Sixteen,  // 16 colours; bright foreground as colour + 8
};

ColourScheme SchemeFor(const ColourCaps& caps);

// ANSI colour number of a PC colour 0-15 (PC blue 1 is ANSI blue 4).
int AnsiColour(int pcColour);

struct CellStyle {
  int pair = 0;  // 0: the default colours
  bool bold = false;
  bool blink = false;
  bool reverse = false;
  bool underline = false;
  bool invisible = false;  // show a blank (monochrome "no display")
  bool operator==(const CellStyle&) const = default;
};

CellStyle StyleOfAttr(uint8_t attr, ColourScheme scheme, int pairs);

// The colour pair table the styles refer to: for pair number n (1 ..
// PairCount) its ANSI foreground and background. Pair 0 is never set.
int PairCount(ColourScheme scheme, int pairs);
struct PairColours {
  int fg = 7, bg = 0;
};
PairColours ColoursOfPair(int pair, ColourScheme scheme, int pairs);

}  // namespace platform
