/*
 * Drives the mouse and input services against a simulated PC and checks both the ScreenContext
 * fields they fill and the state of that PC. A Session comes first, because it supplies the
 * machine the services act on; Started then prepares a context on it. Input is either written
 * straight into s.pc(), where it is present before the call, or queued with steps such as
 * mouseDown and wait, which take effect as a service asks for input. s.run executes a body against
 * the queued steps and gives false when they run out before the body returns. ScanOrCol and
 * CharOrRow hold scan code and character for a key, but column and row for the mouse.
 */
#include "services/mouse.h"

#include <gtest/gtest.h>

#include "services/screen_areas.h"
#include "tests/support/session.h"

using testing_support::Session;

namespace {

// Needs a live Session, since ScreenStartup works on the current simulated machine. Some tests
// drop the returned context and call this just for the startup itself.
ScreenContext Started() {
  ScreenContext ctx;
  ScreenStartup(ctx);
  return ctx;
}

platform::ScriptedOptions NoMouse() { return platform::ScriptedOptions{.mouseButtons = 0}; }

}  // namespace

TEST(MouseReset, ReportsOneTwoOrThreeButtonsAndRemembersThem) {
  struct Case {
    // Counts of 1 to 3 pass through and 0 means no mouse, but a count above that range is not
    // clamped to 3: a driver answer of 5 is reported as 1.
    int driverButtons, result;
  } cases[] = {
      {.driverButtons = 0, .result = 0}, {.driverButtons = 1, .result = 1}, {.driverButtons = 2, .result = 2},
      {.driverButtons = 3, .result = 3}, {.driverButtons = 5, .result = 1},
  };
  for (const Case& c : cases) {
    Session s(platform::ScriptedOptions{.mouseButtons = c.driverButtons});
    EXPECT_EQ(MouseReset(), c.result) << c.driverButtons;
    // Changing the driver's count between the calls exposes a second reset that asks again: the
    // 5-button case would then give 2 instead of the remembered 1. The 0 case shows that a missing
    // mouse is remembered too.
    s.pc().mouse.buttonCount = 2;
    EXPECT_EQ(MouseReset(), c.result) << "a known mouse keeps its count";
  }
}

TEST(MouseShow, OneShowUndoesAnyNumberOfHides) {
  Session s;
  Started();
  EXPECT_EQ(MouseShown(), 0);
  EXPECT_FALSE(s.pc().mouse.pointerVisible);
  // MouseShown is a flag of 0 or -1, not a nesting count. After one show and two hides a counter
  // would need two more shows, whereas here the next single show makes the pointer visible, and a
  // further one leaves -1 unchanged.
  MouseShow();
  MouseHide();
  MouseHide();
  EXPECT_EQ(MouseShown(), 0);
  MouseShow();
  EXPECT_EQ(MouseShown(), -1);
  EXPECT_TRUE(s.pc().mouse.pointerVisible);
  MouseShow();
  EXPECT_EQ(MouseShown(), -1);
}

TEST(MouseShow, DoesNothingWithoutAMouse) {
  Session s(NoMouse());
  Started();
  MouseShow();
  EXPECT_EQ(MouseShown(), 0);
  EXPECT_FALSE(s.pc().mouse.pointerVisible);
}

TEST(MouseConfine, KeepsThePointerInsideTheWindow) {
  Session s;
  ScreenContext ctx = Started();
  // The pointer starts outside the coming window on both axes: row 20 lies below the bottom row 10
  // and column 3 left of column 10, so it must be moved to the nearest cell, row 10, column 10.
  s.pc().mouse.row = 20, s.pc().mouse.col = 3;
  ctx.TopRow = 5, ctx.BottomRow = 10, ctx.LeftCol = 10, ctx.RightCol = 40;
  MouseConfine(ctx);
  EXPECT_EQ(s.pc().mouse.row, 10);
  EXPECT_EQ(s.pc().mouse.col, 10);
  EXPECT_EQ(s.pc().mouse.confine.top, 5);
  EXPECT_EQ(s.pc().mouse.confine.right, 40);
  // An upside-down or off-screen window still leaves the pointer on a cell.
  ctx.TopRow = 30, ctx.BottomRow = 2, ctx.LeftCol = -5, ctx.RightCol = 0;
  // The pointer enters at row 10, column 10. Swapping the reversed rows to 2 through 30 would
  // leave it on row 10, so the expected 25 means the top row wins, cut to the last screen row.
  // Columns -5 to 0 collapse onto column 1.
  MouseConfine(ctx);
  EXPECT_EQ(s.pc().mouse.row, 25);
  EXPECT_EQ(s.pc().mouse.col, 1);
}

