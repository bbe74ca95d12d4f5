#include <gtest/gtest.h>

#include "services/mouse.h"
#include "tests/support/session.h"
#include "widgets/key_reader.h"
#include "widgets/screen_defaults.h"

using testing_support::Session;

namespace {

ScreenContext Initialised() {
  ScreenContext ctx;
  InitScreenAndMouse(ctx);
  return ctx;
}

std::string Bytes(std::initializer_list<int> codes) {
  std::string out;
  for (int c : codes) out.push_back(static_cast<char>(c));
  return out;
}

}  // namespace

TEST(ReadKeyMouse, TurnsEachKeyIntoTheProgramsKeyCodes) {
  using platform::Key;
  namespace scan = platform::scan;
  struct Case {
    const char* name;
    Key key;
    int16_t scanOrCol, charOrRow, shift;
    std::string keyString;
  } cases[] = {
      {"plain letter", {30, 'a', 0}, 30, 'a', 0, "a"},
      {"shifted letter", {30, 'A', platform::kLeftShift}, 30, 'A', 2, "A"},
      {"Ctrl+A", {30, 1, platform::kCtrl}, 30, 1, 4, Bytes({1})},
      {"Enter", {scan::Enter, 13, 0}, 28, 13, 0, "\r"},
      {"keypad Enter", {scan::KeypadEnter, 13, 0}, 28, 13, 0, "\r"},
      {"Ctrl+keypad Enter keeps 224", {scan::KeypadEnter, 10, platform::kCtrl}, 224, 10, 4, "\n"},
      {"keypad slash keeps 224", {scan::KeypadEnter, '/', 0}, 224, '/', 0, "/"},
      {"ESC", {scan::Esc, 27, 0}, 1, 27, 0, Bytes({27})},
      {"F1", {scan::F1, 0, 0}, 59, 0, 0, Bytes({0, 59})},
      {"grey Right", {scan::Right, platform::kGreyKey, 0}, 77, 0, 0, Bytes({0, 77})},
      {"keypad Right", {scan::Right, 0, 0}, 77, 0, 0, Bytes({0, 77})},
      {"Shift+Tab", {scan::Tab, 0, platform::kLeftShift}, 15, 0, 2, Bytes({0, 15})},
      {"Alt+X", {45, 0, platform::kAlt}, 45, 0, 8, Bytes({0, 45})},
      {"Alt+1", {120, 0, platform::kAlt}, 2, 0, 8, Bytes({0, 2})},
      {"Alt+9", {128, 0, platform::kAlt}, 10, 0, 8, Bytes({0, 10})},
      {"Alt+0", {129, 0, platform::kAlt}, 11, 0, 8, Bytes({0, 11})},
      {"Alt+minus keeps its code", {scan::AltMinus, 0, platform::kAlt}, 130, 0, 8, Bytes({0, 130})},
      {"Alt+equals keeps its code", {scan::AltEquals, 0, platform::kAlt}, 131, 0, 8, Bytes({0, 131})},
      {"scan code 0 (Alt+keypad digits)", {0, 130, platform::kAlt}, 0, 130, 8, Bytes({130})},
      {"alpha typed as Alt+224", {0, 0xE0, 0}, 0, 224, 0, Bytes({224})},
      {"alpha on a foreign key", {scan::Foreign, 0xE0, 0}, scan::Foreign, 224, 0, Bytes({224})},
      {"Ctrl+Break", {0, 0, platform::kCtrl}, 70, 0, 4, Bytes({0, 0})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session s;
    ScreenContext ctx = Initialised();
    s.pc().keyboard.setToggles(platform::kNumLock | platform::kInsertOn | platform::kCapsLock);
    s.pc().keyboard.type(c.key);
    std::string key = "stale";
    ctx.LeftButton = 1, ctx.RightButton = 2;
    ReadKeyMouse(ctx, key, 0);
    EXPECT_EQ(ctx.ScanOrCol, c.scanOrCol);
    EXPECT_EQ(ctx.CharOrRow, c.charOrRow);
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
  s.mouseDown(6, 20).type("q").mouseUp();
  ASSERT_TRUE(s.run([&] {
    ReadKeyMouse(ctx, key, 0);
    EXPECT_EQ(ctx.LeftButton, 1) << "the press";
    ReadKeyMouse(ctx, key, 0);
    EXPECT_EQ(ctx.ScanOrCol, 16) << "the key typed while the button is held";
    EXPECT_EQ(ctx.CharOrRow, 'q');
    EXPECT_EQ(ctx.LeftButton, 0);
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
  s.pc().mouse.buttons = 1;
  s.pc().keyboard.type(platform::Key{120, 0, platform::kAlt});
  s.wait(1);
  std::string key;
  ReadKeyMouse(ctx, key, 0);
  EXPECT_EQ(ctx.ScanOrCol, 2);
  EXPECT_EQ(key, "");
  EXPECT_EQ(s.pc().keyboard.size(), 1u);
}

TEST(ReadKeyMouse, ReportsButtonsWithThePointerCellAndAnEmptyKey) {
  struct Case {
    int button;
    int16_t left, right;
  } cases[] = {{1, 1, 0}, {2, 0, 2}, {3, 1, 2}};
  for (const Case& c : cases) {
    Session s;
    ScreenContext ctx = Initialised();
    std::string key = "x";
    s.mouseDown(12, 40, c.button);
    ASSERT_TRUE(s.run([&] { ReadKeyMouse(ctx, key, 0); }));
    EXPECT_EQ(ctx.LeftButton, c.left);
    EXPECT_EQ(ctx.RightButton, c.right);
    EXPECT_EQ(ctx.ScanOrCol, 40);
    EXPECT_EQ(ctx.CharOrRow, 12);
    EXPECT_EQ(ctx.ShiftState, 0);
    EXPECT_EQ(key, "");
  }
}

TEST(ReadKeyMouse, NothingHappeningGivesZerosAndAnEmptyKey) {
  Session s;
  ScreenContext ctx = Initialised();
  ctx.ScanOrCol = 9, ctx.CharOrRow = 9, ctx.ShiftState = 9;
  std::string key = "x";
  s.wait(10);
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
  s.key(0, 171).key(platform::scan::Esc, 27);
  ASSERT_TRUE(s.run([&] {
    do ReadKeyMouse(ctx, key, 0);
    while (ctx.ScanOrCol == 0);
  }));
  EXPECT_EQ(ctx.CharOrRow, 27);
  EXPECT_TRUE(s.pc().keyboard.empty());
}

TEST(InitScreenAndMouse, StoresTheDefaultsForEachDisplay) {
  struct Case {
    const char* name;
    bool colour;
    int mode;  // -1: as the display starts
    bool mono;
    int16_t cursor[4];
  } cases[] = {
      {"colour", true, -1, false, {6, 7, 4, 7}},
      {"monochrome", false, -1, true, {12, 13, 5, 13}},
      {"video mode 2", true, 2, true, {6, 7, 4, 7}},
      {"graphic mode", true, 0x12, false, {12, 13, 5, 13}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session s(platform::ScriptedOptions{.colour = c.colour});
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
    EXPECT_EQ(ctx.RightClickChar, 27);
    EXPECT_EQ(ctx.RightClickScan, 1);
    EXPECT_EQ(ctx.ShadowAttr, 0x08);
    EXPECT_EQ(ctx.FrameAttr, c.mono ? 0x07 : 0x34);
    EXPECT_EQ(ctx.TextAttr, c.mono ? 0x07 : 0x30);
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

TEST(InitScreenAndMouse, WithoutAMouseLeavesTheWindowAtZero) {
  Session s(platform::ScriptedOptions{.mouseButtons = 0});
  ScreenContext ctx = Initialised();
  EXPECT_EQ(ctx.MouseButtons, 0);
  EXPECT_EQ(ctx.TopRow, 0);
  EXPECT_EQ(ctx.LeftCol, 0);
  EXPECT_EQ(ctx.BottomRow, 0);
  EXPECT_EQ(ctx.RightCol, 0);
}
