#pragma once
// The output side of the terminal backend: the PC's 80x25 cells shown on
// the terminal. ncursesw is started on every terminal: it reads terminfo,
// sets and restores the terminal's modes and shows the "too small" notice.
// A frame takes one of two paths, chosen when the terminal opens:
// - composed (presentComposed): on a terminal that speaks the ANSI forms in
//   a UTF-8 locale (nearly all today) the cells are compared with the last
//   frame here and the FrameComposer writes the bytes itself, with the
//   cheapest moves and colour changes; rows that moved by a few (a list
//   scrolled) are scrolled on the terminal when that costs less than
//   drawing them again (scrollMovedRows);
// - through ncurses (drawChangedCells): elsewhere the changed cells are
//   handed to ncurses, which draws them (doupdate) with its terminfo
//   knowledge.
// On both, only cells that changed since the last frame are sent, in one
// write per frame, and what each frame cost is counted (PresentStats).
#include <array>
#include <cstdint>
#include <string>

#include "platform/pc.h"
#include "platform/terminal/terminal_backend.h"
#include "platform/terminal/internal/terminal_colour.h"
#include "platform/terminal/internal/terminal_frame.h"

struct screen;

namespace platform {

class TerminalScreen {
 public:
  TerminalScreen() = default;
  TerminalScreen(const TerminalScreen&) = delete;
  TerminalScreen& operator=(const TerminalScreen&) = delete;
  ~TerminalScreen() { close(); }

  // Starts ncursesw on the terminal fd for TERM `term`; false with `error`.
  bool open(int fd, const std::string& term, std::string& error);
  // Ends ncursesw and gives the terminal its modes back. Idempotent.
  void close();
  bool isOpen() const { return screen_ != nullptr; }

  void present(const Pc& pc);
  // The terminal now has this size: redraw everything at the next present.
  void resize(int rows, int cols);
  // Leaves the terminal to the shell (suspend) and takes it back.
  void leave();
  void reenter();

  // Rings the terminal's bell (input refused).
  void ringBell();

  // Where a terminal cell (1-based) lies on the PC screen, for the mouse:
  // the 80x25 screen may sit centred on a larger terminal, or show only 24
  // rows. The result may lie off the PC screen; the mouse clamps it.
  int pcRowOf(int terminalRow) const;
  int pcColOf(int terminalCol) const { return terminalCol - colOff_; }

  bool tooSmall() const { return tooSmall_; }
  // Showing 24 rows: rows 1-23 always, the last terminal row shows PC row
  // 24 while the cursor is on it and row 25 (the description and status
  // row) otherwise.
  bool shortView() const { return shortView_; }
  ColourScheme scheme() const { return scheme_; }
  const PresentStats& stats() const { return stats_; }
  // The bytes that undo our terminal modes (for the crash restore).
  const std::string& resetModes() const { return resetModes_; }
  const std::string& cursorReset() const { return cursorReset_; }

 private:
  struct CursorState {
    bool visible = false;
    int row = 0, col = 0;
    bool block = false;
    bool operator==(const CursorState&) const = default;
  };
  void initColours();
  void initGlyphs();
  // Hands ncurses the cells that differ from the last frame; true if any did.
  bool drawChangedCells(const Video& video);
  static CursorState cursorWanted(const Video& video);
  void drawCell(int index, const Cell& cell, bool mono);
  void showNotice();
  void placeCursor(const CursorState& want);
  void writeRaw(const std::string& bytes);
  // The composed path: whether this terminal can take it, and one frame.
  bool canCompose() const;
  void presentComposed(const Pc& pc, const CursorState& want);
  void setCursorLooks(const CursorState& want);
  void settleNcurses();
  // Tells the composer whether a line feed may move the cursor down.
  void checkLineFeed();
  // Rows of the screen that moved up or down since the last frame (a list
  // that scrolls, lines that make room for a wrapped word) are moved on the
  // terminal with a scroll region where that costs fewer bytes than
  // sending them again; `shown_` follows. For the composed path.
  void scrollMovedRows(const Video& video, bool mono);
  // Bytes, about, that bring a terminal row just erased in `erase`'s
  // colours to the PC row `want`.
  int erasedRowCost(const Cell* want, const Sgr& erase, std::size_t sgrBase) const;
  // The cost of a row that is never worth moving.
  static constexpr int kTooCostly = 100000;
  // Whether a cell erased in `erase`'s colours looks like `cell`.
  bool looksErased(const Cell& cell, const Sgr& erase, std::size_t sgrBase) const;
  // The colours the rows that come free are erased in, for PC row `want`.
  Sgr eraseFor(const Cell* want, std::size_t sgrBase) const;
  // The terminal row (0-based) that shows PC row `row` (1-based), or -1.
  int terminalRowOf(int row) const;
  void askForFullHeight(const std::string& term);

  int fd_ = -1;
  int ioFd_ = -1;  // /proc/self/io, for counting the bytes of a frame
  struct screen* screen_ = nullptr;
  FILE* out_ = nullptr;
  FILE* in_ = nullptr;
  bool utf8_ = true;
  ColourScheme scheme_ = ColourScheme::Mono;
  int pairs_ = 0;
  std::string setShape_;  // terminfo Ss, empty when absent
  std::string resetModes_, cursorReset_;
  struct Glyph {
    wchar_t wide = L' ';
    bool narrow = false;  // shown with addch (ASCII or line drawing)
    unsigned long chtype = ' ';
  };
  std::array<Glyph, 256> glyphs_{};
  bool composed_ = false;
  FrameComposer composer_;
  std::array<std::string, 256> utf8_glyphs_{};  // what the composed path sends per code
  std::array<Sgr, 512> sgrs_{};                 // per attribute, colour then monochrome
  std::array<bool, 512> invisible_{};           // likewise: shown as a blank
  // For finding the cells an erase leaves as they should look: per
  // attribute, the background of a blank (kNotPlain where an attribute could
  // show on it); per code, whether its glyph is a blank, and its length in
  // UTF-8.
  static constexpr int kNotPlain = -1000;
  std::array<int, 512> plainBg_{};
  std::array<bool, 256> blankGlyph_{};
  std::array<uint8_t, 256> glyphBytes_{};
  std::string clear_;                           // terminfo clear, which homes the cursor
  // Scrolling a region (terminfo csr, ind, ri); whether erased cells take
  // the current background colour (bce).
  bool scrolls_ = false;
  bool erasesInColour_ = false;
  std::string index_, reverseIndex_;
  bool lineFeedIsCursorDown_ = false;  // terminfo cud1 is a line feed

  std::array<Cell, kScreenRows * kScreenCols> shown_{};
  bool shownValid_ = false;
  bool shownMono_ = false;
  CursorState cursor_{};
  bool cursorKnown_ = false;
  bool tooSmall_ = false;
  bool noticeShown_ = false;
  int rows_ = 0, cols_ = 0;
  int rowOff_ = 0, colOff_ = 0;  // where PC cell (1,1) sits, 0-based
  bool shortView_ = false;
  int bottomShown_ = kScreenRows;  // in the short view: the PC row on the last terminal row
  int freshRow_ = 0;               // a PC row that just came into sight: sent whole
  // A 24-row terminal asked to grow to 25 rows: the size to give back.
  int askedFromRows_ = 0, askedFromCols_ = 0;
  PresentStats stats_;
};

}  // namespace platform
