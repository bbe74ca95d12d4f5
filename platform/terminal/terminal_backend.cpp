#include "platform/terminal/terminal_backend.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>

#include "platform/terminal/internal/input_decoder.h"
#include "platform/terminal/internal/terminal_keys.h"
#include "platform/terminal/internal/terminal_screen.h"
#include "platform/terminal/terminal_signals.h"
#include "platform/terminal/typed_text.h"

namespace platform {
namespace {

namespace sig = terminal_signals;

int64_t ClockMs(clockid_t id) {
  timespec ts{};
  clock_gettime(id, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// ---- The backend on an open terminal ----------------------------------------

class TerminalBackend;
// The open backend, for RestoreTerminal() and AttachTerminal().
TerminalBackend* g_open = nullptr;

class TerminalBackend final : public Backend {
 public:
  explicit TerminalBackend(int fd, bool ownsFd) : fd_(fd), ownsFd_(ownsFd) {}
  ~TerminalBackend() override {
    close();
    if (ownsFd_) ::close(fd_);
  }
  TerminalBackend(const TerminalBackend&) = delete;
  TerminalBackend& operator=(const TerminalBackend&) = delete;

  bool open(const std::string& term, std::string& error);
  void close();
  void attach(Pc& pc) const;
  const PresentStats& stats() const { return screen_.stats(); }

  void present(const Pc& pc) override { screen_.present(pc); }
  bool pump(Pc& pc, int timeoutMs) override;
  void sleep(Pc& pc, int timeMs) override;
  int64_t monotonicMs() const override { return ClockMs(CLOCK_MONOTONIC); }
  int64_t wallClockMs() const override { return ClockMs(CLOCK_REALTIME); }

 private:
  bool collect(Pc& pc, int waitMs);
  void readTerminal(std::vector<InputEvent>& events);
  void handleSignals(Pc& pc);
  bool apply(Pc& pc, const std::vector<InputEvent>& events);
  bool applyPending(Pc& pc);
  void applyMouse(Pc& pc, const MouseReport& report) const;
  void suspend(Pc& pc);
  void checkSize();
  void drainInput();
  // Ends the program by the signal, unless endings are held for the loop
  // (then it is noted and the next poll after the hold ends it).
  void endBy(int signal);

  int fd_;
  bool ownsFd_;
  bool open_ = false;
  bool hungUp_ = false;  // the terminal went away: it is polled no more
  bool lookedEmpty_ = false;  // the last pump was a look that found nothing
  termios saved_{};
  TerminalScreen screen_;
  InputDecoder decoder_;
  bool mouse_ = false;
  // Decoded input not yet handed to the PC. A press and its release that
  // arrive in one read must not collapse into one state that no poller ever
  // sees as "down", so at most one button change is applied per look.
  std::deque<InputEvent> pending_;
  // The last key typed came from text outside ASCII: more of it continues its word.
  bool typedText_ = false;
  // The paste in progress began while the screen was shown: the rest of it
  // goes in even while a resize hides the screen.
  bool pasteShown_ = false;
  // Whether the screen is hidden from this key or character.
  bool hiddenFrom(const InputEvent& e);
};

// ---- Opening and closing ----------------------------------------------------

bool TerminalBackend::open(const std::string& term, std::string& error) {
  TerminalFacts facts;
  if (!ProbeTerminal(term, fd_, facts)) {
    error = term.empty() ? "TERM is not set; set it to your terminal's type, e.g. xterm-256color"
                         : "unknown terminal type \"" + term + "\"; set TERM to your terminal's type";
    return false;
  }
  if (!facts.addressable) {
    error = "the terminal type \"" + term + "\" cannot place the cursor; set TERM to your terminal's type";
    return false;
  }
  if (tcgetattr(fd_, &saved_) != 0) {
    error = std::string("cannot read the terminal settings: ") + std::strerror(errno);
    return false;
  }
  // Our SIGWINCH handler is in place before ncurses starts.
  if (!sig::Install(fd_, saved_, facts.crashReset, error)) return false;
  if (!screen_.open(fd_, term, error)) {
    sig::Remove();
    tcsetattr(fd_, TCSANOW, &saved_);
    return false;
  }
  sig::SetEmergency(screen_.resetModes() + screen_.cursorReset() + facts.crashReset);
  decoder_ = InputDecoder(DecoderOptionsFromEnvironment());
  for (auto& [sequence, key] : facts.keyStrings) decoder_.addKeyString(std::move(sequence), key);
  mouse_ = facts.mouse;
  open_ = true;
  g_open = this;
  checkSize();
  return true;
}

void TerminalBackend::close() {
  if (!open_) return;
  open_ = false;
  screen_.close();
  drainInput();
  tcsetattr(fd_, TCSANOW, &saved_);
  sig::Remove();
  if (g_open == this) g_open = nullptr;
}

// Replies and keys still in flight must not reach the shell.
void TerminalBackend::drainInput() {
  char buf[256];
  pollfd p{fd_, POLLIN, 0};
  for (int rounds = 0; rounds < 64 && poll(&p, 1, 20) > 0 && (p.revents & POLLIN); ++rounds)
    if (read(fd_, buf, sizeof buf) <= 0) break;
  tcflush(fd_, TCIFLUSH);
}

void TerminalBackend::attach(Pc& pc) const {
  pc.video.colour = screen_.scheme() != ColourScheme::Mono;
  pc.video.mode = pc.video.colour ? kColourTextMode : kMonoTextMode;
  pc.mouse.present = mouse_;
  pc.mouse.buttonCount = mouse_ ? 3 : 0;
}

void TerminalBackend::checkSize() {
  winsize ws{};
  if (ioctl(fd_, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) return;
  screen_.resize(ws.ws_row, ws.ws_col);
}

// ---- Waiting for input, signals and suspending ------------------------------

bool TerminalBackend::pump(Pc& pc, int timeoutMs) {
  if (int held = sig::HeldEnding(); held != 0 && !sig::EndingsHeld()) endBy(held);
  if (!open_) {
    if (timeoutMs > 0) poll(nullptr, 0, timeoutMs);
    return false;
  }
  // Input already waiting goes first; the screen is sent only when the
  // program is about to wait.
  if (applyPending(pc)) return true;
  // A wait that follows a look which found nothing (the program checking
  // for keys typed ahead before it draws) does not look again first.
  const bool lookedJustNow = lookedEmpty_ && timeoutMs != 0;
  lookedEmpty_ = false;
  if (!lookedJustNow && collect(pc, 0)) return true;
  if (timeoutMs == 0) {
    lookedEmpty_ = true;
    return false;
  }
  screen_.present(pc);
  const bool forever = timeoutMs < 0;
  const int64_t deadline = monotonicMs() + (forever ? 0 : timeoutMs);
  for (;;) {
    const int64_t now = monotonicMs();
    if (!forever && now >= deadline) return false;
    // Nothing is due but what the caller asked for and a half-read sequence.
    int wait = forever ? -1 : static_cast<int>(deadline - now);
    if (int expiry = decoder_.msUntilExpiry(now); expiry >= 0)
      wait = wait < 0 ? std::max(expiry, 1) : std::min(wait, std::max(expiry, 1));
    if (collect(pc, wait)) return true;
    if (sig::HeldEnding() != 0) return false;  // the loop that holds it acts now
  }
}

void TerminalBackend::sleep(Pc& pc, int timeMs) {
  if (int held = sig::HeldEnding(); held != 0 && !sig::EndingsHeld()) endBy(held);
  if (!open_) {
    pump(pc, timeMs);
    return;
  }
  screen_.present(pc);
  const int64_t deadline = monotonicMs() + timeMs;
  for (int64_t now = monotonicMs(); now < deadline; now = monotonicMs()) collect(pc, static_cast<int>(deadline - now));
}

// Waits up to waitMs for the terminal or a signal, then queues what came.
bool TerminalBackend::collect(Pc& pc, int waitMs) {
  pollfd fds[2] = {{hungUp_ ? -1 : fd_, POLLIN, 0}, {sig::PipeFd(), POLLIN, 0}};
  if (poll(fds, 2, waitMs) < 0 && errno != EINTR) fds[0].revents = fds[1].revents = 0;
  if (fds[1].revents & POLLIN) handleSignals(pc);
  std::vector<InputEvent> events;
  if (open_ && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) readTerminal(events);
  decoder_.expire(monotonicMs(), events);
  return apply(pc, events);
}

void TerminalBackend::readTerminal(std::vector<InputEvent>& events) {
  char buf[4096];
  ssize_t n = read(fd_, buf, sizeof buf);
  if (n > 0) {
    decoder_.feed(std::string_view(buf, static_cast<std::size_t>(n)), monotonicMs(), events);
  } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
    hungUp_ = true;
    endBy(SIGHUP);  // the terminal is gone
  }
}

void TerminalBackend::handleSignals(Pc& pc) {
  for (int s : sig::Take()) {
    if (sig::IsEnding(s)) endBy(s);
    if (s == SIGTSTP) {
      suspend(pc);
    } else if (s == SIGWINCH || s == SIGCONT) {
      // A stop we did not see (SIGSTOP) may have let the shell change the modes.
      if (s == SIGCONT) screen_.reenter();
      checkSize();
      screen_.present(pc);
    }
  }
}

void TerminalBackend::endBy(int signal) {
  if (sig::EndingsHeld()) {
    sig::NoteEnding(signal);
    return;
  }
  close();
  sig::DieBy(signal);
}

void TerminalBackend::suspend(Pc& pc) {
  screen_.leave();
  sig::StopSelf();
  screen_.reenter();
  // The SIGCONT of this resume needs nothing more; an ending signal that
  // came while stopped still ends the program.
  for (int s : sig::Take())
    if (sig::IsEnding(s)) endBy(s);
  checkSize();
  screen_.present(pc);
}

// ---- Handing the input to the PC --------------------------------------------

bool TerminalBackend::apply(Pc& pc, const std::vector<InputEvent>& events) {
  pending_.insert(pending_.end(), events.begin(), events.end());
  return applyPending(pc);
}

bool TerminalBackend::hiddenFrom(const InputEvent& e) {
  if (e.paste == InputEvent::Paste::First) pasteShown_ = !screen_.tooSmall();
  if (e.paste == InputEvent::Paste::None) pasteShown_ = false;
  return screen_.tooSmall() && !(e.paste != InputEvent::Paste::None && pasteShown_);
}

bool TerminalBackend::applyPending(Pc& pc) {
  bool any = false;
  // While only the notice shows, the screen the user cannot see must not act:
  // keys and presses are dropped and the bell says so (once per batch). A
  // release still lets go of the button.
  bool refused = false;
  while (!pending_.empty()) {
    const InputEvent e = pending_.front();
    pending_.pop_front();
    switch (e.kind) {
      case InputEvent::Kind::Key:
        if (hiddenFrom(e)) {
          refused = true;
          break;
        }
        pc.keyboard.type(e.key);
        typedText_ = false;
        any = true;
        break;
      case InputEvent::Kind::Text: {
        // The characters in a row go through the conversion together, so a
        // word is romanized as a word.
        std::u32string run(1, e.text);
        while (!pending_.empty() && pending_.front().kind == InputEvent::Kind::Text &&
               pending_.front().pasted == e.pasted) {
          run += pending_.front().text;
          pending_.pop_front();
        }
        const bool hidden = hiddenFrom(e);
        if (hidden || !TypeForeignText(pc.keyboard, run, typedText_, e.pasted)) refused = true;
        typedText_ = !hidden;
        any = true;
        break;
      }
      case InputEvent::Kind::Refused:
        refused = true;
        typedText_ = false;
        break;
      case InputEvent::Kind::Mouse:
        if (screen_.tooSmall() && e.mouse.action == MouseReport::Action::Press) refused = true;
        if (mouse_ && pc.mouse.present && (!screen_.tooSmall() || e.mouse.action == MouseReport::Action::Release)) {
          applyMouse(pc, e.mouse);
          any = true;
          if (e.mouse.action != MouseReport::Action::Move) {
            if (refused) screen_.ringBell();
            return true;
          }
        }
        break;
      case InputEvent::Kind::Suspend:
        suspend(pc);
        break;
    }
  }
  if (refused) screen_.ringBell();
  return any;
}

void TerminalBackend::applyMouse(Pc& pc, const MouseReport& report) const {
  Mouse& m = pc.mouse;
  m.moveTo(screen_.pcRowOf(report.row), screen_.pcColOf(report.col));
  switch (report.action) {
    case MouseReport::Action::Press:
      m.buttons = static_cast<uint8_t>(m.buttons | report.button);
      break;
    case MouseReport::Action::Release:
      m.buttons = report.button == 0 ? 0 : static_cast<uint8_t>(m.buttons & ~report.button);
      break;
    case MouseReport::Action::Move:
      break;
  }
}

// ---- Opening the terminal for the program -----------------------------------

std::unique_ptr<TerminalBackend> OpenOn(int fd, bool ownsFd, const std::string& term, std::string& error) {
  if (g_open != nullptr) {
    error = "the terminal is already in use";
    if (ownsFd) ::close(fd);
    return nullptr;
  }
  auto backend = std::make_unique<TerminalBackend>(fd, ownsFd);
  if (!backend->open(term, error)) return nullptr;
  return backend;
}

}  // namespace

std::unique_ptr<Backend> OpenTerminalBackend(std::string& error) {
  std::setlocale(LC_ALL, "");
  if (!isatty(STDIN_FILENO)) {
    error = "standard input is not a terminal";
    return nullptr;
  }
  if (!isatty(STDOUT_FILENO)) {
    error = "standard output is not a terminal";
    return nullptr;
  }
  const char* term = std::getenv("TERM");
  int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    error = std::string("cannot open /dev/tty: ") + std::strerror(errno);
    return nullptr;
  }
  return OpenOn(fd, true, term != nullptr ? term : "", error);
}

std::unique_ptr<Backend> OpenTerminalBackendOn(int fd, const std::string& term, std::string& error) {
  return OpenOn(fd, false, term, error);
}

void AttachTerminal(Pc& pc) {
  if (g_open != nullptr) g_open->attach(pc);
}

void RestoreTerminal() {
  if (g_open != nullptr) g_open->close();
}

PresentStats TerminalStats() { return g_open != nullptr ? g_open->stats() : PresentStats{}; }

}  // namespace platform
