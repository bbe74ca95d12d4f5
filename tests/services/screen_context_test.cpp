/*
 * Checks the screen services against a simulated 25 by 80 display whose cells, attributes and
 * cursor can be read back. A test makes a Session, which stands in for the machine, then usually
 * takes a record from Started, changes the fields that matter and calls one service on it. The
 * service takes its position, colours and shadow settings from the record, and the result is read
 * through the Session. Where a test must prove that cells were left alone, it fills the screen
 * with a known pattern before the call. Rows and columns count from 1, and both ends of a
 * rectangle belong to it.
 */
#include "services/screen_context.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "tests/support/session.h"
#include "tests/support/window.h"

using testing_support::Session;
using testing_support::SetWindow;

namespace {

// This must equal the attribute of a fresh Session's blank cells, because some tests compare
// untouched cells with it without calling FillPattern. The four values differ from each other, so
// an attribute read back tells which part of the drawing reached the cell.
constexpr uint8_t kBackground = 0x07;
constexpr uint8_t kFrame = 0x34;
constexpr uint8_t kText = 0x30;
constexpr uint8_t kShadow = 0x08;

// A started record with the program's box and shadow settings.
ScreenContext Started() {
  // Startup runs before the assignments so that nothing it stores can replace the settings below.
  // Callers create their Session first, since startup reads the display and mouse from it.
  ScreenContext ctx;
  ScreenStartup(ctx);
  ctx.BoxStyle = 1;
  ctx.FrameAttr = kFrame;
  ctx.TextAttr = kText;
  ctx.ShadowAttr = kShadow;
  ctx.ShadowPos = 0;
  ctx.ShadowWidth = 2;
  ctx.ShadowHeight = 1;
  return ctx;
}

// Fills the screen with a pattern so that untouched cells are recognisable.
void FillPattern(Session& s) {
  // The letter depends on row plus column, so horizontal and vertical neighbours differ and a
  // shifted copy of a row would show. Cell (1, 1) gets 'a' + 2, which is 'c'.
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) s.pc().video.at(r, c) = platform::Cell{static_cast<uint8_t>('a' + (r + c) % 26), kBackground};
}

// Must stay the same formula as in FillPattern; otherwise the checks for untouched cells fail even
// when the service is right.
uint8_t PatternChar(int r, int c) { return static_cast<uint8_t>('a' + (r + c) % 26); }

}  // namespace

TEST(ScreenStartup, FillsTheDisplayFieldsForEachKindOfDisplay) {
  // The colour flag decides the display kind and the video mode together, while the button count
  // is independent of it and is expected in both MouseButtons and MouseState.
  struct Case {
    bool colour;
    int mouseButtons;
    int16_t displayKind, videoMode, mouse;
  } cases[] = {
      {.colour = true, .mouseButtons = 2, .displayKind = kColourDisplay, .videoMode = 3, .mouse = 2},
      {.colour = false, .mouseButtons = 2, .displayKind = kMonoDisplay, .videoMode = 7, .mouse = 2},
      {.colour = true, .mouseButtons = 0, .displayKind = kColourDisplay, .videoMode = 3, .mouse = 0},
      {.colour = true, .mouseButtons = 3, .displayKind = kColourDisplay, .videoMode = 3, .mouse = 3},
  };
  for (const Case& c : cases) {
    Session s(platform::ScriptedOptions{.colour = c.colour, .mouseButtons = c.mouseButtons});
    // A non-zero error is planted so that the later check for 0 proves startup cleared it.
    SetLastError(5);
    ScreenContext ctx;
    ScreenStartup(ctx);
    EXPECT_EQ(ctx.DisplayKind, c.displayKind);
    EXPECT_EQ(ctx.VideoMode, c.videoMode);
    EXPECT_EQ(ctx.ScreenRows, 25);
    EXPECT_EQ(ctx.ScreenCols, 80);
    EXPECT_EQ(ctx.AdapterFlags, 0);
    EXPECT_EQ(ctx.SnowCheck, 0);
    EXPECT_EQ(ctx.MouseButtons, c.mouse);
    EXPECT_EQ(ctx.MouseState, c.mouse);
    EXPECT_EQ(LastError(), 0);
    // Startup also records the display for the services themselves, apart from the caller's
    // record.
    EXPECT_EQ(ServicesDisplay().DisplayKind, c.displayKind);
  }
}

