// A paste into a text that cannot take it: one refusal ends the flood, the
// rest of the paste is dropped, and ESC, F1 or a click after it act at once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/keycodes.h"
#include "platform/pc.h"
#include "tests/editor/editor_harness.h"

namespace {

using editor_testing::EditRun;
using editor_testing::Outcome;
using editor_testing::RunEditor;

// The letter screen's array with every line in use, each line one short of
// the margin: the first pasted character fits, the second needs a line.
std::vector<std::string> FullLetter() {
  return std::vector<std::string>(1300, std::string(74, 'w'));
}

std::string Paste(std::size_t bytes) {
  std::string paste;
  while (paste.size() < bytes) paste += "pasted words, and more of them\r";
  paste.resize(bytes);
  return paste;
}

TEST(RefusedFlood, EndsWithOneRefusalAndTheKeysAfterItAct) {
  struct Case {
    const char* name;
    std::size_t pasteBytes;
    const char* after;  // the key pressed after the paste
    bool saved;         // the editor ended with F1
  };
  const Case cases[] = {
      {"ESC after 200 characters", 200, "{Esc}", false},
      {"ESC after 100 KB", 100'000, "{Esc}", false},
      {"F1 after 100 KB", 100'000, "{F1}", true},
      {"a right click after 200 characters", 200, "{rclick:10,10}", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::Session s;
    std::string keys;
    for (char ch : Paste(c.pasteBytes)) keys += ch == '\r' ? std::string("{Enter}") : std::string(1, ch);
    Outcome out = RunEditor(s, EditRun{FullLetter(), 1300, 75, true}, keys + c.after);
    ASSERT_TRUE(out.returned);
    EXPECT_LT(out.elapsedMs, 1000);
    EXPECT_EQ(out.refusals, 1);
    EXPECT_EQ(out.ctx.ScanOrCol, c.saved ? 59 : 1);
    EXPECT_EQ(out.handedBack[1], "p" + std::string(74, 'w'));
    EXPECT_EQ(out.handedBack[2], std::string(74, 'w'));
    EXPECT_EQ(out.ctx.LastIndex, 1300);
  }
}

// A key typed after a pause is not part of the paste before it: it is acted
// on (here refused on its own), and a cursor key ends the dropping at once.
TEST(RefusedFlood, APauseOrACursorKeyEndsTheDropping) {
  testing_support::Session s;
  editor_testing::QueueKeys(s, "{End}abc");
  s.wait(500);
  editor_testing::QueueKeys(s, "d");
  Outcome out = RunEditor(s, EditRun{FullLetter(), 1300, 75, true}, "ef{Down}{Home}{Del}gh");
  ASSERT_TRUE(out.returned);
  EXPECT_EQ(out.refusals, 2);  // b and d; c, e and f dropped with them
  EXPECT_EQ(out.handedBack[1], std::string(74, 'w') + "a");
  EXPECT_EQ(out.handedBack[2], "gh" + std::string(73, 'w'));
}

// Refused keys waiting in the keyboard buffer (the letter screen stuffs six
// PgDn into it) take no time: on a short text the first PgDn goes to the
// last line and every one after it is refused; six refusals cost what one
// costs.
TEST(RefusedFlood, RefusedKeysInTheBufferTakeNoTime) {
  auto run = [](int pageDowns) {
    testing_support::Session s;
    s.then([pageDowns] {
      std::vector<platform::Key> keys(static_cast<std::size_t>(pageDowns), platform::Key{platform::scan::PgDn, 0, 0});
      platform::pc().keyboard.refill(keys);
    });
    s.wait(100);  // ESC comes later, after the last refusal has sounded
    Outcome out = RunEditor(s, EditRun{{"one", "two"}, 10, 75, true}, "");
    EXPECT_TRUE(out.returned);
    return out;
  };
  const Outcome one = run(2), six = run(7);
  EXPECT_EQ(one.refusals, 1);
  EXPECT_EQ(six.refusals, 6);
  EXPECT_EQ(six.elapsedMs, one.elapsedMs);
  EXPECT_GT(one.elapsedMs, 100);
}

}  // namespace
