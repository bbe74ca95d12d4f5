// The call: hand-back forms, LastIndex, ending by key and mouse, the saved
// screen, and what the editor refuses to read.
#include <gtest/gtest.h>

#include "editor/text_edit.h"
#include "services/screen_areas.h"
#include "tests/editor/editor_harness.h"

namespace {

using editor_testing::EditRun;
using editor_testing::Outcome;
using editor_testing::RunEditor;
using testing_support::Session;

// Element numbers start at 1. Dropping the empty tail lets an array of ten elements be compared
// with a short list; an empty element between two paragraphs stays, because it is part of the
// text.
std::vector<std::string> Elements(const Outcome& out) {
  std::vector<std::string> v;
  for (int i = 1; i <= out.handedBack.ubound(); ++i) v.push_back(out.handedBack[i]);
  while (!v.empty() && v.back().empty()) v.pop_back();
  return v;
}

struct HandBack {
  const char* name;
  std::vector<std::string> before;
  // The sign picks the form handed back. "aaaa bbbb cccc" at 10 returns as one element, at -10 as
  // "aaaa bbbb " and "cccc"; 0 means no margin, so nothing wraps.
  int editWidth;
  const char* keys;
  std::vector<std::string> after;  // elements up to the last non-empty one
  // Counts empty elements in between, and is 1 rather than 0 for a text that is empty throughout.
  int lastIndex;
  // Limits the lines the text may take. With 2, "aaaa bbbb" and "cc" use both: x fills column 10,
  // but y would need a third line and is refused.
  int capacity = 10;
};

TEST(EditorHandBack, InEachForm) {
  // In "edits and joins" the margin shows "aaaa bbbb " above "cccc". Down and End lead behind
  // "cccc", dd is added there, and Enter starts the paragraph that takes x. The wrapped halves
  // return joined, so LastIndex is 2.
  const HandBack cases[] = {
      {"all empty", {"", "", ""}, 75, "", {}, 1},
      {"joined paragraphs", {"aaaa bbbb cccc", "", "dd"}, 10, "", {"aaaa bbbb cccc", "", "dd"}, 3},
      {"wrapped lines", {"aaaa bbbb cccc", "", "dd"}, -10, "", {"aaaa bbbb ", "cccc", "", "dd"}, 4},
      {"no margin", {"aaaa bbbb cccc", "", "dd"}, 0, "", {"aaaa bbbb cccc", "", "dd"}, 3},
      {"long elements unchanged", {"one two three four five six seven", "ab-cd-ef-gh-ij", "x"}, 10, "",
       {"one two three four five six seven", "ab-cd-ef-gh-ij", "x"}, 3},
      {"a word cut at the margin comes back whole", {"abcdefghijkl"}, 10, "", {"abcdefghijkl"}, 1},
      {"trailing blanks stay", {"ab  ", "cd"}, 10, "", {"ab  ", "cd"}, 2},
      {"edits and joins", {"aaaa bbbb cccc"}, 10, "{Down}{End}dd{Enter}x", {"aaaa bbbb ccccdd", "x"}, 2},
      {"without a free line what does not fit is refused", {"aaaa bbbb", "cc"}, 10, "{End}xy", {"aaaa bbbbx", "cc"},
       2, 2},
      {"line N loses what passes the margin", {"abcdefghijkl"}, 10, "", {"abcdefghij"}, 1, 1},
  };
  for (const HandBack& c : cases) {
    SCOPED_TRACE(c.name);
    Session s;
    Outcome out = RunEditor(s, EditRun{c.before, c.capacity, c.editWidth}, c.keys);
    ASSERT_TRUE(out.returned);
    EXPECT_EQ(Elements(out), c.after);
    EXPECT_EQ(out.ctx.LastIndex, c.lastIndex);
  }
}

TEST(EditorContract, EmptyTextShowsBlankRows) {
  Session s;
  // Queued ahead of the run, so it looks at the screen while the window is still up.
  s.then([&] {
    // The mark of the one empty paragraph is a blank glyph too.
    EXPECT_EQ(s.text(2, 2, 78), "\xFF" + std::string(77, ' '));
    for (int row = 3; row <= 24; ++row) EXPECT_EQ(s.text(row, 2, 78), std::string(78, ' ')) << row;
  });
  Outcome out = RunEditor(s, EditRun{{"", ""}, 2}, "");
  ASSERT_TRUE(out.returned);
  EXPECT_EQ(out.ctx.LastIndex, 1);
}

TEST(EditorContract, ExitKeysEndTheEditingAndAreNotEdited) {
  Session s;
  Outcome out = RunEditor(s, EditRun{{"ab"}}, "x{F1}y");
  ASSERT_TRUE(out.returned);
  EXPECT_EQ(out.handedBack[1], "xab");
  // A key ends the editing with its scan code and character: F1 is scan code 59 with character 0.
  // The y queued behind it never reaches the text.
  EXPECT_EQ(out.ctx.ScanOrCol, 59);
  EXPECT_EQ(out.ctx.CharOrRow, 0);
}

TEST(EditorContract, RightClickEndsWithTheRightClickKey) {
  Session s;
  Outcome out = RunEditor(s, EditRun{{"ab"}}, "x{rclick:10,10}y");
  ASSERT_TRUE(out.returned);
  EXPECT_EQ(out.handedBack[1], "xab");
  // These are the scan code and character of Esc, not the clicked position 10,10. RightButton is
  // what shows that the mouse was used.
  EXPECT_EQ(out.ctx.ScanOrCol, 1);
  EXPECT_EQ(out.ctx.CharOrRow, 27);
  EXPECT_EQ(out.ctx.RightButton, 2);
}

TEST(EditorContract, LeftClickOnTheFrameEndsWithTheClick) {
  Session s;
  Outcome out = RunEditor(s, EditRun{{"ab"}}, "{click:1,10}y");
  ASSERT_TRUE(out.returned);
  EXPECT_EQ(out.handedBack[1], "ab");
  // For a left click the same two fields hold the column and the row, the reverse of the order in
  // the key script.
  EXPECT_EQ(out.ctx.ScanOrCol, 10);
  EXPECT_EQ(out.ctx.CharOrRow, 1);
  EXPECT_EQ(out.ctx.LeftButton, 1);
}

TEST(EditorContract, ClicksOutsideBecomeCursorKeysWhenAsked) {
  struct ClickCase {
    const char* keys;
    int line, col;
  };
  const ClickCase cases[] = {
      {"{Down}{click:1,10}", 1, 1},           // top frame: Up
      {"{click:25,10}", 2, 1},                // bottom frame: Down
      {"{Right}{click:10,1}", 1, 1},          // left frame: Left
      {"{Down}{click:2,80}", 1, 1},           // upper arrow: Up
      {"{click:24,80}", 2, 1},                // lower arrow: Down
      {"{click:3,5}", 2, 4},                  // text area
      {"{click:12,40}", 11, 39},              // below the lines in use
      {"{click:24,5}", 13, 4},                // below line N: stops there
  };
  for (const ClickCase& c : cases) {
    SCOPED_TRACE(c.keys);
    Session s;
    // With ExitOnOutside at 0 a click on the frame moves the cursor; the test above shows one that
    // ends the editing.
    Outcome out = RunEditor(s, EditRun{{"abc", "def", "ghi"}}, c.keys, [](ScreenContext& ctx) { ctx.ExitOnOutside = 0; });
    ASSERT_TRUE(out.returned);
    EXPECT_EQ(out.line, c.line);
    EXPECT_EQ(out.col, c.col);
  }
}

TEST(EditorContract, ScrollBarTrackChoosesTheLine) {
  std::vector<std::string> text;
  for (int i = 1; i <= 30; ++i) text.push_back("line " + std::to_string(i));
  Session s;
  Outcome out = RunEditor(s, EditRun{text}, "{hold:12,80}");
  ASSERT_TRUE(out.returned);
  EXPECT_EQ(out.line, 14);  // track cell 10 of 21 for 30 lines
  EXPECT_EQ(out.row, 15);   // shown already: the window stays
}

TEST(EditorContract, ScanCodeZeroKeysAreDropped) {
  Session s;
  s.key(0, 'q');
  Outcome out = RunEditor(s, EditRun{{"ab"}}, "");
  ASSERT_TRUE(out.returned);
  EXPECT_EQ(out.handedBack[1], "ab");
}

TEST(EditorContract, ScreenUnderTheWindowComesBack) {
  for (int16_t mode : {0, 1}) {
    SCOPED_TRACE(mode);
    Session s;
    Outcome out = RunEditor(s, EditRun{{"ab"}}, "", [mode](ScreenContext& ctx) { ctx.WidgetMode = mode; });
    ASSERT_TRUE(out.returned);
    // Checked in both modes: the saved area must be given up even when mode 1 leaves the window on
    // the screen.
    EXPECT_EQ(HeldAreas(), 0);
    if (mode == 0)
      EXPECT_EQ(s.rowText(2), std::string(80, ' '));
    else
      EXPECT_EQ(s.text(2, 2, 3), "ab\xFF");
  }
}

TEST(EditorContract, UnsavableWindowLeavesEverythingAlone) {
  Session s;
  // Row 30 lies below the 25-row screen, so the area cannot be saved. The call returns before it
  // draws or edits, and reports 256, which no character code can equal.
  Outcome out = RunEditor(s, EditRun{{"ab"}}, "", [](ScreenContext& ctx) { ctx.BottomRow = 30; });
  ASSERT_TRUE(out.returned);
  EXPECT_EQ(out.ctx.CharOrRow, 256);
  EXPECT_EQ(out.handedBack[1], "ab");
  EXPECT_EQ(s.rowText(1), std::string(80, ' '));
}

TEST(EditorContract, WithoutExitKeysNothingEndsIt) {
  Session s;
  s.type("x").key(testing_support::Esc).key(testing_support::F1);
  Array<std::string> lines{"ab"};
  const bool returned = s.run([&] {
    ScreenContext ctx = editor_testing::LetterWindow(75);
    int16_t readerData = 0;
    TextEdit(ctx, "", lines, Array<std::string>(), readerData);
  });
  // With an empty list of exit keys even Esc and F1 do not end the call, so it is still waiting
  // when the queued keys run out.
  EXPECT_FALSE(returned);
}

TEST(EditorContract, ElementZeroIsNeverTouched) {
  Session s;
  Array<std::string> lines{"ab", "cd"};
  lines[0] = "zero";
  s.type("x").key(testing_support::Esc);
  ASSERT_TRUE(s.run([&] {
    ScreenContext ctx = editor_testing::LetterWindow(75);
    Array<std::string> exitKeys{std::string(1, '\x1b')};
    int16_t readerData = 0;
    TextEdit(ctx, "", lines, exitKeys, readerData);
  }));
  EXPECT_EQ(lines[0], "zero");
  EXPECT_EQ(lines[1], "xb");  // the keyboard starts in overtype
}

}  // namespace
