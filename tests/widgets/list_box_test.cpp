/*
 * Drives ListBox with scripted keys, mouse steps and pauses, and checks what it draws and what it
 * hands back. A test queues its script on a Session first, then calls RunList, which plays the
 * script while the list box runs. The lambdas given to then() run in the middle of that call, so
 * they see the screen as it stands after the steps queued before them. Once the call returns, the
 * outcome is read from the ScreenContext (Choice, CharOrRow, ScanOrCol, ListState) and from the
 * List's tags. Tests that call RunList more than once with one context check what carries over
 * between calls.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "services/screen_areas.h"
#include "services/strings.h"
#include "tests/support/list_context.h"
#include "tests/support/session.h"
#include "widgets/list_box.h"
#include "widgets/screen_defaults.h"

using namespace testing_support;

namespace {

// The arrays one ListBox call works on. Entries count from 1, while element 0 of tags is what a
// pick-mode test looks at to see that nothing was tagged.
struct List {
  Array<std::string> entries;
  Array<int16_t> tags{0};  // one element: pick mode
  Array<std::string> exitKeys{"\r", "\x1B"};
  Array<int16_t> itemData{0};
};

// Entry i: "E001" and so on, filled with dots to `width` characters.
std::string Entry(int i, int width) {
  // Three digits are a minimum, so entries 1 to 999 have the same four-character prefix length,
  // and checks can identify a row by reading four cells.
  char number[16];
  std::snprintf(number, sizeof number, "E%03d", i);
  std::string e = number;
  // A width below 4 would cut into the number itself; the tests use 10 or more.
  e.resize(static_cast<std::size_t>(width), '.');
  return e;
}

// Growing tags to one element per entry is what switches ListBox from pick mode to tag mode.
// Without `tagging` the array stays at its single element.
List MakeList(int count, int width, bool tagging = false) {
  List l;
  l.entries.resize(count);
  for (int i = 1; i <= count; ++i) l.entries[i] = Entry(i, width);
  if (tagging) l.tags.resize(count);
  return l;
}

// The application's window: rows 2-24, columns 40-77, single frame.
bool RunList(Session& s, ScreenContext& ctx, List& l) {
  // The list goes in by reference, so a test can read the tags from inside a scripted check as
  // well as after the call.
  return s.run([&] { ListBox(ctx, l.entries, l.tags, l.exitKeys, l.itemData); });
}

// The scroll bar drawn with the layout looks at the mouse once, which takes
// the script's next step; a pause first keeps checks in step with the keys.
void AfterLayout(Session& s) { s.wait(0); }

// The shown text of a cell of `width` characters.
std::string CellText(const Session& s, int row, int col, int width) { return s.text(row, col, width); }

// The text area is columns 42 to 75, 34 cells wide, so a 36-character entry loses its last two on
// the screen. The highlight covers just those 34 cells, and column 76 stays a plain blank before
// the frame at 77.
TEST(ListBox, EntriesWiderThanTheWindowGiveOneColumnCutOnTheScreen) {
  Session s;
  ScreenContext ctx = ListContext();
  List l = MakeList(5, 36);
  s.then([&] {
    EXPECT_EQ(s.ch(2, 40), 0xDA);
    EXPECT_EQ(s.ch(24, 77), 0xD9);
    EXPECT_EQ(CellText(s, 3, 42, 34), Entry(1, 34));
    EXPECT_EQ(CellText(s, 7, 42, 34), Entry(5, 34));
    EXPECT_EQ(s.ch(3, 76), ' ');
    EXPECT_EQ(s.ch(3, 77), 0xB3);  // no scroll bar
    EXPECT_EQ(s.attr(3, 42), 0x4F);
    EXPECT_EQ(s.attr(3, 75), 0x4F);
    EXPECT_EQ(s.attr(3, 76), 0x30);
    EXPECT_EQ(s.attr(4, 42), 0x30);
    EXPECT_EQ(CellText(s, 8, 42, 34), std::string(34, ' '));
  });
  s.key(Enter);
  ASSERT_TRUE(RunList(s, ctx, l));
  EXPECT_EQ(ctx.Choice, 1);
  EXPECT_EQ(ctx.CharOrRow, 13);
  // The cut is made for display alone; the caller's entry keeps its 36 characters.
  EXPECT_EQ(l.entries[1], Entry(1, 36));
}

// The longest entry decides the layout, so a single longer one (entry 7) is enough to vary it. Two
// columns of 17 fill the 34 cells, starting at 42 and 42 + 17 = 59. With 21 rows each, entries 1
// to 21 stand on the left and 22 to 25 on the right, in rows 3 to 6.
TEST(ListBox, EntriesOfTwelveToSeventeenGiveTwoColumnsOfSeventeen) {
  for (int longest : {12, 13, 15, 17}) {
    Session s;
    ScreenContext ctx = ListContext();
    List l = MakeList(25, 12);
    l.entries[7] = Entry(7, longest);
    s.then([&] {
      EXPECT_EQ(CellText(s, 3, 42, 17), Entry(1, 12) + "     ") << longest;
      EXPECT_EQ(CellText(s, 23, 42, 4), "E021") << longest;
      EXPECT_EQ(CellText(s, 3, 59, 17), Entry(22, 12) + "     ") << longest;
      EXPECT_EQ(CellText(s, 6, 59, 4), "E025") << longest;
      EXPECT_EQ(CellText(s, 7, 59, 17), std::string(17, ' ')) << longest;
      EXPECT_EQ(s.ch(24, 41), 0xC4) << longest;  // no scroll bar
      EXPECT_EQ(s.ch(12, 77), 0xB3) << longest;
    });
    // Right adds one column of rows: 1 + 21 = 22.
    s.key(Right).key(Enter);
    ASSERT_TRUE(RunList(s, ctx, l));
    EXPECT_EQ(ctx.Choice, 22) << longest;
  }
}

// Single steps move the page by one entry, but End moves it by a whole window: the page then
// starts at 1 + 21 = 22, entry 30 lands on row 3 + 8 = 11, and the rows below must be cleared of
// old entries.
TEST(ListBox, ThirtyEntriesInOneColumnScrollByOneAndEndShowsTheRest) {
  Session s;
  ScreenContext ctx = ListContext();
  List l = MakeList(30, 36);
  AfterLayout(s);
  s.then([&] {
    EXPECT_EQ(s.ch(3, 77), 24);
    EXPECT_EQ(s.ch(4, 77), 178);
    EXPECT_EQ(s.ch(23, 77), 25);
  });
  s.key(End).then([&] {
    EXPECT_EQ(CellText(s, 3, 42, 4), "E022");
    EXPECT_EQ(CellText(s, 11, 42, 4), "E030");
    EXPECT_EQ(s.attr(11, 42), 0x4F);
    for (int row = 12; row <= 23; ++row) {
      EXPECT_EQ(CellText(s, row, 42, 34), std::string(34, ' ')) << row;
      EXPECT_EQ(s.attr(row, 42), 0x30) << row;
    }
    EXPECT_EQ(s.ch(22, 77), 178);
  });
  s.key(Home).then([&] {
    EXPECT_EQ(CellText(s, 3, 42, 4), "E001");
    EXPECT_EQ(s.attr(3, 42), 0x4F);
  });
  // Twenty steps from entry 1 reach entry 21 on the last row, 23, still without scrolling; the
  // next Down is the first that has to scroll.
  s.key(Down, 20).then([&] {
    EXPECT_EQ(CellText(s, 3, 42, 4), "E001");
    EXPECT_EQ(s.attr(23, 42), 0x4F);
  });
  s.key(Down).then([&] {
    EXPECT_EQ(CellText(s, 3, 42, 4), "E002");
    EXPECT_EQ(CellText(s, 23, 42, 4), "E022");
    EXPECT_EQ(s.attr(23, 42), 0x4F);
  });
  // From entry 22, with the page starting at 2, twenty steps reach entry 2 on the top row, and the
  // twenty-first scrolls back to entry 1.
  s.key(Up, 21).then([&] {
    EXPECT_EQ(CellText(s, 3, 42, 4), "E001");  // Up above the top scrolls by one entry
    EXPECT_EQ(CellText(s, 23, 42, 4), "E021");
    EXPECT_EQ(s.attr(3, 42), 0x4F);
  });
  s.key(Enter);
  ASSERT_TRUE(RunList(s, ctx, l));
  EXPECT_EQ(ctx.Choice, 1);
}

// The first PgDn stays on the page and goes from entry 1 to 21; the second moves both highlight
// and page by 21, to entry 42 on a page starting at 22. PgUp mirrors this: first to the top row,
// then a page back.
TEST(ListBox, PgDnGoesToTheLastShownThenAWindowFurther) {
  Session s;
  ScreenContext ctx = ListContext();
  List l = MakeList(50, 36);
  AfterLayout(s);
  s.key(PgDn).then([&] {
    EXPECT_EQ(CellText(s, 3, 42, 4), "E001");
    EXPECT_EQ(s.attr(23, 42), 0x4F);
  });
  s.key(PgDn).then([&] {
    EXPECT_EQ(CellText(s, 3, 42, 4), "E022");
    EXPECT_EQ(CellText(s, 23, 42, 4), "E042");
    EXPECT_EQ(s.attr(23, 42), 0x4F);
  });
  s.key(PgUp).then([&] { EXPECT_EQ(s.attr(3, 42), 0x4F); });
  s.key(PgUp).then([&] { EXPECT_EQ(CellText(s, 3, 42, 4), "E001"); });
  s.key(Enter);
  ASSERT_TRUE(RunList(s, ctx, l));
  EXPECT_EQ(ctx.Choice, 1);
}

// Steps past either end stop at the first or last entry, or go round to the other end when wrap is
// -1. With 21 rows to a column, Right from 3 gives 24, while Right from 10 would give 31 and stops
// at 25. PgDn from 5 reaches 25 at once because both columns are already shown. F1 and 'x' leave
// the highlight where it was.
TEST(ListBox, KeysMoveTheHighlightWithAndWithoutWrapAround) {
  struct Case {
    int16_t wrap;
    int16_t start;
    NamedKey key;
    int choice;
  } cases[] = {
      {0, 1, Up, 1},     {-1, 1, Up, 25},    {0, 25, Down, 25}, {-1, 25, Down, 1},  {0, 3, Down, 4},
      {0, 3, Right, 24}, {0, 10, Right, 25}, {-1, 25, Right, 1}, {0, 24, Left, 3},  {0, 3, Left, 1},
      {-1, 1, Left, 25}, {0, 1, Left, 1},    {0, 10, Home, 1},  {0, 10, End, 25},   {0, 5, PgDn, 25},
      {0, 5, PgUp, 1},   {0, 1, PgUp, 1},    {0, 25, PgDn, 25}, {0, 7, F1, 7},      {0, 7, {45, 'x'}, 7},
  };
  for (const Case& c : cases) {
    Session s;
    ScreenContext ctx = ListContext();
    ctx.WrapAround = c.wrap;
    ctx.Choice = c.start;
    List l = MakeList(25, 12);  // two columns of 21 rows
    s.key(c.key).key(Enter);
    ASSERT_TRUE(RunList(s, ctx, l));
    EXPECT_EQ(ctx.Choice, c.choice) << "wrap " << c.wrap << " start " << c.start << " scan " << int(c.key.scan);
  }
}

// The sound is detected by the session's clock: playing it takes at least 100 ms, and a silent
// refusal takes none. The three keys are refused for different reasons: Up has nowhere to go from
// entry 1, F1 has no use here, and no entry starts with 'x'.
TEST(ListBox, ErrorSoundOnlyWhenErrorSoundIsZero) {
  for (int16_t sound : {int16_t{11}, int16_t{0}}) {
    for (NamedKey k : {Up, F1, NamedKey{45, 'x'}}) {
      Session s;
      ScreenContext ctx = ListContext();
      ctx.ErrorSound = sound;
      List l = MakeList(5, 10);
      int64_t before = 0, after = 0;
      s.then([&] { before = s.pc().monotonicMs(); }).key(k).then([&] { after = s.pc().monotonicMs(); }).key(Esc);
      ASSERT_TRUE(RunList(s, ctx, l));
      if (sound == 0)
        EXPECT_GE(after - before, 100) << int(k.scan);
      else
        EXPECT_EQ(after - before, 0) << int(k.scan);
    }
  }
}

// Space neither tags nor ends the call in pick mode. The button goes down on row 5, entry 3, but
// moves to row 6 before it is released, so entry 4 is the one picked.
TEST(ListBox, PickModeClickHighlightsAndReleasePicks) {
  Session s;
  ScreenContext ctx = ListContext();
  List l = MakeList(10, 20);
  s.key(Space).mouseDown(5, 45).then([&] {
    EXPECT_EQ(s.attr(5, 42), 0x4F);
    EXPECT_EQ(s.attr(3, 42), 0x30);
  });
  s.mouseMove(6, 45).mouseUp();
  ASSERT_TRUE(RunList(s, ctx, l));
  EXPECT_EQ(ctx.Choice, 4);
  EXPECT_NE(ctx.CharOrRow, 27);
  EXPECT_EQ(l.tags[0], 0);
  EXPECT_EQ(ctx.Option1, 1);
  EXPECT_EQ(ctx.LastIndex, 12);  // 10 cells, the window, and the end of the table
}

// The release ends the call while 'x' is still unread. It must remain in the keyboard queue, and
// CharOrRow of 0 tells the caller that no key ended the list.
TEST(ListBox, AKeyTypedDuringAClickStaysForTheCaller) {
  Session s;
  ScreenContext ctx = ListContext();
  List l = MakeList(10, 20);
  s.mouseDown(5, 45).type("x").mouseMove(6, 45).mouseUp();
  ASSERT_TRUE(RunList(s, ctx, l));
  EXPECT_EQ(ctx.Choice, 4);
  EXPECT_EQ(ctx.CharOrRow, 0);
  ASSERT_EQ(s.pc().keyboard.size(), 1u);
  EXPECT_EQ(s.pc().keyboard.take().ch, 'x');
}

// Row 10 would hold entry 8, but the list has three. Had the click picked or moved anything, the
// following Down would not end on entry 2.
TEST(ListBox, ClickOnABlankCellIsIgnored) {
  Session s;
  ScreenContext ctx = ListContext();
  List l = MakeList(3, 20);
  s.click(10, 45).key(Down).key(Enter);
  ASSERT_TRUE(RunList(s, ctx, l));
  EXPECT_EQ(ctx.Choice, 2);
}

// A tag flips when the pointer enters an entry, not for every movement. Entry 5 flips on the press
// and again on the return, ending at 0; entry 6 flips once although two moves land on it; entry 7
// is jumped over and stays 0; entry 8 flips once.
TEST(ListBox, TagModeSpaceAndDragInvertTheTagsOfEntriesEntered) {
  Session s;
  ScreenContext ctx = ListContext();
  List l = MakeList(10, 20, true);
  s.key(Space).then([&] {
    EXPECT_EQ(l.tags[1], -1);
    EXPECT_EQ(s.attr(3, 42), 0xCF);  // highlighted and tagged
  });
  s.key(Down).then([&] {
    EXPECT_EQ(s.attr(3, 42), 0x31);  // tagged
    EXPECT_EQ(s.attr(4, 42), 0x4F);
  });
  // Drag from entry 5 over 6 (twice in the same cell), jump to 8, back to 5.
  s.mouseDown(7, 45).mouseMove(8, 45).mouseMove(8, 50).mouseMove(10, 45).mouseMove(7, 44);
  s.then([&] { EXPECT_EQ(s.attr(10, 42), 0x31); });
  s.mouseUp();
  s.key(Enter);
  ASSERT_TRUE(RunList(s, ctx, l));
  EXPECT_EQ(ctx.Choice, 5);
  // Element 0 belongs to no entry, so the comparison starts at element 1.
  std::vector<int16_t> tags(l.tags.raw().begin() + 1, l.tags.raw().end());
  EXPECT_EQ(tags, (std::vector<int16_t>{-1, 0, 0, 0, 0, -1, 0, -1, 0, 0}));
}

// A right click acts as the key set in RightClickChar and RightClickScan, here Esc (character 27,
// scan code 1), even outside the window. The highlight reached so far is still reported in Choice.
// With both fields 0 the click does nothing and the list goes on.
TEST(ListBox, RightClickCancelsUnlessItStandsForNoKey) {
  {
    Session s;
    ScreenContext ctx = ListContext();
    List l = MakeList(5, 10);
    s.key(Down).click(10, 10, 2);
    ASSERT_TRUE(RunList(s, ctx, l));
    EXPECT_EQ(ctx.CharOrRow, 27);
    EXPECT_EQ(ctx.ScanOrCol, 1);
    EXPECT_EQ(ctx.Choice, 2);
  }
  {
    Session s;
    ScreenContext ctx = ListContext();
    ctx.RightClickChar = 0;
    ctx.RightClickScan = 0;
    List l = MakeList(5, 10);
    s.click(10, 10, 2).key(Down).key(Enter);
    ASSERT_TRUE(RunList(s, ctx, l));
    EXPECT_EQ(ctx.Choice, 2);
  }
}

// With ExitOnOutside set, the press alone ends the call, without a release, and CharOrRow and
// ScanOrCol then carry the mouse row and column instead of a key. Without it, clicks outside and
// on the frame are both passed over, and Esc has to end the list.
TEST(ListBox, ClickOutsideTheWindowEndsOnlyWithExitOnOutside) {
  {
    Session s;
    ScreenContext ctx = ListContext();
    ctx.ExitOnOutside = -1;
    List l = MakeList(5, 10);
    s.mouseDown(10, 10);
    ASSERT_TRUE(RunList(s, ctx, l));
    EXPECT_EQ(ctx.LeftButton, 1);
    EXPECT_EQ(ctx.ScanOrCol, 10);
    EXPECT_EQ(ctx.CharOrRow, 10);
  }
  {
    Session s;
    ScreenContext ctx = ListContext();
    List l = MakeList(5, 10);
    s.click(10, 10).click(2, 50).key(Esc);  // outside, then on the frame
    ASSERT_TRUE(RunList(s, ctx, l));
    EXPECT_EQ(ctx.CharOrRow, 27);
    EXPECT_EQ(ctx.Choice, 1);
  }
}

// Three empty strings count as no entries. The placeholder takes the one highlighted cell, Down
// cannot leave it, and it must not remain in the caller's first entry.
TEST(ListBox, AnEmptyListShowsNone) {
  Session s;
  ScreenContext ctx = ListContext();
  List l;
  l.entries.resize(3);
  s.then([&] {
    EXPECT_EQ(CellText(s, 3, 42, 34), " None" + std::string(29, ' '));
    EXPECT_EQ(s.attr(3, 42), 0x4F);
  });
  s.key(Down).key(Enter);
  ASSERT_TRUE(RunList(s, ctx, l));
  EXPECT_EQ(ctx.Choice, 1);
  EXPECT_EQ(l.entries[1], "");
}

// The background letters change with the column, so a wrongly restored cell stands out from its
// neighbours. The comparison covers the whole screen because the shadow reaches row 25, below the
// window.
TEST(ListBox, ModeZeroPutsTheScreenBackAndClearsListState) {
  Session s;
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) s.pc().video.at(r, c) = platform::Cell{static_cast<uint8_t>('a' + c % 26), 0x17};
  const platform::Video before = s.pc().video;
  ScreenContext ctx = ListContext();
  List l = MakeList(30, 20);
  s.then([&] {
    EXPECT_EQ(s.attr(25, 45), 0x08);  // shadow
    EXPECT_EQ(HeldAreas(), 1);
  });
  s.key(Esc);
  ASSERT_TRUE(RunList(s, ctx, l));
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) ASSERT_EQ(s.pc().video.at(r, c), before.at(r, c)) << r << "," << c;
  EXPECT_EQ(ctx.ListState, 0);
  EXPECT_EQ(ctx.Option2, 0);
  EXPECT_EQ(HeldAreas(), 0);
}

// Computes the value ListState is expected to hold: one running check over the entries up to the
// first empty one, cut to its low 16 bits. An empty list therefore gives 0.
int32_t ListChecksum(const List& l) {
  int32_t check = 0;
  for (int i = 1; i <= l.entries.ubound() && !l.entries[i].empty(); ++i) CrcString(i == 1 ? 0 : 1, check, l.entries[i]);
  return static_cast<int16_t>(check);
}

// ListBox compares the list's checksum with ListState to decide whether to resume. After 25 steps
// entry 26 is on row 23, so the page starts at 26 - 20 = 6, which the second call must show again.
TEST(ListBox, AnUnchangedListOnAKeptWindowGoesOnWhereItStopped) {
  Session s;
  ScreenContext ctx = ListContext();
  ctx.WidgetMode = 1;
  List l = MakeList(40, 36);
  s.key(Down, 25).key(Enter);
  ASSERT_TRUE(RunList(s, ctx, l));
  EXPECT_EQ(ctx.Choice, 26);
  EXPECT_EQ(ctx.ListState, ListChecksum(l));
  EXPECT_NE(ctx.ListState, 17000);

  // Same list: no new frame, same page and highlight; Choice is not read.
  s.pc().video.at(2, 40).ch = 'X';
  // A value that would show if the call wrongly started from Choice; the result of 27 proves it
  // went on from 26.
  ctx.Choice = 1;
  s.wait(0);  // the bar is drawn (found again) before the loop starts
  s.then([&] {
    EXPECT_EQ(s.ch(2, 40), 'X');
    EXPECT_EQ(CellText(s, 3, 42, 4), "E006");
    EXPECT_EQ(s.attr(23, 42), 0x4F);
  });
  s.key(Down).key(Enter);
  ASSERT_TRUE(RunList(s, ctx, l));
  EXPECT_EQ(ctx.Choice, 27);

  // A changed list is laid out afresh from Choice.
  l.entries[40] = "Changed";
  ctx.Choice = 2;
  AfterLayout(s);
  s.then([&] {
    EXPECT_EQ(s.ch(2, 40), 0xDA);
    EXPECT_EQ(CellText(s, 3, 42, 4), "E001");
    EXPECT_EQ(s.attr(4, 42), 0x4F);
  });
  s.key(Enter);
  ASSERT_TRUE(RunList(s, ctx, l));
  EXPECT_EQ(ctx.Choice, 2);
  EXPECT_EQ(ctx.ListState, ListChecksum(l));
}

TEST(ListBox, AnEmptyListAfterAModeZeroCallIsLaidOutAfresh) {
  // Its checksum is 0, the value a mode-0 call leaves in ListState.
  Session s;
  ScreenContext ctx = ListContext();
  List full = MakeList(30, 36);
  // End leaves the first list on a page starting at entry 22, a position that makes no sense for
  // the empty list that follows.
  s.key(End).key(Esc);
  ASSERT_TRUE(RunList(s, ctx, full));
  ASSERT_EQ(ctx.ListState, 0);
  List empty;
  empty.entries.resize(1);
  s.then([&] {
    EXPECT_EQ(s.ch(2, 40), 0xDA);
    EXPECT_EQ(CellText(s, 3, 42, 5), " None");
    EXPECT_EQ(CellText(s, 4, 42, 34), std::string(34, ' '));
  });
  s.key(Enter);
  ASSERT_TRUE(RunList(s, ctx, empty));
  EXPECT_EQ(ctx.Choice, 1);
}

// A '#' planted in an entry that does not take part survives unless that entry is drawn again.
// After End the page starts at 22 and ends on row 11, so row 12 becomes blank.
TEST(ListBox, MovingTheHighlightRedrawsOnlyTheTwoEntries) {
  Session s;
  ScreenContext ctx = ListContext();
  List l = MakeList(30, 36);
  AfterLayout(s);
  s.then([&] { s.pc().video.at(12, 42).ch = '#'; });  // entry 10
  s.key(Down).then([&] {
    EXPECT_EQ(s.ch(12, 42), '#');
    EXPECT_EQ(s.attr(4, 42), 0x4F);
    EXPECT_EQ(s.attr(3, 42), 0x30);
  });
  s.key(End).then([&] { EXPECT_EQ(s.ch(12, 42), ' '); });  // scrolling draws the whole page
  s.key(Esc);
  ASSERT_TRUE(RunList(s, ctx, l));
}

// In this video mode no screen area is saved, so none is held while the list is shown, and
// ListState keeps the checksum instead of being cleared. Tagging changes the highlight from 0xCF
// to 0xCF ^ 0x10 = 0xDF.
TEST(ListBox, GraphicModeHighlightIsOverprintedWithBlocks) {
  Session s;
  s.pc().video.mode = 0x12;
  ScreenContext ctx = ListContext();
  List l = MakeList(5, 10, true);
  s.then([&] {
    EXPECT_EQ(HeldAreas(), 0);
    EXPECT_EQ(s.ch(3, 42), 219);
    EXPECT_EQ(s.attr(3, 42), 0xCF);
    EXPECT_EQ(CellText(s, 4, 42, 4), "E002");
  });
  s.key(Space).then([&] { EXPECT_EQ(s.attr(3, 42), 0xDF); });  // tagged: bit 4 flipped
  s.key(Enter);
  ASSERT_TRUE(RunList(s, ctx, l));
  EXPECT_EQ(ctx.ListState, ListChecksum(l));  // nothing saved, nothing restored
}

// Two columns show 42 of the 50 entries, so the bar goes on the bottom frame. Right twice leads
// from 1 to 22 to 43; entry 43 belongs to a third column, so the page moves by 21 entries and
// shows it at column 59.
TEST(ListBox, SeveralColumnsGetAHorizontalScrollBar) {
  Session s;
  ScreenContext ctx = ListContext();
  List l = MakeList(50, 12);
  AfterLayout(s);
  s.then([&] {
    EXPECT_EQ(s.ch(24, 41), 27);
    EXPECT_EQ(s.ch(24, 42), 178);
    EXPECT_EQ(s.ch(24, 76), 26);
    EXPECT_EQ(s.ch(12, 77), 0xB3);
  });
  s.key(Right, 2).then([&] {
    EXPECT_EQ(CellText(s, 3, 42, 4), "E022");  // moved by a whole column
    EXPECT_EQ(CellText(s, 3, 59, 4), "E043");
    EXPECT_EQ(s.attr(3, 59), 0x4F);
  });
  s.key(Enter);
  ASSERT_TRUE(RunList(s, ctx, l));
  EXPECT_EQ(ctx.Choice, 43);
}

TEST(ListBox, TheScrollBarMovesTheHighlight) {
  Session s;
  ScreenContext ctx = ListContext();
  List l = MakeList(30, 36);
  AfterLayout(s);
  // Row 22 is the last track position above the down arrow and leads straight to the last entry.
  // The up arrow then steps back by one, from 30 to 29.
  s.click(22, 77).wait(0).then([&] {
    EXPECT_EQ(CellText(s, 11, 42, 4), "E030");
    EXPECT_EQ(s.attr(11, 42), 0x4F);
  });
  s.click(3, 77);  // the up arrow
  s.key(Enter);
  ASSERT_TRUE(RunList(s, ctx, l));
  EXPECT_EQ(ctx.Choice, 29);
}

// The button stays down for 8 pauses of 30 ms, 240 ms in all. The bounds ask for three to nine
// steps from entry 1 rather than an exact count, which would tie the test to the repeat rate.
TEST(ListBox, AHeldArrowRepeatsTheStep) {
  Session s;
  ScreenContext ctx = ListContext();
  List l = MakeList(30, 36);
  AfterLayout(s);
  s.mouseDown(23, 77);
  for (int i = 0; i < 8; ++i) s.wait(30);
  s.mouseUp().key(Enter);
  ASSERT_TRUE(RunList(s, ctx, l));
  EXPECT_GE(ctx.Choice, 4);
  EXPECT_LE(ctx.Choice, 10);
}

TEST(ListBox, WithoutAMouseTheKeyboardDoesEverything) {
  Session s(platform::ScriptedOptions{.mouseButtons = 0});
  ScreenContext ctx = ListContext();
  List l = MakeList(30, 36, true);
  s.key(Down).key(Space).key(End).key(Space).key(Enter);
  ASSERT_TRUE(RunList(s, ctx, l));
  EXPECT_EQ(ctx.Choice, 30);
  EXPECT_EQ(l.tags[2], -1);
  EXPECT_EQ(l.tags[30], -1);
}

}  // namespace
