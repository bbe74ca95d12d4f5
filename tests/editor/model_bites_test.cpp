// Short random runs of the editor under the checks of the fuzzer (the
// paragraph model, the screen, the cursor): the editor passes them, and each
// of two known-wrong cursor carries of the reflow is caught, each within a
// second.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "editor/edit_state.h"
#include "tests/support/editor_run.h"

namespace {

// An input in the fuzzer's format: capacity 40 (or the one given), margin 10 or 20, the letter
// window, insert or overtype, tab width 8; a text of short and long words
// (some exactly as long as a margin, so that a line can end in a letter
// before a blank) with single and double blanks and hyphens; then keys that
// type, delete, move and click.
std::vector<uint8_t> RandomInput(std::mt19937& rng, int capacity = 40) {
  auto pick = [&rng](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
  std::vector<uint8_t> in{static_cast<uint8_t>(capacity - 1), static_cast<uint8_t>(pick(2) == 0 ? 35 : 45), static_cast<uint8_t>((4 << 3) | pick(2)), 7};
  static const char* const kWords[] = {"a", "to", "the", "bird", "sings", "morning", "hedges", "extraordinarily",
                                       "well-kept", "abcdefghijklm", "x", "abcdefghij", "abcdefghijklmnopqrst"};
  static const char* const kBetween[] = {" ", " ", " ", "  ", "-", ", "};
  const std::size_t words = 3 + pick(25);
  for (std::size_t w = 0; w < words; ++w) {
    for (const char* c = kWords[pick(std::size(kWords))]; *c; ++c) in.push_back(static_cast<uint8_t>(*c));
    if (w + 1 == words) break;
    if (pick(12) == 0) {
      in.push_back('\n');
      continue;
    }
    for (const char* c = kBetween[pick(std::size(kBetween))]; *c; ++c) in.push_back(static_cast<uint8_t>(*c));
  }
  in.push_back(0);
  // Event codes of the fuzzer: 0 Enter, 1 Backspace, 2 Tab, 4 Ctrl+T,
  // 5 Ctrl+Y, 6 Up, 7 Down, 8 Left, 9 Right, 10 Home, 11 End, 15 Del,
  // 21 a click (row, column), 25 and up typed characters ("aeiou tnrs-:_.,").
  static const uint8_t kKeys[] = {0, 1, 1, 1, 2, 4, 5, 6, 7, 8, 9, 9, 10, 11, 15, 15, 15, 21, 25, 26, 30, 30, 31, 35};
  for (int e = 0; e < 120; ++e) {
    const uint8_t op = kKeys[pick(std::size(kKeys))];
    in.push_back(op);
    if (op == 21) {
      in.push_back(static_cast<uint8_t>(1 + pick(10)));  // rows 2..11
      in.push_back(static_cast<uint8_t>(pick(24)));      // columns 1..24
    }
  }
  return in;
}

// The first failure in up to `runs` random inputs, "" when none. With
// `full`, the array holds only 3 to 8 lines, so that the text fills it and
// typing must often be refused for want of a line.
std::string FirstFailure(editor::CarryForTests carry, int runs, bool full = false) {
  std::mt19937 rng(20270102);
  for (int i = 0; i < runs; ++i) {
    const std::vector<uint8_t> in = full ? RandomInput(rng, 3 + static_cast<int>(rng() % 6)) : RandomInput(rng);
    std::string broken = editor_run::RunInput(in.data(), in.size(), carry);
    if (!broken.empty()) return "run " + std::to_string(i) + ": " + broken;
  }
  return {};
}

TEST(ModelBites, TheEditorPassesRandomRuns) { EXPECT_EQ(FirstFailure(editor::CarryForTests::Sound, 800), ""); }

// Every line of the array in use: a key that is refused for want of a line
// leaves each line and the cursor exactly as they were.
TEST(ModelBites, AFullArrayPassesRandomRuns) {
  EXPECT_EQ(FirstFailure(editor::CarryForTests::Sound, 800, true), "");
}

TEST(ModelBites, APullUpCarryThatCountsAGapIsCaught) {
  EXPECT_NE(FirstFailure(editor::CarryForTests::PullUpLessGap, 3000), "");
}

TEST(ModelBites, APushDownCarryThatLeavesTheBreakCharacterIsCaught) {
  EXPECT_NE(FirstFailure(editor::CarryForTests::PushDownOffBreak, 600), "");
}

}  // namespace
