#pragma once
// The emulated PC: video cells, keyboard buffer, mouse, clock and printer
// port as plain objects, connected to the world by a Backend (the terminal
// for the program, a script for tests). There is one Pc per process, reached
// through pc(), like the hardware it stands for; tests install a fresh one.
#include <array>
#include <cstdint>
#include <ctime>
#include <deque>
#include <memory>
#include <vector>

namespace platform {

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenCols = 80;

// Video modes as the PC numbers them. Graphic modes only ever appear in tests.
inline constexpr int kColourTextMode = 3;
inline constexpr int kMonoTextMode = 7;

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
  bool operator==(const Cell&) const = default;
};

struct Cursor {
  int row = 1;  // 1-based
  int col = 1;
  bool visible = true;
  int top = 6;  // scan lines of the shape; top > bottom or top >= 32 means hidden
  int bottom = 7;
  bool operator==(const Cursor&) const = default;
};

class Video {
 public:
  // Cell at 1-based row and column. Invariant: 1 <= row <= kScreenRows, 1 <= col <= kScreenCols.
  Cell& at(int row, int col) { return cells_[static_cast<std::size_t>((row - 1) * kScreenCols + (col - 1))]; }
  const Cell& at(int row, int col) const { return cells_[static_cast<std::size_t>((row - 1) * kScreenCols + (col - 1))]; }
  // Cell by number in reading order, 0-based.
  Cell& cell(int index) { return cells_[static_cast<std::size_t>(index)]; }
  const Cell& cell(int index) const { return cells_[static_cast<std::size_t>(index)]; }

  void clear(uint8_t attr);  // every cell a space in attr

  int mode = kColourTextMode;  // current video mode
  bool colour = true;          // the display shows colours
  Cursor cursor;

 private:
  std::array<Cell, kScreenRows * kScreenCols> cells_{};
};

// One key of the keyboard buffer. `shift` holds the Shift/Ctrl/Alt bits
// (low four bits of the shift byte) that were down when the key was typed.
struct Key {
  uint8_t scan = 0;
  uint8_t ch = 0;
  uint8_t shift = 0;
  bool operator==(const Key&) const = default;
};

class Keyboard {
 public:
  // A key typed by the user. Typed keys are never dropped (a paste may be long).
  // An Ins key toggles the Insert bit, as the keyboard firmware does.
  void type(Key key);

  bool empty() const { return queue_.empty(); }
  std::size_t size() const { return queue_.size(); }
  // Looks at the next key without removing it; false when none is waiting.
  bool peek(Key& key) const;
  // Removes and returns the next key. Precondition: !empty().
  Key take();
  void clear() { queue_.clear(); }
  // Replaces the whole buffer in one step (StuffKeys); the Insert bit is not touched.
  void refill(const std::vector<Key>& keys);

  // The shift byte: toggles (Scroll, Num, Caps, Insert) and, while a key is
  // waiting, the modifier bits that came with it.
  uint8_t shiftByte() const;
  uint8_t toggles() const { return toggles_; }
  void setToggles(uint8_t bits) { toggles_ = bits & 0xF0; }

  // While false, Ctrl+Break must not stop the program (the field editor
  // clears it). On this platform no key ever stops the program; the flag is
  // kept so the field editor's contract can be checked.
  bool breakEnabled = true;

 private:
  std::deque<Key> queue_;
  uint8_t toggles_ = kNumLockDefault;
  static constexpr uint8_t kNumLockDefault = 0x20;
};

struct Rect {
  int top = 1, left = 1, bottom = kScreenRows, right = kScreenCols;
};

struct Mouse {
  bool present = false;
  int buttonCount = 0;
  int row = 1;  // pointer cell, 1-based, always on the screen
  int col = 1;
  uint8_t buttons = 0;  // 1 left, 2 right, 4 middle
  bool pointerVisible = false;  // the driver shows the pointer
  Rect confine;                 // the pointer stays inside

  // Puts the pointer on the cell nearest (row, col) inside `confine` and the
  // screen; an upside-down or off-screen rectangle still leaves it on a cell.
  void moveTo(int toRow, int toCol);
};