TEST(PrintAt, WrapsPastTheLastColumnIntoTheNextRow) {
  Session s;
  ScreenContext ctx = Started();
  // Columns 75 to 80 hold six characters, so "012345" ends row 3 and "6789" continues in columns 1
  // to 4 of row 4. Cell (4, 5) is the first one that must stay blank.
  ctx.TopRow = 3, ctx.LeftCol = 75, ctx.TextAttr = 0x1E;
  PrintAt("0123456789", ctx);
  EXPECT_EQ(s.text(3, 75, 6), "012345");
  EXPECT_EQ(s.text(4, 1, 4), "6789");
  EXPECT_EQ(s.attr(4, 4), 0x1E);
  EXPECT_EQ(s.ch(4, 5), ' ');
  EXPECT_EQ(s.attr(4, 5), kBackground);
}

TEST(PrintAt, WritesNothingBeyondTheLastCell) {
  Session s;
  ScreenContext ctx = Started();
  // Only columns 78 to 80 remain on the last row, so "abc" fits and "def" is dropped. It must not
  // wrap round to the top, which the check of cell (1, 1) shows.
  ctx.TopRow = 25, ctx.LeftCol = 78;
  PrintAt("abcdef", ctx);
  EXPECT_EQ(s.text(25, 78, 3), "abc");
  EXPECT_EQ(s.ch(1, 1), ' ');
}

TEST(PrintAt, TextAttrZeroKeepsTheColoursAndControlCodesAreGlyphs) {
  Session s;
  ScreenContext ctx = Started();
  SetWindow(ctx, 5, 10, 8, 30);
  DrawBox(ctx);
  ctx.TopRow = 5, ctx.LeftCol = 12, ctx.TextAttr = 0;
  // The text lies on the box's top edge, so keeping the colours means keeping kFrame. Carriage
  // return, line feed and bell each take one cell as a glyph, and the cursor does not move.
  PrintAt(std::string("T\r\n\x07", 4), ctx);
  EXPECT_EQ(s.text(5, 12, 4), std::string("T\r\n\x07", 4));
  for (int c = 12; c < 16; ++c) EXPECT_EQ(s.attr(5, c), kFrame) << c;
  EXPECT_EQ(s.cursor().row, 1);
  EXPECT_EQ(s.cursor().col, 1);
}

TEST(PrintAt, EmptyTextWritesNothing) {
  Session s;
  FillPattern(s);
  ScreenContext ctx = Started();
  ctx.TopRow = 1, ctx.LeftCol = 1;
  PrintAt("", ctx);
  EXPECT_EQ(s.ch(1, 1), PatternChar(1, 1));
  EXPECT_EQ(s.attr(1, 1), kBackground);
}

TEST(PrintAtAttr, TakesRowColumnAndAttributeAsArguments) {
  Session s;
  // The returned record is not needed; the call is made for the startup it performs, as
  // PrintAtAttr takes no record.
  Started();
  // Only the low byte of the attribute counts, so 0x14F colours the cells 0x4F.
  PrintAtAttr("Hi", 10, 79, 0x14F);
  EXPECT_EQ(s.text(10, 79, 2), "Hi");
  EXPECT_EQ(s.attr(10, 80), 0x4F);
  // A distinct colour is planted first, so that attribute 0 can be seen to keep what the cell had.
  s.pc().video.at(2, 1).attr = 0x5A;
  PrintAtAttr("x", 2, 1, 0);
  EXPECT_EQ(s.ch(2, 1), 'x');
  EXPECT_EQ(s.attr(2, 1), 0x5A);
}

