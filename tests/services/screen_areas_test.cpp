/*
 * Checks the services that save, restore and read parts of the 25 by 80 text screen, along with
 * the cursor and the clean-up at program end. A typical test creates a Session, gets a
 * ScreenContext from Started, sets a window and compares cells, return values and LastError.
 * SaveArea leaves its handle in ctx.SaveBlock, where RestoreArea looks for it. The held blocks and
 * the last error live outside the context, so table cases create a new Session each time to start
 * with no block held.
 */
#include "services/screen_areas.h"

#include <gtest/gtest.h>

#include <set>

#include "tests/support/session.h"
#include "tests/support/window.h"

using testing_support::Session;
using testing_support::SetWindow;

namespace {

// Gives a context with a shadow two columns wide to the right and one row high below. SaveBlock 0
// makes SaveArea allocate a new block; a handle there makes it write into that block.
ScreenContext Started() {
  ScreenContext ctx;
  ScreenStartup(ctx);
  ctx.ShadowAttr = 0x08;
  ctx.ShadowPos = 0;
  ctx.ShadowWidth = 2;
  ctx.ShadowHeight = 1;
  ctx.SaveBlock = 0;
  ctx.SaveOffset = 0;
  return ctx;
}

// The character is always a lower-case letter and the attribute stays below 0x80. Row 3, column 4
// gives 25, so 'z', and 244 & 0x7F = 0x74.
platform::Cell PatternCell(int r, int c) {
  return platform::Cell{static_cast<uint8_t>('a' + (r * 7 + c) % 26), static_cast<uint8_t>((r * 80 + c) & 0x7F)};
}

void FillPattern(Session& s) {
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) s.pc().video.at(r, c) = PatternCell(r, c);
}

// The defaults are inside out, so the first cell found sets all four edges through min and max. If
// nothing was restored they stay 99, 99, 0, 0, which equals no real rectangle.
struct Bounds {
  int top = 99, left = 99, bottom = 0, right = 0;
  bool operator==(const Bounds&) const = default;
};

// The rectangle of cells that a restore put back onto a cleared screen.
Bounds RestoredBounds(Session& s) {
  Bounds b;
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c)
      if (s.pc().video.at(r, c) == PatternCell(r, c)) {
        b.top = std::min(b.top, r), b.bottom = std::max(b.bottom, r);
        b.left = std::min(b.left, c), b.right = std::max(b.right, c);
      }
  return b;
}

// Characters and attributes in row order, 4000 bytes. Callers compare inside EXPECT_TRUE, which
// keeps both strings out of a failure message.
std::string Snapshot(Session& s) {
  std::string out;
  for (int i = 0; i < 25 * 80; ++i) {
    const platform::Cell& cell = s.pc().video.cell(i);
    out.push_back(static_cast<char>(cell.ch));
    out.push_back(static_cast<char>(cell.attr));
  }
  return out;
}

}  // namespace

