#include "services/sound.h"

#include <gtest/gtest.h>

#include "tests/support/session.h"

namespace {

using testing_support::Session;

// Each effect waits for the next tick boundary, then the sum of its notes'
// durations in timer ticks; the speaker stays off, so only time passes.
TEST(Sound, EffectsLastTheirTicksInVirtualTime) {
  struct Case {
    int effect;
    long ticks;  // after the first boundary
  };
  const Case cases[] = {
      {1, 12}, {2, 25}, {3, 10}, {4, 11}, {5, 4}, {6, 6}, {7, 6}, {8, 6}, {9, 6}, {10, 6}, {11, 2},
      {0, 0},  {12, 0}, {-1, 0},  // not in the table: nothing plays
  };
  for (const Case& c : cases) {
    Session s;
    const long start = s.pc().ticks();
    PlaySound(c.effect);
    EXPECT_EQ(s.pc().ticks() - start, c.ticks + 1) << "effect " << c.effect;
  }
}

// Effect 11, the warning sound, from any phase of the tick: 110 to 165 ms.
TEST(Sound, WarningSoundTakesTwoTicksAfterTheNextBoundary) {
  for (int64_t phaseMs = 0; phaseMs < 60; phaseMs += 3) {
    Session s(platform::ScriptedOptions{.startWallMs = 1797759000000 + phaseMs});
    const int64_t before = s.pc().monotonicMs();
    PlaySound(11);
    const int64_t elapsed = s.pc().monotonicMs() - before;
    EXPECT_GE(elapsed, 109) << "phase " << phaseMs;  // tick boundaries fall between whole milliseconds
    EXPECT_LE(elapsed, 166) << "phase " << phaseMs;
  }
}

}  // namespace
