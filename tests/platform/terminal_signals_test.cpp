// The ending signals on a pseudo-terminal, in a child process: a program
// blocked outside its input loop still ends within a second with the
// terminal given back; one whose loop acts on the signal ends its own way.
#include "platform/terminal/terminal_signals.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "tests/support/session.h"

namespace {

namespace sig = platform::terminal_signals;
using Clock = std::chrono::steady_clock;

struct Ended {
  bool ended = false;
  int status = 0;
  double seconds = 0;
};

// Waits up to `limit` seconds for the child to end.
Ended WaitFor(pid_t child, double limit) {
  const auto start = Clock::now();
  Ended e;
  for (;;) {
    e.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (waitpid(child, &e.status, WNOHANG) == child) {
      e.ended = true;
      return e;
    }
    if (e.seconds > limit) return e;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

std::string Drain(int fd) {
  std::string out;
  char buf[256];
  pollfd p{fd, POLLIN, 0};
  while (poll(&p, 1, 50) > 0) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  return out;
}

class TerminalSignals : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(tcgetattr(slave_, &cooked_), 0);
    ASSERT_EQ(pipe(ready_), 0);
  }
  void TearDown() override {
    close(master_);
    close(slave_);
    close(ready_[0]);
    close(ready_[1]);
  }

  // In the child: raw modes, the handlers, then a word to the parent.
  void Prepare() {
    termios raw = cooked_;
    cfmakeraw(&raw);
    tcsetattr(slave_, TCSANOW, &raw);
    std::string error;
    if (!sig::Install(slave_, cooked_, "\x1b[?1049lGIVEN-BACK", error)) _exit(90);
    [[maybe_unused]] ssize_t n = write(ready_[1], "r", 1);
  }

  void AwaitReady() {
    char c;
    pollfd p{ready_[0], POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 5000), 1);
    ASSERT_EQ(read(ready_[0], &c, 1), 1);
  }

  bool Cooked() {
    termios now{};
    tcgetattr(slave_, &now);
    return (now.c_lflag & ICANON) != 0 && (now.c_lflag & ECHO) != 0;
  }

  int master_ = -1, slave_ = -1;
  int ready_[2] = {-1, -1};
  termios cooked_{};
};

// Blocked in open() on a FIFO nobody writes (as a data file once could):
// the input loop never runs, yet the signal ends the program.
TEST_P(TerminalSignals, ABlockedProgramEndsWithinASecond) {
  testing_support::Session s;
  const std::string fifo = (s.dir() / "fifo").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    Prepare();
    open(fifo.c_str(), O_RDONLY);  // blocks for ever
    _exit(91);
  }
  AwaitReady();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // well inside open()
  ASSERT_FALSE(Cooked());
  kill(child, GetParam());
  const Ended e = WaitFor(child, 3);
  if (!e.ended) {
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    FAIL() << "still running after 3 s";
  }
  EXPECT_LT(e.seconds, 1.0);
  ASSERT_TRUE(WIFSIGNALED(e.status)) << e.status;
  EXPECT_EQ(WTERMSIG(e.status), GetParam());
  EXPECT_NE(Drain(master_).find("GIVEN-BACK"), std::string::npos);
  EXPECT_TRUE(Cooked()) << "terminal modes given back";
}

// A loop that takes the signal at once has its time to finish what it does
// on the way out (a rescue file, the orderly restore) before it ends.
TEST_P(TerminalSignals, TheLoopsOwnWayOutRunsFirst) {
  testing_support::Session s;
  const std::string marker = (s.dir() / "written-on-the-way-out").string();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    Prepare();
    pollfd p{sig::PipeFd(), POLLIN, 0};
    while (poll(&p, 1, -1) != 1) {
    }
    for (int got : sig::Take()) {
      if (!sig::IsEnding(got)) continue;
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      const int fd = open(marker.c_str(), O_WRONLY | O_CREAT, 0600);
      close(fd);
      tcsetattr(slave_, TCSANOW, &cooked_);
      sig::DieBy(got);
    }
    _exit(92);
  }
  AwaitReady();
  kill(child, GetParam());
  const Ended e = WaitFor(child, 3);
  ASSERT_TRUE(e.ended);
  ASSERT_TRUE(WIFSIGNALED(e.status)) << e.status;
  EXPECT_EQ(WTERMSIG(e.status), GetParam());
  struct stat st{};
  EXPECT_EQ(stat(marker.c_str(), &st), 0) << "the way out was cut short";
  EXPECT_EQ(Drain(master_).find("GIVEN-BACK"), std::string::npos) << "the emergency path ran";
}

INSTANTIATE_TEST_SUITE_P(Ending, TerminalSignals, ::testing::Values(SIGTERM, SIGHUP),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

}  // namespace
