#pragma once
// The harness of the reliability campaign: the whole program on a data
// directory of its own, driven by a simulated user who acts only when the
// program waits for input and looks at the screen first (so a box that
// nobody planned for is read and answered instead of eating the next key),
// and a fault hook on the platform's file layer that counts the calls, stops
// the program dead at one of them or fails it with an errno.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/pc.h"
#include "platform/safe_file.h"

namespace campaign {

// A directory of its own, the current directory while this lives.
class DataDir {
 public:
  DataDir();
  ~DataDir();
  DataDir(const DataDir&) = delete;
  DataDir& operator=(const DataDir&) = delete;

  void write(const std::string& name, const std::string& bytes) const;
  // Every entry by name: a regular file's bytes; anything else as a marker.
  std::map<std::string, std::string> files() const;
  // Makes the directory hold exactly `files` (regular files only).
  void restore(const std::map<std::string, std::string>& files) const;

 private:
  std::string previous_;
  std::string path_;
};

using Files = std::map<std::string, std::string>;
std::string Describe(const Files& files);

// The screen as the user sees it.
class Screen {
 public:
  explicit Screen(const platform::Pc& pc) : pc_(pc) {}
  std::string text(int row, int col, int length) const;
  std::string row(int r) const { return text(r, 1, 80); }
  // The first row (1..25) holding `needle` within columns first..last, or 0.
  int find(const std::string& needle, int first = 1, int last = 80) const;
  std::string all() const;

 private:
  const platform::Pc& pc_;
};

// One thing the user does once the screen is ready for it.
struct Step {
  std::string what;
  std::function<bool(const Screen&)> ready;
  std::function<std::vector<platform::Key>(const Screen&)> keys;
  std::function<void()> onStart;  // runs just before the keys go in
  // When this holds instead, the step is not needed (what it would do is
  // already done) and the user goes on with the next one.
  std::function<bool(const Screen&)> skip;
};

std::vector<platform::Key> Typed(const std::string& text);
std::vector<platform::Key> operator+(std::vector<platform::Key> a, const std::vector<platform::Key>& b);
// A key by scan and character code, as the keyboard buffer holds it.
platform::Key K(uint8_t scan, uint8_t ch, uint8_t shift = 0);

// What the file hook does with the calls it sees while armed.
struct Fault {
  enum class Mode { Count, Kill, FailOnce, FailFromThen } mode = Mode::Count;
  int at = 0;      // the call (1-based, from arming) that is killed or failed
  int error = 0;   // the errno of a failure
};

struct FileCall {
  platform::FileOp op;
  std::string path;
};

// The file hook, armed and disarmed by steps.
class FaultHook {
 public:
  void arm(Fault fault);
  void disarm() { armed_ = false; }
  const std::vector<FileCall>& calls() const { return calls_; }
  bool fired() const { return fired_; }
  int operator()(platform::FileOp op, const std::string& path);

 private:
  Fault fault_;
  bool armed_ = false;
  bool fired_ = false;
  bool dead_ = false;
  std::vector<FileCall> calls_;
};

// Thrown by the hook: the process "dies" at that call.
struct Killed {};

struct RunResult {
  bool ended = false;   // the program ran to its end
  bool killed = false;  // stopped dead by the hook
  bool stuck = false;   // waited with nothing the user could do
  int stepsDone = 0;
  std::vector<std::string> boxes;  // the text of every box the user answered
  std::string screen;              // the screen when it stopped
};

// Runs a subcommand's work in the current directory on a fresh PC (the fault
// hook belongs to one): its exit status, or killed.
struct CommandResult {
  int status = -1;
  bool killed = false;
};
CommandResult RunCommand(const std::function<int()>& command, FaultHook* hook);

// Starts the program in the current directory with a fresh PC and plays the
// steps; a box on the screen is read and answered with ESC before any step.
RunResult RunProgram(const std::vector<Step>& steps, FaultHook* hook = nullptr);
// The same, filling `result` as the run goes (steps may look at it).
void RunProgramInto(const std::vector<Step>& steps, FaultHook* hook, RunResult& result);

}  // namespace campaign