// ShadowPos picks the sides that grow: 0 below right, 1 below left, 2 above right, 3 above left. A
// margin that would cross the screen edge is dropped whole, not trimmed, and the other one still
// applies. With width 2, right column 78 grows to 80, but 79 would need 81 and stays 79, while the
// bottom row still goes from 10 to 11.
TEST(SaveArea, WidensTheWindowByTheShadowMarginWhereTheScreenAllows) {
  struct Case {
    const char* name;
    Bounds window;
    // ShadowAttr, ShadowPos, ShadowWidth and ShadowHeight; unless a case says
    // otherwise, the usual shadow below and to the right.
    int16_t shadowAttr = 8, pos = 0, width = 2, height = 1;
    Bounds kept;  // the cells saved
  } cases[] = {
      {.name = "default shadow", .window = {5, 10, 10, 40}, .kept = {5, 10, 11, 42}},
      {.name = "ShadowAttr 0", .window = {5, 10, 10, 40}, .shadowAttr = 0, .kept = {5, 10, 10, 40}},
      {.name = "right column 79", .window = {5, 10, 10, 79}, .kept = {5, 10, 11, 79}},
      {.name = "right column 78", .window = {5, 10, 10, 78}, .kept = {5, 10, 11, 80}},
      {.name = "bottom row 25", .window = {20, 10, 25, 40}, .kept = {20, 10, 25, 42}},
      {.name = "full screen", .window = {1, 1, 25, 80}, .kept = {1, 1, 25, 80}},
      {.name = "above left", .window = {5, 10, 10, 40}, .pos = 3, .kept = {4, 8, 10, 40}},
      {.name = "left at column 2", .window = {5, 2, 10, 40}, .pos = 1, .kept = {5, 2, 11, 40}},
      {.name = "above at row 1", .window = {1, 10, 10, 40}, .pos = 2, .kept = {1, 10, 10, 42}},
      {.name = "width 0", .window = {5, 10, 10, 40}, .width = 0, .kept = {5, 10, 11, 40}},
      {.name = "height 0", .window = {5, 10, 10, 40}, .height = 0, .kept = {5, 10, 10, 42}},
      {.name = "one cell", .window = {7, 7, 7, 7}, .shadowAttr = 0, .kept = {7, 7, 7, 7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session s;
    FillPattern(s);
    ScreenContext ctx = Started();
    SetWindow(ctx, c.window.top, c.window.left, c.window.bottom, c.window.right);
    ctx.ShadowAttr = c.shadowAttr, ctx.ShadowPos = c.pos, ctx.ShadowWidth = c.width, ctx.ShadowHeight = c.height;
    const int handle = SaveArea(ctx);
    ASSERT_GT(handle, 0);
    EXPECT_EQ(LastError(), 0);
    EXPECT_EQ(ctx.SaveBlock, handle);
    EXPECT_EQ(ctx.SaveOffset, 0);
    // Wiping the pattern first means that a matching cell afterwards was put there by the restore.
    s.pc().video.clear(0);
    ctx.Option1 = 0, ctx.Option2 = 0;
    ASSERT_EQ(RestoreArea(ctx), 0);
    EXPECT_EQ(RestoredBounds(s), c.kept);
  }
}

// Without a shadow the window is judged as given. The last two cases are empty by one: top 6 over
// bottom 5, and left 20 over right 19.
TEST(SaveArea, RefusesARectangleOffTheScreenOrEmpty) {
  const Bounds cases[] = {{0, 10, 5, 20}, {5, 0, 10, 20}, {5, 10, 26, 20}, {5, 10, 10, 81}, {6, 10, 5, 20}, {5, 20, 10, 19}};
  for (const Bounds& b : cases) {
    Session s;
    ScreenContext ctx = Started();
    ctx.ShadowAttr = 0;
    SetWindow(ctx, b.top, b.left, b.bottom, b.right);
    EXPECT_EQ(SaveArea(ctx), -1);
    EXPECT_EQ(LastError(), -1);
    EXPECT_EQ(ctx.SaveBlock, 0);
    EXPECT_EQ(HeldAreas(), 0);
  }
}

TEST(SaveArea, HoldsFiftyBlocksAndRefusesTheFiftyFirstWithError8) {
  Session s;
  ScreenContext ctx = Started();
  SetWindow(ctx, 2, 2, 3, 3);
  std::set<int> handles;
  for (int i = 0; i < kMaxSavedAreas; ++i) {
    // Without this reset the next save would go into the block just made, and no new handle would
    // be used up.
    ctx.SaveBlock = 0;
    const int handle = SaveArea(ctx);
    ASSERT_GT(handle, 0);
    ASSERT_LE(handle, 0x7FFF);
    handles.insert(handle);
  }
  EXPECT_EQ(handles.size(), 50u);
  ctx.SaveBlock = 0;
  EXPECT_EQ(SaveArea(ctx), -1);
  EXPECT_EQ(LastError(), 8);
  EXPECT_EQ(HeldAreas(), 50);
  // A release makes room again and a good save clears the error.
  EXPECT_EQ(FreeArea(*handles.begin()), 0);
  ctx.SaveBlock = 0;
  EXPECT_GT(SaveArea(ctx), 0);
  EXPECT_EQ(LastError(), 0);
}

// The block is sized by the first save, 4 by 10 or 40 cells. The second needs 6 and fits; the
// third needs 50 and is refused. The restore then brings back the second rectangle, which shows
// that the refused save left the block alone and that the position comes from the block, not from
// the current window.
TEST(SaveArea, WritesIntoTheCallersBlockWhenItHasRoom) {
  Session s;
  FillPattern(s);
  ScreenContext ctx = Started();
  ctx.ShadowAttr = 0;
  SetWindow(ctx, 1, 1, 4, 10);
  const int handle = SaveArea(ctx);
  SetWindow(ctx, 20, 70, 21, 72);  // smaller: fits at offset 0
  EXPECT_EQ(SaveArea(ctx), handle);
  EXPECT_EQ(HeldAreas(), 1);
  SetWindow(ctx, 1, 1, 5, 10);  // larger: no room
  EXPECT_EQ(SaveArea(ctx), -1);
  EXPECT_EQ(LastError(), -1);
  s.pc().video.clear(0);
  ctx.Option1 = 0, ctx.Option2 = 0;
  EXPECT_EQ(RestoreArea(ctx), 0);
  EXPECT_EQ(RestoredBounds(s), (Bounds{20, 70, 21, 72}));
}

TEST(RestoreArea, PutsTheCellsBackAndReleasesTheBlockUnlessOption1) {
  Session s;
  FillPattern(s);
  ScreenContext ctx = Started();
  ctx.ShadowAttr = 0;
  SetWindow(ctx, 3, 4, 5, 8);
  const int handle = SaveArea(ctx);
  s.pc().video.clear(0x11);
  ctx.Option1 = 1, ctx.Option2 = 0;
  EXPECT_EQ(RestoreArea(ctx), 0);
  EXPECT_EQ(HeldAreas(), 1);
  EXPECT_EQ(s.pc().video.at(5, 8), PatternCell(5, 8));
  s.pc().video.clear(0x11);
  ctx.Option1 = 0;
  EXPECT_EQ(RestoreArea(ctx), 0);
  EXPECT_EQ(HeldAreas(), 0);
  EXPECT_EQ(s.pc().video.at(3, 4), PatternCell(3, 4));
  // The handle is dead now: a second restore finds no block.
  s.pc().video.clear(0x11);
  EXPECT_EQ(RestoreArea(ctx), -1);
  EXPECT_EQ(LastError(), -1);
  EXPECT_EQ(s.pc().video.at(3, 4).attr, 0x11);
  // Releasing the block does not reset SaveBlock, so the caller still holds the dead handle.
  EXPECT_EQ(ctx.SaveBlock, handle);
}

// A nonzero Option2 takes the new top left corner from Option3 and Option4. The 3 by 5 area lands
// on rows 21 to 23 and columns 76 to 80, so touching the last column is allowed.
TEST(RestoreArea, RestoresElsewhereWithOption2) {
  Session s;
  FillPattern(s);
  ScreenContext ctx = Started();
  ctx.ShadowAttr = 0;
  SetWindow(ctx, 3, 4, 5, 8);
  SaveArea(ctx);
  ctx.Option1 = 0, ctx.Option2 = -1, ctx.Option3 = 21, ctx.Option4 = 76;
  EXPECT_EQ(RestoreArea(ctx), 0);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 5; ++c) EXPECT_EQ(s.pc().video.at(21 + r, 76 + c), PatternCell(3 + r, 4 + c));
  EXPECT_EQ(HeldAreas(), 0);
}

// For 4 rows and 9 columns, row 23 would end at 26 and column 73 at 81. Option1 is 0, which asks
// for a release, yet a refused restore must keep the block so that the caller can try again.
TEST(RestoreArea, GivesMinus2AndKeepsTheBlockWhenTheRectangleWouldLeaveTheScreen) {
  struct Case {
    int16_t row, col;
  } cases[] = {{23, 70}, {15, 73}, {23, 73}, {0, 10}, {10, 0}, {-3, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.row << "," << c.col);
    Session s;
    FillPattern(s);
    ScreenContext ctx = Started();
    ctx.ShadowAttr = 0;
    SetWindow(ctx, 5, 10, 8, 18);  // 4 rows, 9 columns
    const int handle = SaveArea(ctx);
    const std::string before = Snapshot(s);
    ctx.Option1 = 0, ctx.Option2 = 1, ctx.Option3 = c.row, ctx.Option4 = c.col;
    EXPECT_EQ(RestoreArea(ctx), -2);
    EXPECT_EQ(LastError(), -2);
    EXPECT_TRUE(Snapshot(s) == before) << "the screen changed";
    EXPECT_EQ(HeldAreas(), 1);
    EXPECT_EQ(FreeArea(handle), 0);
  }
}

TEST(RestoreArea, GivesMinus1ForAHandleWithoutASavedArea) {
  const int16_t handles[] = {0, -1, 51, 7, 0x7FFF};
  for (int16_t handle : handles) {
    Session s;
    FillPattern(s);
    ScreenContext ctx = Started();
    const std::string before = Snapshot(s);
    ctx.SaveBlock = handle;
    ctx.Option1 = 0, ctx.Option2 = 0;
    EXPECT_EQ(RestoreArea(ctx), -1) << handle;
    EXPECT_EQ(LastError(), -1);
    EXPECT_TRUE(Snapshot(s) == before) << "the screen changed";
  }
}

// SaveArea wrote at offset 0, so none of these offsets is the start of a saved area. The failed
// restores must not release the block.
TEST(RestoreArea, GivesMinus1AtAnOffsetThatDoesNotBeginWithTheMark) {
  Session s;
  ScreenContext ctx = Started();
  SetWindow(ctx, 3, 4, 5, 8);
  SaveArea(ctx);
  const int offsets[] = {2, 30, 10000, -1};
  for (int offset : offsets) {
    ctx.SaveOffset = static_cast<int16_t>(offset);
    EXPECT_EQ(RestoreArea(ctx), -1) << offset;
  }
  EXPECT_EQ(HeldAreas(), 1);
}

TEST(FreeArea, ReleasesAHeldBlockOnceAndLeavesTheErrorCodeAlone) {
  Session s;
  ScreenContext ctx = Started();
  SetWindow(ctx, 3, 4, 5, 8);
  const int handle = SaveArea(ctx);
  // An arbitrary value that has to survive both the successful release and the failed ones.
  SetLastError(-7);
  EXPECT_EQ(FreeArea(handle), 0);
  EXPECT_EQ(FreeArea(handle), -1);
  EXPECT_EQ(FreeArea(0), -1);
  EXPECT_EQ(FreeArea(999), -1);
  EXPECT_EQ(LastError(), -7);
  EXPECT_EQ(HeldAreas(), 0);
}

namespace {
// Starts at -1 so that a final 0 proves the hook ran and found no block held.
int g_heldAtEnd = -1;
void RecordHeldAtEnd() { g_heldAtEnd = HeldAreas(); }
}  // namespace

TEST(ScreenServices, TheEndOfProgramCleanUpReleasesEveryHeldBlock) {
  g_heldAtEnd = -1;
  {
    Session s;
    // Hooks run newest first: this one runs after the services' clean-up.
    platform::AtProgramEnd(RecordHeldAtEnd);
    // Started and the saves must come after the hook is registered; with the newest hook run
    // first, the hook would otherwise count the blocks before the clean-up.
    ScreenContext ctx = Started();
    SetWindow(ctx, 3, 4, 5, 8);
    for (int i = 0; i < 3; ++i) {
      ctx.SaveBlock = 0;
      ASSERT_GT(SaveArea(ctx), 0);
    }
    ASSERT_EQ(HeldAreas(), 3);
  }
  EXPECT_EQ(g_heldAtEnd, 0);
}

TEST(HideCursor, MakesTheCursorInvisible) {
  Session s;
  LocateCursor(3, 3);
  HideCursor();
  EXPECT_FALSE(s.cursor().visible);
}

TEST(ScreenChar, ReadsTheCharacterOfACell) {
  Session s;
  FillPattern(s);
  Started();
  EXPECT_EQ(ScreenChar(1, 1), PatternCell(1, 1).ch);
  EXPECT_EQ(ScreenChar(25, 80), PatternCell(25, 80).ch);
  // A character above 0x7F must come back as 255 and not sign-extended to -1.
  s.pc().video.at(9, 9).ch = 0xFF;
  EXPECT_EQ(ScreenChar(9, 9), 255);
}

// Count is in cells and the limit in bytes. With option 0 a cell takes two bytes, so 512 cells
// fill 1024 exactly without error, while 600 would need 1200 and are cut with error -1. Reading
// runs on into the next row, but stops at the end of the screen without an error: from row 25,
// column 79 only two cells are left.
TEST(ReadScreen, ReadsCellsInReadingOrderAndCutsAt1024Bytes) {
  struct Case {
    int16_t top, left, count;
    int16_t option1;    // 0: characters and attributes, 1: characters only, 2: attributes only
    std::size_t bytes;  // the length read
    int16_t error = 0;
  } cases[] = {
      {.top = 1, .left = 1, .count = 0, .option1 = 0, .bytes = 0},
      {.top = 2, .left = 79, .count = 3, .option1 = 0, .bytes = 6},
      {.top = 2, .left = 79, .count = 3, .option1 = 1, .bytes = 3},
      {.top = 2, .left = 79, .count = 3, .option1 = 2, .bytes = 3},
      {.top = 1, .left = 1, .count = 512, .option1 = 0, .bytes = 1024},
      {.top = 1, .left = 1, .count = 600, .option1 = 0, .bytes = 1024, .error = -1},
      {.top = 1, .left = 1, .count = 1024, .option1 = 1, .bytes = 1024},
      {.top = 1, .left = 1, .count = 1025, .option1 = 2, .bytes = 1024, .error = -1},
      {.top = 25, .left = 79, .count = 5, .option1 = 1, .bytes = 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.top << "," << c.left << " count " << c.count << " option " << c.option1);
    Session s;
    FillPattern(s);
    ScreenContext ctx = Started();
    // A leftover error, so that the expected 0 shows a good read clears it.
    SetLastError(3);
    ctx.TopRow = c.top, ctx.LeftCol = c.left, ctx.Count = c.count, ctx.Option1 = c.option1;
    const std::string got = ReadScreen(ctx);
    EXPECT_EQ(got.size(), c.bytes);
    EXPECT_EQ(LastError(), c.error);
    // Every byte is the right part of the right cell.
    int index = (c.top - 1) * 80 + (c.left - 1);
    // index moves once per cell and i once per byte, so with option 0 a pass uses two bytes. Row
    // 2, column 79 starts at index 158, and the third cell, 160, is row 3, column 1.
    for (std::size_t i = 0; i < got.size(); ++index) {
      const platform::Cell& cell = s.pc().video.cell(index);
      if (c.option1 != 2) {
        ASSERT_EQ(static_cast<uint8_t>(got[i]), cell.ch) << i;
        ++i;
      }
      if (c.option1 != 1 && i < got.size()) {
        ASSERT_EQ(static_cast<uint8_t>(got[i]), cell.attr) << i;
        ++i;
      }
    }
  }
}
