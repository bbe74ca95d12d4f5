#pragma once
// The bytes of a frame for terminals that speak the ANSI forms (cursor
// position, SGR colours and attributes): the cheapest cursor move and the
// shortest SGR from what the terminal shows now, and the changed runs of a
// frame sent in an order that saves colour changes. Pure: it composes bytes
// and tracks the terminal's cursor and style, and never writes.
#include <string>
#include <string_view>
#include <vector>

#include "platform/cp437.h"

namespace platform {

// A cell's look as SGR parameters: ANSI colours (-1 the terminal's default).
struct Sgr {
  int fg = -1, bg = -1;
  bool bold = false, blink = false, reverse = false, underline = false;
  bool operator==(const Sgr&) const = default;
};

// One stretch of changed cells on a terminal row, all in one style.
struct CellRun {
  int row = 0, col = 0;  // 0-based terminal cell of the first glyph
  int cells = 0;
  Sgr sgr;
  std::string text;  // the glyphs, UTF-8
};

class FrameComposer {
 public:
  // Save and restore the cursor's place and style (DECSC, DECRC).
  static constexpr std::string_view kSaveCursor = "\x1b" "7", kRestoreCursor = "\x1b" "8";

  // `cols`: the terminal's width (writing its last column leaves the cursor
  // in the margin, so its place is then unknown).
  explicit FrameComposer(int cols = 80) : cols_(cols) {}

  // The terminal's cursor and style are unknown (after a resize, a resume,
  // output of someone else).
  void forget();
  void setWidth(int cols) { cols_ = cols, forget(); }
  // Whether a line feed moves the cursor down a row and leaves its column
  // (the terminal's cursor down, with no carriage return added on the way).
  void setLineFeedMovesDown(bool moves) { lineFeedMovesDown_ = moves; }

  // Appends the runs in a cheap order, then places the cursor at (row, col)
  // when `cursorRow` >= 0: moved there, or saved there on the way and
  // restored at the end, which also brings back the style it had there.
  void frame(std::vector<CellRun> runs, int cursorRow, int cursorCol);

  // Building blocks, for the clear of a whole screen and for tests.
  void moveTo(int row, int col);
  void style(const Sgr& sgr);
  void text(std::string_view utf8, int cells);
  void raw(std::string_view bytes) { out_ += bytes; }
  // Moves the terminal rows `top`..`bottom` (0-based, the whole width) up
  // by `lines` rows, or down when `lines` is negative, through a scroll
  // region and the terminal's index (`index`) or reverse index (`reverse`);
  // the rows that come free are erased in the colours of `erase` (a terminal
  // that does not erase in colour uses its own). The region is the whole
  // screen again afterwards and the cursor in the top left corner.
  void scrollRegion(int top, int bottom, int lines, const Sgr& erase, std::string_view index, std::string_view reverse);
  // The bytes just added put the cursor in the top left corner.
  void homed() { state_.row = state_.col = 0; }

  std::string take();
  const std::string& bytes() const { return out_; }
  // Drops the bytes composed so far, keeping the buffer's room.
  void clear() { out_.clear(); }

  // What the terminal shows now, as far as the composer knows.
  struct State {
    int row = -1, col = -1;  // -1: unknown
    bool styleKnown = false;
    Sgr sgr;
  };

 private:
  std::string moveBytes(const State& s, int row, int col) const;
  static std::string styleBytes(const State& s, const Sgr& sgr);
  void advance(State& s, int cells) const;
  // How the runs go out in one order: their bytes, the cursor's way back
  // included, and whether the cursor is saved (DECSC) where the frame leaves
  // it, before the runs or after `saveCells` cells of run `saveRun` of the
  // order, and restored (DECRC) at the end instead of moved back.
  struct Plan {
    static constexpr int kNone = -2, kAtStart = -1;
    std::size_t bytes = 0;
    int saveRun = kNone;
    int saveCells = 0;
  };
  Plan plan(const std::vector<CellRun>& runs, const std::vector<std::size_t>& order, int cursorRow,
            int cursorCol) const;
  void emit(const CellRun& run);

  int cols_;
  bool lineFeedMovesDown_ = false;
  State state_;
  std::string out_;
};


}  // namespace platform