TEST(MouseRead, ReportsButtonsAndTheCell) {
  struct Case {
    uint8_t buttons;
    // A pressed button is reported as its own bit value, so right is 2 rather than 1. The middle
    // button, bit 4, has no field here: a mask of 7 gives left 1 and right 2, and the 4 shows up
    // just in the returned mask and MouseState.
    int16_t left, right;
  } cases[] = {
      {.buttons = 0, .left = 0, .right = 0}, {.buttons = 1, .left = 1, .right = 0},
      {.buttons = 2, .left = 0, .right = 2}, {.buttons = 3, .left = 1, .right = 2},
      {.buttons = 4, .left = 0, .right = 0}, {.buttons = 7, .left = 1, .right = 2},
  };
  for (const Case& c : cases) {
    Session s;
    ScreenContext ctx = Started();
    s.pc().mouse.buttons = c.buttons, s.pc().mouse.row = 7, s.pc().mouse.col = 33;
    s.wait(1);  // a held button makes the read look for fresh input
    EXPECT_EQ(MouseRead(ctx), c.buttons);
    EXPECT_EQ(ctx.MouseState, c.buttons);
    EXPECT_EQ(ctx.LeftButton, c.left);
    EXPECT_EQ(ctx.RightButton, c.right);
    EXPECT_EQ(ctx.ScanOrCol, 33);
    EXPECT_EQ(ctx.CharOrRow, 7);
  }
}

TEST(MouseRead, WithoutAMouseGivesNoButtonsAtRow1Column1) {
  Session s(NoMouse());
  ScreenContext ctx = Started();
  // These values are set even though no mouse is present, so a read that skipped the presence
  // check would return 1 at row 7, column 33.
  s.pc().mouse.buttons = 1, s.pc().mouse.row = 7, s.pc().mouse.col = 33;
  EXPECT_EQ(MouseRead(ctx), 0);
  EXPECT_EQ(ctx.LeftButton, 0);
  EXPECT_EQ(ctx.ScanOrCol, 1);
  EXPECT_EQ(ctx.CharOrRow, 1);
}

TEST(MouseWaitRelease, ReturnsOnceEveryButtonIsUp) {
  Session s;
  Started();
  // The button mask goes 1, 5, 4, 0. The check in the middle runs while the wait is in progress
  // and proves that releasing the left button does not end it while the middle one is down.
  s.mouseDown(3, 3, 1).mouseDown(3, 3, 4).mouseUp(1).then([&] { EXPECT_EQ(s.pc().mouse.buttons, 4); }).mouseUp(4);
  s.key(testing_support::Enter);
  // Without this the mask would still be 0 on entry, and the wait could return before seeing a
  // press.
  s.pc().refreshInput();  // the first press arrives
  ASSERT_TRUE(s.run([] { MouseWaitRelease(); }));
  EXPECT_EQ(s.pc().mouse.buttons, 0);
  EXPECT_EQ(s.pc().keyboard.size(), 0u) << "input after the release is still to come";
}

TEST(MouseWaitRelease, AHeldButtonWithNoMoreInputKeepsItWaiting) {
  Session s;
  Started();
  // The button is set directly and no release is queued, so the wait can end only by the script
  // running dry, which makes run return false.
  s.pc().mouse.buttons = 2;
  EXPECT_FALSE(s.run([] { MouseWaitRelease(); }));
}

TEST(MouseWaitRelease, ReturnsAtOnceWithoutAMouse) {
  Session s(NoMouse());
  Started();
  s.pc().mouse.buttons = 1;
  EXPECT_TRUE(s.run([] { MouseWaitRelease(); }));
}

