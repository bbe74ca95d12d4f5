/*
 * Runs the emulated PC's keyboard queue, mouse and clock on top of a Backend. Input comes in when
 * waitForInput, refreshInput or sleepMs hands the Pc to the backend; callers then read the queue
 * and the mouse. A PcInstallation makes its Pc the one pc() returns and, when destroyed, runs the
 * end hooks before putting the former one back.
 */
#include "platform/pc.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "platform/keycodes.h"

namespace platform {
namespace {

Pc* g_pc = nullptr;
std::vector<void (*)()> g_endHooks;

}  // namespace

void Video::clear(uint8_t attr) {
  for (Cell& c : cells_) c = Cell{' ', attr};
}

void Keyboard::type(Key key) {
  if (key.scan == scan::Ins && (key.ch == 0 || key.ch == kGreyKey)) toggles_ ^= kInsertOn;
  queue_.push_back(key);
}

bool Keyboard::peek(Key& key) const {
  if (queue_.empty()) return false;
  key = queue_.front();
  return true;
}

Key Keyboard::take() {
  assert(!queue_.empty());
  Key k = queue_.front();
  queue_.pop_front();
  return k;
}

void Keyboard::refill(const std::vector<Key>& keys) { queue_.assign(keys.begin(), keys.end()); }

uint8_t Keyboard::shiftByte() const {
  uint8_t bits = toggles_;
  if (!queue_.empty()) bits = static_cast<uint8_t>(bits | (queue_.front().shift & 0x0F));
  return bits;
}

void Mouse::moveTo(int toRow, int toCol) {
  auto keep = [](int value, int lo, int hi, int limit) {
    // lo is brought onto the screen first, then hi to no less than lo, because std::clamp needs lo
    // <= hi. With top 20 and bottom 10 both become 20, and the pointer lands on row 20.
    lo = std::clamp(lo, 1, limit);
    hi = std::clamp(hi, lo, limit);
    return std::clamp(value, lo, hi);
  };
  row = keep(toRow, confine.top, confine.bottom, kScreenRows);
  col = keep(toCol, confine.left, confine.right, kScreenCols);
}

Pc::Pc(std::unique_ptr<Backend> backend) : backend_(std::move(backend)) {
  static uint64_t nextSerial = 1;
  serial_ = nextSerial++;
}

// A wait of 0 is raised to 1: the backend takes 0 as a look without waiting, and a polling loop
// would spin.
void Pc::waitForInput(int maxWaitMs) { backend_->pump(*this, maxWaitMs < 0 ? -1 : std::max(maxWaitMs, 1)); }

void Pc::refreshInput() {
  // A held button is followed closely: drags and the scroll bar's repeat
  // are due while it is down.
  constexpr int kHeldButtonWaitMs = 5;
  backend_->pump(*this, mouse.buttons != 0 ? kHeldButtonWaitMs : 0);
}

void Pc::sleepMs(int ms) {
  if (ms > 0) backend_->sleep(*this, ms);
}

std::tm Pc::localTime() const {
  std::time_t seconds = static_cast<std::time_t>(backend_->wallClockMs() / 1000);
  std::tm t{};
  localtime_r(&seconds, &t);
  return t;
}

double Pc::secondsSinceMidnight() const {
  std::tm t = localTime();
  double ms = static_cast<double>(backend_->wallClockMs() % 1000);
  return t.tm_hour * 3600.0 + t.tm_min * 60.0 + t.tm_sec + ms / 1000.0;
}

long Pc::ticks() const {
  // The PC timer runs at 1193180 / 65536 ticks per second.
  return static_cast<long>(std::floor(secondsSinceMidnight() * 1193180.0 / 65536.0));
}

Pc& pc() {
  assert(g_pc != nullptr);
  return *g_pc;
}

bool pcInstalled() { return g_pc != nullptr; }

PcInstallation::PcInstallation(std::unique_ptr<Backend> backend)
    : pc_(std::make_unique<Pc>(std::move(backend))), previous_(g_pc) {
  g_pc = pc_.get();
}

PcInstallation::~PcInstallation() {
  while (!g_endHooks.empty()) {
    // Taken off the list before it runs, so a hook may register another, which this loop then runs
    // too. g_pc is still set, so hooks can call pc().
    auto hook = g_endHooks.back();
    g_endHooks.pop_back();
    hook();
  }
  g_pc = previous_;
}

void AtProgramEnd(void (*hook)()) {
  for (auto h : g_endHooks)
    if (h == hook) return;
  g_endHooks.push_back(hook);
}

}  // namespace platform
