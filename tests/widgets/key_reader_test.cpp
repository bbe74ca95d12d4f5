/*
 * Checks how ReadKeyMouse reports keys, buttons and idle time, and which defaults
 * InitScreenAndMouse stores. A test creates its Session first, because that installs the emulated
 * PC which the calls then work on, and next a context from Initialised(). Input is either put
 * straight into the keyboard buffer or queued as a script and consumed under s.run(). The results
 * are read from the context's fields, the key string and the state of the emulated keyboard and
 * mouse. The same two fields carry scan code and character for a key, but column and row for a
 * button.
 */
#include <gtest/gtest.h>

#include "services/mouse.h"
#include "tests/support/session.h"
#include "widgets/key_reader.h"
#include "widgets/screen_defaults.h"

using testing_support::Session;

namespace {

// Needs a living Session, and picks up the display mode and mouse as they are at this moment, so a
// test that changes them must do so before calling it.
ScreenContext Initialised() {
  ScreenContext ctx;
  InitScreenAndMouse(ctx);
  return ctx;
}

// Builds strings that may hold zero bytes: Bytes({0, 59}) has two bytes, where a plain literal
// would stop at the first.
std::string Bytes(std::initializer_list<int> codes) {
  std::string out;
  for (int c : codes) out.push_back(static_cast<char>(c));
  return out;
}

}  // namespace

