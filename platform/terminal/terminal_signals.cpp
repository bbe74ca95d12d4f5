#include "platform/terminal/terminal_signals.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

namespace platform::terminal_signals {
namespace {

constexpr std::array<int, 7> kRecorded{SIGWINCH, SIGCONT, SIGTSTP, SIGTERM, SIGHUP, SIGINT, SIGQUIT};
constexpr std::array<int, 6> kCrash{SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS};

// State the handlers read. Signal handlers can reach nothing else, so this
// is file-level; it is written only while no handler is installed, or with
// the crash signals blocked.
struct HandlerState {
  int pipe[2] = {-1, -1};
  int ttyFd = -1;
  termios saved{};
  std::array<char, 512> emergency{};
  std::size_t emergencyLength = 0;
  std::array<struct sigaction, kRecorded.size()> oldRecorded{};
  std::array<struct sigaction, kCrash.size()> oldCrash{};
  struct sigaction oldAlarm {};
  bool installed = false;
};
HandlerState g_state;
// Set by the first ending signal (to its number); the loop ends the program
// on it.
volatile sig_atomic_t g_endingSeen = 0;
// Ending signals held for a loop (HoldEndings); only the loop's thread uses these.
bool g_holdEndings = false;
int g_heldEnding = 0;

// How long the input loop has to act on an ending signal (and write what it
// writes on the way out) before the program is ended from the handler: a
// program blocked anywhere still ends within a second.
constexpr suseconds_t kEndingGraceUs = 600000;

void Crash(int sig);

void Record(int sig) {
  // A second ending signal before the loop acted on the first: the program
  // is stuck outside the loop, so give the terminal back and end now.
  if (IsEnding(sig)) {
    if (g_endingSeen) {
      Crash(sig);
      return;
    }
    g_endingSeen = sig;
    itimerval grace{};
    grace.it_value.tv_usec = kEndingGraceUs;
    setitimer(ITIMER_REAL, &grace, nullptr);
  }
  int saved = errno;
  auto byte = static_cast<unsigned char>(sig);
  [[maybe_unused]] ssize_t n = write(g_state.pipe[1], &byte, 1);  // a full pipe already wakes the loop
  errno = saved;
}

// The grace after an ending signal ran out: the loop never got to it.
void GraceOver(int) { Crash(g_endingSeen != 0 ? static_cast<int>(g_endingSeen) : SIGTERM); }

void Crash(int sig) {
  // A terminal that takes no output (stopped by flow control, gone) must not
  // hold the way out.
  const int flags = fcntl(g_state.ttyFd, F_GETFL);
  if (flags >= 0) fcntl(g_state.ttyFd, F_SETFL, flags | O_NONBLOCK);
  std::size_t done = 0;
  while (done < g_state.emergencyLength) {
    ssize_t n = write(g_state.ttyFd, g_state.emergency.data() + done, g_state.emergencyLength - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  tcsetattr(g_state.ttyFd, TCSANOW, &g_state.saved);
  signal(sig, SIG_DFL);
  raise(sig);  // delivered with the default action once this handler returns
}

void SetAction(int sig, void (*handler)(int), struct sigaction* old) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(sig, &sa, old);
}

void CopyEmergency(const std::string& emergency) {
  g_state.emergencyLength = std::min(emergency.size(), g_state.emergency.size());
  std::memcpy(g_state.emergency.data(), emergency.data(), g_state.emergencyLength);
}

}  // namespace

bool Install(int ttyFd, const termios& saved, const std::string& emergency, std::string& error) {
  if (g_state.installed) Remove();
  if (pipe2(g_state.pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    error = std::string("cannot create a pipe: ") + std::strerror(errno);
    return false;
  }
  g_state.ttyFd = ttyFd;
  g_state.saved = saved;
  g_endingSeen = 0;
  CopyEmergency(emergency);
  for (std::size_t i = 0; i < kRecorded.size(); ++i) SetAction(kRecorded[i], Record, &g_state.oldRecorded[i]);
  for (std::size_t i = 0; i < kCrash.size(); ++i) SetAction(kCrash[i], Crash, &g_state.oldCrash[i]);
  SetAction(SIGALRM, GraceOver, &g_state.oldAlarm);
  g_state.installed = true;
  return true;
}

void SetEmergency(const std::string& emergency) {
  sigset_t crash, old;
  sigemptyset(&crash);
  for (int sig : kCrash) sigaddset(&crash, sig);
  pthread_sigmask(SIG_BLOCK, &crash, &old);
  CopyEmergency(emergency);
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

void Remove() {
  if (!g_state.installed) return;
  for (std::size_t i = 0; i < kRecorded.size(); ++i) sigaction(kRecorded[i], &g_state.oldRecorded[i], nullptr);
  for (std::size_t i = 0; i < kCrash.size(); ++i) sigaction(kCrash[i], &g_state.oldCrash[i], nullptr);
  const itimerval off{};
  setitimer(ITIMER_REAL, &off, nullptr);
  sigaction(SIGALRM, &g_state.oldAlarm, nullptr);
  close(g_state.pipe[0]);
  close(g_state.pipe[1]);
  g_state.pipe[0] = g_state.pipe[1] = -1;
  g_state.installed = false;
}

int PipeFd() { return g_state.pipe[0]; }

std::vector<int> Take() {
  std::vector<int> out;
  if (!g_state.installed) return out;
  unsigned char buf[64];
  ssize_t n;
  while ((n = read(g_state.pipe[0], buf, sizeof buf)) > 0)
    for (ssize_t i = 0; i < n; ++i) out.push_back(buf[i]);
  return out;
}

bool IsEnding(int sig) { return sig == SIGTERM || sig == SIGHUP || sig == SIGINT || sig == SIGQUIT; }

void HoldEndings(bool hold) { g_holdEndings = hold; }

bool EndingsHeld() { return g_holdEndings; }

void NoteEnding(int sig) {
  if (g_heldEnding == 0) g_heldEnding = sig;
}

int HeldEnding() { return g_heldEnding; }

void ClearHeldEnding() {
  g_holdEndings = false;
  g_heldEnding = 0;
}

void StopSelf() {
  struct sigaction old {};
  SetAction(SIGTSTP, SIG_DFL, &old);
  raise(SIGTSTP);
  sigaction(SIGTSTP, &old, nullptr);
}

void DieBy(int sig) {
  Remove();
  signal(sig, SIG_DFL);
  raise(sig);
  _exit(128 + sig);
}

}  // namespace platform::terminal_signals
