/*
 * Turns person records into address lines and lays those lines out on envelopes and label sheets.
 * The size tables are in millimetres and pages in points, so positions are converted as a page is
 * built; FittingSize then picks the type size and Place appends the lines to the page.
 * EnvelopeText uses the same millimetre positions, rounded to rows and columns of characters.
 * LabelPages is the one part with state: when add() returns true the caller must use page() before
 * the next add(), and once the addresses end it asks partlyFilled() about the last sheet.
 */
#include "app/merge/envelopes_labels.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/stores/record_files.h"
#include "platform/printers/pdf_pages.h"

namespace {

using platform::kPointsPerMm;
using platform::Media;

// Place and BlockHeight both use this pitch; if they differed, FittingSize and the centring on
// labels would work with a wrong height.
constexpr double kLinePitch = 1.15;  // from one address line to the next, in type sizes
constexpr double kWindowInset = 3;   // mm between a window's edge and the address
constexpr double kLabelInset = 4;    // mm between a label's left or right edge and the address
constexpr double kSenderCorner = 10; // mm from the envelope's top and left edges
// A typewriter's fixed columns and lines.
constexpr double kColumnsPerMm = 10 / 25.4;
constexpr double kLinesPerMm = 6 / 25.4;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\0'; }

// A field trimmed, with every run of blanks inside made one blank.
std::string Tidy(std::string_view text) {
  // Blanks at the front are dropped because out is still empty then; a run leaves one blank at
  // most, so a single pop_back trims the end.
  std::string out;
  for (const char c : text) {
    if (IsBlank(c)) {
      if (!out.empty() && out.back() != ' ') out.push_back(' ');
    } else {
      out.push_back(c);
    }
  }
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// Reads all N characters, so a field filled to its last character needs no terminating NUL.
template <std::size_t N>
std::string Tidy(const std::array<char, N>& field) {
  return Tidy(std::string_view(field.data(), N));
}

// "Brown Anne Marie" becomes "Anne Marie Brown"; a name of one word stays.
std::string GivenNamesFirst(const std::string& name) {
  // Expects a name that Tidy has been through: a leading blank would make the family name empty.
  const std::size_t blank = name.find(' ');
  if (blank == std::string::npos) return name;
  return name.substr(blank + 1) + " " + name.substr(0, blank);
}

std::size_t LongestLine(const std::vector<std::string>& lines) {
  std::size_t longest = 0;
  for (const std::string& line : lines) longest = std::max(longest, line.size());
  return longest;
}

// The lines placed from (x, top) on in type of `size`, each below the last.
void Place(const std::vector<std::string>& lines, double x, double top, double size,
           std::vector<platform::PlacedText>& out) {
  // y is the baseline, not the top of the type, so the ascent is added once to make the first line
  // start at top.
  double baseline = top + platform::MonospaceAscent(size);
  for (const std::string& line : lines) {
    out.push_back({.x = x, .y = baseline, .size = size, .text = line});
    baseline += kLinePitch * size;
  }
}

// How high `count` lines of type `size` stand, from the top of the first to the bottom of the last.
double BlockHeight(std::size_t count, double size) {
  // Without this test count - 1 would wrap round to a huge unsigned number. Three lines at size 10
  // take 2 * 1.15 * 10 = 23 points plus one ascent and one descent.
  if (count == 0) return 0;
  return static_cast<double>(count - 1) * kLinePitch * size + platform::MonospaceAscent(size) +
         platform::MonospaceDescent(size);
}

// DefaultEnvelopeSize picks entries 0 and 3 by position, so a new size belongs at the end.
const std::vector<EnvelopeSize> kEnvelopes = {
    // The windows of the common window envelopes of each size.
    {"DL", 220, 110, 20, 50, 90, 45, "iso_dl_110x220mm"},
    {"C5", 229, 162, 20, 50, 90, 45, "iso_c5_162x229mm"},
    {"C6", 162, 114, 15, 54, 90, 45, "iso_c6_114x162mm"},
    {"10", 241.3, 104.775, 22.225, 63.5, 114.3, 28.575, "na_number-10_4.125x9.5in"},
};

// DefaultLabelSheet relies on positions 0 and 3 here. Margins, pitch and label size must add up to
// the paper: letter-3x10 gives 4.7625 + 2 * 69.85 + 66.675 + 4.7625 = 215.9 mm across.
const std::vector<LabelSheet> kSheets = {
    {"a4-3x7", Media::A4, 3, 7, 63.5, 38.1, 66.04, 38.1, 7.2, 15.15},
    {"a4-3x8", Media::A4, 3, 8, 63.5, 33.9, 66.04, 33.9, 7.2, 12.9},
    {"a4-2x7", Media::A4, 2, 7, 99.1, 38.1, 101.6, 38.1, 4.65, 15.15},
    {"letter-3x10", Media::Letter, 3, 10, 66.675, 25.4, 69.85, 25.4, 4.7625, 12.7},
    {"letter-2x10", Media::Letter, 2, 10, 101.6, 25.4, 104.775, 25.4, 4.7625, 12.7},
};

double PaperWidth(Media m) { return m == Media::Letter ? 215.9 : 210; }
double PaperHeight(Media m) { return m == Media::Letter ? 279.4 : 297; }

// Rounds to a tenth, and %g leaves out a needless ".0": 66.675 becomes "66.7".
std::string Millimetres(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", std::round(value * 10) / 10);
  return text;
}

}  // namespace

std::vector<std::string> AddressBlock(const PersonRecord& person) {
  std::vector<std::string> lines;
  const auto add = [&lines](std::string line) {
    if (!line.empty()) lines.push_back(std::move(line));
  };
  add(GivenNamesFirst(Tidy(person.name)));
  add(Tidy(person.street));
  const std::string city = Tidy(person.city), state = Tidy(person.state), zip = Tidy(person.zip);
  std::string place = city;
  // The blank goes in only between two filled parts, and the comma below only after a city:
  // without a state the line is "Springfield, 62701", without a city "IL 62701".
  const std::string stateAndZip = state + (!state.empty() && !zip.empty() ? " " : "") + zip;
  if (!place.empty() && !stateAndZip.empty()) place += ", ";
  add(place + stateAndZip);
  return lines;
}

const std::vector<EnvelopeSize>& EnvelopeSizes() { return kEnvelopes; }

// The lengths are compared first, since a string_view need not end in NUL and strncasecmp alone
// would let "C" match "C5". The pointer leads into the constant table, so the caller must not free
// it.
const EnvelopeSize* FindEnvelopeSize(std::string_view name) {
  for (const EnvelopeSize& size : kEnvelopes)
    if (name.size() == std::strlen(size.name) && ::strncasecmp(name.data(), size.name, name.size()) == 0) return &size;
  return nullptr;
}

const EnvelopeSize& DefaultEnvelopeSize(Media paper) { return paper == Media::Letter ? kEnvelopes[3] : kEnvelopes[0]; }

const std::vector<LabelSheet>& LabelSheets() { return kSheets; }

const LabelSheet* FindLabelSheet(std::string_view name) {
  for (const LabelSheet& sheet : kSheets)
    if (name.size() == std::strlen(sheet.name) && ::strncasecmp(name.data(), sheet.name, name.size()) == 0)
      return &sheet;
  return nullptr;
}

const LabelSheet& DefaultLabelSheet(Media paper) { return paper == Media::Letter ? kSheets[3] : kSheets[0]; }

std::string LabelSheetNames() {
  std::string names;
  for (const LabelSheet& sheet : kSheets) names += (names.empty() ? "" : ", ") + std::string(sheet.name);
  return names;
}

std::string LabelSheetTable() {
  std::string table;
  for (const LabelSheet& sheet : kSheets) {
    table += "  " + std::string(sheet.name) + ": " + std::to_string(sheet.columns) + " x " +
             std::to_string(sheet.rows) + " labels of " + Millimetres(sheet.labelWidth) + " x " +
             Millimetres(sheet.labelHeight) + " mm on " + platform::MediaName(sheet.paper) + "\n";
  }
  return table;
}

// Relies on the type's measures growing in proportion to its size, so the field divided by the
// block's measure at size 1 is the largest size that fits. If a character were 0.6 wide at size 1,
// 40 characters in 240 points would allow size 10. Empty input sets no limit and returns largest;
// there is no lower bound.
double FittingSize(const std::vector<std::string>& lines, double width, double height, double largest) {
  double size = largest;
  const std::size_t longest = LongestLine(lines);
  if (longest > 0) size = std::min(size, width / (static_cast<double>(longest) * platform::MonospaceAdvance(1)));
  if (!lines.empty()) size = std::min(size, height / BlockHeight(lines.size(), 1));
  return size;
}

platform::PaperPage EnvelopePage(const EnvelopeSize& size, const std::vector<std::string>& sender,
                                 const std::vector<std::string>& recipient) {
  platform::PaperPage page{.width = size.width * kPointsPerMm, .height = size.height * kPointsPerMm, .texts = {}};
  const double corner = kSenderCorner * kPointsPerMm;
  // The sender may run as far right as the window does and must end one corner distance above it:
  // on DL that is 100 mm wide and 50 - 2 * 10 = 30 mm high.
  const double senderWidth = (size.windowLeft + size.windowWidth) * kPointsPerMm - corner;
  const double senderHeight = size.windowTop * kPointsPerMm - 2 * corner;
  Place(sender, corner, corner, FittingSize(sender, senderWidth, senderHeight, kSenderPoints), page.texts);
  const double inset = kWindowInset * kPointsPerMm;
  const double width = size.windowWidth * kPointsPerMm - 2 * inset;
  const double height = size.windowHeight * kPointsPerMm - 2 * inset;
  Place(recipient, size.windowLeft * kPointsPerMm + inset, size.windowTop * kPointsPerMm + inset,
        FittingSize(recipient, width, height, kEnvelopeAddressPoints), page.texts);
  return page;
}

std::string EnvelopeText(const EnvelopeSize& size, const std::vector<std::string>& sender,
                         const std::vector<std::string>& recipient) {
  // Rounded to the nearest whole line: DL is 110 * 6 / 25.4 = 25.98, so 26 lines.
  const auto lines = static_cast<std::size_t>(std::lround(size.height * kLinesPerMm));
  std::vector<std::string> rows(lines);
  const auto put = [&rows](const std::vector<std::string>& block, double leftMm, double topMm) {
    // Row and column count from 0. The recipient on DL starts 53 mm down and 23 mm in, which gives
    // row 13 and column 9.
    auto row = static_cast<std::size_t>(std::lround(topMm * kLinesPerMm));
    const auto column = static_cast<std::size_t>(std::lround(leftMm * kColumnsPerMm));
    for (const std::string& line : block) {
      if (row >= rows.size()) rows.resize(row + 1);  // never drop a line
      std::string& r = rows[row++];
      // Pads only a row that is too short; a row already longer than column keeps its text and the
      // new line is joined to its end.
      if (r.size() < column) r.resize(column, ' ');
      r += line;
    }
  };
  put(sender, kSenderCorner, kSenderCorner);
  put(recipient, size.windowLeft + kWindowInset, size.windowTop + kWindowInset);
  std::string text;
  for (const std::string& row : rows) text += row + "\r\n";
  return text;
}

// A start outside the sheet is moved to the nearest label: on 21 labels, 0 gives the first and 30
// the last. The sheet is kept by reference and must outlive this object.
LabelPages::LabelPages(const LabelSheet& sheet, int start)
    : sheet_(sheet), next_(std::clamp(start, 1, sheet.labels()) - 1) {
  page_.width = PaperWidth(sheet.paper) * kPointsPerMm;
  page_.height = PaperHeight(sheet.paper) * kPointsPerMm;
}

bool LabelPages::add(const std::vector<std::string>& address) {
  // A full sheet is cleared here rather than when it filled, so that page() still holds it for the
  // caller. Later sheets begin at their first label, whatever start was.
  if (full_) {
    page_.texts.clear();
    next_ = 0;
    placed_ = 0;
    full_ = false;
  }
  // Labels fill along the rows: on a4-3x7, next_ 10 is column 1, row 3, so the label's top is
  // 15.15 + 3 * 38.1 = 129.45 mm down.
  const int column = next_ % sheet_.columns, row = next_ / sheet_.columns;
  const double left = (sheet_.left + column * sheet_.pitchAcross + kLabelInset) * kPointsPerMm;
  const double width = (sheet_.labelWidth - 2 * kLabelInset) * kPointsPerMm;
  const double labelTop = (sheet_.top + row * sheet_.pitchDown) * kPointsPerMm;
  const double labelHeight = sheet_.labelHeight * kPointsPerMm;
  const double inset = 2 * kPointsPerMm;  // above and below the address at the least
  const double size = FittingSize(address, width, labelHeight - 2 * inset, kLabelPoints);
  // Centred from top to bottom.
  Place(address, left, labelTop + (labelHeight - BlockHeight(address.size(), size)) / 2, size, page_.texts);
  // An address without lines still uses up a label and counts as placed.
  ++placed_;
  full_ = ++next_ == sheet_.labels();
  return full_;
}
