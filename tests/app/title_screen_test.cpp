/*
 * Runs the title screen in a scripted session: checks queued with then() see the box while the
 * program waits for its key, and checks after run() see the cleared screen Enter left.
 */
#include <gtest/gtest.h>

#include "app/penwright.h"
#include "tests/support/session.h"

using testing_support::Session;

TEST(TitleScreen, ShowsTheTitleBoxUntilAKeyThenClearsToLightGrey) {
  Session s;
  s.then([&] {
    EXPECT_EQ(s.text(12, 33, 14), "PENWRIGHT V1.1");
    EXPECT_EQ(s.ch(10, 25), 0xDA);
    EXPECT_EQ(s.ch(14, 55), 0xD9);
    EXPECT_EQ(s.attr(10, 25), 0x34);
    EXPECT_EQ(s.attr(12, 33), 0x30);
    EXPECT_EQ(s.attr(1, 1), 0x13);
    EXPECT_EQ(s.attr(15, 27), 0x08);  // shadow below, shifted right by 2
  });
  s.key(testing_support::Enter);
  ASSERT_TRUE(s.run([] { RunPenwright(); }));
  EXPECT_EQ(s.attr(12, 33), 0x07);
  EXPECT_EQ(s.ch(12, 33), ' ');
}
