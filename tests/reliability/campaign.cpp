/*
 * Runs the whole program or one subcommand in-process, with a simulated user at the keyboard and a
 * fault hook on file calls. RunProgramInto installs a UserBackend, and whenever the program waits
 * with nothing queued, the backend reads the screen through Screen and queues the keys of the next
 * fitting Step. FaultHook counts, fails or kills file calls; a kill is a Killed exception that
 * unwinds to the runner, which turns it into a result flag. A DataDir must be alive first, since
 * the program works in the current directory.
 */
#include "tests/reliability/campaign.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "app/screens/penwright.h"
#include "platform/keycodes.h"
#include "platform/terminal/scripted_backend.h"

namespace campaign {
namespace fs = std::filesystem;

// The old directory is noted before the change, so nested objects, destroyed in reverse order,
// each lead back to the enclosing one.
DataDir::DataDir() : previous_(fs::current_path().string()) {
  std::string pattern = (fs::temp_directory_path() / "penwright-campaign-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
  fs::current_path(path_);
}

DataDir::~DataDir() {
  // The error_code overloads keep the destructor from throwing. The process leaves the directory
  // before it is removed.
  std::error_code ec;
  fs::current_path(previous_, ec);
  fs::remove_all(path_, ec);
}

void DataDir::write(const std::string& name, const std::string& bytes) const {
  std::ofstream out(fs::path(path_) / name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

Files DataDir::files() const {
  Files files;
  for (const auto& entry : fs::directory_iterator(path_)) {
    const std::string name = entry.path().filename().string();
    // Links are tested first because is_regular_file follows them and would report the target's
    // type.
    if (entry.is_symlink()) {
      files[name] = "<symbolic link>";
    } else if (entry.is_regular_file()) {
      std::ifstream in(entry.path(), std::ios::binary);
      std::ostringstream bytes;
      bytes << in.rdbuf();
      files[name] = bytes.str();
    } else {
      files[name] = "<not a regular file>";
    }
  }
  return files;
}

void DataDir::restore(const Files& files) const {
  for (const auto& entry : fs::directory_iterator(path_)) fs::remove_all(entry.path());
  for (const auto& [name, bytes] : files) write(name, bytes);
}

std::string Describe(const Files& files) {
  std::string text;
  for (const auto& [name, bytes] : files) text += "  " + name + " (" + std::to_string(bytes.size()) + " bytes)\n";
  return text;
}

std::string Screen::text(int row, int col, int length) const {
  std::string out;
  for (int c = col; c < col + length && c <= platform::kScreenCols; ++c)
    out.push_back(static_cast<char>(pc_.video.at(row, c).ch));
  return out;
}

int Screen::find(const std::string& needle, int first, int last) const {
  // Rows count from 1, which leaves 0 free for "not found". Text broken across two rows does not
  // match.
  for (int r = 1; r <= platform::kScreenRows; ++r)
    if (text(r, first, last - first + 1).find(needle) != std::string::npos) return r;
  return 0;
}

std::string Screen::all() const {
  std::string out;
  for (int r = 1; r <= platform::kScreenRows; ++r) out += row(r) + "\n";
  return out;
}

platform::Key K(uint8_t scan, uint8_t ch, uint8_t shift) { return platform::Key{scan, ch, shift}; }

std::vector<platform::Key> Typed(const std::string& text) {
  std::vector<platform::Key> keys;
  for (char c : text) {
    const auto ch = static_cast<uint8_t>(c);
    keys.push_back(K(platform::ScanCodeOfChar(ch), ch, platform::IsShiftedChar(ch) ? platform::kLeftShift : 0));
  }
  return keys;
}

std::vector<platform::Key> operator+(std::vector<platform::Key> a, const std::vector<platform::Key>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Clearing the calls restarts the numbering at 1. dead_ is left alone, so a hook that has killed
// stays dead even when armed again.
void FaultHook::arm(Fault fault) {
  fault_ = fault;
  armed_ = true;
  fired_ = false;
  calls_.clear();
}

int FaultHook::operator()(platform::FileOp op, const std::string& path) {
  // Tested before armed_, so destructors that touch files while Killed unwinds get an error, even
  // after disarm().
  if (dead_) return EIO;  // nothing runs after the kill
  if (!armed_) return 0;
  calls_.push_back({op, path});
  // The call is recorded before it is counted, so the first is 1. With at = 3, calls 1 and 2 pass;
  // FailOnce fails only call 3, FailFromThen fails 3, 4 and so on.
  const int n = static_cast<int>(calls_.size());
  switch (fault_.mode) {
    case Fault::Mode::Count: return 0;
    case Fault::Mode::Kill:
      if (n != fault_.at) return 0;
      fired_ = dead_ = true;
      throw Killed{};
    case Fault::Mode::FailOnce:
      if (n != fault_.at) return 0;
      fired_ = true;
      return fault_.error;
    case Fault::Mode::FailFromThen:
      if (n < fault_.at) return 0;
      fired_ = true;
      return fault_.error;
  }
  return 0;
}

namespace {

constexpr int kPatience = 50;  // idle waits with nothing to do before the user gives up
constexpr int kBoxTextCol = 15;
constexpr int kBoxTextWidth = 52;
constexpr char kBoxPrompt[] = "Press any key to continue";

std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
  return text;
}

// The user: acts only when the program waits with nothing queued.
class UserBackend : public platform::ScriptedBackend {
 public:
  // Both arguments are kept by reference and must outlive the backend.
  UserBackend(const std::vector<Step>& steps, RunResult& result) : steps_(steps), result_(result) {}

  bool pump(platform::Pc& pc, int timeoutMs) override {
    // A timeout of 0 is a mere poll, during which the user does nothing.
    if (timeoutMs != 0 && exhausted()) act(pc);  // a wait, bounded or not
    return ScriptedBackend::pump(pc, timeoutMs);
  }

 private:
  void act(const platform::Pc& pc) {
    const Screen screen(pc);
    if (const int prompt = screen.find(kBoxPrompt, kBoxTextCol, kBoxTextCol + kBoxTextWidth)) {
      std::string text;
      // The message starts at row 11 and stops two rows above the prompt: with the prompt on row
      // 15, rows 11 to 13 are joined by spaces and row 14 is left out.
      for (int r = 11; r < prompt - 1; ++r) {
        const std::string line = Trimmed(screen.text(r, kBoxTextCol, kBoxTextWidth));
        text += (text.empty() ? "" : " ") + line;
      }
      result_.boxes.push_back(text);
      key(K(platform::scan::Esc, 27));
      return;
    }
    bool acted = false;
    // Several steps may pass on one screen: skipped ones and those without keys. A step that sends
    // keys ends the loop, because the next must judge the screen those keys produce.
    while (next_ < steps_.size()) {
      const Step& step = steps_[next_];
      const bool ready = step.ready(screen);
      if (!ready && !(step.skip && step.skip(screen))) break;
      // Advanced before onStart runs, so a callback looking at the result finds its own step
      // counted.
      ++next_;
      result_.stepsDone = static_cast<int>(next_);
      acted = true;
      if (!ready) continue;
      if (step.onStart) step.onStart();
      const std::vector<platform::Key> keys = step.keys ? step.keys(screen) : std::vector<platform::Key>{};
      for (const platform::Key& k : keys) key(k);
      if (!keys.empty()) break;
    }
    // Steps that queued nothing still count as an idle wait; only queued input resets the
    // patience.
    if (acted && !exhausted()) {
      idle_ = 0;
      return;
    }
    if (++idle_ > kPatience) return;  // nothing queued: the run ends as stuck
    wait(100);
  }

  const std::vector<Step>& steps_;
  RunResult& result_;
  std::size_t next_ = 0;
  int idle_ = 0;
};

}  // namespace

CommandResult RunCommand(const std::function<int()>& command, FaultHook* hook) {
  CommandResult result;
  platform::PcInstallation installation(std::make_unique<platform::ScriptedBackend>());
  // The lambda keeps the caller's pointer, so the hook is taken out again before returning.
  if (hook != nullptr)
    platform::SetFileFaultHook([hook](platform::FileOp op, const std::string& path) { return (*hook)(op, path); });
  try {
    result.status = command();
  } catch (const Killed&) {
    result.killed = true;
  }
  platform::SetFileFaultHook(nullptr);
  return result;
}

RunResult RunProgram(const std::vector<Step>& steps, FaultHook* hook) {
  RunResult result;
  RunProgramInto(steps, hook, result);
  return result;
}

void RunProgramInto(const std::vector<Step>& steps, FaultHook* hook, RunResult& result) {
  auto backend = std::make_unique<UserBackend>(steps, result);
  // Ownership moves to the installation, so this pointer is valid only while that lives. Attaching
  // has to wait until the installation has a PC to give.
  UserBackend* user = backend.get();
  platform::PcInstallation installation(std::move(backend));
  user->attach(installation.get());
  if (hook != nullptr)
    platform::SetFileFaultHook([hook](platform::FileOp op, const std::string& path) { return (*hook)(op, path); });
  try {
    RunPenwright();
    result.ended = true;
  } catch (const Killed&) {
    result.killed = true;
  } catch (const platform::ScriptExhausted&) {
    result.stuck = true;
  }
  // Read while the installation still holds the PC, so a killed or stuck run also shows its last
  // screen.
  result.screen = Screen(installation.get()).all();
  platform::SetFileFaultHook(nullptr);
}

}  // namespace campaign
