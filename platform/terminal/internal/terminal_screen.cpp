#include "platform/terminal/internal/terminal_screen.h"

#include <fcntl.h>
#include <termios.h>
#include <langinfo.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <type_traits>

#include "platform/cp437.h"
#include "platform/terminal/internal/terminal_keys.h"

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>
#include <term.h>

namespace platform {
namespace {

// Rows of cells are compared as bytes.
static_assert(sizeof(Cell) == 2 && std::has_unique_object_representations_v<Cell>);

// ---- Terminal modes, shapes and the bytes written ---------------------------

// Mouse buttons, drag and SGR coordinates, then bracketed paste; undone in
// reverse order.
constexpr const char* kEnableModes = "\x1b[?1000h\x1b[?1002h\x1b[?1006h\x1b[?2004h";
constexpr const char* kDisableModes = "\x1b[?2004l\x1b[?1006l\x1b[?1002l\x1b[?1000l";

// Cursor shapes of DECSCUSR: blinking block and blinking underline.
constexpr int kBlockShape = 1;
constexpr int kUnderlineShape = 3;

std::string FormatShape(const std::string& ss, int shape) {
  if (ss.empty()) return {};
  char* s = tiparm(ss.c_str(), shape);
  return s != nullptr ? std::string(s) : std::string{};
}

// Bytes this process has written so far, from its open /proc/self/io (0
// when that is not available): ncurses writes a frame itself.
int64_t BytesWrittenByProcess(int fd) {
  if (fd < 0) return 0;
  char text[512];
  ssize_t n = pread(fd, text, sizeof text - 1, 0);
  if (n <= 0) return 0;
  text[n] = '\0';
  const char* field = std::strstr(text, "wchar:");
  return field != nullptr ? std::strtoll(field + 6, nullptr, 10) : 0;
}

// Most glyphs are one byte: appended without a copy of a string.
void AppendGlyph(std::string& text, const std::string& glyph) {
  if (glyph.size() == 1) text.push_back(glyph[0]);
  else text += glyph;
}

// Terminal types known to take the window-size request CSI 8;rows;cols t.
// Terminals that do not know it ignore it, but multiplexers and consoles are
// left alone: they cannot change their size on a program's request.
bool TakesSizeRequest(const std::string& term) {
  for (const char* prefix : {"xterm", "rxvt", "vte", "gnome", "konsole", "mlterm", "putty"})
    if (term.rfind(prefix, 0) == 0) return true;
  return false;
}

std::string SizeRequest(int rows, int cols) {
  return "\x1b[8;" + std::to_string(rows) + ";" + std::to_string(cols) + "t";
}

}  // namespace

// ---- Opening: ncurses, colours, glyphs, the composed path -------------------

bool TerminalScreen::open(int fd, const std::string& term, std::string& error) {
  fd_ = fd;
  ioFd_ = ::open("/proc/self/io", O_RDONLY | O_CLOEXEC);
  utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  int outFd = dup(fd), inFd = dup(fd);
  out_ = outFd >= 0 ? fdopen(outFd, "w") : nullptr;
  in_ = inFd >= 0 ? fdopen(inFd, "r") : nullptr;
  if (out_ == nullptr || in_ == nullptr) {
    error = std::string("cannot use the terminal: ") + std::strerror(errno);
    if (out_ == nullptr && outFd >= 0) ::close(outFd);
    if (in_ == nullptr && inFd >= 0) ::close(inFd);
    close();
    return false;
  }
  screen_ = newterm(term.c_str(), out_, in_);
  if (screen_ == nullptr) {
    error = "cannot start the terminal \"" + term + "\"";
    close();
    return false;
  }
  set_term(screen_);
  raw();
  noecho();
  nonl();
  leaveok(stdscr, FALSE);
  scrollok(stdscr, FALSE);
  initColours();
  initGlyphs();
  composed_ = canCompose();
  clear_ = TerminfoString("clear");
  const std::string csr = TerminfoString("csr");
  index_ = TerminfoString("ind"), reverseIndex_ = TerminfoString("ri");
  scrolls_ = composed_ && !csr.empty() && std::string(tiparm(csr.c_str(), 2, 9)) == "\x1b[3;10r" && !index_.empty() &&
             !reverseIndex_.empty();
  // tmux erases in the current background colour as xterm does, though its
  // terminfo entries, which follow those of screen, do not say so.
  erasesInColour_ = tigetflag(const_cast<char*>("bce")) > 0 || term.rfind("tmux", 0) == 0;
  lineFeedIsCursorDown_ = composed_ && TerminfoString("cud1") == "\n";
  checkLineFeed();
  for (int code = 0; code < 256; ++code) {
    const Glyph& g = glyphs_[static_cast<std::size_t>(code)];
    std::string& bytes = utf8_glyphs_[static_cast<std::size_t>(code)];
    if (g.narrow)
      bytes = std::string(1, static_cast<char>(g.chtype & A_CHARTEXT));
    else
      AppendUtf8(bytes, static_cast<char32_t>(g.wide));
    for (int mono = 0; mono < 2; ++mono) {
      const CellStyle style = StyleOfAttr(static_cast<uint8_t>(code), mono ? ColourScheme::Mono : scheme_, pairs_);
      Sgr& sgr = sgrs_[static_cast<std::size_t>(mono * 256 + code)];
      if (style.pair != 0) {
        const PairColours c = ColoursOfPair(style.pair, scheme_, pairs_);
        sgr.fg = c.fg, sgr.bg = c.bg;
      }
      sgr.bold = style.bold, sgr.blink = style.blink, sgr.reverse = style.reverse, sgr.underline = style.underline;
      invisible_[static_cast<std::size_t>(mono * 256 + code)] = style.invisible;
      // What the cell looks like when blank: its background where no
      // attribute shows on a blank or changes its colours.
      const bool plain = !sgr.bold && !sgr.blink && !sgr.reverse && !sgr.underline;
      plainBg_[static_cast<std::size_t>(mono * 256 + code)] = plain ? sgr.bg : kNotPlain;
    }
    blankGlyph_[static_cast<std::size_t>(code)] = bytes == " ";
    glyphBytes_[static_cast<std::size_t>(code)] = static_cast<uint8_t>(bytes.size());
  }
  setShape_ = TerminfoString("Ss");
  const std::string se = TerminfoString("Se");
  cursorReset_ = se.empty() ? FormatShape(setShape_, 0) : se;
  resetModes_ = kDisableModes;
  writeRaw(kEnableModes);
  rows_ = LINES, cols_ = COLS;
  resize(rows_, cols_);
  settleNcurses();
  askForFullHeight(term);
  return true;
}

// The usual 80x24 terminal is one row short: ask it to grow. The answer, if
// any, comes as a resize; until then the short view shows 24 rows.
void TerminalScreen::askForFullHeight(const std::string& term) {
  if (rows_ != kScreenRows - 1 || cols_ < kScreenCols || !TakesSizeRequest(term)) return;
  askedFromRows_ = rows_, askedFromCols_ = cols_;
  writeRaw(SizeRequest(kScreenRows, cols_));
}

// ncurses sets the terminal up (alternate screen, modes) at its first
// update; the composed frames come after that, from a cleared screen.
void TerminalScreen::settleNcurses() {
  if (!composed_) return;
  clearok(curscr, TRUE);
  wnoutrefresh(stdscr);
  doupdate();
  composer_.forget();
}

// A line feed is the cursor down of most terminals; it leaves the column
// where the line discipline adds no carriage return (as in our modes).
void TerminalScreen::checkLineFeed() {
  termios modes{};
  composer_.setLineFeedMovesDown(lineFeedIsCursorDown_ && tcgetattr(fd_, &modes) == 0 &&
                                 ((modes.c_oflag & OPOST) == 0 || (modes.c_oflag & ONLCR) == 0));
}

void TerminalScreen::ringBell() {
  if (screen_ != nullptr && !isendwin()) beep();
}

void TerminalScreen::initColours() {
  ColourCaps caps;
  if (has_colors() && start_color() == OK) {
    // Pair 0 is the terminal's own colours: the cheapest reset after a
    // frame, and what the area beside a larger screen shows.
    use_default_colors();
    caps = ColourCaps{COLORS, COLOR_PAIRS};
  }
  scheme_ = SchemeFor(caps);
  pairs_ = caps.pairs;
  const int count = PairCount(scheme_, pairs_);
  for (int pair = 1; pair <= count; ++pair) {
    PairColours c = ColoursOfPair(pair, scheme_, pairs_);
    init_pair(static_cast<short>(pair), static_cast<short>(c.fg), static_cast<short>(c.bg));
  }
}

void TerminalScreen::initGlyphs() {
  for (int code = 0; code < 256; ++code) {
    Glyph& g = glyphs_[static_cast<std::size_t>(code)];
    const auto c = static_cast<uint8_t>(code);
    g.wide = static_cast<wchar_t>(Cp437ToUnicode(c));
    // A glyph the locale would show wider or narrower than one cell would
    // shift the rest of its row: such codes take their look-alike instead.
    if (utf8_ && wcwidth(g.wide) == 1) continue;
    // Otherwise: line drawing from the alternate set, then the locale's own
    // characters where it has them, then ASCII look-alikes.
    NarrowGlyph n = Cp437ToNarrow(c);
    char probe[MB_LEN_MAX];
    std::mbstate_t state{};
    const bool localeHasIt = !utf8_ && c >= 128 && !n.acs && wcwidth(g.wide) == 1 &&
                             std::wcrtomb(probe, g.wide, &state) != static_cast<size_t>(-1);
    if (localeHasIt) continue;
    g.narrow = true;
    g.chtype = n.acs ? NCURSES_ACS(n.ch) : static_cast<chtype>(static_cast<unsigned char>(n.ch));
  }
}

// The composed path writes CSI forms itself: only where terminfo's strings
// are exactly those forms, the glyphs are all UTF-8, and the last cell of
// the screen can be written without scrolling.
bool TerminalScreen::canCompose() const {
  if (!utf8_) return false;
  for (const Glyph& g : glyphs_)
    if (g.narrow && (g.chtype & A_ALTCHARSET) != 0) return false;
  if (!tigetflag(const_cast<char*>("xenl")) && tigetflag(const_cast<char*>("am")) > 0) return false;
  const std::string cup = TerminfoString("cup");
  if (cup.empty() || std::string(tiparm(cup.c_str(), 4, 9)) != "\x1b[5;10H") return false;
  const std::string clear = TerminfoString("clear");
  if (clear.rfind("\x1b[H", 0) != 0) return false;
  auto sgrIs = [](const Sgr& sgr, const std::string& expected) {
    FrameComposer fresh;
    fresh.style(Sgr{});
    fresh.take();
    fresh.style(sgr);
    return fresh.take() == expected;
  };
  if (scheme_ != ColourScheme::Mono) {
    const std::string setaf = TerminfoString("setaf"), setab = TerminfoString("setab");
    if (setaf.empty() || setab.empty()) return false;
    const int colours = scheme_ == ColourScheme::Sixteen ? 16 : 8;
    for (int c = 0; c < colours; ++c) {
      Sgr fg, bg;
      fg.fg = c, bg.bg = c;
      if (!sgrIs(fg, tiparm(setaf.c_str(), c)) || !sgrIs(bg, tiparm(setab.c_str(), c))) return false;
    }
  }
  // Attributes the schemes use: bold everywhere, the rest in monochrome.
  const std::pair<const char*, bool Sgr::*> attrs[] = {
      {"bold", &Sgr::bold}, {"blink", &Sgr::blink}, {"rev", &Sgr::reverse}, {"smul", &Sgr::underline}};
  for (const auto& [cap, member] : attrs) {
    Sgr want;
    want.*member = true;
    if (!sgrIs(want, TerminfoString(cap))) return false;
  }
  return true;
}

// ---- Closing, suspending and resizing ---------------------------------------

void TerminalScreen::close() {
  if (screen_ != nullptr) {
    set_term(screen_);
    leave();
    delscreen(screen_);
    screen_ = nullptr;
    // The terminal grew on our request: give the user the old size back.
    if (askedFromRows_ > 0 && (rows_ != askedFromRows_ || cols_ != askedFromCols_))
      writeRaw(SizeRequest(askedFromRows_, askedFromCols_));
    askedFromRows_ = 0;
  }
  if (out_ != nullptr) std::fclose(out_);
  if (in_ != nullptr) std::fclose(in_);
  out_ = in_ = nullptr;
  if (ioFd_ >= 0) ::close(ioFd_);
  ioFd_ = -1;
}

void TerminalScreen::writeRaw(const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

void TerminalScreen::leave() {
  if (screen_ == nullptr || isendwin()) return;
  // ncurses does not know the colours the composed frames left set.
  if (composed_) writeRaw("\x1b[m");
  composer_.forget();
  writeRaw(kDisableModes + (setShape_.empty() ? std::string{} : cursorReset_));
  endwin();
}

void TerminalScreen::reenter() {
  if (screen_ == nullptr) return;
  reset_prog_mode();
  checkLineFeed();
  writeRaw(kEnableModes);
  settleNcurses();
  clearok(curscr, TRUE);
  shownValid_ = false;
  cursorKnown_ = false;
  noticeShown_ = false;
}

void TerminalScreen::resize(int rows, int cols) {
  if (screen_ == nullptr) return;
  rows_ = rows, cols_ = cols;
  resize_term(rows, cols);
  werase(stdscr);
  clearok(curscr, TRUE);
  tooSmall_ = rows < kScreenRows - 1 || cols < kScreenCols;
  shortView_ = !tooSmall_ && rows < kScreenRows;
  // Centred; the rest of the terminal stays cleared to its own colours.
  rowOff_ = shortView_ || tooSmall_ ? 0 : (rows - kScreenRows) / 2;
  colOff_ = tooSmall_ ? 0 : (cols - kScreenCols) / 2;
  bottomShown_ = kScreenRows;
  composer_.setWidth(cols);
  shownValid_ = false;
  cursorKnown_ = false;
  noticeShown_ = false;
}

// ---- A frame: the notice, the ncurses path and the composed path ------------

void TerminalScreen::drawCell(int index, const Cell& cell, bool mono) {
  const CellStyle style = StyleOfAttr(cell.attr, mono ? ColourScheme::Mono : scheme_, pairs_);
  attr_t attrs = A_NORMAL;
  if (style.bold) attrs |= A_BOLD;
  if (style.blink) attrs |= A_BLINK;
  if (style.reverse) attrs |= A_REVERSE;
  if (style.underline) attrs |= A_UNDERLINE;
  const Glyph& g = glyphs_[style.invisible ? ' ' : cell.ch];
  const int row = terminalRowOf(index / kScreenCols + 1), col = index % kScreenCols + colOff_;
  if (g.narrow) {
    mvwaddch(stdscr, row, col, static_cast<chtype>(g.chtype) | attrs | COLOR_PAIR(style.pair));
    return;
  }
  wchar_t text[2] = {g.wide, L'\0'};
  cchar_t cc;
  setcchar(&cc, text, attrs, static_cast<short>(style.pair), nullptr);
  mvwadd_wch(stdscr, row, col, &cc);
}

void TerminalScreen::showNotice() {
  if (noticeShown_) return;
  char text[64];
  // 80x24 is enough: it shows the rows that matter.
  std::snprintf(text, sizeof text, "need %dx%d, have %dx%d", kScreenCols, kScreenRows - 1, cols_, rows_);
  const int64_t before = BytesWrittenByProcess(ioFd_);
  werase(stdscr);
  mvwaddnstr(stdscr, 0, 0, text, cols_);
  curs_set(0);
  wnoutrefresh(stdscr);
  doupdate();
  stats_.bytes += BytesWrittenByProcess(ioFd_) - before;
  ++stats_.updates;
  noticeShown_ = true;
  composer_.forget();
}

void TerminalScreen::present(const Pc& pc) {
  if (screen_ == nullptr) return;
  ++stats_.presents;
  if (tooSmall_) {
    showNotice();
    return;
  }
  const CursorState want = cursorWanted(pc.video);
  if (shortView_) {
    const int bottom = want.visible && want.row == kScreenRows - 1 ? kScreenRows - 1 : kScreenRows;
    if (bottom != bottomShown_) {
      bottomShown_ = bottom;
      freshRow_ = bottom;
    }
  }
  if (composed_) {
    presentComposed(pc, want);
    return;
  }
  const bool changed = drawChangedCells(pc.video);
  if (!changed && cursorKnown_ && want == cursor_) return;  // nothing to send

  const int64_t before = BytesWrittenByProcess(ioFd_);
  placeCursor(want);
  wnoutrefresh(stdscr);
  doupdate();
  if (want.visible && !setShape_.empty() && (!cursorKnown_ || want.block != cursor_.block || !cursor_.visible))
    writeRaw(FormatShape(setShape_, want.block ? kBlockShape : kUnderlineShape));
  stats_.bytes += BytesWrittenByProcess(ioFd_) - before;
  ++stats_.updates;
  cursor_ = want;
  cursorKnown_ = true;
}

void TerminalScreen::presentComposed(const Pc& pc, const CursorState& want) {
  const Video& video = pc.video;
  const bool mono = scheme_ == ColourScheme::Mono || video.mode == kMonoTextMode;
  const bool all = !shownValid_ || shownMono_ != mono;
  if (!all && scrolls_) scrollMovedRows(video, mono);
  if (all) {
    // The margin of a larger terminal is cleared in its own colours.
    composer_.style(Sgr{});
    composer_.raw(clear_);
    composer_.homed();
  }
  // Changed cells in runs of one style; a gap of up to two unchanged cells
  // of that style is sent again rather than skipped with a cursor move.
  constexpr int kGapResent = 2;
  std::vector<CellRun> runs;
  runs.reserve(64);
  const std::size_t sgrBase = mono ? 256 : 0;
  for (int row = 1; row <= kScreenRows; ++row) {
    const int termRow = terminalRowOf(row);
    const bool fresh = all || row == freshRow_;
    const auto rowStart = static_cast<std::size_t>((row - 1) * kScreenCols);
    if (!fresh && std::memcmp(&video.cell(static_cast<int>(rowStart)), &shown_[rowStart], sizeof(Cell) * kScreenCols) == 0) {
      stats_.cellsSkipped += kScreenCols;  // the common case: a row that did not change
      continue;
    }
    int gapFrom = -1;  // first unchanged column after the open run
    for (int col = 1; col <= kScreenCols; ++col) {
      const int i = (row - 1) * kScreenCols + (col - 1);
      const Cell& cell = video.cell(i);
      Cell& shown = shown_[static_cast<std::size_t>(i)];
      if (termRow < 0 || (!fresh && shown == cell)) {
        ++stats_.cellsSkipped;
        if (termRow >= 0 && gapFrom < 0 && !runs.empty() && runs.back().row == termRow &&
            runs.back().col + runs.back().cells == col - 1 + colOff_)
          gapFrom = col;
        continue;
      }
      const Sgr& sgr = sgrs_[sgrBase + cell.attr];
      const uint8_t code = invisible_[sgrBase + cell.attr] ? ' ' : cell.ch;
      CellRun* open = !runs.empty() && runs.back().row == termRow ? &runs.back() : nullptr;
      const int at = col - 1 + colOff_;
      bool joined = false;
      if (open != nullptr && open->sgr == sgr) {
        const int end = open->col + open->cells;
        if (end == at) {
          joined = true;
        } else if (gapFrom >= 0 && at - end <= kGapResent) {
          bool sameStyle = true;
          for (int g = gapFrom; g < col && sameStyle; ++g)
            sameStyle = sgrs_[sgrBase + video.at(row, g).attr] == sgr;
          if (sameStyle) {
            for (int g = gapFrom; g < col; ++g) {
              const Cell& again = video.at(row, g);
              AppendGlyph(open->text, utf8_glyphs_[invisible_[sgrBase + again.attr] ? ' ' : again.ch]);
            }
            open->cells += col - gapFrom;
            joined = true;
          }
        }
      }
      if (!joined) {
        runs.push_back(CellRun{termRow, at, 0, sgr, {}});
        open = &runs.back();
      }
      AppendGlyph(open->text, utf8_glyphs_[code]);
      ++open->cells;
      gapFrom = -1;
      shown = cell;
      ++stats_.cellsSent;
    }
  }
  shownValid_ = true;
  shownMono_ = mono;
  freshRow_ = 0;
  const bool looksChange = !cursorKnown_ || want.visible != cursor_.visible || want.block != cursor_.block;
  // Nothing to send (a scroll may have left no cell to change, but is sent).
  if (runs.empty() && composer_.bytes().empty() && !all && !looksChange && want == cursor_) return;
  if (want.visible)
    composer_.frame(std::move(runs), terminalRowOf(want.row), want.col - 1 + colOff_);
  else
    composer_.frame(std::move(runs), -1, -1);
  // Written from the composer's buffer, which keeps its room for the next frame.
  writeRaw(composer_.bytes());
  stats_.bytes += static_cast<long>(composer_.bytes().size());
  composer_.clear();
  if (looksChange) {
    const int64_t before = BytesWrittenByProcess(ioFd_);
    setCursorLooks(want);
    stats_.bytes += BytesWrittenByProcess(ioFd_) - before;
  }
  ++stats_.updates;
  cursor_ = want;
  cursorKnown_ = true;
}

namespace {

// ---- Rows that changed and rows that moved ----------------------------------

// How many of a row's cells differ, four at a time: of each 16-bit cell
// that differs, the top bit is set after the add; the multiply sums the
// four bits into the top 16.
int DifferingCells(const Cell* a, const Cell* b) {
  static_assert(kScreenCols % 4 == 0);
  constexpr uint64_t kLow = 0x7FFF7FFF7FFF7FFFull, kTop = 0x8000800080008000ull;
  int n = 0;
  for (int c = 0; c < kScreenCols; c += 4) {
    uint64_t x, y;
    std::memcpy(&x, a + c, sizeof x);
    std::memcpy(&y, b + c, sizeof y);
    const uint64_t v = x ^ y;
    const uint64_t tops = ((((v & kLow) + kLow) | v) & kTop) >> 15;
    n += static_cast<int>((tops * 0x0001000100010001ull) >> 48);
  }
  return n;
}

// Rows moved by up to this many are found and scrolled: a list moved by a
// key or the wheel, a line or two making room.
constexpr int kScrolledRowsAtMost = 3;

}  // namespace

bool TerminalScreen::looksErased(const Cell& cell, const Sgr& erase, std::size_t sgrBase) const {
  const std::size_t k = sgrBase + cell.attr;
  return (invisible_[k] || blankGlyph_[cell.ch]) && plainBg_[k] == erase.bg;
}

Sgr TerminalScreen::eraseFor(const Cell* want, std::size_t sgrBase) const {
  // The margins of a larger terminal are in its own colours, and so is
  // every erased cell where the terminal does not erase in colour.
  if (!erasesInColour_ || cols_ != kScreenCols) return Sgr{};
  // The colours of the row's first plain blank in the background most of
  // its blanks have (a row has few backgrounds).
  struct Background {
    int bg, count, first;
  };
  std::array<Background, 8> seen{};
  std::size_t kinds = 0;
  for (int c = 0; c < kScreenCols; ++c) {
    const std::size_t k = sgrBase + want[c].attr;
    if (!(invisible_[k] || blankGlyph_[want[c].ch]) || plainBg_[k] == kNotPlain) continue;
    std::size_t i = 0;
    while (i < kinds && seen[i].bg != plainBg_[k]) ++i;
    if (i == kinds) {
      if (kinds == seen.size()) continue;
      seen[kinds++] = Background{plainBg_[k], 0, c};
    }
    ++seen[i].count;
  }
  if (kinds == 0) return Sgr{};
  const Background& most =
      *std::max_element(seen.begin(), seen.begin() + static_cast<std::ptrdiff_t>(kinds),
                        [](const Background& a, const Background& b) { return a.count < b.count; });
  const Sgr& s = sgrs_[sgrBase + want[most.first].attr];
  Sgr erase;
  erase.fg = s.fg, erase.bg = s.bg;
  return erase;
}

int TerminalScreen::erasedRowCost(const Cell* want, const Sgr& erase, std::size_t sgrBase) const {
  auto glyphBytes = [&](const Cell& c) {
    return invisible_[sgrBase + c.attr] ? 1 : static_cast<int>(glyphBytes_[c.ch]);
  };
  // A move to the row's first cell to send (from another row: the absolute
  // form), then for each later stretch a move along the row or the few
  // cells between sent again, and a colour change where the colours differ.
  int bytes = 0, last = -1;
  const Sgr* style = nullptr;
  for (int c = 0; c < kScreenCols; ++c) {
    const Cell& w = want[c];
    if (looksErased(w, erase, sgrBase)) continue;
    const Sgr& s = sgrs_[sgrBase + w.attr];
    if (last < 0) {
      bytes += 7;
    } else if (c - last <= 3) {
      for (int g = last + 1; g < c; ++g) bytes += glyphBytes(want[g]);
    } else {
      bytes += 4;
    }
    if (style != nullptr && !(*style == s)) bytes += 7;
    style = &s;
    bytes += glyphBytes(w);
    last = c;
  }
  return bytes;
}

void TerminalScreen::scrollMovedRows(const Video& video, bool mono) {
  const std::size_t base = mono ? 256 : 0;
  const Cell* want = &video.cell(0);
  Cell* have = shown_.data();
  auto row = [](auto* cells, int i) { return cells + i * kScreenCols; };
  // Only rows in their usual place on the terminal move: not the short
  // view's last row, which shows one of two.
  const int rows = shortView_ ? kScreenRows - 2 : kScreenRows;
  std::array<bool, kScreenRows> differs{};
  int changed = 0;
  for (int i = 0; i < rows; ++i) {
    differs[static_cast<std::size_t>(i)] = std::memcmp(row(want, i), row(have, i), sizeof(Cell) * kScreenCols) != 0;
    changed += differs[static_cast<std::size_t>(i)];
  }
  if (changed < 2) return;  // a scroll never pays for one row
  std::array<int, kScreenRows> stay{};
  int stayTotal = 0;

  // For each distance: the cheapest choice of regions moved by it, rows
  // left in place between them (best[i]: rows 0..i-1; from[i]: the first
  // row of the region that ends at row i-1, or -1 for a row left alone).
  struct Choice {
    int bytes = 0, shift = 0;
    std::array<int, kScreenRows + 1> from{};
  } best;
  best.bytes = INT_MAX;
  // A distance is worth trying where at least two rows moved by it whole
  // (a list's rows with blanks beside them, the lines below a wrap).
  // erased[i]: row i just erased, worked out when first needed (-1).
  std::array<int, kScreenRows> erased;
  erased.fill(-1);
  auto erasedCost = [&](int i) {
    int& cost = erased[static_cast<std::size_t>(i)];
    if (cost < 0) cost = erasedRowCost(row(want, i), eraseFor(row(want, i), base), base);
    return cost;
  };
  bool stayKnown = false;
  for (int shift = -kScrolledRowsAtMost; shift <= kScrolledRowsAtMost; ++shift) {
    if (shift == 0) continue;
    const int n = std::abs(shift);
    int whole = 0;
    for (int i = std::max(0, -shift); i < rows && i + shift < rows && whole < 2; ++i)
      whole += differs[static_cast<std::size_t>(i)] &&
               std::memcmp(row(want, i), row(have, i + shift), sizeof(Cell) * kScreenCols) == 0;
    if (whole < 2) continue;
    // What a row costs left in place or moved, from the count of cells
    // that differ: a move to them and a byte or two each. A moved row that
    // still differs in more than a few cells (a list's row beside a box)
    // stays out of regions.
    auto estimate = [](int cells) { return cells == 0 ? 0 : 7 + cells * 3 / 2; };
    if (!stayKnown) {
      for (int i = 0; i < rows; ++i) {
        const auto k = static_cast<std::size_t>(i);
        stay[k] = differs[k] ? estimate(DifferingCells(row(want, i), row(have, i))) : 0;
        stayTotal += stay[k];
      }
      stayKnown = true;
    }
    constexpr int kMovedCellsAtMost = 4;
    std::array<int, kScreenRows> moved{};
    std::array<int, kScreenRows + 1> movedSum{};
    for (int i = 0; i < rows; ++i) {
      const int source = i + shift;
      const auto k = static_cast<std::size_t>(i);
      if (source >= 0 && source < rows) {
        const int cells = DifferingCells(row(want, i), row(have, source));
        moved[k] = cells <= kMovedCellsAtMost ? estimate(cells) : kTooCostly;
      }
      movedSum[k + 1] = movedSum[k] + moved[k];
    }
    const int overhead = 20 + n * static_cast<int>((shift > 0 ? index_ : reverseIndex_).size());
    Choice c;
    c.shift = shift;
    std::array<int, kScreenRows + 1> cost{};
    for (int end = 1; end <= rows; ++end) {
      const auto e = static_cast<std::size_t>(end);
      cost[e] = cost[e - 1] + stay[e - 1];
      c.from[e] = -1;
      // Up: rows top..end-1-n moved, the last n erased; down: the first n
      // erased. The erased rows are sent whole, so a region is tried only
      // where they follow (up) or precede (down) the last of a stretch of
      // rows that gain by moving.
      auto gains = [&](int i) {
        return i >= 0 && i < rows && moved[static_cast<std::size_t>(i)] < stay[static_cast<std::size_t>(i)];
      };
      if (shift > 0 && (!gains(end - 1 - n) || gains(end - n))) continue;
      int erasedUp = 0;
      if (shift > 0)
        for (int i = end - n; i < end; ++i) erasedUp += erasedCost(i);
      for (int top = end - n - 1; top >= 0; --top) {
        const auto t = static_cast<std::size_t>(top);
        int region;
        if (shift > 0) {
          region = movedSum[e - static_cast<std::size_t>(n)] - movedSum[t] + erasedUp;
        } else {
          const auto first = t + static_cast<std::size_t>(n);
          if (!gains(top + n) || gains(top + n - 1)) continue;
          region = movedSum[e] - movedSum[first];
          for (int i = top; i < top + n; ++i) region += erasedCost(i);
        }
        if (cost[t] + overhead + region < cost[e]) cost[e] = cost[t] + overhead + region, c.from[e] = top;
      }
    }
    c.bytes = cost[static_cast<std::size_t>(rows)];
    if (c.bytes < best.bytes) best = c;
  }
  // Worth it only with a margin for the estimate.
  constexpr int kMargin = 16;
  if (best.shift == 0 || best.bytes + kMargin >= stayTotal) return;

  const int n = std::abs(best.shift);
  for (int end = rows; end > 0;) {
    const int top = best.from[static_cast<std::size_t>(end)];
    if (top < 0) {
      --end;
      continue;
    }
    const int bottom = end - 1;
    const int firstErased = best.shift > 0 ? bottom - n + 1 : top;
    const Sgr erase = eraseFor(row(want, firstErased), base);
    composer_.scrollRegion(terminalRowOf(top + 1), terminalRowOf(bottom + 1), best.shift, erase, index_, reverseIndex_);
    if (best.shift > 0) {
      for (int i = top; i + n <= bottom; ++i) std::memcpy(row(have, i), row(have, i + n), sizeof(Cell) * kScreenCols);
    } else {
      for (int i = bottom; i - n >= top; --i) std::memcpy(row(have, i), row(have, i - n), sizeof(Cell) * kScreenCols);
    }
    for (int i = firstErased; i < firstErased + n; ++i) {
      for (int c = 0; c < kScreenCols; ++c) {
        const Cell& w = row(want, i)[c];
        Cell& shown = row(have, i)[c];
        shown = w;
        // A cell the erase did not make look as wanted: one that can never
        // equal it, so that it is sent.
        if (!looksErased(w, erase, base)) shown.ch ^= 1;
      }
    }
    end = top;
  }
}

// ---- The cursor and the ncurses path's cells --------------------------------

// Visibility and shape of the cursor (its place is set by the frame).
void TerminalScreen::setCursorLooks(const CursorState& want) {
  if (!want.visible) {
    curs_set(0);
    return;
  }
  const int level = setShape_.empty() && want.block ? 2 : 1;
  curs_set(level);
  if (!setShape_.empty()) writeRaw(FormatShape(setShape_, want.block ? kBlockShape : kUnderlineShape));
}

bool TerminalScreen::drawChangedCells(const Video& video) {
  const bool mono = scheme_ == ColourScheme::Mono || video.mode == kMonoTextMode;
  const bool all = !shownValid_ || shownMono_ != mono;
  bool changed = false;
  for (int i = 0; i < kScreenRows * kScreenCols; ++i) {
    const Cell& cell = video.cell(i);
    Cell& shown = shown_[static_cast<std::size_t>(i)];
    const int row = i / kScreenCols + 1;
    if (terminalRowOf(row) < 0) {
      ++stats_.cellsSkipped;  // out of sight; drawn in full when it comes back
      continue;
    }
    if (!all && row != freshRow_ && shown == cell) {
      ++stats_.cellsSkipped;
      continue;
    }
    drawCell(i, cell, mono);
    shown = cell;
    ++stats_.cellsSent;
    changed = true;
  }
  shownValid_ = true;
  shownMono_ = mono;
  freshRow_ = 0;
  return changed;
}

// ---- Where PC rows and the cursor sit on the terminal -----------------------

int TerminalScreen::terminalRowOf(int row) const {
  if (!shortView_) return row - 1 + rowOff_;
  if (row < kScreenRows - 1) return row - 1;
  return row == bottomShown_ ? kScreenRows - 2 : -1;
}

int TerminalScreen::pcRowOf(int terminalRow) const {
  if (shortView_ && terminalRow >= kScreenRows - 1) return bottomShown_;
  return terminalRow - rowOff_;
}

TerminalScreen::CursorState TerminalScreen::cursorWanted(const Video& video) {
  const Cursor& c = video.cursor;
  CursorState want;
  want.visible = c.visible && c.top <= c.bottom && c.top < 32 && c.row >= 1 && c.row <= kScreenRows &&
                 c.col >= 1 && c.col <= kScreenCols;
  if (want.visible) {
    // A shape that starts in the upper half of the cell is the insert shape.
    const int cellHeight = video.mode == kMonoTextMode ? 14 : 8;
    want.row = c.row, want.col = c.col, want.block = c.top * 2 <= cellHeight;
  }
  return want;
}

void TerminalScreen::placeCursor(const CursorState& want) {
  if (!want.visible) {
    if (!cursorKnown_ || cursor_.visible) curs_set(0);
    return;
  }
  wmove(stdscr, terminalRowOf(want.row), want.col - 1 + colOff_);
  // Without a shape sequence the two visibility levels tell the shapes apart.
  const int level = setShape_.empty() && want.block ? 2 : 1;
  if (!cursorKnown_ || !cursor_.visible || (setShape_.empty() && want.block != cursor_.block)) curs_set(level);
}

}  // namespace platform
