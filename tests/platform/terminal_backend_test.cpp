// The terminal backend on a pseudo-terminal: what a frame costs, input
// reaching the PC, the too-small notice, and a refused TERM.
#include "platform/terminal_backend.h"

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
#include <mutex>
#include <string>
#include <thread>

#include "platform/keycodes.h"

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
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(120));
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
  for (int i = 0; i < 50 && pty.output().find("need 80x25, have 60x20") == std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_NE(pty.output().find("need 80x25, have 60x20"), std::string::npos);
  pc.video.at(1, 1) = Cell{'Z', 0x13};
  pc.backend().present(pc);
  EXPECT_EQ(TerminalStats().cellsSent, before);  // no partial screens while too small

  pty.resize(25, 80);
  raise(SIGWINCH);
  pc.backend().pump(pc, 20);
  EXPECT_EQ(TerminalStats().cellsSent, before + 2000);  // everything redrawn
  EXPECT_EQ(pc.video.at(1, 1).ch, 'Z');
}

// Waits until the pty has shown `text` after position `from`.
bool Shows(Pty& pty, const std::string& text, std::size_t from = 0) {
  for (int i = 0; i < 100; ++i) {
    if (pty.output().find(text, from) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

TEST(TerminalBackend, InsertAndOvertypeCursorsDiffer) {
  struct Case {
    const char* term;
    int top, bottom;
    const char* sent;
  } cases[] = {
      {"xterm-256color", 6, 7, "\x1b[3 q"},  // overtype: underline
      {"xterm-256color", 4, 7, "\x1b[1 q"},  // insert: block
      {"linux", 6, 7, "\x1b[?0c"},           // no shape sequence: normal visibility
      {"linux", 4, 7, "\x1b[?8c"},           // very visible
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