TEST(DrawBox, DrawsEachStyleWithItsEightCharacters) {
  struct Case {
    // Styles 0 to 7 select a set of frame characters. Other values are used as the character
    // itself, by their low byte: 219 gives 0xDB, -2 gives 0xFE and 0x12B gives 0x2B.
    int16_t style;
    std::array<uint8_t, 8> chars;  // tl tr bl br top left bottom right
  } cases[] = {
      {0, {0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20}},
      {1, {0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3, 0xC4, 0xB3}},
      {2, {0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA, 0xCD, 0xBA}},
      {3, {0xD5, 0xB8, 0xD4, 0xBE, 0xCD, 0xB3, 0xCD, 0xB3}},
      {4, {0xD6, 0xB7, 0xD3, 0xBD, 0xC4, 0xBA, 0xC4, 0xBA}},
      {5, {0xDB, 0xDB, 0xDB, 0xDB, 0xDF, 0xDD, 0xDC, 0xDE}},
      {6, {0xDC, 0xDC, 0xDF, 0xDF, 0xDC, 0xDD, 0xDF, 0xDE}},
      {7, {0xDB, 0xDB, 0xDB, 0xDB, 0xDF, 0xDB, 0xDC, 0xDB}},
      {8, {8, 8, 8, 8, 8, 8, 8, 8}},
      {219, {0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xDB}},
      {-2, {0xFE, 0xFE, 0xFE, 0xFE, 0xFE, 0xFE, 0xFE, 0xFE}},
      {0x12B, {0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    Session s;
    FillPattern(s);
    ScreenContext ctx = Started();
    ctx.BoxStyle = c.style;
    SetWindow(ctx, 5, 10, 8, 14);
    DrawBox(ctx);
    // The order must match chars: four corners, then one sample cell each from the top, left,
    // bottom and right edges.
    const std::pair<int, int> at[8] = {{5, 10}, {5, 14}, {8, 10}, {8, 14}, {5, 12}, {6, 10}, {8, 12}, {7, 14}};
    for (int i = 0; i < 8; ++i) {
      EXPECT_EQ(s.ch(at[i].first, at[i].second), c.chars[i]) << "frame character " << i;
      EXPECT_EQ(s.attr(at[i].first, at[i].second), kFrame) << "frame character " << i;
    }
    // With a non-zero TextAttr the inside is cleared to spaces, so none of the pattern may remain
    // there.
    for (int r = 6; r <= 7; ++r)
      for (int col = 11; col <= 13; ++col) {
        EXPECT_EQ(s.ch(r, col), ' ');
        EXPECT_EQ(s.attr(r, col), kText);
      }
    EXPECT_EQ(s.ch(4, 10), PatternChar(4, 10));
    EXPECT_EQ(s.ch(5, 15), PatternChar(5, 15));
  }
}

TEST(DrawBox, TextAttrZeroFramesTheContentsWithoutTouchingThem) {
  Session s;
  FillPattern(s);
  ScreenContext ctx = Started();
  ctx.TextAttr = 0;
  // Switched off so that the frame is the only thing drawn.
  ctx.ShadowAttr = 0;
  SetWindow(ctx, 3, 3, 6, 9);
  DrawBox(ctx);
  for (int r = 4; r <= 5; ++r)
    for (int c = 4; c <= 8; ++c) {
      EXPECT_EQ(s.ch(r, c), PatternChar(r, c));
      EXPECT_EQ(s.attr(r, c), kBackground);
    }
  EXPECT_EQ(s.ch(3, 3), 0xDA);
  EXPECT_EQ(s.ch(6, 9), 0xD9);
}

TEST(DrawBox, OneRowBoxDrawsOnlyTheTopRowAndTheHorizontalShadow) {
  Session s;
  FillPattern(s);
  ScreenContext ctx = Started();
  // Top and bottom are both row 5. The shadow lies one row lower and is shifted by its width of 2,
  // so columns 10 to 20 become 12 to 22.
  SetWindow(ctx, 5, 10, 5, 20);
  DrawBox(ctx);
  EXPECT_EQ(s.ch(5, 10), 0xDA);
  EXPECT_EQ(s.ch(5, 15), 0xC4);
  EXPECT_EQ(s.ch(5, 20), 0xBF);
  EXPECT_EQ(s.ch(6, 10), PatternChar(6, 10));  // no bottom row
  for (int c = 12; c <= 22; ++c) EXPECT_EQ(s.attr(6, c), kShadow) << c;
  EXPECT_EQ(s.attr(6, 11), kBackground);
  EXPECT_EQ(s.attr(5, 21), kBackground);  // no vertical strip
  EXPECT_EQ(s.attr(5, 22), kBackground);
}

TEST(DrawBox, OneColumnBoxGetsOnlyItsLeftHandCharactersAndNoShadow) {
  Session s;
  FillPattern(s);
  ScreenContext ctx = Started();
  SetWindow(ctx, 5, 10, 8, 10);
  DrawBox(ctx);
  EXPECT_EQ(s.ch(5, 10), 0xDA);
  EXPECT_EQ(s.ch(6, 10), 0xB3);
  EXPECT_EQ(s.ch(7, 10), 0xB3);
  EXPECT_EQ(s.ch(8, 10), 0xC0);
  // The whole screen is scanned because a stray shadow could fall on either side of the box.
  // ASSERT stops at the first wrong cell instead of reporting up to 2,000.
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c)
      if (c != 10 || r < 5 || r > 8) {
        ASSERT_EQ(s.attr(r, c), kBackground) << r << "," << c;
      }
}

namespace {

// The members follow the argument order of SetWindow, and the bounds are inclusive.
struct Rect {
  int top, left, bottom, right;
};

struct ShadowCase {
  const char* name;
  Rect box;
  // ShadowPos, ShadowWidth, ShadowHeight and ShadowAttr; unless a case says
  // otherwise, the usual shadow below and to the right.
  int16_t pos = 0, width = 2, height = 1, attr = kShadow;
  std::vector<Rect> shadow;  // cells expected in the shadow attribute
};

// The two strips of a shadow may share cells, and the set merges them. For "below right", (11, 41)
// and (11, 42) lie in both rectangles.
std::set<std::pair<int, int>> CellsOf(const std::vector<Rect>& rects) {
  std::set<std::pair<int, int>> cells;
  for (const Rect& r : rects)
    for (int row = r.top; row <= r.bottom; ++row)
      for (int col = r.left; col <= r.right; ++col) cells.insert({row, col});
  return cells;
}

}  // namespace

TEST(DrawBox, PaintsTheShadowStripsOnlyWhereTheyFitWhole) {
  // For the box 5,10 to 10,40 with width 2 and height 1, the lower strip is row 11, columns 12 to
  // 42, and the side strip is columns 41 to 42, rows 6 to 11. ShadowPos 1 moves the shadow to the
  // left, 2 moves it above, 3 does both, and values outside 0 to 3 paint none. If the shifted
  // shadow would leave the screen, neither strip is painted: a right edge at 79 would need column
  // 81.
  const ShadowCase cases[] = {
      {.name = "below right", .box = {5, 10, 10, 40}, .shadow = {{11, 12, 11, 42}, {6, 41, 11, 42}}},
      {.name = "below left", .box = {5, 10, 10, 40}, .pos = 1, .shadow = {{11, 8, 11, 38}, {6, 8, 11, 9}}},
      {.name = "above right", .box = {5, 10, 10, 40}, .pos = 2, .shadow = {{4, 12, 4, 42}, {4, 41, 9, 42}}},
      {.name = "above left", .box = {5, 10, 10, 40}, .pos = 3, .shadow = {{4, 8, 4, 38}, {4, 8, 9, 9}}},
      {.name = "taller and wider", .box = {5, 10, 10, 40}, .width = 3, .height = 2,
        .shadow = {{11, 13, 12, 43}, {7, 41, 12, 43}}},
      {.name = "width 0: strip below, not shifted", .box = {5, 10, 10, 40}, .width = 0, .shadow = {{11, 10, 11, 40}}},
      {.name = "height 0: strip right, not shifted", .box = {5, 10, 10, 40}, .height = 0, .shadow = {{5, 41, 10, 42}}},
      {.name = "width and height 0", .box = {5, 10, 10, 40}, .width = 0, .height = 0, .shadow = {}},
      {.name = "fits up to column 80", .box = {5, 50, 10, 78}, .shadow = {{11, 52, 11, 80}, {6, 79, 11, 80}}},
      {.name = "right column 79: both strips skipped", .box = {5, 50, 10, 79}, .shadow = {}},
      {.name = "bottom row 25: both strips skipped", .box = {20, 10, 25, 40}, .shadow = {}},
      {.name = "fits down to row 25", .box = {20, 10, 24, 40}, .shadow = {{25, 12, 25, 42}, {21, 41, 25, 42}}},
      {.name = "height 2 passes row 25", .box = {20, 10, 24, 40}, .height = 2, .shadow = {}},
      {.name = "above the first row drops it all", .box = {1, 10, 5, 40}, .pos = 2, .shadow = {}},
      {.name = "left of column 1 skipped", .box = {5, 2, 10, 40}, .pos = 1, .shadow = {}},
      {.name = "left from column 3 fits", .box = {5, 3, 10, 40}, .pos = 1, .shadow = {{11, 1, 11, 38}, {6, 1, 11, 2}}},
      {.name = "height 0 left of column 1", .box = {5, 2, 10, 40}, .pos = 1, .height = 0, .shadow = {}},
      {.name = "width 0 above row 1", .box = {1, 10, 5, 40}, .pos = 2, .width = 0, .shadow = {}},
      {.name = "ShadowAttr 0", .box = {5, 10, 10, 40}, .attr = 0, .shadow = {}},
      {.name = "ShadowPos 4", .box = {5, 10, 10, 40}, .pos = 4, .shadow = {}},
      {.name = "ShadowPos -1", .box = {5, 10, 10, 40}, .pos = -1, .shadow = {}},
  };
  for (const ShadowCase& c : cases) {
    SCOPED_TRACE(c.name);
    Session s;
    FillPattern(s);
    ScreenContext ctx = Started();
    ctx.TextAttr = 0;
    SetWindow(ctx, c.box.top, c.box.left, c.box.bottom, c.box.right);
    ctx.ShadowPos = c.pos, ctx.ShadowWidth = c.width, ctx.ShadowHeight = c.height, ctx.ShadowAttr = c.attr;
    DrawBox(ctx);
    const auto expected = CellsOf(c.shadow);
    for (int r = 1; r <= 25; ++r)
      for (int col = 1; col <= 80; ++col) {
        const bool inBox = r >= c.box.top && r <= c.box.bottom && col >= c.box.left && col <= c.box.right;
        // The box's own cells carry the frame colour, so only the cells around it can be compared
        // with the shadow or the background.
        if (inBox) continue;
        const uint8_t want = expected.count({r, col}) ? kShadow : kBackground;
        ASSERT_EQ(s.attr(r, col), want) << "row " << r << ", column " << col;
        ASSERT_EQ(s.ch(r, col), PatternChar(r, col)) << "shadow keeps characters";
      }
  }
}

TEST(PaintWindow, RecoloursTheRectangleAndKeepsTheCharacters) {
  Session s;
  FillPattern(s);
  ScreenContext ctx = Started();
  SetWindow(ctx, 2, 3, 4, 6);
  // Only the low byte is used as the colour, so 0x171 paints 0x71. The loops below reach beyond
  // the rectangle on all four sides to catch painting past an edge.
  ctx.Option1 = 0x171;
  PaintWindow(ctx);
  for (int r = 1; r <= 5; ++r)
    for (int c = 1; c <= 7; ++c) {
      const bool inside = r >= 2 && r <= 4 && c >= 3 && c <= 6;
      EXPECT_EQ(s.attr(r, c), inside ? 0x71 : kBackground) << r << "," << c;
      EXPECT_EQ(s.ch(r, c), PatternChar(r, c));
    }
}

TEST(PaintWindow, AnInvertedRectangleChangesNothing) {
  // The first rectangle has its left column beyond its right one, the second its top row below its
  // bottom one.
  const Rect cases[] = {{2, 6, 4, 3}, {4, 3, 2, 6}};
  for (const Rect& r : cases) {
    Session s;
    FillPattern(s);
    ScreenContext ctx = Started();
    SetWindow(ctx, r.top, r.left, r.bottom, r.right);
    ctx.Option1 = 0x71;
    PaintWindow(ctx);
    for (int row = 1; row <= 25; ++row)
      for (int col = 1; col <= 80; ++col) ASSERT_EQ(s.attr(row, col), kBackground);
  }
}

TEST(ClearScreen, ClearsEveryCellToSpacesInOneAttribute) {
  Session s;
  FillPattern(s);
  ClearScreen(0x13);
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) {
      ASSERT_EQ(s.ch(r, c), ' ');
      ASSERT_EQ(s.attr(r, c), 0x13);
    }
  // Clearing must leave the cursor usable: it can still be placed, and it is visible afterwards.
  LocateCursor(7, 9);
  EXPECT_EQ(s.cursor().row, 7);
  EXPECT_EQ(s.cursor().col, 9);
  EXPECT_TRUE(s.cursor().visible);
}
