#pragma once
// The scripted backend: no terminal. A test queues events (keys, mouse
// presses, moves and releases, passing time, checks to run at a point of the
// session); the program takes them as it polls. Time is virtual: waiting
// advances the clock at once, so sessions are instant and deterministic.
// When the program waits for input and the script is exhausted, pump()
// throws ScriptExhausted, which the test harness catches: no test can hang.
#include <deque>
#include <functional>
#include <string>
#include <string_view>

#include "platform/pc.h"

namespace platform {

struct ScriptExhausted {};
// Thrown where the program would have ended by an ending signal (hangup,
// terminate, interrupt) that the script sent.
struct ScriptEnded {
  int signal = 0;
};

struct ScriptedOptions {
  bool colour = true;       // colour display (video mode 3); false: monochrome (mode 7)
  int mouseButtons = 2;     // 0: no mouse
  int64_t startWallMs = 1797759000000;  // 2026-12-20 09:30:00 UTC
};

class ScriptedBackend : public Backend {
 public:
  explicit ScriptedBackend(ScriptedOptions options = {});

  // Sets up the PC's video and mouse as this backend's display and mouse are.
  void attach(Pc& pc) const;

  // Script building. Keys are typed in order; each mouse event is one report.
  void key(Key key);
  void mouseDown(int button, int row, int col);  // button: 1 left, 2 right, 4 middle
  void mouseMove(int row, int col);
  void mouseUp(int button);
  // Bytes as a UTF-8 terminal sends them (typed text, a bracketed paste),
  // through the terminal's decoder and text conversion; what the terminal
  // would refuse with its bell counts in bells().
  void terminalBytes(std::string bytes);
  void wait(int ms);                         // time passes with no input
  void call(std::function<void()> check);   // runs when the program reaches this point of the script
  // An ending signal reaches the program: it ends at once (ScriptEnded), or,
  // while a loop holds endings, as soon as that loop lets go.
  void endingSignal(int sig);
  bool exhausted() const { return events_.empty(); }
  std::size_t pending() const { return events_.size(); }

  void present(const Pc& pc) override;
  bool pump(Pc& pc, int timeoutMs) override;
  void sleep(Pc& pc, int timeMs) override;
  int64_t monotonicMs() const override { return nowMs_; }
  int64_t wallClockMs() const override { return options_.startWallMs + nowMs_; }

  int presents() const { return presents_; }
  int bells() const { return bells_; }
  // Runs at every present with the screen as the display would show it.
  void onPresent(std::function<void(const Pc&)> watcher) { presentWatcher_ = std::move(watcher); }

 private:
  enum class Kind { Key, Bytes, Down, Move, Up, Wait, Call, Ending };
  struct Event {
    Kind kind = Kind::Wait;
    Key key{};
    std::string bytes;
    int button = 0, row = 0, col = 0, ms = 0;
    std::function<void()> check;
  };
  static Event make(Kind kind);
  static void endIfLetGo();
  void typeBytes(Pc& pc, const std::string& bytes);
  ScriptedOptions options_;
  std::deque<Event> events_;
  int64_t nowMs_ = 0;
  int presents_ = 0;
  int bells_ = 0;
  bool typedText_ = false;  // the last key came from text outside ASCII
  std::function<void(const Pc&)> presentWatcher_;
};

}  // namespace platform
