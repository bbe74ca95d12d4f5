// The terminal backend on a pseudo-terminal: what a frame costs, input
// reaching the PC, the too-small notice, and a refused TERM.
#include "platform/terminal/terminal_backend.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <clocale>
#include <random>
#include <mutex>
#include <string>
#include <thread>

#include "platform/cp437.h"
#include "platform/keycodes.h"
#include "platform/terminal/internal/terminal_frame.h"
#include "tests/support/ansi_model.h"

namespace platform {
namespace {

// A pseudo-terminal whose output is read continuously (so ncurses never
// blocks) and kept for inspection.
class Pty {
 public:
  Pty(int rows, int cols) {
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(cols);
    if (openpty(&master_, &slave_, nullptr, nullptr, &ws) != 0) throw std::runtime_error("openpty");
    reader_ = std::thread([this] { readLoop(); });
  }
  ~Pty() {
    stop_ = true;
    reader_.join();
    ::close(slave_);
    ::close(master_);
  }
  int slave() const { return slave_; }
  void type(const std::string& bytes) { ASSERT_EQ(write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size())); }
  void resize(int rows, int cols) {
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(cols);
    ioctl(master_, TIOCSWINSZ, &ws);
  }
  std::string output() {
    std::lock_guard lock(mutex_);
    return output_;
  }

 private:
  void readLoop() {
    char buf[4096];
    while (!stop_) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 10) <= 0) continue;
      ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) continue;
      std::lock_guard lock(mutex_);
      output_.append(buf, static_cast<std::size_t>(n));
    }
  }
  int master_ = -1, slave_ = -1;
  std::thread reader_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::string output_;
};

struct Open {
  explicit Open(Pty& pty, const std::string& term = "xterm-256color") {
    std::string error;
    auto backend = OpenTerminalBackendOn(pty.slave(), term, error);
    if (!backend) throw std::runtime_error(error);
    installation = std::make_unique<PcInstallation>(std::move(backend));
    AttachTerminal(installation->get());
  }
  ~Open() {
    installation.reset();
    RestoreTerminal();
  }
  Pc& pc() { return installation->get(); }
  std::unique_ptr<PcInstallation> installation;
};

