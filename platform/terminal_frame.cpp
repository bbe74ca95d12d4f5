/*
 * Turns runs of styled cells into terminal escape sequences, kept short by remembering the cursor
 * position and style the terminal was left with. moveBytes() and styleBytes() compute bytes from a
 * given state without changing it, so orderCost() can try an order on a copy before emit() commits
 * to one. frame() chooses the order and appends to out_, which take() hands over. The savings hold
 * only while the remembered state matches the terminal; forget() resets it.
 */
#include "platform/terminal_frame.h"

#include <algorithm>

namespace platform {
namespace {

// Frames of this many runs at most (a typed key: the glyph, the status
// digits, a wrapped word) are sent in the cheapest of all orders; larger ones
// in screen order, which is good enough for a redraw.
constexpr std::size_t kOrderedRunsAtMost = 4;

void AppendNumber(std::string& out, int n) { out += std::to_string(n); }

void AppendParam(std::string& params, int n) {
  if (!params.empty()) params += ';';
  AppendNumber(params, n);
}

// Colours 0-7 use the base codes, 8-15 the bright ones 60 higher, larger ones the indexed form,
// and a negative one the terminal's default. Background colour 12 gives 40 + 60 + 12 - 8 = 104.
void AppendColour(std::string& params, int colour, bool background) {
  const int base = background ? 40 : 30;
  if (colour < 0) {
    AppendParam(params, base + 9);
  } else if (colour < 8) {
    AppendParam(params, base + colour);
  } else if (colour < 16) {
    AppendParam(params, base + 60 + colour - 8);
  } else {
    AppendParam(params, base + 8);
    AppendParam(params, 5);
    AppendParam(params, colour);
  }
}

}  // namespace

// Each continuation byte carries six bits: U+2588 becomes E2 96 88.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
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

void FrameComposer::forget() { state_ = State{}; }

// Positions are zero-based here and one-based on the wire. From column 10 to 13 in row 5, the
// absolute form ESC [6;14H takes 7 bytes and the relative ESC [3C takes 4, so the latter is sent.
// A negative row or column in the state means unknown, which leaves only the absolute form.
std::string FrameComposer::moveBytes(const State& s, int row, int col) {
  const bool known = s.row >= 0 && s.col >= 0;
  if (known && row == s.row && col == s.col) return {};
  std::string best = "\x1b[";
  // Omitted parameters count as 1, so column 0 needs just the row, and the top left corner
  // neither.
  if (col == 0) {
    if (row > 0) AppendNumber(best, row + 1);
  } else {
    AppendNumber(best, row + 1);
    best += ';';
    AppendNumber(best, col + 1);
  }
  best += 'H';
  if (!known) return best;
  auto consider = [&best](std::string candidate) {
    if (candidate.size() < best.size()) best = std::move(candidate);
  };
  auto relative = [](int n, char final) {
    std::string s = "\x1b[";
    if (n != 1) AppendNumber(s, n);
    s += final;
    return s;
  };
  if (row == s.row) {
    if (col > s.col) consider(relative(col - s.col, 'C'));
    if (col < s.col)
      consider(col == 0 ? std::string("\r") : s.col - col == 1 ? std::string("\b") : relative(s.col - col, 'D'));
  } else {
    const std::string vertical = relative(std::abs(row - s.row), row > s.row ? 'B' : 'A');
    if (col == s.col) consider(vertical);
    // The vertical moves keep the column, so a carriage return first lands at column 0 of the
    // target row.
    if (col == 0) consider("\r" + vertical);
  }
  return best;
}

// Compares a reset followed by the full style with adding only the differences, and returns the
// shorter. Turning on underline alone costs just ESC [4m, while dropping bold forces the reset
// form.
std::string FrameComposer::styleBytes(const State& s, const Sgr& want) {
  if (s.styleKnown && want == s.sgr) return {};
  // From `from` (a reset when `reset`) to `want`.
  auto form = [&want](const Sgr& from, bool reset) {
    std::string params = reset ? "0" : "";
    if (want.bold && !from.bold) AppendParam(params, 1);
    if (want.underline && !from.underline) AppendParam(params, 4);
    if (want.blink && !from.blink) AppendParam(params, 5);
    if (want.reverse && !from.reverse) AppendParam(params, 7);
    if (want.fg != from.fg) AppendColour(params, want.fg, false);
    if (want.bg != from.bg) AppendColour(params, want.bg, true);
    if (params == "0") params.clear();  // CSI m resets all
    return "\x1b[" + params + "m";
  };
  // A default Sgr stands for the style after a reset, so only departures from it are listed.
  std::string reset = form(Sgr{}, true);
  const Sgr& had = s.sgr;
  // Only a reset takes an attribute away.
  const bool canAdd = s.styleKnown && !(had.bold && !want.bold) && !(had.blink && !want.blink) &&
                      !(had.reverse && !want.reverse) && !(had.underline && !want.underline);
  if (!canAdd) return reset;
  std::string added = form(had, false);
  return added.size() <= reset.size() ? added : reset;
}

void FrameComposer::moveTo(int row, int col) {
  out_ += moveBytes(state_, row, col);
  state_.row = row, state_.col = col;
}

void FrameComposer::style(const Sgr& sgr) {
  out_ += styleBytes(state_, sgr);
  state_.sgr = sgr;
  state_.styleKnown = true;
}

// With 80 columns, 5 cells written from column 75 reach 80: the position becomes unknown and the
// next move is absolute.
void FrameComposer::advance(State& s, int cells) const {
  s.col += cells;
  // In the last column the cursor waits in the margin; where it goes next
  // differs between terminals.
  if (s.col >= cols_) s.row = s.col = -1;
}

// The cell count is passed separately because UTF-8 length is not screen width.
void FrameComposer::text(std::string_view utf8, int cells) {
  out_ += utf8;
  advance(state_, cells);
}

void FrameComposer::emit(const CellRun& r) {
  moveTo(r.row, r.col);
  style(r.sgr);
  text(r.text, r.cells);
}

// Follows the same steps as emit() on a copy of the state; the two must stay in step or frame()
// compares wrong costs. The text's own bytes are left out, being the same in every order.
std::size_t FrameComposer::orderCost(const std::vector<CellRun>& runs, const std::vector<std::size_t>& order,
                                     int cursorRow, int cursorCol) const {
  State s = state_;
  std::size_t bytes = 0;
  for (std::size_t i : order) {
    const CellRun& r = runs[i];
    bytes += moveBytes(s, r.row, r.col).size() + styleBytes(s, r.sgr).size();
    s.row = r.row, s.col = r.col, s.sgr = r.sgr, s.styleKnown = true;
    advance(s, r.cells);
  }
  // The final cursor move counts too, as it can favour ending on the run nearest the cursor. A
  // negative row asks for no such move.
  if (cursorRow >= 0) bytes += moveBytes(s, cursorRow, cursorCol).size();
  return bytes;
}

void FrameComposer::frame(std::vector<CellRun> runs, int cursorRow, int cursorCol) {
  std::vector<std::size_t> order(runs.size());
  // Ascending order is where next_permutation must start to visit every order, at most 24 for four
  // runs.
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  if (runs.size() > 1 && runs.size() <= kOrderedRunsAtMost) {
    std::vector<std::size_t> best = order;
    std::size_t bestCost = orderCost(runs, order, cursorRow, cursorCol);
    while (std::next_permutation(order.begin(), order.end())) {
      const std::size_t cost = orderCost(runs, order, cursorRow, cursorCol);
      // On a tie the earlier order stays, so the given order wins unless another is strictly
      // cheaper.
      if (cost < bestCost) best = order, bestCost = cost;
    }
    order = best;
  }
  for (std::size_t i : order) emit(runs[i]);
  if (cursorRow >= 0) moveTo(cursorRow, cursorCol);
}

// Only the bytes are handed over; the remembered state stays, so the next frame builds on this one
// and the bytes must reach the terminal in the order taken.
std::string FrameComposer::take() {
  std::string bytes;
  bytes.swap(out_);
  return bytes;
}

}  // namespace platform