TEST(ReadKeyMouse, TurnsEachKeyIntoTheProgramsKeyCodes) {
  using platform::Key;
  namespace scan = platform::scan;
  // The rows fix where codes are translated and where they are not. Alt+digit codes 120 to 129
  // drop by 118, so 120 becomes 2 and 129 becomes 11, while 130 and 131 just above stay. Keypad
  // Enter turns from 224 into 28 only with character 13; with 10 or a slash it keeps 224. The
  // grey-key mark is reported as character 0, yet 224 with scan code 0 or Foreign remains a real
  // character.
  struct Case {
    const char* name;
    Key key;
    int16_t scan, ch, shift;  // ScanOrCol, CharOrRow and ShiftState afterwards
    // One byte when there is a character, otherwise a zero byte and the scan code as translated:
    // Alt+1 gives 0 and 2. Ctrl+Break is the exception, with 70 in ScanOrCol but two zero bytes
    // here.
    std::string keyString;
  } cases[] = {
      {.name = "plain letter", .key = {30, 'a', 0}, .scan = 30, .ch = 'a', .shift = 0, .keyString = "a"},
      {.name = "shifted letter", .key = {30, 'A', platform::kLeftShift},
       .scan = 30, .ch = 'A', .shift = 2, .keyString = "A"},
      {.name = "Ctrl+A", .key = {30, 1, platform::kCtrl}, .scan = 30, .ch = 1, .shift = 4, .keyString = Bytes({1})},
      {.name = "Enter", .key = {scan::Enter, 13, 0}, .scan = 28, .ch = 13, .shift = 0, .keyString = "\r"},
      {.name = "keypad Enter", .key = {scan::KeypadEnter, 13, 0}, .scan = 28, .ch = 13, .shift = 0, .keyString = "\r"},
      {.name = "Ctrl+keypad Enter keeps 224", .key = {scan::KeypadEnter, 10, platform::kCtrl},
       .scan = 224, .ch = 10, .shift = 4, .keyString = "\n"},
      {.name = "keypad slash keeps 224", .key = {scan::KeypadEnter, '/', 0},
       .scan = 224, .ch = '/', .shift = 0, .keyString = "/"},
      {.name = "ESC", .key = {scan::Esc, 27, 0}, .scan = 1, .ch = 27, .shift = 0, .keyString = Bytes({27})},
      {.name = "F1", .key = {scan::F1, 0, 0}, .scan = 59, .ch = 0, .shift = 0, .keyString = Bytes({0, 59})},
      {.name = "grey Right", .key = {scan::Right, platform::kGreyKey, 0},
       .scan = 77, .ch = 0, .shift = 0, .keyString = Bytes({0, 77})},
      {.name = "keypad Right", .key = {scan::Right, 0, 0},
       .scan = 77, .ch = 0, .shift = 0, .keyString = Bytes({0, 77})},
      {.name = "Shift+Tab", .key = {scan::Tab, 0, platform::kLeftShift},
       .scan = 15, .ch = 0, .shift = 2, .keyString = Bytes({0, 15})},
      {.name = "Alt+X", .key = {45, 0, platform::kAlt}, .scan = 45, .ch = 0, .shift = 8, .keyString = Bytes({0, 45})},
      {.name = "Alt+1", .key = {120, 0, platform::kAlt}, .scan = 2, .ch = 0, .shift = 8, .keyString = Bytes({0, 2})},
      {.name = "Alt+9", .key = {128, 0, platform::kAlt}, .scan = 10, .ch = 0, .shift = 8, .keyString = Bytes({0, 10})},
      {.name = "Alt+0", .key = {129, 0, platform::kAlt}, .scan = 11, .ch = 0, .shift = 8, .keyString = Bytes({0, 11})},
      {.name = "Alt+minus keeps its code", .key = {scan::AltMinus, 0, platform::kAlt},
       .scan = 130, .ch = 0, .shift = 8, .keyString = Bytes({0, 130})},
      {.name = "Alt+equals keeps its code", .key = {scan::AltEquals, 0, platform::kAlt},
       .scan = 131, .ch = 0, .shift = 8, .keyString = Bytes({0, 131})},
      {.name = "scan code 0 (Alt+keypad digits)", .key = {0, 130, platform::kAlt},
       .scan = 0, .ch = 130, .shift = 8, .keyString = Bytes({130})},
      {.name = "alpha typed as Alt+224", .key = {0, 0xE0, 0},
       .scan = 0, .ch = 224, .shift = 0, .keyString = Bytes({224})},
      {.name = "alpha on a foreign key", .key = {scan::Foreign, 0xE0, 0},
       .scan = scan::Foreign, .ch = 224, .shift = 0, .keyString = Bytes({224})},
      {.name = "Ctrl+Break", .key = {0, 0, platform::kCtrl},
       .scan = 70, .ch = 0, .shift = 4, .keyString = Bytes({0, 0})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new emulated PC for each row, so no key or toggle is carried over from the row before.
    Session s;
    ScreenContext ctx = Initialised();
    // Switches on lock and insert states that must not show up in ShiftState: a plain letter still
    // has to give 0, and Shift+Tab 2.
    s.pc().keyboard.setToggles(platform::kNumLock | platform::kInsertOn | platform::kCapsLock);
    // The key goes straight into the buffer, so this test needs no script and no s.run().
    s.pc().keyboard.type(c.key);
    std::string key = "stale";
    // Old values in the button fields and the key string prove that the call resets them, which
    // zeros at the start could not show.
    ctx.LeftButton = 1, ctx.RightButton = 2;
    ReadKeyMouse(ctx, key, 0);
    EXPECT_EQ(ctx.ScanOrCol, c.scan);
    EXPECT_EQ(ctx.CharOrRow, c.ch);
    EXPECT_EQ(ctx.ShiftState, c.shift) << "only the low four bits";
    EXPECT_EQ(ctx.LeftButton, 0);
    EXPECT_EQ(ctx.RightButton, 0);
    EXPECT_EQ(key, c.keyString);
    EXPECT_TRUE(s.pc().keyboard.empty()) << "the key is taken out of the buffer";
  }
}

TEST(ReadKeyMouse, AKeyWinsOverAHeldButtonButStaysInTheBufferUntilTheRelease) {
  Session s;
  ScreenContext ctx = Initialised();
  std::string key;
  // Three reads follow, one for each step: the press, the key while the button is down, and the
  // release.
  s.mouseDown(6, 20).type("q").mouseUp();
  ASSERT_TRUE(s.run([&] {
    ReadKeyMouse(ctx, key, 0);
    EXPECT_EQ(ctx.LeftButton, 1) << "the press";
    ReadKeyMouse(ctx, key, 0);
    // ScanOrCol held the pointer's column after the first read and now holds a scan code, so the
    // button fields have to be looked at before this one is understood.
    EXPECT_EQ(ctx.ScanOrCol, 16) << "the key typed while the button is held";
    EXPECT_EQ(ctx.CharOrRow, 'q');
    EXPECT_EQ(ctx.LeftButton, 0);
    // The empty string is how a caller can tell that the key was only looked at. Its codes are
    // already in the context, but it stays in the buffer and will be reported again.
    EXPECT_EQ(key, "");
    EXPECT_EQ(s.pc().keyboard.size(), 1u);
    ReadKeyMouse(ctx, key, 0);  // the release arrives: now the key is taken
  }));
  EXPECT_EQ(s.pc().mouse.buttons, 0);
  EXPECT_EQ(ctx.ScanOrCol, 16);
  EXPECT_EQ(key, "q");
  EXPECT_TRUE(s.pc().keyboard.empty());
}

TEST(ReadKeyMouse, AHeldAltDigitIsNotTurnedIntoAKeyStringBeforeItIsTaken) {
  Session s;
  ScreenContext ctx = Initialised();
  // Sets the held button directly, without a press event, so the first read already meets a key
  // and a button that is down.
  s.pc().mouse.buttons = 1;
  s.pc().keyboard.type(platform::Key{120, 0, platform::kAlt});
  // There is no s.run() here, so if the call wanted more input than this, the exception for a
  // used-up script would escape and fail the test.
  s.wait(1);
  std::string key;
  ReadKeyMouse(ctx, key, 0);
  // The translation from 120 to 2 is done even though the key has not been taken.
  EXPECT_EQ(ctx.ScanOrCol, 2);
  EXPECT_EQ(key, "");
  EXPECT_EQ(s.pc().keyboard.size(), 1u);
}

TEST(ReadKeyMouse, ReportsButtonsWithThePointerCellAndAnEmptyKey) {
  struct Case {
    // A mask: 1 is left, 2 is right and 3 is both. The context splits it into two fields that keep
    // their bit values, so a right button reads as 2 and not as 1.
    int button;
    int16_t left, right;
  } cases[] = {{.button = 1, .left = 1, .right = 0}, {.button = 2, .left = 0, .right = 2},
               {.button = 3, .left = 1, .right = 2}};
  for (const Case& c : cases) {
    Session s;
    ScreenContext ctx = Initialised();
    std::string key = "x";
    s.mouseDown(12, 40, c.button);
    ASSERT_TRUE(s.run([&] { ReadKeyMouse(ctx, key, 0); }));
    EXPECT_EQ(ctx.LeftButton, c.left);
    EXPECT_EQ(ctx.RightButton, c.right);
    // For a button the column comes in ScanOrCol and the row in CharOrRow, the reverse of the
    // order in mouseDown(12, 40).
    EXPECT_EQ(ctx.ScanOrCol, 40);
    EXPECT_EQ(ctx.CharOrRow, 12);
    EXPECT_EQ(ctx.ShiftState, 0);
    EXPECT_EQ(key, "");
  }
}

TEST(ReadKeyMouse, NothingHappeningGivesZerosAndAnEmptyKey) {
  Session s;
  ScreenContext ctx = Initialised();
  // Nines stand in for an earlier event, so the zeros below must come from this call.
  ctx.ScanOrCol = 9, ctx.CharOrRow = 9, ctx.ShiftState = 9;
  std::string key = "x";
  s.wait(10);
  // The script holds only idle time. A call that insisted on a key would use it up, and s.run()
  // would then return false.
  ASSERT_TRUE(s.run([&] { ReadKeyMouse(ctx, key, 0); }));
  EXPECT_EQ(ctx.ScanOrCol, 0);
  EXPECT_EQ(ctx.CharOrRow, 0);
  EXPECT_EQ(ctx.ShiftState, 0);
  EXPECT_EQ(key, "");
}

TEST(ReadKeyMouse, AScanCode0KeyIsLostToCallersThatWaitForANonzeroScanCode) {
  Session s;
  ScreenContext ctx = Initialised();
  std::string key;
  // Character 171 comes with scan code 0, like a character entered with Alt and the keypad digits.
  s.key(0, 171).key(platform::scan::Esc, 27);
  ASSERT_TRUE(s.run([&] {
    // The first read takes 171 out of the buffer but leaves ScanOrCol at 0, so the loop goes round
    // again and Esc's 27 replaces it. The empty buffer below confirms that the character is gone
    // for good.
    do ReadKeyMouse(ctx, key, 0);
    while (ctx.ScanOrCol == 0);
  }));
  EXPECT_EQ(ctx.CharOrRow, 27);
  EXPECT_TRUE(s.pc().keyboard.empty());
}

// Colours and cursor shape are chosen separately, which the last two rows show: video mode 2 has
// monochrome attributes with the cursor lines of the colour display, and the graphic mode has
// colour attributes with the cursor lines of the monochrome one.
TEST(InitScreenAndMouse, StoresTheDefaultsForEachDisplay) {
  struct Case {
    const char* name;
    bool colour;
    int mode;           // -1: as the display starts
    bool mono;          // the monochrome attributes
    int16_t cursor[4];  // CursorTop, CursorBottom, InsCursorTop, InsCursorBottom
  } cases[] = {
      {.name = "colour", .colour = true, .mode = -1, .mono = false, .cursor = {6, 7, 4, 7}},
      {.name = "monochrome", .colour = false, .mode = -1, .mono = true, .cursor = {12, 13, 5, 13}},
      {.name = "video mode 2", .colour = true, .mode = 2, .mono = true, .cursor = {6, 7, 4, 7}},
      {.name = "graphic mode", .colour = true, .mode = 0x12, .mono = false, .cursor = {12, 13, 5, 13}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session s(platform::ScriptedOptions{.colour = c.colour});
    // Has to come before Initialised(), which chooses the defaults from the mode it finds.
    if (c.mode >= 0) s.pc().video.mode = c.mode;
    ScreenContext ctx = Initialised();
    EXPECT_EQ(LastError(), 0);
    EXPECT_EQ(ctx.ListState, 17000);
    EXPECT_EQ(ctx.CaseSensitive, 0);
    EXPECT_EQ(ctx.WidgetMode, 0);
    EXPECT_EQ(ctx.BoxStyle, 1);
    EXPECT_EQ(ctx.ShadowPos, 0);
    EXPECT_EQ(ctx.ShadowWidth, 2);
    EXPECT_EQ(ctx.ShadowHeight, 1);
    EXPECT_EQ(ctx.EditWidth, 0);
    EXPECT_EQ(ctx.HelpRow, 25);
    EXPECT_EQ(ctx.FillChar, 176);
    EXPECT_EQ(ctx.ErrorSound, 11);
    EXPECT_EQ(ctx.TabWidth, 8);
    // 27 and 1 are the character and scan code that ESC has in the key table above.
    EXPECT_EQ(ctx.RightClickChar, 27);
    EXPECT_EQ(ctx.RightClickScan, 1);
    EXPECT_EQ(ctx.ShadowAttr, 0x08);
    EXPECT_EQ(ctx.FrameAttr, c.mono ? 0x07 : 0x34);
    EXPECT_EQ(ctx.TextAttr, c.mono ? 0x07 : 0x30);
    // An attribute holds the background in its high four bits and the foreground in the low four,
    // so 0x70 is 0x07 reversed: a bar that stands out without colour.
    EXPECT_EQ(ctx.BarAttr, c.mono ? 0x70 : 0x4F);
    EXPECT_EQ(ctx.MarkAttr, c.mono ? 0x0F : 0x31);
    EXPECT_EQ(ctx.EditAttr, c.mono ? 0x0F : 0x1F);
    EXPECT_EQ(ctx.MenuAttr, c.mono ? 0x07 : 0x30);
    EXPECT_EQ(ctx.MenuBarAttr, c.mono ? 0x70 : 0x4F);
    EXPECT_EQ(ctx.HotAttr, c.mono ? 0x0F : 0x34);
    EXPECT_EQ(ctx.HelpAttr, c.mono ? 0x07 : 0x30);
    EXPECT_EQ(ctx.CursorTop, c.cursor[0]);
    EXPECT_EQ(ctx.CursorBottom, c.cursor[1]);
    EXPECT_EQ(ctx.InsCursorTop, c.cursor[2]);
    EXPECT_EQ(ctx.InsCursorBottom, c.cursor[3]);
  }
}

TEST(InitScreenAndMouse, ConfinesAPresentMouseToTheWholeScreenAndLeavesThePointerHidden) {
  Session s;
  // Starts with a tiny area, so the full-screen limits below can only come from the call.
  s.pc().mouse.confine = platform::Rect{5, 5, 6, 6};
  ScreenContext ctx = Initialised();
  EXPECT_EQ(ctx.TopRow, 1);
  EXPECT_EQ(ctx.LeftCol, 1);
  EXPECT_EQ(ctx.BottomRow, 25);
  EXPECT_EQ(ctx.RightCol, 80);
  EXPECT_EQ(s.pc().mouse.confine.top, 1);
  EXPECT_EQ(s.pc().mouse.confine.left, 1);
  EXPECT_EQ(s.pc().mouse.confine.bottom, 25);
  EXPECT_EQ(s.pc().mouse.confine.right, 80);
  EXPECT_EQ(MouseShown(), 0);
  EXPECT_FALSE(s.pc().mouse.pointerVisible);
}

// Together with the test above this shows that the window fields become 1, 1, 25, 80 only when a
// mouse is present. Code that may run without one must set its own window before drawing in it.
TEST(InitScreenAndMouse, WithoutAMouseLeavesTheWindowAtZero) {
  Session s(platform::ScriptedOptions{.mouseButtons = 0});
  ScreenContext ctx = Initialised();
  EXPECT_EQ(ctx.MouseButtons, 0);
  EXPECT_EQ(ctx.TopRow, 0);
  EXPECT_EQ(ctx.LeftCol, 0);
  EXPECT_EQ(ctx.BottomRow, 0);
  EXPECT_EQ(ctx.RightCol, 0);
}
