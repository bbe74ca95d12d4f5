#include "platform/terminal/internal/terminal_colour.h"

#include <array>

namespace platform {
namespace {

constexpr std::array<int, 8> kPcToAnsi{0, 4, 2, 6, 1, 5, 3, 7};

// With only 64 pairs, pair 0 (the terminal's own colours, which cannot be
// set) stands for light grey on black, the PC's normal colours, so the
// other 63 combinations fit.
bool SharesPairZero(int pairs) { return pairs < 65; }

int PairOfColours(int fg, int bg, ColourScheme scheme, int pairs) {
  const int fgs = scheme == ColourScheme::Sixteen ? 16 : 8;
  if (SharesPairZero(pairs)) return bg * fgs + (fg ^ 7);
  return 1 + bg * fgs + fg;
}

}  // namespace

ColourScheme SchemeFor(const ColourCaps& caps) {
  if (caps.colours >= 16 && caps.pairs >= 129) return ColourScheme::Sixteen;
  if (caps.colours >= 8 && caps.pairs >= 64) return ColourScheme::Eight;
  return ColourScheme::Mono;
}

int AnsiColour(int pcColour) { return kPcToAnsi[static_cast<std::size_t>(pcColour & 7)] + (pcColour & 8); }

CellStyle StyleOfAttr(uint8_t attr, ColourScheme scheme, int pairs) {
  CellStyle style;
  style.blink = (attr & 0x80) != 0;
  const int fg = attr & 0x0F, bg = (attr >> 4) & 0x07;
  if (scheme == ColourScheme::Mono) {
    // The monochrome adapter's rules: 0x70 reverse, 0x01 underline, 0x00 blank.
    style.reverse = bg == 7;
    style.underline = !style.reverse && (fg & 7) == 1;
    style.invisible = !style.reverse && (fg & 7) == 0 && bg == 0;
    style.bold = (fg & 8) != 0;
    return style;
  }
  if (scheme == ColourScheme::Eight) {
    style.bold = (fg & 8) != 0;
    style.pair = PairOfColours(fg & 7, bg, scheme, pairs);
  } else {
    style.pair = PairOfColours(fg, bg, scheme, pairs);
  }
  return style;
}

int PairCount(ColourScheme scheme, int pairs) {
  if (scheme == ColourScheme::Mono) return 0;
  const int n = scheme == ColourScheme::Sixteen ? 128 : 64;
  return SharesPairZero(pairs) ? n - 1 : n;
}

PairColours ColoursOfPair(int pair, ColourScheme scheme, int pairs) {
  const int fgs = scheme == ColourScheme::Sixteen ? 16 : 8;
  int index = SharesPairZero(pairs) ? pair : pair - 1;
  int bg = index / fgs, fg = index % fgs;
  if (SharesPairZero(pairs)) fg ^= 7;
  return PairColours{AnsiColour(fg), AnsiColour(bg)};
}

}  // namespace platform
