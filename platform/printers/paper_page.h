#pragma once
// A page with text placed anywhere on it (an envelope, a sheet of labels),
// for the printer targets that draw pages rather than lines of text.
#include <string>
#include <vector>

namespace platform {

// Lengths are in points (1/72 inch), measured from the page's top left
// corner; `y` is the baseline of the text.
struct PlacedText {
  double x = 0;
  double y = 0;
  double size = 10;  // of the monospaced face
  std::string text;  // code page 437, one line
};

struct PaperPage {
  double width = 0;
  double height = 0;
  std::vector<PlacedText> texts;
};

inline constexpr double kPointsPerMm = 72.0 / 25.4;

}  // namespace platform