class Pc;

// Connects the emulated PC to the world.
class Backend {
 public:
  virtual ~Backend() = default;
  // Makes the real display show the video cells and the cursor.
  virtual void present(const Pc& pc) = 0;
  // Moves pending real input into the keyboard buffer and the mouse state,
  // waiting at most timeoutMs for some to arrive (presenting first if it
  // has to wait). Returns true when anything arrived. A timeout of 0 is a
  // look without waiting; a negative one waits until input (or a signal the
  // backend acts on) arrives, with no wake-up in between.
  virtual bool pump(Pc& pc, int timeoutMs) = 0;
  // Lets timeMs pass without waiting for input (sound effects, pauses);
  // input arriving meanwhile is queued, not lost.
  virtual void sleep(Pc& pc, int timeMs) = 0;
  // Monotonic milliseconds.
  virtual int64_t monotonicMs() const = 0;
  // Wall-clock milliseconds since the Unix epoch.
  virtual int64_t wallClockMs() const = 0;
};

class Pc {
 public:
  explicit Pc(std::unique_ptr<Backend> backend);
  Pc(const Pc&) = delete;
  Pc& operator=(const Pc&) = delete;

  Video video;
  Keyboard keyboard;
  Mouse mouse;

  Backend& backend() { return *backend_; }
  // Unique for each Pc made in this process; lets module state notice a fresh PC.
  uint64_t serial() const { return serial_; }

  // Brings input up to date for a poller that found nothing to do: presents
  // the screen and blocks until input arrives, so loops that spin on the
  // keyboard and mouse cost nothing at rest. A poller that has something due
  // (a timeout of its own) passes the milliseconds left; it gets control
  // back by then at the latest.
  void waitForInput(int maxWaitMs = -1);
  // Brings input up to date without waiting, or waiting a few ms while a
  // mouse button is held (loops that track a drag then burn no CPU).
  void refreshInput();
  // Lets time pass (queueing input).
  void sleepMs(int ms);
  // Makes the real display show the screen now. Called before a step that
  // may block for long (a printer, a slow device), so that what was drawn
  // before it is what the user sees meanwhile.
  void presentNow() { backend_->present(*this); }

  int64_t monotonicMs() const { return backend_->monotonicMs(); }
  // Local time and date of the wall clock.
  std::tm localTime() const;
  // Timer ticks since midnight, 18.2 per second.
  long ticks() const;
  // Seconds since midnight, with millisecond resolution.
  double secondsSinceMidnight() const;

 private:
  std::unique_ptr<Backend> backend_;
  uint64_t serial_;
};

// The PC of this process. Precondition: one is installed.
Pc& pc();
bool pcInstalled();

// Installs a PC for the lifetime of this object (the program's main or one test).
class PcInstallation {
 public:
  explicit PcInstallation(std::unique_ptr<Backend> backend);
  ~PcInstallation();
  PcInstallation(const PcInstallation&) = delete;
  PcInstallation& operator=(const PcInstallation&) = delete;
  Pc& get() { return *pc_; }
  const Pc& get() const { return *pc_; }

 private:
  std::unique_ptr<Pc> pc_;
  Pc* previous_;
};

// Private state of a module (the services' block table, a widget's kept
// state) that belongs to the installed PC: get() hands out a fresh T whenever
// a different PC has been installed since the last call, so every test and
// every run starts from the state at load. While no PC is installed (a test
// of a part below the screen) the state is that of "no PC", fresh again once
// a PC has come and gone.
template <class T>
class PcState {
 public:
  T& get() {
    const uint64_t current = pcInstalled() ? pc().serial() : 0;  // serials start at 1
    if (current != owner_) {
      value_ = T{};
      owner_ = current;
    }
    return value_;
  }

 private:
  T value_{};
  uint64_t owner_ = 0;
};

// Hooks run when the program ends (the services' clean-up), newest first.
// Registered once per installed Pc; run by ~PcInstallation.
void AtProgramEnd(void (*hook)());

}  // namespace platform
