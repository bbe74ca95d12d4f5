#include "services/sound.h"

#include <array>
#include <cmath>
#include <span>

#include "platform/pc.h"

namespace {

struct Note {
  int hertz;
  int ticks;  // duration in timer ticks
};

constexpr Note kEffect1[] = {{300, 3}, {250, 1}, {200, 3}, {300, 5}};
constexpr Note kEffect2[] = {{50, 7}, {32000, 2}, {70, 4}, {110, 4}, {50, 8}};
constexpr Note kEffect3[] = {{136, 10}};
constexpr Note kEffect4[] = {{500, 4}, {32000, 1}, {400, 6}};
constexpr Note kEffect5[] = {{680, 1}, {530, 1}, {680, 1}, {580, 1}};
constexpr Note kEffect6[] = {{150, 6}};
constexpr Note kEffect7[] = {{350, 6}};
constexpr Note kEffect8[] = {{550, 6}};
constexpr Note kEffect9[] = {{750, 6}};
constexpr Note kEffect10[] = {{850, 6}};
constexpr Note kEffect11[] = {{884, 1}, {702, 1}};

constexpr std::array<std::span<const Note>, 11> kEffects = {
    kEffect1, kEffect2, kEffect3, kEffect4, kEffect5, kEffect6, kEffect7, kEffect8, kEffect9, kEffect10, kEffect11,
};

// The PIT cannot sound tones below this.
constexpr int kLowestTone = 19;
constexpr double kTicksPerSecond = 1193180.0 / 65536.0;

// Sleeps until the timer tick count changes: the start of the next tick.
void WaitForNextTick() {
  platform::Pc& pc = platform::pc();
  const long start = pc.ticks();
  while (pc.ticks() == start) {
    double nextBoundary = static_cast<double>(start + 1) / kTicksPerSecond;
    double ms = std::ceil((nextBoundary - pc.secondsSinceMidnight()) * 1000.0);
    // Past midnight the count starts again from 0 and differs at once.
    pc.sleepMs(ms < 1.0 ? 1 : static_cast<int>(ms));
  }
}

void WaitTicks(int ticks) {
  for (int k = 0; k < ticks; ++k) WaitForNextTick();
}

}  // namespace

void PlaySound(int effect) {
  WaitForNextTick();
  // The speaker switch is off from start-up and nothing turns it on, so no
  // tone is ever set: each note's time passes in silence.
  if (effect < 1 || effect > static_cast<int>(kEffects.size())) return;
  for (const Note& note : kEffects[static_cast<std::size_t>(effect - 1)]) {
    if (note.hertz < kLowestTone) continue;
    WaitTicks(note.ticks);
  }
}