TEST(PollInput, AWaitingKeyWinsOverAHeldButtonAndStaysInTheBuffer) {
  Session s;
  ScreenContext ctx = Started();
  s.pc().mouse.buttons = 1, s.pc().mouse.row = 4, s.pc().mouse.col = 9;
  s.pc().keyboard.type(platform::Key{platform::scan::Left, platform::kGreyKey, platform::kCtrl});
  // A stale mouse state from an earlier poll; reporting the key has to clear it, although the
  // button is still physically down.
  ctx.MouseState = 1;
  s.wait(1).wait(1);  // a held button makes each poll look for fresh input
  EXPECT_EQ(PollInput(ctx), 2);
  EXPECT_EQ(ctx.ScanOrCol, platform::scan::Left);
  EXPECT_EQ(ctx.CharOrRow, 0) << "the grey-key marker reads as 0";
  EXPECT_EQ(ctx.ShiftState, 0x20 | platform::kCtrl) << "the whole shift byte, Num Lock included";
  EXPECT_EQ(ctx.LeftButton, 0);
  EXPECT_EQ(ctx.MouseState, 0);
  EXPECT_EQ(s.pc().keyboard.size(), 1u);
  // PollInput looks at the key without taking it, so a repeated poll reports the same key. Whoever
  // acts on the key has to remove it from the buffer.
  EXPECT_EQ(PollInput(ctx), 2);
  EXPECT_EQ(s.pc().keyboard.size(), 1u);
}

TEST(PollInput, FollowsAHeldButtonWhileAKeyWaits) {
  Session s;
  ScreenContext ctx = Started();
  // The unread "k" stays at the front of the buffer from the second poll on. Polls must still take
  // in the later mouse steps, or the button would appear held for as long as the key waited;
  // column 12 and mask 0 at the end show that they did.
  s.mouseDown(4, 9).type("k").mouseMove(5, 12).mouseUp();
  ASSERT_TRUE(s.run([&] {
    EXPECT_EQ(PollInput(ctx), 1);  // the press
    EXPECT_EQ(PollInput(ctx), 2);  // the key, typed while the button is held
    PollInput(ctx);                // the drag and the release still arrive
    PollInput(ctx);
  }));
  EXPECT_EQ(s.pc().mouse.buttons, 0);
  EXPECT_EQ(s.pc().mouse.col, 12);
  EXPECT_EQ(s.pc().keyboard.size(), 1u);
}

