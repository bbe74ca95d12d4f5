/*
 * Drives MenuBar on a simulated PC and compares screen cells, saved areas and the result fields of
 * ScreenContext with exact values. A test first queues its keys and mouse events on a Session,
 * with then() putting checks between them, and RunMenu plays that script while the menu runs.
 * Checks inside then() see the bar while it is open; checks after RunMenu see what it left behind.
 * Input has to be queued before the call, because a menu that reads input and gets nothing to end
 * it makes run() return false. Rows, columns and choices all count from 1.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/screen_areas.h"
#include "tests/support/session.h"
#include "widgets/menu_bar.h"
#include "widgets/screen_defaults.h"

using namespace testing_support;

namespace {

// Built with a count of one, so it equals the key string of Esc: a single character, 27.
const std::string kEsc(1, '\x1B');

// The arrays one MenuBar call takes. They are passed as they stand, not as copies, so a test can
// look here afterwards for changes the menu made to its texts. The defaults make Esc the sole exit
// key.
struct Menu {
  Array<std::string> items;
  Array<int16_t> hotPos;
  Array<std::string> descriptions;
  Array<std::string> exitKeys{kEsc};
  Array<int16_t> itemData{0};
};

// Choices with their first letter as the hot letter and a description each.
Menu MakeMenu(const std::vector<std::string>& texts) {
  Menu m;
  m.items.resize(static_cast<int>(texts.size()));
  m.hotPos.resize(static_cast<int>(texts.size()));
  m.descriptions.resize(static_cast<int>(texts.size()));
  // The arrays start at 1 and the vector at 0, hence the i - 1: choice 1 comes from texts[0].
  for (int i = 1; i <= static_cast<int>(texts.size()); ++i) {
    m.items[i] = texts[static_cast<std::size_t>(i - 1)];
    m.hotPos[i] = 1;
    m.descriptions[i] = "About " + texts[static_cast<std::size_t>(i - 1)];
  }
  return m;
}

// Five choices of 14 characters: they fill an 80-column bar exactly.
Menu FiveWide() {
  // Each choice is drawn with a blank on both sides, so it takes 14 + 2 = 16 columns, and 5 * 16 =
  // 80. One more choice cannot fit on this line.
  return MakeMenu({"Alpha choice 1", "Bravo choice 2", "Charlie choic3", "Delta choice 4", "Echo choice 05"});
}

Menu MainMenu() { return MakeMenu({"Recipients", "Letters", "Process", "Information", "Quit"}); }

// The application's settings for every menu.
ScreenContext MenuContext() {
  ScreenContext ctx;
  InitScreenAndMouse(ctx);
  ctx.TopRow = 1;
  ctx.LeftCol = 1;
  ctx.RightCol = 80;
  ctx.ExitOnOutside = -1;
  ctx.WidgetMode = 0;
  ctx.StartChoice = 1;
  return ctx;
}

// Gives the screen a background that shows damage: neighbouring cells hold different letters, so
// text put back one column off would not match, and attribute 0x17 is none of the bar's own
// colours. The pattern depends on row and column alone, so filling again gives the same screen.
void FillScreen(Session& s) {
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) s.pc().video.at(r, c) = platform::Cell{static_cast<uint8_t>('a' + (r + c) % 26), 0x17};
}

// Copies characters and attributes together, so comparing two of these rows also catches a wrong
// colour.
std::vector<platform::Cell> Row(Session& s, int row) {
  std::vector<platform::Cell> cells;
  for (int c = 1; c <= 80; ++c) cells.push_back(s.pc().video.at(row, c));
  return cells;
}

// For calls that must return by themselves. The assertion leaves this helper only, so after a
// failure the test goes on to its remaining checks.
void RunMenu(Session& s, ScreenContext& ctx, Menu& m) {
  ASSERT_TRUE(s.run([&] { MenuBar(ctx, m.items, m.hotPos, m.descriptions, m.exitKeys, m.itemData); }));
}

// Choice k starts at column 16 * (k - 1) + 1, which gives 1, 17, 33, 49 and 65. The first column
// of a choice is its leading blank, and the hot letter comes one column later.
TEST(MenuBar, FiveChoicesOfFourteenFillTheRowAtColumns1_17_33_49_65) {
  Session s;
  ScreenContext ctx = MenuContext();
  Menu m = FiveWide();
  s.then([&] {
    EXPECT_EQ(s.rowText(1), " Alpha choice 1  Bravo choice 2  Charlie choic3  Delta choice 4  Echo choice 05 ");
    for (int col : {1, 17, 33, 49, 65}) {
      EXPECT_EQ(s.ch(1, col), ' ') << col;
      EXPECT_NE(s.ch(1, col + 1), ' ') << col;
    }
    for (int col = 1; col <= 16; ++col) EXPECT_EQ(s.attr(1, col), 0x4F) << col;  // highlighted, hot letter too
    EXPECT_EQ(s.attr(1, 17), 0x30);
    EXPECT_EQ(s.attr(1, 18), 0x34);  // hot letter B
    EXPECT_EQ(s.attr(1, 19), 0x30);
    EXPECT_EQ(s.attr(1, 66), 0x34);
    EXPECT_EQ(s.attr(1, 80), 0x30);
    // A blank and 20 characters of text make 21 columns; the other 59 are blanked, so the
    // description owns its whole row.
    EXPECT_EQ(s.rowText(25), " About Alpha choice 1" + std::string(59, ' '));
    EXPECT_EQ(s.attr(25, 1), 0x30);
    EXPECT_EQ(s.attr(25, 80), 0x30);
  });
  // Choice 1 must get its hot letter colour back at column 2, while the highlight covers all 16
  // columns from 17 to 32 and stops before 33.
  s.key(Right).then([&] {
    EXPECT_EQ(s.attr(1, 2), 0x34);
    EXPECT_EQ(s.attr(1, 17), 0x4F);
    EXPECT_EQ(s.attr(1, 32), 0x4F);
    EXPECT_EQ(s.attr(1, 33), 0x30);
    EXPECT_EQ(s.text(25, 1, 21), " About Bravo choice 2");
  });
  s.key(Enter);
  RunMenu(s, ctx, m);
  EXPECT_EQ(ctx.Choice, 2);
  // Enter comes back as the pair scan code 28 and character 13.
  EXPECT_EQ(ctx.ScanOrCol, 28);
  EXPECT_EQ(ctx.CharOrRow, 13);
}

// Two areas are held while the menu is open, one for the bar row and one for the description row.
// Moving right before Esc makes the menu redraw both rows, so the restore is tested after a change
// and not just after the first drawing. Row 12 is the control that nothing else was touched.
TEST(MenuBar, ModeZeroPutsBackTheBarRowAndTheDescriptionRow) {
  Session s;
  FillScreen(s);
  const auto bar = Row(s, 1), help = Row(s, 25), other = Row(s, 12);
  ScreenContext ctx = MenuContext();
  Menu m = MainMenu();
  s.then([&] { EXPECT_EQ(HeldAreas(), 2); });
  s.key(Right).key(Esc);
  RunMenu(s, ctx, m);
  EXPECT_EQ(Row(s, 1), bar);
  EXPECT_EQ(Row(s, 25), help);
  EXPECT_EQ(Row(s, 12), other);
  EXPECT_EQ(HeldAreas(), 0);
  EXPECT_EQ(ctx.Choice, 2);
  EXPECT_EQ(ctx.CharOrRow, 27);
  EXPECT_EQ(ctx.ScanOrCol, 1);
}

// When the choices fit on one line, the bar ends with the last choice: 5 + 5 = 10 columns here.
// Column 11 keeps the background, also after the highlight has moved.
TEST(MenuBar, AOneLineMenuLeavesTheRestOfTheRowAsItWas) {
  Session s;
  FillScreen(s);
  ScreenContext ctx = MenuContext();
  Menu m = MakeMenu({"One", "Two"});
  s.then([&] {
    EXPECT_EQ(s.text(1, 1, 10), " One  Two ");
    EXPECT_EQ(s.ch(1, 11), 'm');  // (1 + 11) % 26
    EXPECT_EQ(s.attr(1, 11), 0x17);
  });
  s.key(Right).then([&] { EXPECT_EQ(s.ch(1, 11), 'm'); }).key(Esc);
  RunMenu(s, ctx, m);
}

// A choice may take W - 2 characters, since its two blanks must fit as well: 30 - 2 = 28 of the 40
// are kept. The cut is made in the array passed in, so the caller finds the shortened text after
// the call; a text that fits stays as it was.
TEST(MenuBar, TextsTooWideAreCutInTheCallersArray) {
  Session s;
  ScreenContext ctx = MenuContext();
  ctx.LeftCol = 11;
  ctx.RightCol = 40;  // W = 30
  Menu m = MakeMenu({std::string(40, 'L'), "Short"});
  s.then([&] {
    EXPECT_EQ(s.text(1, 11, 30), " " + std::string(28, 'L') + " ");
    // Column 10 lies just left of LeftCol and must stay blank.
    EXPECT_EQ(s.ch(1, 10), ' ');
  });
  s.key(Esc);
  RunMenu(s, ctx, m);
  EXPECT_EQ(m.items[1], std::string(28, 'L'));
  EXPECT_EQ(m.items[2], "Short");
}

// A RightCol of 0 makes the bar reach column 80, so the text of 90 characters is cut to 80 - 2 =
// 78.
TEST(MenuBar, RightColBeyondTheScreenBecomesTheLastColumn) {
  Session s;
  ScreenContext ctx = MenuContext();
  ctx.RightCol = 0;
  Menu m = MakeMenu({std::string(90, 'x')});
  s.key(Esc);
  RunMenu(s, ctx, m);
  EXPECT_EQ(m.items[1].size(), 78u);
}

// The first five choices use up all 80 columns, so the sixth gets a second line. Both lines share
// screen row 1, and the one holding the highlight is shown. The keys go 1, 6, 5, 6, 1, which
// crosses between the lines in both directions, by wrapping and by plain steps.
TEST(MenuBar, ChoicesThatDoNotFitGoOnALaterLineShownOnlyWhenHighlighted) {
  Session s;
  ScreenContext ctx = MenuContext();
  Menu m = FiveWide();
  m.items.resize(6);
  m.hotPos.resize(6);
  m.items[6] = "Foxtrot";
  m.hotPos[6] = 1;
  m.descriptions.resize(6);
  m.descriptions[6] = "About Foxtrot";
  s.then([&] { EXPECT_EQ(s.text(1, 65, 16), " Echo choice 05 "); });
  s.key(Left).then([&] {
    // The 9 columns of the choice are followed by 71 blanks in the normal colour: with more than
    // one line the rest of the row is cleared, or parts of the longer line would show through.
    EXPECT_EQ(s.rowText(1), " Foxtrot " + std::string(71, ' '));
    EXPECT_EQ(s.attr(1, 1), 0x4F);
    EXPECT_EQ(s.attr(1, 9), 0x4F);
    EXPECT_EQ(s.attr(1, 10), 0x30);
    EXPECT_EQ(s.attr(1, 80), 0x30);
    EXPECT_EQ(s.text(25, 1, 14), " About Foxtrot");
  });
  s.key(Left).then([&] {
    EXPECT_EQ(s.text(1, 1, 16), " Alpha choice 1 ");
    EXPECT_EQ(s.attr(1, 65), 0x4F);
  });
  s.key(Right).then([&] { EXPECT_EQ(s.text(1, 1, 9), " Foxtrot "); });
  s.key(Right).key(Enter);
  RunMenu(s, ctx, m);
  EXPECT_EQ(ctx.Choice, 1);
}

// A start outside 1 to 2, such as 4 or 0, begins at choice 1. Left from the first choice goes to
// the last and Right from the last to the first, so three Rights from 1 pass 2 and 1 and end on 2.
TEST(MenuBar, StartChoiceAndWrapping) {
  struct Case {
    int start;
    std::vector<NamedKey> keys;
    int choice;
  } cases[] = {
      {4, {}, 1},          {0, {}, 1},          {2, {}, 2},           {1, {Left}, 2},
      {2, {Right}, 1},     {1, {Right}, 2},     {2, {Left, Left}, 2}, {1, {Right, Right, Right}, 2},
  };
  for (const Case& c : cases) {
    Session s;
    ScreenContext ctx = MenuContext();
    ctx.StartChoice = static_cast<int16_t>(c.start);
    Menu m = MakeMenu({"One", "Two"});
    for (NamedKey k : c.keys) s.key(k);
    s.key(Enter);
    RunMenu(s, ctx, m);
    EXPECT_EQ(ctx.Choice, c.choice) << "start " << c.start << " keys " << c.keys.size();
  }
}

// A hot letter only moves the highlight; the menu stays open until Enter, which is why ScanOrCol
// is 28 and not the code of the letter. Column 22 follows from the widths before it: 12 for the
// first choice and 9 for the second.
TEST(MenuBar, HotLettersMoveTheHighlightPlainShiftedCtrlAndAlt) {
  const NamedKey keys[] = {{platform::ScanCodeOfLetter('p'), 'p'}, {platform::ScanCodeOfLetter('p'), 'P', platform::kLeftShift},
                           Ctrl('p'), Alt('p')};
  for (NamedKey k : keys) {
    Session s;
    ScreenContext ctx = MenuContext();
    Menu m = MainMenu();
    m.items[3] = "process";  // the case of the text plays no part
    s.key(k).then([&] {
      EXPECT_EQ(s.attr(1, 22), 0x4F);  // " process " starts at column 22
      EXPECT_EQ(s.text(25, 1, 14), " About Process");
    });
    s.key(Enter);
    RunMenu(s, ctx, m);
    EXPECT_EQ(ctx.Choice, 3) << int(k.ch);
    EXPECT_EQ(ctx.ScanOrCol, 28);
  }
}

// Choices 2 and 3 share the hot letter X, at position 2 of their texts. The search finds choice 2
// first. The first choice takes columns 1-6, so the second starts at 7, its plain e is at 8 and
// its X at 9.
TEST(MenuBar, HotLetterAnywhereInTheTextAndLowestChoiceWins) {
  Session s;
  ScreenContext ctx = MenuContext();
  Menu m = MakeMenu({"Edit", "eXit", "eXtra"});
  m.hotPos[2] = 2;
  m.hotPos[3] = 2;
  s.then([&] {
    EXPECT_EQ(s.attr(1, 9), 0x34);  // the X of " eXit " at column 7
    EXPECT_EQ(s.attr(1, 8), 0x30);
  });
  s.type("x").key(Enter);
  RunMenu(s, ctx, m);
  EXPECT_EQ(ctx.Choice, 2);
}

TEST(MenuBar, EscAndRightClickEndWithTheHighlightedChoice) {
  {
    Session s;
    ScreenContext ctx = MenuContext();
    Menu m = MainMenu();
    s.key(Right).key(Esc);
    RunMenu(s, ctx, m);
    EXPECT_EQ(ctx.Choice, 2);
    EXPECT_EQ(ctx.CharOrRow, 27);
    EXPECT_EQ(ctx.ScanOrCol, 1);
  }
  {
    Session s;
    ScreenContext ctx = MenuContext();
    Menu m = MainMenu();
    // The right click is at row 10, far from the bar, and still ends the menu with the pair for
    // Esc, 27 and 1, and not with the pointer's position.
    s.key(Right).click(10, 40, 2);
    RunMenu(s, ctx, m);
    EXPECT_EQ(ctx.Choice, 2);
    EXPECT_EQ(ctx.CharOrRow, 27);
    EXPECT_EQ(ctx.ScanOrCol, 1);
  }
  {
    Session s;
    ScreenContext ctx = MenuContext();
    // The caller picks the pair a right click reports, so these two values come back in place of
    // 27 and 1.
    ctx.RightClickChar = 'r';
    ctx.RightClickScan = 19;
    Menu m = MainMenu();
    s.click(1, 5, 2);
    RunMenu(s, ctx, m);
    EXPECT_EQ(ctx.CharOrRow, 'r');
    EXPECT_EQ(ctx.ScanOrCol, 19);
  }
}

// The highlight follows the pointer while the button is held, and the choice is made on release,
// at the place reached last. It is reported as if Enter had been pressed, so a caller need not
// tell mouse from keyboard.
TEST(MenuBar, PressDragAndReleaseChoosesTheChoiceUnderThePointer) {
  Session s;
  ScreenContext ctx = MenuContext();
  Menu m = MainMenu();  // " Recipients " 1-12, " Letters " 13-21, " Process " 22-30
  s.mouseDown(1, 3).mouseMove(1, 15).then([&] {
    EXPECT_EQ(s.attr(1, 13), 0x4F);
    EXPECT_EQ(s.attr(1, 1), 0x30);
  });
  s.mouseMove(1, 25).mouseUp();
  RunMenu(s, ctx, m);
  EXPECT_EQ(ctx.Choice, 3);
  EXPECT_EQ(ctx.ScanOrCol, 28);
  EXPECT_EQ(ctx.CharOrRow, 13);
  EXPECT_EQ(ctx.Option1, 1);
  EXPECT_EQ(ctx.LastIndex, 5);
}

// The letter arrives between press and release. It must neither end the drag nor get lost: the
// choice under the pointer still wins, and the x waits in the keyboard buffer.
TEST(MenuBar, AKeyTypedDuringAPressStaysForTheCaller) {
  Session s;
  ScreenContext ctx = MenuContext();
  Menu m = MainMenu();
  s.mouseDown(1, 15).type("x").mouseMove(1, 25).mouseUp();
  RunMenu(s, ctx, m);
  EXPECT_EQ(ctx.Choice, 3);
  EXPECT_EQ(ctx.ScanOrCol, 28);
  // The size is asserted first, so take() is not called on an empty buffer.
  ASSERT_EQ(s.pc().keyboard.size(), 1u);
  EXPECT_EQ(s.pc().keyboard.take().ch, 'x');
}

// With ExitOnOutside set, the press itself ends the menu. LeftButton is then 1, and the two result
// fields hold the pointer's column and row in place of a key pair, so a caller has to look at
// LeftButton before reading them.
TEST(MenuBar, ClickOffTheChoicesWithExitOnOutsideEndsAtOnce) {
  Session s;
  ScreenContext ctx = MenuContext();
  Menu m = MainMenu();
  s.key(Right).mouseDown(10, 30);  // never released: the menu must not wait for it
  RunMenu(s, ctx, m);
  EXPECT_EQ(ctx.Choice, 2);
  EXPECT_EQ(ctx.LeftButton, 1);
  EXPECT_EQ(ctx.ScanOrCol, 30);
  EXPECT_EQ(ctx.CharOrRow, 10);
}

// Column 60 is on the bar's row but past the last choice, which ends at column 49. The clock
// readings on both sides of the click show that the sound took its time, at least 100 ms, and the
// Esc afterwards shows that the menu was still open.
TEST(MenuBar, ClickOffTheChoicesWithoutExitOnOutsideSoundsAndWaitsForTheRelease) {
  Session s;
  ScreenContext ctx = MenuContext();
  ctx.ExitOnOutside = 0;
  Menu m = MainMenu();
  int64_t before = 0, after = 0;
  s.then([&] { before = s.pc().monotonicMs(); });
  s.mouseDown(1, 60).mouseMove(5, 60).mouseUp().then([&] { after = s.pc().monotonicMs(); });
  s.key(Esc);
  RunMenu(s, ctx, m);
  EXPECT_EQ(ctx.CharOrRow, 27);
  EXPECT_EQ(ctx.Choice, 1);
  EXPECT_GE(after - before, 100);
}

// The press lands on choice 2 and the pointer then leaves the bar. The highlight stays on the last
// choice touched, and releasing the button picks it, although the pointer is on row 9 by then.
TEST(MenuBar, DragOffTheBarWithoutExitOnOutsideChoosesTheMarkedChoiceOnRelease) {
  Session s;
  ScreenContext ctx = MenuContext();
  ctx.ExitOnOutside = 0;
  Menu m = MainMenu();
  s.mouseDown(1, 15).mouseMove(8, 15).mouseMove(9, 15).mouseUp();
  RunMenu(s, ctx, m);
  EXPECT_EQ(ctx.Choice, 2);
  EXPECT_EQ(ctx.ScanOrCol, 28);
}

// The sound is observed through the session's clock: playing it takes at least 100 ms, and a
// silent refusal takes exactly 0. The highlight must stay on choice 1 in both cases.
TEST(MenuBar, KeysThatDoNothingSoundTheErrorSoundOnlyWhenItIsOn) {
  Menu m = MainMenu();
  // The last entry is the digit 2 with its scan code 3, a typed character that is no choice's hot
  // letter.
  const NamedKey refused[] = {Up, Down, Home, End, Tab, F1, FKey(5), {3, '2'}};
  for (NamedKey k : refused) {
    for (int16_t sound : {int16_t{11}, int16_t{0}}) {
      Session s;
      ScreenContext ctx = MenuContext();
      ctx.ErrorSound = sound;
      int64_t before = 0, after = 0;
      s.then([&] { before = s.pc().monotonicMs(); }).key(k).then([&] { after = s.pc().monotonicMs(); }).key(Esc);
      RunMenu(s, ctx, m);
      if (sound != 0)
        EXPECT_GE(after - before, 100) << int(k.scan);
      else
        EXPECT_EQ(after - before, 0) << int(k.scan);
      EXPECT_EQ(ctx.Choice, 1);
    }
  }
}

// Both fields of the key count. F1 has no character, so its key string is a 0 followed by scan
// code 59, which is the character ';'. A plain q matches, a shifted Q does not, and F2 is not in
// the list.
TEST(MenuBar, ExitKeysAreComparedExactly) {
  struct Case {
    NamedKey key;
    bool ends;
  } cases[] = {{F1, true}, {{16, 'q'}, true}, {{16, 'Q', platform::kLeftShift}, false}, {F2, false}};
  for (const Case& c : cases) {
    Session s;
    ScreenContext ctx = MenuContext();
    Menu m = MakeMenu({"Alpha", "Beta"});
    m.exitKeys = Array<std::string>{kEsc, std::string{'\0', ';'}, "q"};
    s.key(Right).key(c.key);
    // Called without RunMenu because two of the cases must not return: their key is refused and
    // the script runs out with the menu still open.
    bool returned = s.run([&] { MenuBar(ctx, m.items, m.hotPos, m.descriptions, m.exitKeys, m.itemData); });
    EXPECT_EQ(returned, c.ends) << int(c.key.scan) << " " << int(c.key.ch);
    if (c.ends) {
      EXPECT_EQ(ctx.Choice, 2);
      EXPECT_EQ(ctx.ScanOrCol, c.key.scan);
    }
  }
}

TEST(MenuBar, DescriptionRowRules) {
  {
    // Beyond the upper bound of the descriptions the row keeps what it shows.
    Session s;
    ScreenContext ctx = MenuContext();
    Menu m = MainMenu();
    // The two Rights lead to choice 3, one past the two descriptions left, so the text of choice 2
    // stays on the row.
    m.descriptions.resize(2);
    s.key(Right).key(Right).then([&] { EXPECT_EQ(s.text(25, 1, 14), " About Letters"); }).key(Esc);
    RunMenu(s, ctx, m);
  }
  {
    // HelpRow 0: no description line at all.
    Session s;
    FillScreen(s);
    const auto help = Row(s, 25);
    ScreenContext ctx = MenuContext();
    ctx.HelpRow = 0;
    Menu m = MainMenu();
    s.then([&] {
      EXPECT_EQ(Row(s, 25), help);
      // Only the bar row is saved, since no description row is used.
      EXPECT_EQ(HeldAreas(), 1);
    });
    s.key(Esc);
    RunMenu(s, ctx, m);
  }
}

// In a graphic mode the highlighted choice is covered by solid blocks, with 0x80 added to the
// highlight colour: 0x4F | 0x80 = 0xCF. Moving on has to write the text again under the old
// position, or the blocks would stay.
TEST(MenuBar, GraphicModeDrawsTheHighlightInBlocksAndSavesNothing) {
  Session s;
  s.pc().video.mode = 0x12;
  FillScreen(s);
  ScreenContext ctx = MenuContext();
  Menu m = MainMenu();
  s.then([&] {
    EXPECT_EQ(HeldAreas(), 0);
    EXPECT_EQ(s.text(1, 1, 12), std::string(12, '\xDB'));
    EXPECT_EQ(s.attr(1, 1), 0xCF);
    EXPECT_EQ(s.text(1, 13, 9), " Letters ");
  });
  s.key(Right).then([&] {
    EXPECT_EQ(s.text(1, 1, 12), " Recipients ");
    EXPECT_EQ(s.text(1, 13, 9), std::string(9, '\xDB'));
  });
  s.key(Esc);
  RunMenu(s, ctx, m);
  EXPECT_EQ(s.text(1, 1, 12), " Recipients ");  // nothing to restore
}

// One context goes through all the modes in turn, so the order of the calls matters: each step
// builds on the Choice and the held areas the step before it left. The rows copied at the start
// serve for the restore check near the end because FillScreen puts back the same pattern each
// time.
TEST(MenuBar, WidgetModesKeepOrEndTheBar) {
  Session s;
  FillScreen(s);
  const auto bar = Row(s, 1), help = Row(s, 25);
  Menu m = MainMenu();
  ScreenContext ctx = MenuContext();

  // -1 draws only: no input is read, the bar stays, nothing is held.
  ctx.WidgetMode = -1;
  ctx.StartChoice = 3;
  RunMenu(s, ctx, m);
  EXPECT_EQ(ctx.Choice, 3);
  EXPECT_EQ(s.attr(1, 22), 0x4F);
  EXPECT_EQ(HeldAreas(), 0);

  // 1 reads input and leaves the bar drawn.
  FillScreen(s);
  ctx.WidgetMode = 1;
  ctx.StartChoice = 1;
  s.key(Right).key(Enter);
  RunMenu(s, ctx, m);
  EXPECT_EQ(ctx.Choice, 2);
  EXPECT_EQ(s.text(1, 1, 12), " Recipients ");
  EXPECT_EQ(HeldAreas(), 0);

  // -2 keeps the bar and its saved rows across calls.
  FillScreen(s);
  ctx.WidgetMode = -2;
  ctx.StartChoice = 4;
  s.key(Right).key(Esc);
  RunMenu(s, ctx, m);
  // Starting at 4, one Right gives 5. This returned value is what the next calls compare Choice
  // with.
  EXPECT_EQ(ctx.Choice, 5);
  EXPECT_EQ(HeldAreas(), 2);
  EXPECT_EQ(s.text(25, 1, 11), " About Quit");

  // -3 redraws only; Choice unchanged since the last return highlights choice 1.
  ctx.WidgetMode = -3;
  RunMenu(s, ctx, m);
  EXPECT_EQ(ctx.Choice, 1);
  EXPECT_EQ(s.attr(1, 1), 0x4F);
  // A Choice changed by the caller is highlighted.
  ctx.Choice = 3;
  RunMenu(s, ctx, m);
  EXPECT_EQ(ctx.Choice, 3);
  EXPECT_EQ(s.attr(1, 22), 0x4F);
  EXPECT_EQ(s.attr(1, 1), 0x30);
  EXPECT_EQ(HeldAreas(), 2);

  // -2 again goes on with the kept bar and reads input; Choice is as
  // returned, so choice 1 is highlighted first.
  ctx.WidgetMode = -2;
  // Left from choice 1 wraps to 5. Starting from the returned 3 would give 2, and from StartChoice
  // 4 it would give 3, so the result tells the three apart.
  s.key(Left).key(Enter);
  RunMenu(s, ctx, m);
  EXPECT_EQ(ctx.Choice, 5);

  // -4 puts back what lay under the rows before -2 started, and releases.
  ctx.WidgetMode = -4;
  RunMenu(s, ctx, m);
  EXPECT_EQ(Row(s, 1), bar);
  EXPECT_EQ(Row(s, 25), help);
  EXPECT_EQ(HeldAreas(), 0);

  // -5 releases without restoring.
  ctx.WidgetMode = -2;
  // No key is queued, so the script ends while the menu is waiting and run() returns false. By
  // then the rows are saved, which gives -5 something to release.
  EXPECT_FALSE(s.run([&] { MenuBar(ctx, m.items, m.hotPos, m.descriptions, m.exitKeys, m.itemData); }));
  EXPECT_EQ(HeldAreas(), 2);
  ctx.WidgetMode = -5;
  RunMenu(s, ctx, m);
  EXPECT_EQ(HeldAreas(), 0);
  EXPECT_EQ(s.text(1, 1, 12), " Recipients ");

  // -4 and -5 on a menu that is not kept do nothing.
  ctx.WidgetMode = -4;
  RunMenu(s, ctx, m);
  EXPECT_EQ(s.text(1, 1, 12), " Recipients ");
}

// If the bar row cannot be saved, the call has to return without input and without a trace: Choice
// keeps the 7 set beforehand, the row keeps its background, and the area already taken for the
// description row is released, so the count is 49 again.
TEST(MenuBar, NoRoomToSaveTheBarRowReturnsWithoutDrawing) {
  Session s;
  ScreenContext ctx = MenuContext();
  // Hold 49 blocks: the description row takes the last one, the bar row fails.
  for (int i = 0; i < 49; ++i) {
    // A copy for each round keeps the changes SaveArea makes out of ctx, which MenuBar gets later.
    ScreenContext area = ctx;
    area.TopRow = area.BottomRow = 10;
    area.SaveBlock = 0;
    ASSERT_GT(SaveArea(area), 0);
  }
  FillScreen(s);
  const auto bar = Row(s, 1);
  Menu m = MainMenu();
  ctx.Choice = 7;
  RunMenu(s, ctx, m);
  EXPECT_EQ(ctx.Choice, 7);
  EXPECT_EQ(Row(s, 1), bar);
  EXPECT_EQ(HeldAreas(), 49);  // the description row's copy is given back
}

}  // namespace
