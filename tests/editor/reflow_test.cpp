// Word wrap at margin 10: push down, pull up, keep-end characters, the
// cursor carried along, and line N.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/editor/editor_harness.h"

namespace {

using editor_testing::Case;
using editor_testing::check;
using editor_testing::EditRun;
using editor_testing::Outcome;
using editor_testing::RunEditor;

// Each row of kReflow becomes one test: Wraps hands the row to check, which is given the starting
// paragraphs, the keys, the expected lines, the cursor's row and column and the margin. In the
// expected lines a trailing $ marks the end of a paragraph, so a line without it goes on in the
// next. A separate sweep runs one fixed paragraph with no keys at margins 1 to 80 and compares its
// text instead of exact lines.
class Reflow : public testing::TestWithParam<Case> {};
TEST_P(Reflow, Wraps) { check(GetParam()); }

// After the margin a row may give insert mode and the number of lines in the array. The cursor is
// counted from 1: in "aaaa bbbbb", End and Left put it on the last b, x makes eleven characters,
// and the wrap leaves "aaaa " and "bbbbxb" with the cursor on that same b, row 2, column 6.
const Case kReflow[] = {
    {"a blank at the margin opens a line", {""}, "abcd efgh ", {"abcd efgh ", "$"}, 2, 1, 10},
    {"the next letter lands in the new line", {""}, "abcd efgh x", {"abcd efgh ", "x$"}, 2, 2, 10},
    {"a word longer than the margin is cut", {"abcdefghijkl"}, "", {"abcdefghij", "kl$"}, 1, 1, 10},
    {"a break after a hyphen", {"aaaa-bbbb-cccc"}, "", {"aaaa-bbbb-", "cccc$"}, 1, 1, 10},
    {"deleting a word pulls words up", {"aaaa bbbb cccc dd"}, "{^T}", {"bbbb cccc ", "dd$"}, 1, 1, 10},
    {"a second line that fits comes up with its mark", {"aaaa bbbb cc", "zz"}, "{^T}", {"bbbb cc$", "zz$"}, 1, 1,
     10},
    {"a word cut at the margin is whole again once it fits", {"aaaaaaaaa,b"}, "{Del}{Del}{Del}", {"aaaaaa,b$"}, 1, 1,
     10},
    {"a line ending in a colon is never filled", {"aaaaaaaaa: b"}, "{Del}{Del}{Del}", {"aaaaaa:", " b$"}, 1, 1, 10},
    {"a line ending in an underscore is never filled", {"aaaaaaaaa_ b"}, "{Del}{Del}{Del}", {"aaaaaa_", " b$"}, 1, 1,
     10},
    {"an empty last line takes the pushed words", {"", "zz"}, "aaaa bbbb {Up}c", {"caaaa ", "bbbb $", "zz$"}, 1, 2,
     10},
    {"the cursor stays on its character", {"aaaa bbbbb"}, "{End}{Left}x", {"aaaa ", "bbbbxb$"}, 2, 6, 10},
    {"line N is cut at the margin", {"ab", "cccccccccc"}, "{Down}{End}x", {"ab$", "cccccccccc$"}, 2, 11, 10, false,
     2},
    {"insert into a full line N is refused", {"ab", "cccccccccc"}, "{Down}{End}x", {"ab$", "cccccccccc$"}, 2, 11, 10,
     true, 2},
    {"no free line: a letter that fits is typed, the next refused", {"aaaa bbbb", "cc"}, "{End}xy",
     {"aaaa bbbbx$", "cc$"}, 1, 11, 10, true, 2},
    {"a line left long in a full letter keeps its words when a line is freed",
     {"x", "aaaa bbbb cccc dddd eeee ffff", "y"}, "{Down}{Down}{^Y}{click:4,2}{Tab}",
     {"x$", "aaaa bbbb cccc dddd eeee ffff$"}, 3, 9, 10, false, 3},
    // Every line in use: the key's wrap runs through three lines before it
    // finds no line for the paragraph's end, and all three are as they were.
    {"a full letter refuses a character whose wrap needs a line", {"aaaa bbbb cccc dddd eeee ffff", "zz"},
     "{Right}{Right}x", {"aaaa bbbb ", "cccc dddd ", "eeee ffff$", "zz$"}, 1, 3, 10, true, 4},
    {"a full letter refuses a Tab whose wrap needs a line", {"aaaa bbbb cccc dddd eeee ffff", "zz"}, "{Tab}",
     {"aaaa bbbb ", "cccc dddd ", "eeee ffff$", "zz$"}, 1, 1, 10, true, 4},
    {"no wrap without a margin", {"aaaa bbbb cccc"}, "{End}dd", {"aaaa bbbb ccccdd$"}, 1, 17, 0},
};
INSTANTIATE_TEST_SUITE_P(MarginTen, Reflow, testing::ValuesIn(kReflow));

// Wrapping may move blanks and adds the $ marks, so both are dropped and only the order of the
// other characters is compared.
std::string NonBlank(const std::string& s) {
  std::string out;
  std::copy_if(s.begin(), s.end(), std::back_inserter(out), [](char c) { return c != ' ' && c != '$'; });
  return out;
}

// One paragraph at every margin: no line passes the margin, no character is
// lost, and the text comes back whole once every word is shorter than it.
TEST(ReflowSweep, EveryMarginKeepsTheText) {
  const std::string paragraph = "the quick brown fox jumps over the lazy dog-and-cat extraordinarily  well";
  for (int m = 1; m <= 80; ++m) {
    SCOPED_TRACE("margin " + std::to_string(m));
    testing_support::Session s;
    // The paragraph has 73 characters, so 200 lines are enough even at margin 1.
    Outcome out = RunEditor(s, EditRun{{paragraph}, 200, m}, "");
    ASSERT_TRUE(out.returned);
    std::string all;
    for (const std::string& line : out.editing) {
      // The mark is not text: a full last line at margin 10 is 11 long with its $.
      EXPECT_LE(static_cast<int>(line.size()) - (line.back() == '$' ? 1 : 0), m) << line;
      all += line;
    }
    EXPECT_EQ(NonBlank(all), NonBlank(paragraph));
    // The longest word, "extraordinarily", has 15 letters, so from margin 16 on no word is cut.
    if (m > 15) {
      EXPECT_EQ(out.handedBack[1], paragraph);
    }
  }
}

}  // namespace