TEST(PollInput, ReportsKeysAsTheBufferHoldsThem) {
  struct Case {
    const char* name;
    platform::Key key;
    // The character 0xE0 is ambiguous, and the scan code decides. With an ordinary scan code such
    // as 71 it marks a grey key and reads as 0; with scan code 0 or Foreign it is a typed
    // character and is kept. A key word of 0 gets scan code 0x46 so that it can be told from no
    // key.
    int16_t scan, ch;
  } cases[] = {
      {.name = "Ctrl+Break (key word 0)", .key = {0, 0, 0}, .scan = 0x46, .ch = 0},
      {.name = "letter", .key = {30, 'a', 0}, .scan = 30, .ch = 'a'},
      {.name = "grey Home", .key = {71, 0xE0, 0}, .scan = 71, .ch = 0},
      {.name = "keypad Enter", .key = {224, 13, 0}, .scan = 224, .ch = 13},
      {.name = "alpha typed on a foreign key", .key = {platform::scan::Foreign, 0xE0, 0},
       .scan = platform::scan::Foreign, .ch = 0xE0},
      {.name = "alpha typed as Alt+224", .key = {0, 0xE0, 0}, .scan = 0, .ch = 0xE0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session s;
    ScreenContext ctx = Started();
    s.pc().keyboard.type(c.key);
    EXPECT_EQ(PollInput(ctx), 2);
    EXPECT_EQ(ctx.ScanOrCol, c.scan);
    EXPECT_EQ(ctx.CharOrRow, c.ch);
  }
}

TEST(PollInput, ReportsAPressedButtonWithThePointerCell) {
  struct Case {
    int button;
    int16_t left, right;
  } cases[] = {{.button = 1, .left = 1, .right = 0}, {.button = 2, .left = 0, .right = 2}};
  for (const Case& c : cases) {
    Session s;
    ScreenContext ctx = Started();
    s.mouseDown(4, 30, c.button);
    ASSERT_TRUE(s.run([&] { EXPECT_EQ(PollInput(ctx), 1); }));
    EXPECT_EQ(ctx.LeftButton, c.left);
    EXPECT_EQ(ctx.RightButton, c.right);
    EXPECT_EQ(ctx.ScanOrCol, 30);
    EXPECT_EQ(ctx.CharOrRow, 4);
    EXPECT_EQ(ctx.ShiftState, 0);
  }
}

TEST(PollInput, NothingOrOnlyTheMiddleButtonGivesZeros) {
  Session s;
  ScreenContext ctx = Started();
  // Leftover values, so that the zeros below prove the poll writes these fields even when it has
  // nothing to report.
  ctx.ScanOrCol = 5, ctx.CharOrRow = 5, ctx.ShiftState = 3;
  // Gives the empty poll a step to consume; with an empty script run would return false.
  s.wait(100);
  ASSERT_TRUE(s.run([&] { EXPECT_EQ(PollInput(ctx), 0); }));
  EXPECT_EQ(ctx.ScanOrCol, 0);
  EXPECT_EQ(ctx.CharOrRow, 0);
  EXPECT_EQ(ctx.ShiftState, 0);
  // The middle button alone counts as no event: the cell stays 0 rather than 9, yet MouseState
  // still carries the raw mask 4.
  s.mouseDown(9, 9, 4);
  ASSERT_TRUE(s.run([&] { EXPECT_EQ(PollInput(ctx), 0); }));
  EXPECT_EQ(ctx.ScanOrCol, 0);
  EXPECT_EQ(ctx.MouseState, 4);
}

TEST(PollInput, WithoutAMouseReportsKeysOnly) {
  Session s(NoMouse());
  ScreenContext ctx = Started();
  s.mouseDown(4, 30, 1);
  ASSERT_TRUE(s.run([&] { EXPECT_EQ(PollInput(ctx), 0); }));
  EXPECT_EQ(ctx.LeftButton, 0);
  EXPECT_EQ(ctx.ScanOrCol, 0);
}

TEST(PollInput, WaitsForInputRatherThanSpinningWhenNothingIsThere) {
  Session s;
  ScreenContext ctx = Started();
  // Each empty poll hands control to the backend, so a script that runs
  // dry ends a polling loop instead of hanging it.
  EXPECT_FALSE(s.run([&] {
    for (;;) PollInput(ctx);
  }));
}

TEST(MouseHit, FindsTheFirstRectangleThatHoldsThePointer) {
  // The fields run top, bottom, left, right, with both ends included. The fourth rectangle covers
  // the whole screen, so a search that ran past the zero entry before it would return 4 instead of
  // 0.
  Array<HitRect> rects{{2, 2, 10, 20}, {3, 5, 1, 80}, {0, 0, 0, 0}, {1, 25, 1, 80}};
  struct Case {
    const char* name;
    int16_t row, col;     // the pointer's cell
    int16_t first, last;  // the elements searched
    int result;
  } cases[] = {
      {.name = "second", .row = 4, .col = 30, .first = 1, .last = 2, .result = 2},
      {.name = "first", .row = 2, .col = 15, .first = 1, .last = 2, .result = 1},
      {.name = "none", .row = 10, .col = 30, .first = 1, .last = 2, .result = 0},
      {.name = "corner cells are inside", .row = 5, .col = 80, .first = 1, .last = 2, .result = 2},
      {.name = "left edge of the first", .row = 2, .col = 10, .first = 1, .last = 2, .result = 1},
      {.name = "just right of the first", .row = 2, .col = 21, .first = 1, .last = 2, .result = 0},
      {.name = "starting at the second skips the first", .row = 2, .col = 15, .first = 2, .last = 2, .result = 0},
      {.name = "an element with top row 0 ends the list", .row = 10, .col = 30, .first = 1, .last = 4, .result = 0},
      {.name = "last index past the upper bound", .row = 4, .col = 30, .first = 1, .last = 99, .result = 2},
      {.name = "first index below the lower bound", .row = 2, .col = 15, .first = -5, .last = 2, .result = 1},
      {.name = "last below first", .row = 2, .col = 15, .first = 2, .last = 1, .result = 0},
      {.name = "a range that starts after the end marker", .row = 10, .col = 30, .first = 4, .last = 4, .result = 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session s;
    ScreenContext ctx = Started();
    // MouseHit takes its cell from the same two fields a mouse poll fills, and its search range
    // from Option1 and LastIndex. The result is an index into the whole array, not an offset from
    // Option1: starting at 4 gives 4.
    ctx.CharOrRow = c.row, ctx.ScanOrCol = c.col, ctx.Option1 = c.first, ctx.LastIndex = c.last;
    EXPECT_EQ(MouseHit(rects, ctx), c.result);
  }
}

TEST(MouseHit, GivesMinus1WithoutAMouse) {
  Session s(NoMouse());
  ScreenContext ctx = Started();
  // The rectangle contains the pointer's cell, so -1 can come just from the missing mouse and
  // stays distinct from 0, which means no hit.
  Array<HitRect> rects{{1, 25, 1, 80}};
  ctx.CharOrRow = 1, ctx.ScanOrCol = 1, ctx.Option1 = 1, ctx.LastIndex = 1;
  EXPECT_EQ(MouseHit(rects, ctx), -1);
}

namespace {
// Starts at a value MouseShown does not give, so a 0 afterwards also proves that the hook ran.
int g_shownAtEnd = 99;
void RecordShownAtEnd() { g_shownAtEnd = MouseShown(); }
}  // namespace

TEST(MouseServices, TheEndOfProgramClearsTheMouseFlags) {
  {
    // The inner block destroys the session, and with it ends the simulated program, before the
    // recorded value is checked.
    Session s;
    platform::AtProgramEnd(RecordShownAtEnd);
    Started();
    MouseShow();
    ASSERT_EQ(MouseShown(), -1);
  }
  EXPECT_EQ(g_shownAtEnd, 0);
}

// One press, one action: a press held while the screen changes under it
// (an area saved or put back) reaches no reader until every button is up.
TEST(MouseSpendPress, AHeldPressIsHiddenUntilEveryButtonIsUp) {
  Session s;
  ScreenContext ctx = Started();
  // The reads below consume these steps one by one, so their order matters: the second poll takes
  // the left press, MouseRead takes the move to column 20, two polls take the releases, and the
  // last poll takes the new press at row 7.
  s.mouseDown(4, 9, 2).mouseDown(4, 9, 1).mouseMove(6, 20).mouseUp(2).mouseUp(1).mouseDown(7, 7, 1);
  ASSERT_TRUE(s.run([&] {
    EXPECT_EQ(PollInput(ctx), 1);  // the right button goes down
    EXPECT_EQ(ctx.RightButton, 2);
    // A copy, so that the window and save fields set for SaveArea do not disturb the context the
    // polls report into.
    ScreenContext area = ctx;
    area.TopRow = 1, area.BottomRow = 2, area.LeftCol = 1, area.RightCol = 10;
    area.SaveBlock = 0, area.SaveOffset = 0, area.Option1 = 0;
    ASSERT_GT(SaveArea(area), 0);  // a new screen: the press is spent
    EXPECT_EQ(PollInput(ctx), 0) << "the left button joins a spent press";
    EXPECT_EQ(MouseButtonsDown(), 0);
    EXPECT_EQ(MouseRead(ctx), 0);
    EXPECT_EQ(ctx.ScanOrCol, 20) << "the pointer still moves";
    EXPECT_EQ(PollInput(ctx), 0);  // right up, left still down
    EXPECT_EQ(PollInput(ctx), 0);  // every button up
    EXPECT_EQ(PollInput(ctx), 1) << "a new press is reported";
    EXPECT_EQ(ctx.LeftButton, 1);
    EXPECT_EQ(ctx.CharOrRow, 7);
    area.Option1 = 0, area.Option2 = 0;
    // The new left press is still down here and was already reported once. MouseButtonsDown
    // turning to 0 therefore comes from the restore, not from a release.
    RestoreArea(area);
    EXPECT_EQ(MouseButtonsDown(), 0) << "putting the screen back spends it too";
  }));
}

TEST(MouseSpendPress, WithNoButtonDownChangesNothing) {
  Session s;
  ScreenContext ctx = Started();
  // Spending with no button down must leave nothing pending, or the next genuine press would be
  // swallowed.
  MouseSpendPress();
  s.mouseDown(3, 3);
  ASSERT_TRUE(s.run([&] { EXPECT_EQ(PollInput(ctx), 1); }));
}
