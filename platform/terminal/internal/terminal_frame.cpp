#include "platform/terminal/internal/terminal_frame.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>

namespace platform {
namespace {

// Frames of this many runs at most (a typed key: the glyph, the status
// digits, a wrapped word) are sent in the cheapest of all orders; larger ones
// in screen order, which is good enough for a redraw.
constexpr std::size_t kOrderedRunsAtMost = 4;

// ---- Numbers and colours in escape sequences --------------------------------

// Where the glyph of cell `cells` starts in a run's UTF-8 text (one code
// point a cell).
std::size_t ByteOfCell(std::string_view utf8, int cells) {
  std::size_t i = 0;
  for (; i < utf8.size(); ++i)
    if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80 && cells-- == 0) break;
  return i;
}

void AppendNumber(std::string& out, int n) {
  char digits[12];
  const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
  out.append(digits, static_cast<std::size_t>(end - digits));
}

void AppendParam(std::string& params, int n) {
  if (!params.empty()) params += ';';
  AppendNumber(params, n);
}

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

// ---- The cheapest move and colour change ------------------------------------

void FrameComposer::forget() { state_ = State{}; }

std::string FrameComposer::moveBytes(const State& s, int row, int col) const {
  const bool known = s.row >= 0 && s.col >= 0;
  if (known && row == s.row && col == s.col) return {};
  std::string best = "\x1b[";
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
  // Along the row: a carriage return, a backspace or a cursor forward or
  // back; then up or down the column where the row differs.
  std::string along;
  if (col > s.col) along = relative(col - s.col, 'C');
  if (col < s.col) along = col == 0 ? std::string("\r") : s.col - col == 1 ? std::string("\b") : relative(s.col - col, 'D');
  if (row == s.row) consider(along);
  else consider(relative(std::abs(row - s.row), row > s.row ? 'B' : 'A') + along);
  // A row down: a line feed (never from the last row, where it would scroll).
  if (lineFeedMovesDown_ && row == s.row + 1) consider("\n" + along);
  return best;
}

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

void FrameComposer::scrollRegion(int top, int bottom, int lines, const Sgr& erase, std::string_view index,
                           std::string_view reverse) {
  style(erase);
  out_ += "\x1b[";
  AppendNumber(out_, top + 1);
  out_ += ';';
  AppendNumber(out_, bottom + 1);
  out_ += 'r';
  homed();  // setting the region homes the cursor
  // From the first column, where an index that is a line feed leaves the
  // cursor whether or not the line discipline adds a carriage return.
  moveTo(lines > 0 ? bottom : top, 0);
  for (int n = std::abs(lines); n > 0; --n) out_ += lines > 0 ? index : reverse;
  out_ += "\x1b[r";
  homed();
}

void FrameComposer::advance(State& s, int cells) const {
  s.col += cells;
  // In the last column the cursor waits in the margin; where it goes next
  // differs between terminals.
  if (s.col >= cols_) s.row = s.col = -1;
}

void FrameComposer::text(std::string_view utf8, int cells) {
  out_ += utf8;
  advance(state_, cells);
}

// ---- Runs and frames --------------------------------------------------------

void FrameComposer::emit(const CellRun& r) {
  moveTo(r.row, r.col);
  style(r.sgr);
  text(r.text, r.cells);
}

FrameComposer::Plan FrameComposer::plan(const std::vector<CellRun>& runs, const std::vector<std::size_t>& order,
                                         int cursorRow, int cursorCol) const {
  State s = state_;
  Plan p;
  // The first moment the cursor stands where the frame leaves it, in a known
  // style: a place and style worth saving for the end.
  Sgr saved;
  auto atTheCursor = [&] {
    return cursorRow >= 0 && s.styleKnown && s.row == cursorRow && s.col == cursorCol && s.col < cols_;
  };
  if (atTheCursor()) p.saveRun = Plan::kAtStart, saved = s.sgr;
  for (std::size_t k = 0; k < order.size(); ++k) {
    const CellRun& r = runs[order[k]];
    p.bytes += moveBytes(s, r.row, r.col).size() + styleBytes(s, r.sgr).size();
    s.row = r.row, s.col = r.col, s.sgr = r.sgr, s.styleKnown = true;
    if (p.saveRun == Plan::kNone && r.row == cursorRow && cursorCol >= r.col && cursorCol <= r.col + r.cells) {
      p.saveRun = static_cast<int>(k), p.saveCells = cursorCol - r.col;
      s.col = cursorCol;
      if (atTheCursor()) saved = s.sgr;
      else p.saveRun = Plan::kNone;  // the last column: the place after it is unknown
      s.col = r.col;
    }
    advance(s, r.cells);
  }
  if (cursorRow < 0) return p;
  std::size_t back = moveBytes(s, cursorRow, cursorCol).size();
  if (p.saveRun != Plan::kNone) {
    // A move back keeps the style of the last run, which the next frame (the
    // next key typed at the cursor) pays to change again; restoring the saved
    // cursor brings place and style back in two bytes.
    back += styleBytes(s, saved).size();
    if (kSaveCursor.size() + kRestoreCursor.size() < back) {
      p.bytes += kSaveCursor.size() + kRestoreCursor.size();
      return p;
    }
    p.saveRun = Plan::kNone;
  }
  p.bytes += back;
  return p;
}

void FrameComposer::frame(std::vector<CellRun> runs, int cursorRow, int cursorCol) {
  std::vector<std::size_t> order(runs.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  Plan best = plan(runs, order, cursorRow, cursorCol);
  if (runs.size() > 1 && runs.size() <= kOrderedRunsAtMost) {
    std::vector<std::size_t> bestOrder = order;
    while (std::next_permutation(order.begin(), order.end())) {
      const Plan p = plan(runs, order, cursorRow, cursorCol);
      if (p.bytes < best.bytes) best = p, bestOrder = order;
    }
    order = bestOrder;
  }
  State saved;
  auto save = [&] { raw(kSaveCursor), saved = state_; };
  if (best.saveRun == Plan::kAtStart) save();
  for (std::size_t k = 0; k < order.size(); ++k) {
    const CellRun& r = runs[order[k]];
    if (static_cast<int>(k) != best.saveRun) {
      emit(r);
      continue;
    }
    moveTo(r.row, r.col);
    style(r.sgr);
    const std::size_t split = ByteOfCell(r.text, best.saveCells);
    text(std::string_view(r.text).substr(0, split), best.saveCells);
    save();
    text(std::string_view(r.text).substr(split), r.cells - best.saveCells);
  }
  if (best.saveRun != Plan::kNone) {
    raw(kRestoreCursor);
    state_ = saved;
  } else if (cursorRow >= 0) {
    moveTo(cursorRow, cursorCol);
  }
}

std::string FrameComposer::take() {
  std::string bytes;
  bytes.swap(out_);
  return bytes;
}

}  // namespace platform
