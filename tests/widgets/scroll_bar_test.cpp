/*
 * Checks where ScrollBar draws its arrows, track and thumb, and how positions and track cells are
 * converted into each other. A negative position only draws, so those tests call Bar directly and
 * then read the screen. Tests with the mouse queue their events on a Session first and make the
 * call inside run(), which plays the events as the bar reads them. Most use the window of
 * ListWindow, where the vertical bar has 19 track cells, so 100 positions give about 5.26 per
 * cell.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/support/session.h"
#include "widgets/screen_defaults.h"
#include "widgets/scroll_bar.h"

using testing_support::Session;

namespace {

constexpr uint8_t kTrack = 176, kThumb = 178;

// The list box's window: rows 2-24, columns 40-77.
ScreenContext ListWindow() {
  ScreenContext ctx;
  InitScreenAndMouse(ctx);
  ctx.TopRow = 2;
  ctx.BottomRow = 24;
  ctx.LeftCol = 40;
  ctx.RightCol = 77;
  return ctx;
}

// ScrollBar takes its numbers by reference and may change them, so it needs variables of its own
// here. The new position is returned and the total, possibly clamped, is dropped; tests that need
// the total call ScrollBar themselves.
int16_t Bar(ScreenContext& ctx, int type, int total, int pos) {
  int16_t t = static_cast<int16_t>(type), n = static_cast<int16_t>(total), p = static_cast<int16_t>(pos);
  ScrollBar(ctx, t, n, p);
  return p;
}

// The track cell (1-based) showing the thumb on the vertical bar at column 77, 0 if none.
int VerticalThumb(const Session& s, int firstTrackRow = 4, int cells = 19) {
  for (int k = 1; k <= cells; ++k)
    if (s.ch(firstTrackRow + k - 1, 77) == kThumb) return k;
  return 0;
}

// The bar runs from row 3 to row 23, inside the corners of the window. An arrow at each end leaves
// rows 4 to 22, which is 19 cells.
TEST(ScrollBar, VerticalBarOnTheListWindowHasArrowsAndNineteenTrackCells) {
  Session s;
  ScreenContext ctx = ListWindow();
  Bar(ctx, 3, 100, -1);
  EXPECT_EQ(s.ch(2, 77), ' ');  // the frame's corner row is not part of the bar
  EXPECT_EQ(s.ch(3, 77), 24);
  EXPECT_EQ(s.ch(23, 77), 25);
  EXPECT_EQ(s.ch(24, 77), ' ');
  EXPECT_EQ(s.attr(3, 77), 0x4F);
  EXPECT_EQ(s.attr(23, 77), 0x4F);
  EXPECT_EQ(s.ch(4, 77), kThumb);
  EXPECT_EQ(s.attr(4, 77), 0x31);
  for (int row = 5; row <= 22; ++row) {
    EXPECT_EQ(s.ch(row, 77), kTrack) << row;
    EXPECT_EQ(s.attr(row, 77), 0x4F) << row;
  }
}

// The cell is the position divided by 100/19, but at least 1: position 2 gives 0.38 and still
// shows in cell 1, position 7 gives 1.33 and stays there, and position 8 gives 1.52 and moves to
// cell 2.
TEST(ScrollBar, ThumbCellForEveryPositionOfAHundredOnNineteenCells) {
  // Single-precision ratio 100/19, rounded to the nearest cell.
  const int expected[100] = {1,  1,  1,  1,  1,  1,  1,  2,  2,  2,  2,  2,  2,  3,  3,  3,  3,  3,  4,  4,
                             4,  4,  4,  5,  5,  5,  5,  5,  6,  6,  6,  6,  6,  6,  7,  7,  7,  7,  7,  8,
                             8,  8,  8,  8,  9,  9,  9,  9,  9,  10, 10, 10, 10, 10, 10, 11, 11, 11, 11, 11,
                             12, 12, 12, 12, 12, 13, 13, 13, 13, 13, 13, 14, 14, 14, 14, 14, 15, 15, 15, 15,
                             15, 16, 16, 16, 16, 16, 17, 17, 17, 17, 17, 17, 18, 18, 18, 18, 18, 19, 19, 19};
  Session s;
  ScreenContext ctx = ListWindow();
  for (int pos = 1; pos <= 100; ++pos) {
    Bar(ctx, 3, 100, -pos);
    EXPECT_EQ(VerticalThumb(s), expected[pos - 1]) << "pos " << pos;
  }
  // A check of the table itself: other tests rely on position 57 being in cell 11.
  EXPECT_EQ(expected[57 - 1], 11);
}

// Halves go to the even neighbour, in both directions of the conversion. With 8 positions on 4
// cells, 2.5 becomes 2 while 3.5 becomes 4; always rounding halves up would give 3 for the first.
TEST(ScrollBar, RoundingTakesHalvesToTheEvenCell) {
  Session s;
  ScreenContext ctx = ListWindow();
  ctx.BottomRow = 9;  // L = 7: four track cells, rows 4-7
  Bar(ctx, 3, 8, -5);  // 5 / 2 = 2.5
  EXPECT_EQ(VerticalThumb(s, 4, 4), 2);
  Bar(ctx, 3, 8, -7);  // 3.5
  EXPECT_EQ(VerticalThumb(s, 4, 4), 4);

  // Click on cell 3 with ratio 1.5: 4.5 becomes 4.
  s.click(6, 77);
  int16_t pos = 0;
  ASSERT_TRUE(s.run([&] { pos = Bar(ctx, 3, 6, 1); }));
  EXPECT_EQ(pos, 4);
}

// The total is raised to at least 1 and the size of the position is limited to the total. The sign
// survives, since it tells drawing from following the mouse: -150 becomes -100. A position of 0 is
// left alone.
TEST(ScrollBar, ClampsTotalAndPositionInTheCallersVariables) {
  struct Case {
    int total, pos, wantTotal, wantPos;
  } cases[] = {
      {.total = 0, .pos = 1, .wantTotal = 1, .wantPos = 1},
      {.total = -5, .pos = 0, .wantTotal = 1, .wantPos = 0},
      {.total = 100, .pos = 150, .wantTotal = 100, .wantPos = 100},
      {.total = 100, .pos = -150, .wantTotal = 100, .wantPos = -100},
      {.total = 100, .pos = 57, .wantTotal = 100, .wantPos = 57},
  };
  for (const Case& c : cases) {
    Session s;
    ScreenContext ctx = ListWindow();
    int16_t type = 3, total = static_cast<int16_t>(c.total), pos = static_cast<int16_t>(c.pos);
    ASSERT_TRUE(s.run([&] { ScrollBar(ctx, type, total, pos); }));
    EXPECT_EQ(total, c.wantTotal) << c.total << " " << c.pos;
    EXPECT_EQ(pos, c.wantPos) << c.total << " " << c.pos;
  }
}

// Both queued mouse events must still be pending after the call, which shows that nothing was
// read.
TEST(ScrollBar, NegativePositionOnlyDrawsAndLeavesTheMouseAlone) {
  Session s;
  ScreenContext ctx = ListWindow();
  s.mouseDown(14, 77).mouseUp();
  int16_t pos = 0;
  ASSERT_TRUE(s.run([&] { pos = Bar(ctx, 3, 100, -57); }));
  EXPECT_EQ(pos, -57);
  EXPECT_EQ(VerticalThumb(s), 11);
  EXPECT_EQ(s.script().pending(), 2u);
}

// Cell 11 stands for 11 * 100/19 = 57.89, rounded to 58. Converting 58 back gives 11.02, so the
// thumb stays on the cell that was clicked.
TEST(ScrollBar, ClickOnTrackCellElevenGivesFiftyEight) {
  Session s;
  ScreenContext ctx = ListWindow();
  s.click(3 + 11, 77);
  int16_t pos = 0;
  ASSERT_TRUE(s.run([&] { pos = Bar(ctx, 3, 100, 1); }));
  EXPECT_EQ(pos, 58);
  EXPECT_EQ(VerticalThumb(s), 11);
  EXPECT_EQ(ctx.MouseState, 0);
  EXPECT_EQ(ctx.Option1, 1);
  EXPECT_EQ(ctx.LastIndex, 3);
}

// The first cell is a special case: the ratio alone would give 5.26, so position 1 could not be
// reached by clicking. The last cell gives 19 * 100/19 = 100.
TEST(ScrollBar, TrackEndsGiveTheFirstAndLastPosition) {
  Session s;
  ScreenContext ctx = ListWindow();
  s.click(22, 77);
  int16_t pos = 0;
  ASSERT_TRUE(s.run([&] { pos = Bar(ctx, 3, 100, 1); }));
  EXPECT_EQ(pos, 100);
  s.click(4, 77);
  ASSERT_TRUE(s.run([&] { pos = Bar(ctx, 3, 100, pos); }));
  EXPECT_EQ(pos, 1);
}

// MouseState tells which arrow was used, -1 for up and 1 for down, even at an end of the range
// where the position cannot change.
TEST(ScrollBar, ArrowsStepByOneWithinTheRange) {
  struct Case {
    int row;                 // the arrow clicked: 3 up, 23 down
    int pos;
    int wantPos, wantState;  // the position and MouseState afterwards
  } cases[] = {
      {.row = 3, .pos = 1, .wantPos = 1, .wantState = -1},
      {.row = 3, .pos = 40, .wantPos = 39, .wantState = -1},
      {.row = 23, .pos = 40, .wantPos = 41, .wantState = 1},
      {.row = 23, .pos = 100, .wantPos = 100, .wantState = 1},
  };
  for (const Case& c : cases) {
    Session s;
    ScreenContext ctx = ListWindow();
    s.click(c.row, 77);
    int16_t pos = 0;
    ASSERT_TRUE(s.run([&] { pos = Bar(ctx, 3, 100, c.pos); }));
    EXPECT_EQ(pos, c.wantPos) << c.row << " " << c.pos;
    EXPECT_EQ(ctx.MouseState, c.wantState) << c.row << " " << c.pos;
  }
}

// The button stays down across both calls, so the second one has no new press to react to and
// steps because time passes. Both run in one script; a caller gets its repeat by calling again
// with the returned position.
TEST(ScrollBar, HeldArrowStepsOncePerCallAsTimePasses) {
  Session s;
  ScreenContext ctx = ListWindow();
  s.mouseDown(23, 77).wait(30).wait(30).wait(30).wait(30).mouseUp();
  int16_t first = 0, second = 0;
  ASSERT_TRUE(s.run([&] {
    first = Bar(ctx, 3, 100, 10);
    second = Bar(ctx, 3, 100, first);
  }));
  EXPECT_EQ(first, 11);
  EXPECT_EQ(second, 12);
}

// Once the drag has begun on the track, the row alone counts. Row 10 is cell 7 and row 14 is cell
// 11, though the pointer is at column 20 and then at column 5.
TEST(ScrollBar, DragFollowsThePointerEvenOffTheBarSideways) {
  Session s;
  ScreenContext ctx = ListWindow();
  s.mouseDown(4, 77).mouseMove(10, 77);
  s.then([&] { EXPECT_EQ(VerticalThumb(s), 7); });
  s.mouseMove(14, 20).mouseMove(14, 5).mouseUp();
  int16_t pos = 0;
  ASSERT_TRUE(s.run([&] { pos = Bar(ctx, 3, 100, 1); }));
  EXPECT_EQ(pos, 58);
  EXPECT_EQ(VerticalThumb(s), 11);
}

TEST(ScrollBar, RightButtonAloneChangesNothing) {
  Session s;
  ScreenContext ctx = ListWindow();
  s.mouseDown(14, 77, 2).mouseUp(2);
  int16_t pos = 0;
  ASSERT_TRUE(s.run([&] { pos = Bar(ctx, 3, 100, 5); }));
  EXPECT_EQ(pos, 5);
  EXPECT_EQ(ctx.MouseState, 2);
}

TEST(ScrollBar, KeyTypedDuringADragStaysForTheCaller) {
  Session s;
  ScreenContext ctx = ListWindow();
  s.mouseDown(10, 77).type("x").mouseMove(12, 77).mouseUp();
  ASSERT_TRUE(s.run([&] { Bar(ctx, 3, 100, 1); }));
  ASSERT_EQ(s.pc().keyboard.size(), 1u);
  EXPECT_EQ(s.pc().keyboard.take().ch, 'x');
}

// The odd attribute on row 8 is a marker. It survives when the thumb moves from row 14 to row 22,
// so just the old and new thumb cells were written; a full redraw would have reset it.
TEST(ScrollBar, FoundAgainOnTheScreenAndOnlyTheThumbMoves) {
  Session s;
  ScreenContext ctx = ListWindow();
  Bar(ctx, 3, 100, -57);
  s.pc().video.at(8, 77).attr = 0x12;  // a track cell away from both thumbs
  Bar(ctx, 3, 100, -100);
  EXPECT_EQ(s.attr(8, 77), 0x12);
  EXPECT_EQ(s.ch(14, 77), kTrack);
  EXPECT_EQ(s.attr(14, 77), 0x4F);
  EXPECT_EQ(VerticalThumb(s), 19);

  // The frame redrawn over the bar: the whole bar comes back.
  for (int row = 3; row <= 23; ++row) s.pc().video.at(row, 77) = platform::Cell{0xB3, 0x34};
  Bar(ctx, 3, 100, -1);
  EXPECT_EQ(s.ch(3, 77), 24);
  EXPECT_EQ(s.ch(8, 77), kTrack);
  EXPECT_EQ(VerticalThumb(s), 1);
}

// The bar runs between the corners, columns 41 to 76, with 34 track cells after taking off the
// arrows. With 68 positions each cell stands for two: position 68 is cell 34 at column 75, and
// position 2 is cell 1 at column 42.
TEST(ScrollBar, HorizontalBarOnTheBottomFrameLine) {
  Session s;
  ScreenContext ctx = ListWindow();
  Bar(ctx, 1, 68, -1);
  std::string expected(1, '\x1B');
  expected += static_cast<char>(kThumb);
  expected.append(33, static_cast<char>(kTrack));
  expected += '\x1A';
  EXPECT_EQ(s.text(24, 41, 36), expected);
  EXPECT_EQ(s.attr(24, 42), 0x31);

  // Thumb moved along, including onto the last track cell, costs two cells.
  s.pc().video.at(24, 60).attr = 0x12;
  Bar(ctx, 1, 68, -68);
  EXPECT_EQ(s.ch(24, 42), kTrack);
  EXPECT_EQ(s.ch(24, 75), kThumb);
  EXPECT_EQ(s.attr(24, 60), 0x12);
  Bar(ctx, 1, 68, -2);
  EXPECT_EQ(s.ch(24, 75), kTrack);
  EXPECT_EQ(s.attr(24, 60), 0x12);

  // The top frame line carries type 0.
  Bar(ctx, 0, 68, -1);
  EXPECT_EQ(s.ch(2, 41), 27);
  EXPECT_EQ(s.ch(2, 76), 26);
}

// Here the column alone counts during the drag: column 75 is cell 34, so the position is 34 * 2 =
// 68 although the pointer is on row 5. Column 76 is the right arrow, which steps from 30 to 31.
TEST(ScrollBar, HorizontalDragAndClick) {
  Session s;
  ScreenContext ctx = ListWindow();
  // Track cell k is column 41 + k; a drag that strays up the screen goes on.
  s.mouseDown(24, 42).mouseMove(5, 60).mouseMove(5, 75).mouseUp();
  int16_t pos = 0;
  ASSERT_TRUE(s.run([&] { pos = Bar(ctx, 1, 68, 1); }));
  EXPECT_EQ(pos, 68);
  EXPECT_EQ(s.ch(24, 75), kThumb);
  s.click(24, 76);
  ASSERT_TRUE(s.run([&] { pos = Bar(ctx, 1, 68, 30); }));
  EXPECT_EQ(pos, 31);
  EXPECT_EQ(ctx.MouseState, 1);
}

// L is BottomRow - TopRow. Position 5 would be clamped if the total of 0 were looked at, so its
// survival shows that both short forms return before the clamping.
TEST(ScrollBar, ShortBars) {
  Session s;
  ScreenContext ctx = ListWindow();
  ctx.BottomRow = 4;  // L = 2: not drawn
  int16_t pos = Bar(ctx, 3, 0, 5);
  EXPECT_EQ(s.ch(3, 77), ' ');
  EXPECT_EQ(pos, 5);

  ctx.BottomRow = 5;  // L = 3: two arrows, no track, nothing clamped
  s.click(3, 77);
  int16_t type = 3, total = 0;
  pos = 5;
  ASSERT_TRUE(s.run([&] { ScrollBar(ctx, type, total, pos); }));
  EXPECT_EQ(s.ch(3, 77), 24);
  EXPECT_EQ(s.ch(4, 77), 25);
  EXPECT_EQ(total, 0);
  EXPECT_EQ(pos, 5);  // no track rectangle ends the hit list: arrows take no clicks
}

// The position is positive, which would normally follow the mouse. With no mouse buttons the call
// must still return, with the position unchanged and the thumb drawn.
TEST(ScrollBar, WithoutAMouseTheBarIsDrawnAndTheCallReturns) {
  Session s(platform::ScriptedOptions{.mouseButtons = 0});
  ScreenContext ctx = ListWindow();
  int16_t pos = 0;
  ASSERT_TRUE(s.run([&] { pos = Bar(ctx, 3, 100, 57); }));
  EXPECT_EQ(pos, 57);
  EXPECT_EQ(VerticalThumb(s), 11);
}

}  // namespace
