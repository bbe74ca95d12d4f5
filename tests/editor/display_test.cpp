// What the editor shows: title, status line, sideways scrolling, the
// hardware cursor and the drawn block cursor of graphic screens.
#include <gtest/gtest.h>

#include "tests/editor/editor_harness.h"

namespace {

using editor_testing::EditRun;
using editor_testing::Outcome;
using editor_testing::QueueKeys;
using editor_testing::RunEditor;
using testing_support::Session;

constexpr char kFrameLine = '\xC4';

TEST(EditorDisplay, TitleBetweenFramePieces) {
  Session s;
  s.then([&] {
    EXPECT_EQ(s.ch(1, 3), 180);
    EXPECT_EQ(s.text(1, 4, 6), "Letter");
    EXPECT_EQ(s.ch(1, 10), 195);
    EXPECT_EQ(s.attr(1, 3), 0x34);
    EXPECT_EQ(s.attr(1, 4), 0x1F);
  });
  ASSERT_TRUE(RunEditor(s, EditRun{{"ab"}}, "").returned);
}

TEST(EditorDisplay, TitleInTheNarrowestWindowIsItsPiecesAlone) {
  Session s;
  s.then([&] { EXPECT_EQ(s.text(1, 3, 2), "\xB4\xC3"); });
  ASSERT_TRUE(RunEditor(s, EditRun{{"ab"}}, "", [](ScreenContext& ctx) { ctx.RightCol = 5; }).returned);
}

TEST(EditorDisplay, StatusLineWithFramePieces) {
  Session s;
  s.then([&] {
    EXPECT_EQ(s.ch(25, 3), 180);
    EXPECT_EQ(s.text(25, 4, 15), "Row 1 Col 1 Ins");
    EXPECT_EQ(s.ch(25, 19), 195);
    EXPECT_EQ(s.text(25, 20, 4), std::string(4, kFrameLine));
    EXPECT_EQ(s.attr(25, 4), 0x34);
  });
  QueueKeys(s, "{click:12,40}");
  s.then([&] { EXPECT_EQ(s.text(25, 3, 19), "\xB4Row 11 Col 39 Ins\xC3"); });
  QueueKeys(s, "{CtrlHome}");
  s.then([&] {
    // The longer status is wiped with frame line.
    EXPECT_EQ(s.text(25, 3, 17), "\xB4Row 1 Col 1 Ins\xC3");
    EXPECT_EQ(s.text(25, 20, 5), std::string(5, kFrameLine));
  });
  ASSERT_TRUE(RunEditor(s, EditRun{{"ab"}}, "").returned);
}

TEST(EditorDisplay, StatusLineWithoutFramePieces) {
  Session s;
  s.then([&] { EXPECT_EQ(s.text(25, 3, 13), " Row 1 Col 1 "); });
  ASSERT_TRUE(RunEditor(s, EditRun{{"ab"}}, "", [](ScreenContext& ctx) { ctx.BoxStyle = 0; }).returned);
}

std::string Alphabet(int length) {
  std::string s;
  for (int i = 0; i < length; ++i) s.push_back(static_cast<char>('A' + i % 26));
  return s;
}

TEST(EditorDisplay, NoMarginScrollsSideways) {
  const std::string line = Alphabet(100);
  Session s;
  QueueKeys(s, "{End}");
  s.then([&] {
    EXPECT_EQ(s.cursor().col, 79);  // the last text column
    EXPECT_EQ(s.text(2, 2, 77), line.substr(23));
    EXPECT_EQ(s.ch(2, 79), 255);
  });
  QueueKeys(s, "{Left}{Left}");
  s.then([&] {
    EXPECT_EQ(s.cursor().col, 77);  // the view stays
    EXPECT_EQ(s.text(2, 2, 3), line.substr(23, 3));
  });
  // Typing draws: the view moves under the cursor, and once more when the
  // cursor steps past the last text column.
  QueueKeys(s, "x");
  Outcome out = RunEditor(s, EditRun{{line}, 0, 0, false}, "");
  ASSERT_TRUE(out.returned);
  EXPECT_EQ(out.col, 100);
  EXPECT_EQ(out.shownFrom, 23);
  EXPECT_EQ(out.handedBack[1], line.substr(0, 98) + "x" + line.substr(99));
}

TEST(EditorDisplay, LetterWindowNeverScrollsSideways) {
  Session s;
  Outcome out = RunEditor(s, EditRun{{std::string(200, 'a') + " b"}}, "{End}{CtrlRight}{End}");
  ASSERT_TRUE(out.returned);
  EXPECT_EQ(out.shownFrom, 1);
}

// The mode is on the frame after the position, whatever the cursor can
// show: Ins and Ctrl+V switch it, and typing follows what it says.
TEST(EditorDisplay, TheFrameShowsTheModeThatInsAndCtrlVSwitch) {
  for (const bool startsInInsert : {false, true}) {
    Session s;
    const auto shows = [&s](const char* mode) {
      s.then([&s, mode] { EXPECT_EQ(s.text(25, 4, 15), std::string("Row 1 Col 1 ") + mode); });
    };
    const char* first = startsInInsert ? "Ins" : "Ovr";
    const char* other = startsInInsert ? "Ovr" : "Ins";
    shows(first);
    QueueKeys(s, "{Ins}");
    shows(other);
    QueueKeys(s, "{^V}");
    shows(first);
    QueueKeys(s, "{^V}x{Home}");  // typed in the other mode
    shows(other);
    Outcome out = RunEditor(s, EditRun{{"ab"}, 0, 75, startsInInsert}, "");
    ASSERT_TRUE(out.returned);
    EXPECT_EQ(out.handedBack[1], startsInInsert ? "xb" : "xab") << first;
  }
}

TEST(EditorDisplay, HardwareCursorShapeFollowsInsertMode) {
  Session s;
  s.then([&] {
    EXPECT_EQ(s.cursor().row, 2);
    EXPECT_EQ(s.cursor().col, 2);
    EXPECT_TRUE(s.cursor().visible);
    EXPECT_EQ(s.cursor().top, 4);
    EXPECT_EQ(s.cursor().bottom, 7);
  });
  QueueKeys(s, "{Ins}");
  s.then([&] {
    EXPECT_EQ(s.cursor().top, 6);
    EXPECT_EQ(s.cursor().bottom, 7);
  });
  ASSERT_TRUE(RunEditor(s, EditRun{{"ab"}}, "").returned);
}

TEST(EditorDisplay, GraphicScreenDrawsABlinkingBlock) {
  Session s;
  s.pc().video.mode = 0x12;
  s.then([&] {
    EXPECT_EQ(s.ch(2, 2), 219);  // overtype: full block
    EXPECT_EQ(s.attr(2, 2), 14 | 128);
  });
  QueueKeys(s, "{Right}");
  s.then([&] {
    EXPECT_EQ(s.ch(2, 2), 'a');  // the covered character is back
    EXPECT_EQ(s.attr(2, 2), 14);
    EXPECT_EQ(s.ch(2, 3), 219);
  });
  QueueKeys(s, "{Ins}");
  s.then([&] { EXPECT_EQ(s.ch(2, 3), 220); });  // insert: lower half block
  Outcome out = RunEditor(s, EditRun{{"abc"}, 0, 75, false}, "");
  ASSERT_TRUE(out.returned);
  EXPECT_EQ(out.handedBack[1], "abc");
}

// The block is put back over the character it covered only where no drawing
// has painted since: a row painted anew keeps its own characters.
TEST(EditorDisplay, GraphicBlockLeavesNoTrace) {
  const std::string line = Alphabet(100);
  Session s;
  s.pc().video.mode = 0x12;
  QueueKeys(s, "{End}");  // the view scrolls sideways under the block
  s.then([&] { EXPECT_EQ(s.text(2, 2, 77), line.substr(23, 77)); });
  Outcome out = RunEditor(s, EditRun{{line}, 0, 0, false}, "");
  ASSERT_TRUE(out.returned);

  Session t;
  t.pc().video.mode = 0x12;
  QueueKeys(t, "{Tab}{Tab}");  // the second Tab reaches the margin and goes down
  t.then([&] {
    EXPECT_EQ(t.ch(3, 2), 219);
    EXPECT_EQ(t.ch(2, 10), ' ');
  });
  out = RunEditor(t, EditRun{{"abc", "d"}, 0, 12, false}, "");
  ASSERT_TRUE(out.returned);
}

TEST(EditorDisplay, TabThatGoesDownShowsTheLineItLeft) {
  Session s;
  QueueKeys(s, "{Right}{Right}{Right}{Right}{Right}{Tab}");
  s.then([&] {
    EXPECT_EQ(s.text(2, 2, 9), "aaaa     ");
    EXPECT_EQ(s.text(3, 2, 4), "bbbb");
    EXPECT_EQ(s.cursor().row, 3);
  });
  ASSERT_TRUE(RunEditor(s, EditRun{{"aaaa bbbb"}, 0, 9}, "").returned);
}

}  // namespace
