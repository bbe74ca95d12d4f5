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