// Waits until the pty has shown `text` after position `from`.
bool Shows(Pty& pty, const std::string& text, std::size_t from = 0) {
  for (int i = 0; i < 100; ++i) {
    if (pty.output().find(text, from) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

TEST(TerminalBackend, UnchangedFrameSendsNothingAndOneCellCostsAFewBytes) {
  Pty pty(25, 80);
  Open t(pty);
  Pc& pc = t.pc();
  pc.video.clear(0x13);
  pc.video.cursor.visible = false;
  pc.backend().present(pc);
  PresentStats first = TerminalStats();
  EXPECT_EQ(first.cellsSent, 2000);
  EXPECT_EQ(first.updates, 1);

  pc.backend().present(pc);
  PresentStats same = TerminalStats();
  EXPECT_EQ(same.cellsSent, first.cellsSent);
  EXPECT_EQ(same.updates, first.updates);
  EXPECT_EQ(same.bytes, first.bytes);
  EXPECT_EQ(same.cellsSkipped, first.cellsSkipped + 2000);

  pc.video.at(12, 40) = Cell{'X', 0x13};
  pc.backend().present(pc);
  PresentStats one = TerminalStats();
  EXPECT_EQ(one.cellsSent, first.cellsSent + 1);
  EXPECT_EQ(one.updates, first.updates + 1);
  const long bytes = one.bytes - same.bytes;
  EXPECT_GT(bytes, 0);
  EXPECT_LT(bytes, 48);  // cursor move, colours, the glyph, attributes reset
  RecordProperty("one_cell_bytes", std::to_string(bytes));
  std::printf("bytes for a one-cell change: %ld\n", bytes);
}

// Waits until the pty has written nothing more for a moment; its output then.
std::string Settled(Pty& pty) {
  std::size_t size = pty.output().size();
  // 50 ms without a byte: on a loaded machine the reading thread may wait
  // its turn for a good part of that.
  for (int quiet = 0; quiet < 10;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const std::size_t now = pty.output().size();
    quiet = now == size ? quiet + 1 : 0;
    size = now;
  }
  return pty.output();
}

// Frames of random changes, sent to a terminal in a UTF-8 locale and read
// back through a model terminal: every cell shows its glyph in the PC's
// colours (the PC colour order swapped to the ANSI one, bright as 90-97,
// bit 7 blinking), and the cursor stands where the PC has it.
TEST(TerminalBackend, ComposedFramesShowEveryCellAndTheCursor) {
  const std::string previous = std::setlocale(LC_ALL, nullptr);
  ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr);
  {
    Pty pty(25, 80);
    Open t(pty, "xterm-256color");
    Pc& pc = t.pc();
    const std::size_t from = Settled(pty).size();
    testing_support::ModelTerminal term(25, 80);
    std::size_t fed = from;
    constexpr int kSwap[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    auto expected = [&](const Cell& c) {
      testing_support::ModelTerminal::Cell e;
      e.glyph.clear();
      AppendUtf8(e.glyph, static_cast<char32_t>(Cp437ToUnicode(c.ch)));
      e.sgr.fg = kSwap[c.attr & 7] + (c.attr & 8);
      e.sgr.bg = kSwap[(c.attr >> 4) & 7];
      e.sgr.blink = (c.attr & 0x80) != 0;
      return e;
    };
    std::mt19937 rng(3);
    const uint8_t attrs[] = {0x1F, 0x13, 0x4F, 0x31, 0x0E, 0x70, 0x9E};
    for (int frame = 0; frame < 60; ++frame) {
      const int changes = frame == 0 ? 2000 : 1 + static_cast<int>(rng() % (frame % 3 == 0 ? 400 : 6));
      for (int k = 0; k < changes; ++k) {
        Cell& c = pc.video.cell(frame == 0 ? k : static_cast<int>(rng() % 2000));
        const int r = static_cast<int>(rng() % 3);
        c.ch = static_cast<uint8_t>(r == 0 ? 32 + rng() % 95 : r == 1 ? 179 + rng() % 40 : ' ');
        c.attr = attrs[rng() % sizeof attrs];
      }
      pc.video.cursor = Cursor{1 + static_cast<int>(rng() % 25), 1 + static_cast<int>(rng() % 80), rng() % 4 != 0, 6, 7};
      pc.backend().present(pc);
      const std::string out = Settled(pty);
      term.feed(out.substr(fed));
      fed = out.size();
      for (int i = 0; i < 2000; ++i)
        ASSERT_EQ(term.cells[static_cast<std::size_t>(i)], expected(pc.video.cell(i)))
            << "frame " << frame << ", row " << i / 80 + 1 << ", column " << i % 80 + 1;
      if (pc.video.cursor.visible) {
        ASSERT_EQ(term.row, pc.video.cursor.row - 1) << "frame " << frame;
        ASSERT_EQ(term.col, pc.video.cursor.col - 1) << "frame " << frame;
      }
    }
  }
  std::setlocale(LC_ALL, previous.c_str());
}

// Screens whose rows move as a scrolling list's and an editor's do, sent to
// terminals of each kind and read back through a model terminal that
// scrolls as they do: every cell looks as the PC has it after every frame.
// The PC screens are drawn here from what the list and the editor show.
namespace scrolling {

constexpr uint8_t kDesk = 0x13, kBox = 0x1F, kShadow = 0x08, kList = 0x30, kBar = 0x4F, kFrame = 0x3F;

void Put(Video& v, int row, int col, const std::string& text, uint8_t attr) {
  for (std::size_t i = 0; i < text.size() && col + static_cast<int>(i) <= kScreenCols; ++i)
    v.at(row, col + static_cast<int>(i)) = Cell{static_cast<uint8_t>(text[i]), attr};
}

void Box(Video& v, int top, int left, int bottom, int right, uint8_t attr) {
  for (int r = top; r <= bottom; ++r)
    for (int c = left; c <= right; ++c) {
      const bool edgeRow = r == top || r == bottom, edgeCol = c == left || c == right;
      uint8_t ch = ' ';
      if (edgeRow && edgeCol) ch = r == top ? (c == left ? 0xDA : 0xBF) : (c == left ? 0xC0 : 0xD9);
      else if (edgeRow) ch = 0xC4;
      else if (edgeCol) ch = 0xB3;
      v.at(r, c) = Cell{ch, attr};
    }
}

// A pick list in rows 2-24 between columns `left` and `right` (its frame),
// entries from `top` with the highlight on row `bar` of its 21; beside it,
// when `boxes`, the boxes of the screen behind, one with a shadow.
void DrawList(Video& v, const std::vector<std::string>& entries, int top, int bar, int left, int right, bool boxes) {
  v.clear(kDesk);
  if (boxes) {
    Box(v, 6, 2, 8, 38, kBox);
    Put(v, 7, 8, "Select Recipient to EDIT", kBox);
    Box(v, 9, 25, 13, 55, kBox);
    Put(v, 11, 32, "PENWRIGHT", kBox);
    for (int c = 27; c <= 39; ++c) v.at(14, c) = Cell{' ', kShadow};
  }
  Box(v, 2, left, 24, right, kFrame);
  const int thumb = 4 + top * 17 / std::max<int>(1, static_cast<int>(entries.size()) - 21);
  for (int k = 0; k < 21; ++k) {
    const int row = 3 + k;
    std::string text = " " + entries[static_cast<std::size_t>(top + k)];
    text.resize(static_cast<std::size_t>(right - left - 1), ' ');
    Put(v, row, left + 1, text, k == bar ? kBar : kList);
    v.at(row, right) = Cell{static_cast<uint8_t>(k == 0 ? 0x18 : k == 20 ? 0x19 : row == thumb ? 0xB2 : 0xB0), kFrame};
  }
  Put(v, 25, 1, " type to find  F3 address  Enter pick  ESC cancel", 0x70);
}

// The editor: lines of text in a frame the width of the screen, a scroll bar
// on its right edge and the status on row 25.
void DrawEditor(Video& v, const std::vector<std::string>& lines, int first, int cursorLine) {
  v.clear(0x0E);
  Box(v, 1, 1, 24, 80, 0x0B);
  for (int k = 0; k < 22; ++k) {
    const std::size_t line = static_cast<std::size_t>(first + k);
    std::string text = line < lines.size() ? lines[line] : "";
    text.resize(78, ' ');
    Put(v, 2 + k, 2, text, 0x0E);
    v.at(2 + k, 80) = Cell{static_cast<uint8_t>(k == 0 ? 0x18 : k == 21 ? 0x19 : 0xB0), 0x0B};
  }
  Put(v, 25, 1, "Row " + std::to_string(cursorLine + 1) + " Col 1   ", 0x36);
  v.cursor = Cursor{2 + cursorLine - first, 2, true, 6, 7};
}

std::vector<std::string> Names(int count, unsigned seed) {
  std::mt19937 rng(seed);
  static const char* first[] = {"Anna", "Bert", "Carl", "dora", "Emil", "Gina", "Hans", "Ida"};
  static const char* last[] = {"Smith", "miller", "Brown", "Jones", "Davis", "Wilson", "Moore", "Clark"};
  std::vector<std::string> out;
  for (int k = 0; k < count; ++k)
    out.push_back(std::string(last[rng() % 8]) + std::to_string(rng() % 997) + " " + first[rng() % 8] +
                  "      " + std::to_string(rng() % 40));
  std::sort(out.begin(), out.end());
  return out;
}

// The look of a PC cell on a terminal of 256 colours or of 8 (where bright
// is bold and light grey on black the terminal's own colours).
testing_support::ModelTerminal::Cell Looks(const Cell& c, bool eightColours) {
  constexpr int kSwap[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  testing_support::ModelTerminal::Cell e;
  e.glyph.clear();
  AppendUtf8(e.glyph, static_cast<char32_t>(Cp437ToUnicode(c.ch)));
  const int fg = c.attr & 0x0F, bg = (c.attr >> 4) & 7;
  e.sgr.blink = (c.attr & 0x80) != 0;
  if (!eightColours) {
    e.sgr.fg = kSwap[fg & 7] + (fg & 8), e.sgr.bg = kSwap[bg];
  } else if ((fg & 7) != 7 || bg != 0) {
    e.sgr.fg = kSwap[fg & 7], e.sgr.bg = kSwap[bg], e.sgr.bold = (fg & 8) != 0;
  } else {
    e.sgr.bold = (fg & 8) != 0;
  }
  return e;
}

}  // namespace scrolling

TEST(TerminalBackend, MovedRowsScrollAndEveryCellStillLooksRight) {
  using namespace scrolling;
  const std::string previous = std::setlocale(LC_ALL, nullptr);
  ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr);
  struct Kind {
    const char* term;
    bool eightColours;
    std::vector<bool> erasesInColour;  // the models the output must satisfy
    int rows = 25, cols = 80;
  } kinds[] = {
      {"xterm-256color", false, {true}},
      {"tmux-256color", false, {true}},
      {"linux", true, {true}},
      // No colour erase in terminfo: right whichever way the terminal erases.
      {"screen-256color", false, {false, true}},
      // The screen centred, in a margin of the terminal's own colours.
      {"xterm-256color", false, {true}, 31, 101},
      // One row short: the last row shows row 25 (the cursor is not on 24).
      {"linux", true, {true}, 24, 80},
  };
  const std::vector<std::string> names = Names(300, 11);
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(std::string(kind.term) + " " + std::to_string(kind.cols) + "x" + std::to_string(kind.rows));
    const int rowOff = std::max(0, (kind.rows - kScreenRows) / 2), colOff = (kind.cols - kScreenCols) / 2;
    Pty pty(kind.rows, kind.cols);
    Open t(pty, kind.term);
    Pc& pc = t.pc();
    std::vector<testing_support::ModelTerminal> models;
    for (bool colour : kind.erasesInColour) {
      models.emplace_back(kind.rows, kind.cols);
      models.back().erasesInColour = colour;
    }
    std::size_t fed = Settled(pty).size();
    long scrolledBytes = 0, scrolledFrames = 0, sent = 0;
    auto show = [&](const std::string& what) {
      const long before = TerminalStats().bytes;
      pc.backend().present(pc);
      sent = TerminalStats().bytes - before;
      for (int i = 0; i < 200 && pty.output().size() < fed + static_cast<std::size_t>(sent); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      const std::string out = pty.output();
      for (auto& m : models) {
        m.feed(out.substr(fed));
        for (int r = 0; r < kind.rows; ++r)
          for (int c = 0; c < kind.cols; ++c) {
            // One row short, the last row shows row 24 while the cursor is on it.
            const bool shortView = kind.rows == kScreenRows - 1;
            const bool on24 = pc.video.cursor.visible && pc.video.cursor.row == kScreenRows - 1;
            const int pcRow = shortView && r == kScreenRows - 2 ? kScreenRows - (on24 ? 2 : 1) : r - rowOff;
            const int pcCol = c - colOff;
            const bool onScreen = pcRow >= 0 && pcRow < kScreenRows && pcCol >= 0 && pcCol < kScreenCols;
            const auto& cell = m.cells[static_cast<std::size_t>(r * kind.cols + c)];
            ASSERT_TRUE(testing_support::ModelTerminal::Looks(
                cell, onScreen ? scrolling::Looks(pc.video.at(pcRow + 1, pcCol + 1), kind.eightColours)
                               : testing_support::ModelTerminal::Cell{}))
                << what << " (erasing in colour: " << m.erasesInColour << "), terminal row " << r + 1 << ", column "
                << c + 1 << ": shows '" << cell.glyph << "'";
          }
        if (pc.video.cursor.visible) {
          ASSERT_EQ(m.row, pc.video.cursor.row - 1 + rowOff) << what;
          ASSERT_EQ(m.col, pc.video.cursor.col - 1 + colOff) << what;
        }
      }
      fed = out.size();
    };
    pc.video.cursor.visible = false;
    // A list the width of the screen, then one beside other boxes: Down
    // with the highlight on the last row, Up back, the wheel by three.
    for (const bool boxes : {false, true}) {
      const int left = boxes ? 40 : 1, right = boxes ? 77 : 80;
      int top = 0;
      DrawList(pc.video, names, top, 20, left, right, boxes);
      show("the list");
      for (int step = 0; step < 12; ++step) {
        DrawList(pc.video, names, ++top, 20, left, right, boxes);
        show("Down " + std::to_string(step));
        if (HasFatalFailure()) return;
        if (!boxes) scrolledBytes += sent, ++scrolledFrames;
      }
      for (int step = 0; step < 6; ++step) DrawList(pc.video, names, --top, 0, left, right, boxes), show("Up");
      for (int step = 0; step < 4; ++step) DrawList(pc.video, names, top += 3, 10, left, right, boxes), show("wheel");
      DrawList(pc.video, names, top += 21, 10, left, right, boxes), show("PgDn");
    }
    // The editor: a line comes in above others (a wrap), goes again (a
    // join), and the view moves by a line as the cursor leaves it.
    std::vector<std::string> lines(names.begin(), names.begin() + 40);
    DrawEditor(pc.video, lines, 0, 3);
    show("the editor");
    for (int step = 0; step < 4; ++step) {
      lines.insert(lines.begin() + 4 + step, "a wrapped word " + std::to_string(step));
      DrawEditor(pc.video, lines, 0, 4 + step);
      show("a line comes in");
    }
    lines.erase(lines.begin() + 2);
    DrawEditor(pc.video, lines, 0, 2);
    show("a line goes");
    for (int step = 1; step <= 3; ++step) DrawEditor(pc.video, lines, step, 22 + step), show("the view moves");
    // Lines on a plain background move down with a blank line coming in:
    // the scroll alone is the frame.
    pc.video.cursor.visible = false;
    for (int first : {5, 6}) {
      pc.video.clear(kDesk);
      for (int k = 0; k < 12; ++k) Put(pc.video, first + k, 3, names[static_cast<std::size_t>(k)], kDesk);
      show("plain lines from row " + std::to_string(first));
    }
    // Twenty-one rows of a full-width list moved by one cost the new row, the
    // highlight's two and the scroll, not twenty-one rows of names again.
    EXPECT_LT(scrolledBytes / scrolledFrames, 240) << "bytes per Down";
    std::printf("%s: %ld bytes per Down in a full-width list\n", kind.term, scrolledBytes / scrolledFrames);
  }
  std::setlocale(LC_ALL, previous.c_str());
}

TEST(TerminalBackend, KeysAndMouseReachThePc) {
  Pty pty(30, 100);
  Open t(pty);
  Pc& pc = t.pc();
  ASSERT_TRUE(pc.mouse.present);
  EXPECT_EQ(pc.video.mode, kColourTextMode);
  pty.type("\x1b[A\x1b[1;5Dq");
  for (int i = 0; i < 50 && pc.keyboard.size() < 3; ++i) pc.backend().pump(pc, 20);
  ASSERT_EQ(pc.keyboard.size(), 3u);
  EXPECT_EQ(pc.keyboard.take(), (Key{scan::Up, kGreyKey, 0}));
  EXPECT_EQ(pc.keyboard.take(), (Key{scan::CtrlLeft, kGreyKey, kCtrl}));
  EXPECT_EQ(pc.keyboard.take(), (Key{16, 'q', 0}));

  pty.type("\x1b[<2;90;28M");  // right press beyond the 80x25 screen: clamped
  for (int i = 0; i < 50 && pc.mouse.buttons == 0; ++i) pc.backend().pump(pc, 20);
  EXPECT_EQ(pc.mouse.buttons, 2);
  EXPECT_EQ(pc.mouse.row, 25);
  EXPECT_EQ(pc.mouse.col, 80);
  pty.type("\x1b[<2;90;28m");
  for (int i = 0; i < 50 && pc.mouse.buttons != 0; ++i) pc.backend().pump(pc, 20);
  EXPECT_EQ(pc.mouse.buttons, 0);
}

// The pointer obeys the confinement rectangle by the same rule however it
// moves, even when the rectangle is upside down or off the screen.
TEST(TerminalBackend, ReportsKeepThePointerInsideTheConfinement) {
  Pty pty(25, 80);
  Open t(pty);
  Pc& pc = t.pc();
  pc.mouse.confine = Rect{30, -5, 2, 0};
  pty.type("\x1b[<0;10;5M");
  for (int i = 0; i < 50 && pc.mouse.buttons == 0; ++i) pc.backend().pump(pc, 20);
  EXPECT_EQ(pc.mouse.buttons, 1);
  EXPECT_EQ(pc.mouse.row, 25);
  EXPECT_EQ(pc.mouse.col, 1);
}

TEST(TerminalBackend, AClickInOneReadIsSeenDownThenUp) {
  Pty pty(25, 80);
  Open t(pty);
  Pc& pc = t.pc();
  pty.type("\x1b[<0;10;5M\x1b[<0;10;5mx");  // press, release and a key, all at once
  for (int i = 0; i < 50 && pc.mouse.buttons == 0; ++i) pc.backend().pump(pc, 20);
  EXPECT_EQ(pc.mouse.buttons, 1);
  EXPECT_EQ(pc.mouse.row, 5);
  EXPECT_EQ(pc.mouse.col, 10);
  EXPECT_TRUE(pc.keyboard.empty());  // the key keeps its place after the release
  pc.backend().pump(pc, 0);
  EXPECT_EQ(pc.mouse.buttons, 0);
  pc.backend().pump(pc, 0);
  ASSERT_EQ(pc.keyboard.size(), 1u);
  EXPECT_EQ(pc.keyboard.take().ch, 'x');
}

TEST(TerminalBackend, SleepingKeepsTheKeysTypedMeanwhile) {
  Pty pty(25, 80);
  Open t(pty);
  Pc& pc = t.pc();
  pty.type("xy");
  const auto start = std::chrono::steady_clock::now();
  pc.sleepMs(120);
  // The backend's clock counts whole milliseconds: the wait may end up to
  // one of them short of 120 on a finer clock.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(119));
  ASSERT_EQ(pc.keyboard.size(), 2u);
  EXPECT_EQ(pc.keyboard.take().ch, 'x');
  EXPECT_EQ(pc.keyboard.take().ch, 'y');
}

TEST(TerminalBackend, LoneEscArrivesAfterTheDelay) {
  Pty pty(25, 80);
  Open t(pty);
  Pc& pc = t.pc();
  pty.type("\x1b");
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 50 && pc.keyboard.empty(); ++i) pc.waitForInput();
  ASSERT_EQ(pc.keyboard.size(), 1u);
  EXPECT_EQ(pc.keyboard.take(), (Key{scan::Esc, 27, 0}));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
}

TEST(TerminalBackend, TooSmallTerminalShowsOnlyTheNoticeUntilLargeEnough) {
  Pty pty(25, 80);
  Open t(pty);
  Pc& pc = t.pc();
  pc.video.clear(0x13);
  pc.backend().present(pc);
  const long before = TerminalStats().cellsSent;
  pty.resize(20, 60);
  raise(SIGWINCH);  // the pty is not our controlling terminal: the kernel sends nothing
  pc.backend().pump(pc, 20);
  for (int i = 0; i < 50 && pty.output().find("need 80x24, have 60x20") == std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_NE(pty.output().find("need 80x24, have 60x20"), std::string::npos);
  pc.video.at(1, 1) = Cell{'Z', 0x13};
  pc.backend().present(pc);
  EXPECT_EQ(TerminalStats().cellsSent, before);  // no partial screens while too small

  pty.resize(25, 80);
  raise(SIGWINCH);
  pc.backend().pump(pc, 20);
  EXPECT_EQ(TerminalStats().cellsSent, before + 2000);  // everything redrawn
  EXPECT_EQ(pc.video.at(1, 1).ch, 'Z');
}

// What the hidden screen would do with a key or a click typed while only
// the notice shows cannot be seen: such input is refused with the bell and
// never reaches the PC, not even later.
TEST(TerminalBackend, InputWhileTooSmallIsRefusedWithTheBell) {
  Pty pty(20, 60);
  Open t(pty);
  Pc& pc = t.pc();
  pc.backend().present(pc);
  const std::size_t mark = pty.output().size();
  pty.type("ab[2~[<0;10;5M");  // two letters, Ins, a press
  for (int i = 0; i < 20; ++i) pc.backend().pump(pc, 10);
  EXPECT_TRUE(pc.keyboard.empty());
  EXPECT_EQ(pc.keyboard.toggles() & kInsertOn, 0);  // the Ins did not toggle either
  EXPECT_EQ(pc.mouse.buttons, 0);
  for (int i = 0; i < 50 && pty.output().find('', mark) == std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_NE(pty.output().find('', mark), std::string::npos);

  pty.type("[<0;10;5m");  // the release still lets go
  pty.resize(25, 80);
  raise(SIGWINCH);
  pty.type("c");
  for (int i = 0; i < 50 && pc.keyboard.empty(); ++i) pc.backend().pump(pc, 20);
  ASSERT_EQ(pc.keyboard.size(), 1u);
  EXPECT_EQ(pc.keyboard.take().ch, 'c');
}

// A paste that began while the screen was shown goes in whole, even when a
// resize hides the screen in its middle; what is typed (or pasted) while
// only the notice shows stays refused.
TEST(TerminalBackend, APasteBegunOnTheScreenGoesInWholeAcrossAResize) {
  Pty pty(25, 80);
  Open t(pty);
  Pc& pc = t.pc();
  pc.backend().present(pc);
  auto typed = [&] {
    std::string text;
    while (!pc.keyboard.empty()) text += static_cast<char>(pc.keyboard.take().ch);
    return text;
  };
  pty.type("\x1b[200~abc");
  for (int i = 0; i < 50 && pc.keyboard.size() < 3; ++i) pc.backend().pump(pc, 10);
  pty.resize(20, 60);
  raise(SIGWINCH);
  for (int i = 0; i < 5; ++i) pc.backend().pump(pc, 10);
  pty.type("def\x1b[201~g\x1b[200~xy\x1b[201~");  // the rest, a typed key, a paste begun hidden
  for (int i = 0; i < 30; ++i) pc.backend().pump(pc, 10);
  EXPECT_EQ(typed(), "abcdef");
  pty.resize(25, 80);
  raise(SIGWINCH);
  pty.type("h");
  for (int i = 0; i < 50 && pc.keyboard.empty(); ++i) pc.backend().pump(pc, 20);
  EXPECT_EQ(typed(), "h");
}

// On a larger terminal the screen is centred and a click lands on the PC
// cell under the pointer.
TEST(TerminalBackend, LargerTerminalShowsTheScreenCentredWithMouseTranslated) {
  Pty pty(30, 100);
  Open t(pty);
  Pc& pc = t.pc();
  pc.video.clear(0x1F);
  pc.video.at(1, 1) = Cell{'A', 0x1F};
  pc.video.cursor = Cursor{5, 10, true, 6, 7};
  const std::size_t mark = pty.output().size();
  pc.backend().present(pc);
  // (30 - 25) / 2 rows above, (100 - 80) / 2 columns to the left.
  EXPECT_TRUE(Shows(pty, "\x1b[3;11H", mark));
  EXPECT_TRUE(Shows(pty, "\x1b[7;20H", mark));  // the cursor
  struct Case {
    const char* report;
    int row, col;
  } cases[] = {
      {.report = "\x1b[<0;11;3M", .row = 1, .col = 1},
      {.report = "\x1b[<0;90;27M", .row = 25, .col = 80},
      {.report = "\x1b[<0;50;15M", .row = 13, .col = 40},
      {.report = "\x1b[<0;1;1M", .row = 1, .col = 1},  // in the cleared margin: the nearest cell
      {.report = "\x1b[<0;100;30M", .row = 25, .col = 80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.report + 3);
    pty.type(c.report);
    for (int i = 0; i < 50 && pc.mouse.buttons == 0; ++i) pc.backend().pump(pc, 20);
    EXPECT_EQ(pc.mouse.row, c.row);
    EXPECT_EQ(pc.mouse.col, c.col);
    pty.type("\x1b[<0;1;1m");
    for (int i = 0; i < 50 && pc.mouse.buttons != 0; ++i) pc.backend().pump(pc, 20);
  }
}

// An 80x24 terminal that knows the size request is asked to grow to 80x25
// and given its size back at the end; one that does not shows 24 rows: row
// 25 in the last one, unless the cursor is on row 24.
TEST(TerminalBackend, EightyByTwentyFourAsksToGrowAndGivesTheSizeBack) {
  Pty pty(24, 80);
  {
    Open t(pty, "xterm-256color");
    EXPECT_TRUE(Shows(pty, "\x1b[8;25;80t"));
    pty.resize(25, 80);
    raise(SIGWINCH);
    t.pc().backend().pump(t.pc(), 20);
  }
  EXPECT_TRUE(Shows(pty, "\x1b[8;24;80t"));

  Pty multiplexed(24, 80);
  { Open t(multiplexed, "tmux-256color"); }
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(multiplexed.output().find("\x1b[8;"), std::string::npos);
}

TEST(TerminalBackend, TwentyFourRowsShowRowTwentyFiveUnlessTheCursorIsOnRowTwentyFour) {
  Pty pty(24, 80);
  Open t(pty, "tmux-256color");
  Pc& pc = t.pc();
  pc.video.clear(0x1F);
  for (int col = 1; col <= 5; ++col) {
    pc.video.at(24, col) = Cell{static_cast<uint8_t>('a' + col - 1), 0x1F};
    pc.video.at(25, col) = Cell{static_cast<uint8_t>('A' + col - 1), 0x1F};
  }
  pc.video.cursor = Cursor{10, 10, false, 6, 7};
  std::size_t mark = pty.output().size();
  pc.backend().present(pc);
  EXPECT_TRUE(Shows(pty, "ABCDE", mark));
  EXPECT_EQ(pty.output().find("abcde", mark), std::string::npos);
  // A click on the last terminal row is a click on row 25.
  pty.type("\x1b[<0;3;24M");
  for (int i = 0; i < 50 && pc.mouse.buttons == 0; ++i) pc.backend().pump(pc, 20);
  EXPECT_EQ(pc.mouse.row, 25);
  pty.type("\x1b[<0;3;24m");
  for (int i = 0; i < 50 && pc.mouse.buttons != 0; ++i) pc.backend().pump(pc, 20);

  pc.video.cursor = Cursor{24, 3, true, 6, 7};
  mark = pty.output().size();
  pc.backend().present(pc);
  EXPECT_TRUE(Shows(pty, "abcde", mark));
  pty.type("\x1b[<0;3;24M");
  for (int i = 0; i < 50 && pc.mouse.buttons == 0; ++i) pc.backend().pump(pc, 20);
  EXPECT_EQ(pc.mouse.row, 24);
  pty.type("\x1b[<0;3;24m");
  for (int i = 0; i < 50 && pc.mouse.buttons != 0; ++i) pc.backend().pump(pc, 20);

  // Back to a cursor elsewhere: row 25 returns whole, with what changed meanwhile.
  pc.video.at(25, 1).ch = 'Z';
  pc.video.cursor = Cursor{10, 10, false, 6, 7};
  mark = pty.output().size();
  pc.backend().present(pc);
  EXPECT_TRUE(Shows(pty, "ZBCDE", mark));
}


TEST(TerminalBackend, InsertAndOvertypeCursorsDiffer) {
  struct Case {
    const char* term;
    int top, bottom;  // the cursor's scan lines
    const char* sent;
  } cases[] = {
      {.term = "xterm-256color", .top = 6, .bottom = 7, .sent = "\x1b[3 q"},  // overtype: underline
      {.term = "xterm-256color", .top = 4, .bottom = 7, .sent = "\x1b[1 q"},  // insert: block
      {.term = "linux", .top = 6, .bottom = 7, .sent = "\x1b[?0c"},  // no shape sequence: normal visibility
      {.term = "linux", .top = 4, .bottom = 7, .sent = "\x1b[?8c"},  // very visible
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.term) + " shape " + std::to_string(c.top) + "-" + std::to_string(c.bottom));
    Pty pty(25, 80);
    Open t(pty, c.term);
    Pc& pc = t.pc();
    pc.video.cursor = Cursor{5, 10, true, c.top, c.bottom};
    pc.backend().present(pc);
    EXPECT_TRUE(Shows(pty, c.sent));
    EXPECT_TRUE(Shows(pty, "\x1b[5;10H"));
  }
}

TEST(TerminalBackend, HiddenCursorStaysHidden) {
  Pty pty(25, 80);
  Open t(pty);
  Pc& pc = t.pc();
  pc.video.cursor = Cursor{5, 10, true, 32, 0};
  pc.backend().present(pc);
  EXPECT_TRUE(Shows(pty, "\x1b[?25l"));
}

TEST(TerminalBackend, TerminalWithoutColoursIsMonochrome) {
  Pty pty(25, 80);
  Open t(pty, "vt100");
  EXPECT_EQ(t.pc().video.mode, kMonoTextMode);
  EXPECT_FALSE(t.pc().video.colour);
  EXPECT_FALSE(t.pc().mouse.present);
}

TEST(TerminalBackend, UnknownTermIsRefusedWithTheTerminalUntouched) {
  Pty pty(25, 80);
  std::string error;
  auto backend = OpenTerminalBackendOn(pty.slave(), "no-such-terminal", error);
  EXPECT_EQ(backend, nullptr);
  EXPECT_NE(error.find("unknown terminal type \"no-such-terminal\""), std::string::npos);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(pty.output(), "");
}

// Output of a forked child's pseudo-terminal, read without blocking.
void DrainInto(int master, std::string& out) {
  char buf[4096];
  for (ssize_t n; (n = read(master, buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
}

// A program stuck in a call outside the input loop cannot act on an ending
// signal; a second one still ends it, with the terminal given back.
TEST(TerminalBackend, SecondEndingSignalEndsAProgramStuckOutsideTheLoop) {
  int master = -1, slave = -1;
  winsize ws{};
  ws.ws_row = 25, ws.ws_col = 80;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &ws), 0);
  fcntl(master, F_SETFL, O_NONBLOCK);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::string error;
    auto backend = OpenTerminalBackendOn(slave, "xterm-256color", error);
    if (!backend) _exit(3);
    for (;;) pause();  // never polls the terminal or the signal pipe
  }
  ::close(slave);
  std::string out;
  for (int i = 0; i < 200 && out.find("\x1b[?2004h") == std::string::npos; ++i) {
    DrainInto(master, out);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_NE(out.find("\x1b[?2004h"), std::string::npos) << "the child never took the terminal";
  kill(child, SIGTERM);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  kill(child, SIGTERM);
  int status = 0;
  bool ended = false;
  for (int i = 0; i < 200 && !ended; ++i) {
    DrainInto(master, out);
    ended = waitpid(child, &status, WNOHANG) == child;
    if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!ended) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
  }
  DrainInto(master, out);
  ::close(master);
  ASSERT_TRUE(ended) << "the stuck program ignored two SIGTERMs";
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
  EXPECT_NE(out.find("\x1b[?2004l\x1b[?1006l\x1b[?1002l\x1b[?1000l"), std::string::npos);
}

TEST(TerminalBackend, ClosingUndoesTheModesInReverseOrder) {
  Pty pty(25, 80);
  {
    Open t(pty);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const std::string out = pty.output();
  const auto on = out.find("\x1b[?1000h\x1b[?1002h\x1b[?1006h\x1b[?2004h");
  const auto off = out.find("\x1b[?2004l\x1b[?1006l\x1b[?1002l\x1b[?1000l");
  ASSERT_NE(on, std::string::npos);
  ASSERT_NE(off, std::string::npos);
  EXPECT_LT(on, off);
  EXPECT_NE(out.find("\x1b[?1049l", off), std::string::npos);  // back to the normal screen
}

}  // namespace
}  // namespace platform
