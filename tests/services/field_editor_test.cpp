#include "services/field_editor.h"

#include <gtest/gtest.h>

#include <vector>

#include "services/screen_areas.h"
#include "tests/support/session.h"

using testing_support::NamedKey;
using testing_support::Session;
namespace key = testing_support;

namespace {

constexpr uint8_t kFill = 176;
constexpr uint8_t kFieldAttr = 0x1F;
constexpr int kRow = 5, kCol = 10;

// One step of a script: typed text or one named key.
struct Step {
  Step(const char* text) : text(text), isText(true) {}
  Step(NamedKey k) : key(k), isText(false) {}
  std::string text;
  NamedKey key{0, 0};
  bool isText;
};

void Feed(Session& s, const std::vector<Step>& steps) {
  for (const Step& step : steps) {
    if (step.isText)
      s.type(step.text);
    else
      s.key(step.key);
  }
}

ScreenContext FieldContext(int count, int option4) {
  ScreenContext ctx;
  ScreenStartup(ctx);
  ctx.TopRow = kRow, ctx.LeftCol = kCol;
  ctx.Count = static_cast<int16_t>(count);
  ctx.TextAttr = kFieldAttr;
  ctx.FillChar = kFill;
  ctx.TabWidth = 8;
  ctx.CursorTop = 6, ctx.CursorBottom = 7, ctx.InsCursorTop = 4, ctx.InsCursorBottom = 7;
  ctx.Option1 = 0, ctx.Option2 = 0, ctx.Option3 = 0;
  ctx.Option4 = static_cast<int16_t>(option4);
  return ctx;
}

void SetInsert(Session& s, bool on) {
  s.pc().keyboard.setToggles(static_cast<uint8_t>(platform::kNumLock | (on ? platform::kInsertOn : 0)));
}

struct Result {
  bool returned = false;
  std::string text;
  int16_t scan = 0, ch = 0, option4 = 0;
};

Result Edit(Session& s, ScreenContext& ctx, std::string_view text) {
  Result r;
  r.returned = s.run([&] { r.text = EditField(text, ctx); });
  r.scan = ctx.ScanOrCol, r.ch = ctx.CharOrRow, r.option4 = ctx.Option4;
  return r;
}

std::string Filled(std::string text, int count) {
  text.resize(static_cast<std::size_t>(count), static_cast<char>(kFill));
  return text;
}

const NamedKey kCtrlC = key::Ctrl('c');
const NamedKey kCtrlB = key::Ctrl('b');
const NamedKey kCtrlBreak{0, 0, platform::kCtrl};
const NamedKey kGreyCtrlHome{platform::scan::CtrlHome, platform::kGreyKey, platform::kCtrl};
const NamedKey kGreyCtrlEnd{platform::scan::CtrlEnd, platform::kGreyKey, platform::kCtrl};
const NamedKey kForeignAlpha{platform::scan::Foreign, 0xE0, 0};
const NamedKey kKeypad7{0x47, '7'};
const NamedKey kKeypadDot{0x53, '.'};
const NamedKey kKeypadEnter{platform::scan::KeypadEnter, 13};
const NamedKey kAltX{45, 0, platform::kAlt};

}  // namespace

TEST(EditField, HandlesEachKeyAsItsTablesSay) {
  struct Case {
    const char* name;
    std::string text;
    int count, option4;
    bool insert;
    std::vector<Step> keys;  // the last one ends the editing
    std::string result;
    int16_t cursor;
  } cases[] = {
      {"Del at the start", "ABC", 10, 0, false, {key::Del, key::Enter}, "BC", 1},
      {"leading blanks start the cursor after them and are kept", "   ABC", 10, 0, false, {key::Enter}, "   ABC", 4},
      {"no text starts at 1", "  ", 10, 0, false, {key::Enter}, "", 1},
      {"the text is cut to the field", "HELLO WORLD", 10, 0, false, {key::Enter}, "HELLO WORL", 1},
      {"Ctrl+Right to the next word", "HELLO WORLD", 10, 1, false, {key::CtrlRight, key::Enter}, "HELLO WORL", 7},
      {"Ctrl+Left to the last letter of the previous word", "HELLO WORLD", 10, 9, false, {key::CtrlLeft, key::Enter},
       "HELLO WORL", 5},
      {"Ctrl+Left from the first word", "HELLO WORLD", 10, 5, false, {key::CtrlLeft, key::Enter}, "HELLO WORL", 1},
      {"Ctrl+Left at 1 does nothing", "HELLO", 10, 1, false, {key::CtrlLeft, key::Enter}, "HELLO", 1},
      {"Ctrl+Right stops at N", "ABCDEFGHIJ", 10, 1, false, {key::CtrlRight, key::Enter}, "ABCDEFGHIJ", 10},
      {"Ctrl+Right onto the fill after the text", "AB", 10, 1, false, {key::CtrlRight, key::Enter}, "AB", 3},
      {"Ctrl+Right on a fill character does nothing", "AB", 10, 4, false, {key::CtrlRight, key::Enter}, "AB", 4},
      {"Ctrl+Left through two fill characters makes a space", "AB", 10, 5, false, {key::CtrlLeft, "X", key::Enter},
       "AB\xB0 X", 6},
      {"Ctrl+Left onto the first fill character", "AB", 10, 4, false, {key::CtrlLeft, key::Enter}, "AB", 3},
      {"End then typing", "AB", 10, 1, false, {key::End, "X", key::Enter}, "ABX", 4},
      {"End in an empty field does nothing", "", 10, 1, false, {key::End, key::Enter}, "", 1},
      {"End of a full field goes past it and typing is refused", "ABC", 3, 1, false, {key::End, "X", key::Enter}, "ABC",
       4},
      {"Del past the field is refused", "ABC", 3, 4, false, {key::Del, key::Enter}, "ABC", 4},
      {"Right over fill characters turns them into spaces", "AB", 10, 1, false,
       {key::Right, key::Right, key::Right, "X", key::Enter}, "AB X", 5},
      {"Right at N is refused", "AB", 3, 3, false, {key::Right, key::Enter}, "AB", 3},
      {"Left stops at 1", "AB", 10, 2, false, {key::Left, key::Left, key::Enter}, "AB", 1},
      {"Home", "ABCD", 10, 4, false, {key::Home, key::Enter}, "ABCD", 1},
      {"overwrite", "ABCD", 10, 2, false, {"xy", key::Enter}, "AxyD", 4},
      {"insert mode from the keyboard's Insert state", "ABCD", 10, 2, true, {"xy", key::Enter}, "AxyBCD", 4},
      {"Ins switches to insert", "ABCD", 10, 2, false, {key::Ins, "x", key::Enter}, "AxBCD", 3},
      {"Ins switches back to overwrite", "ABCD", 10, 2, true, {key::Ins, "x", key::Enter}, "AxCD", 3},
      {"insert into a full field loses the last character", "ABCDEFGHIJ", 10, 1, true, {"Z", key::Enter}, "ZABCDEFGHI",
       2},
      {"typing past N is refused", "ABC", 3, 3, false, {"xy", key::Enter}, "ABx", 4},
      {"Backspace", "ABC", 10, 3, false, {key::Backspace, key::Enter}, "AC", 2},
      {"Backspace at 1 does nothing", "ABC", 10, 1, false, {key::Backspace, key::Enter}, "ABC", 1},
      {"Backspace after End", "ABC", 3, 1, false, {key::End, key::Backspace, key::Enter}, "AB", 3},
      {"Ctrl+End clears to the end", "ABCDE", 10, 2, false, {key::CtrlEnd, key::Enter}, "A", 2},
      {"grey Ctrl+End clears to the end", "ABCDE", 10, 3, false, {kGreyCtrlEnd, key::Enter}, "AB", 3},
      {"Tab in overwrite mode", "A B C D E F G H I", 30, 1, false, {key::Tab, key::Enter}, "A B C D E F G H I", 9},
      {"Tab in insert mode", "A B C D E F G H I", 30, 1, true, {key::Tab, key::Enter}, "       A B C D E F G H I", 8},
      {"Tab from inside a tab stop", "ABCDEFGHIJKL", 30, 3, false, {key::Tab, key::Enter}, "ABCDEFGHIJKL", 9},
      {"Tab in insert mode pushes text past N", "ABCDEFGH", 10, 1, true, {key::Tab, key::Enter}, "       ABC", 8},
      {"Tab past the text acts as End", "AB", 20, 1, false, {key::Tab, "X", key::Enter}, "ABX", 4},
      {"Tab after the text does nothing", "AB", 20, 3, false, {key::Tab, key::Enter}, "AB", 3},
      {"Tab past the field is refused", "ABC", 3, 4, false, {key::Tab, key::Enter}, "ABC", 4},
      {"control characters are ignored", "AB", 10, 3, false, {kCtrlB, key::Enter}, "AB", 3},
      {"Ctrl+C is ignored", "AB", 10, 3, false, {kCtrlC, key::Enter}, "AB", 3},
      {"Ctrl+Break is ignored", "AB", 10, 3, false, {kCtrlBreak, key::Enter}, "AB", 3},
      {"keypad 7 with Num Lock types 7", "AB", 10, 3, false, {kKeypad7, kKeypadDot, key::Enter}, "AB7.", 5},
      {"keypad 7 without Num Lock is Home", "AB", 10, 3, false, {key::Home, key::Enter}, "AB", 1},
      {"a typed 0xE0 letter is text", "AB", 10, 3, false, {kForeignAlpha, key::Enter}, "AB\xE0", 4},
      {"trailing blanks and fill are dropped, inner ones kept", std::string("A\xB0 B  "), 10, 1, false, {key::Enter},
       "A\xB0 B", 1},
      {"zero bytes at the end are dropped", std::string("AB\0\0", 4), 10, 1, false, {key::Enter}, "AB", 1},
      {"a starting position past the field is kept on it", "AB", 5, 40, false, {key::Enter}, "AB", 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session s;
    SetInsert(s, c.insert);
    ScreenContext ctx = FieldContext(c.count, c.option4);
    Feed(s, c.keys);
    const Result r = Edit(s, ctx, c.text);
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.text, c.result);
    EXPECT_EQ(r.option4, c.cursor);
    EXPECT_EQ(r.ch, 13);
    EXPECT_TRUE(s.pc().keyboard.empty());
  }
}

TEST(EditField, EndsOnTheKeysThatEndIt) {
  struct Case {
    const char* name;
    int16_t option1, option2;
    NamedKey key;
    int16_t scan, ch;
  } cases[] = {
      {"Enter", 0, 0, key::Enter, 28, 13},
      {"keypad Enter", 0, 0, kKeypadEnter, 224, 13},
      {"Esc", 0, 0, key::Esc, 1, 27},
      {"Up", 0, 0, key::Up, 72, 0},
      {"Down", 0, 0, key::Down, 80, 0},
      {"PgUp", 0, 0, key::PgUp, 73, 0},
      {"PgDn", 0, 0, key::PgDn, 81, 0},
      {"F1", 0, 0, key::F1, 59, 0},
      {"F10", 0, 0, key::F10, 68, 0},
      {"Alt+X", 0, 0, kAltX, 45, 0},
      {"Shift+Tab", 0, 0, key::ShiftTab, 15, 0},
      {"grey Ctrl+Home is a key, not the letter 0xE0", 0, 0, kGreyCtrlHome, 119, 0},
      {"Left with Option1", 1, 0, key::Left, 75, 0},
      {"Home with Option1", 1, 0, key::Home, 71, 0},
      {"Ctrl+End with Option1", 1, 0, key::CtrlEnd, 117, 0},
      {"Ctrl+C with Option2", 0, 1, kCtrlC, 0x2E, 3},
      {"Ctrl+Break with Option2", 0, 1, kCtrlBreak, 0, 0},
      {"Ctrl+Right with Option2", 0, 1, key::CtrlRight, 116, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session s;
    ScreenContext ctx = FieldContext(10, 0);
    ctx.Option1 = c.option1, ctx.Option2 = c.option2;
    s.type("xy").key(c.key).type("z");
    const Result r = Edit(s, ctx, "AB");
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.scan, c.scan);
    EXPECT_EQ(r.ch, c.ch);
    EXPECT_EQ(r.text, "xy") << "the edited text comes back whatever the key";
    EXPECT_EQ(r.option4, 3);
    EXPECT_EQ(s.script().pending(), 1u) << "keys after the ending one are not read";
  }
}

TEST(EditField, InsAndDelStillEditWithOption1) {
  Session s;
  ScreenContext ctx = FieldContext(10, 1);
  ctx.Option1 = 1;
  s.key(key::Del).key(key::Ins).type("Z").key(key::Enter);
  const Result r = Edit(s, ctx, "ABC");
  EXPECT_EQ(r.text, "ZBC");
}

TEST(EditField, Option3TakesControlCharactersAsText) {
  Session s;
  ScreenContext ctx = FieldContext(10, 1);
  ctx.Option3 = 1;
  s.key(kCtrlB).key(kCtrlC).key(key::Enter);
  const Result r = Edit(s, ctx, "");
  EXPECT_EQ(r.text, "\x02") << "Ctrl+C is still ignored";
}

TEST(EditField, DrawsNothingUntilAChangeThenTheWholeFieldInTextAttr) {
  Session s;
  ScreenContext ctx = FieldContext(10, 0);
  PrintAtAttr("..........", kRow, kCol, 0x07);
  s.key(key::Right).then([&] {
    EXPECT_EQ(s.text(kRow, kCol, 10), "..........") << "not drawn on entry, nor by a move";
    EXPECT_EQ(s.attr(kRow, kCol), 0x07);
  });
  s.key(key::Del).key(key::Enter);
  ASSERT_TRUE(Edit(s, ctx, "ABC").returned);
  EXPECT_EQ(s.text(kRow, kCol, 10), Filled("AC", 10));
  for (int c = kCol; c < kCol + 10; ++c) EXPECT_EQ(s.attr(kRow, c), kFieldAttr);
  EXPECT_EQ(s.ch(kRow, kCol + 10), ' ') << "position N + 1 is never drawn";
}

TEST(EditField, AFieldPastTheLastColumnGoesOnInTheNextRow) {
  Session s;
  ScreenContext ctx = FieldContext(10, 0);
  ctx.LeftCol = 75;
  s.type("ABCDEFG").then([&] {
    EXPECT_EQ(s.cursor().row, kRow + 1);
    EXPECT_EQ(s.cursor().col, 2);
  });
  s.key(key::Enter);
  ASSERT_TRUE(Edit(s, ctx, "").returned);
  EXPECT_EQ(s.text(kRow, 75, 6), "ABCDEF");
  EXPECT_EQ(s.text(kRow + 1, 1, 4), std::string("G") + Filled("", 3));
}

TEST(EditField, ShowsTheCursorAtThePositionInTheShapeOfTheMode) {
  Session s;
  ScreenContext ctx = FieldContext(10, 3);
  ctx.CursorTop = 12, ctx.CursorBottom = 13, ctx.InsCursorTop = 5, ctx.InsCursorBottom = 13;
  HideCursor();
  s.then([&] {
    EXPECT_EQ(s.cursor(), (platform::Cursor{kRow, kCol + 2, true, 12, 13}));
  });
  s.key(key::Ins).then([&] {
    EXPECT_EQ(s.cursor(), (platform::Cursor{kRow, kCol + 2, true, 5, 13}));
  });
  s.key(key::End).then([&] { EXPECT_EQ(s.cursor().col, kCol + 5); });
  s.key(key::Enter);
  ASSERT_TRUE(Edit(s, ctx, "ABCDE").returned);
}

TEST(EditField, KeepsCtrlBreakFromStoppingTheProgramWhileItRuns) {
  Session s;
  ScreenContext ctx = FieldContext(10, 0);
  ASSERT_TRUE(s.pc().keyboard.breakEnabled);
  s.then([&] { EXPECT_FALSE(s.pc().keyboard.breakEnabled); });
  s.key(kCtrlBreak).key(key::Esc);
  const Result r = Edit(s, ctx, "AB");
  ASSERT_TRUE(r.returned);
  EXPECT_EQ(r.ch, 27);
  EXPECT_TRUE(s.pc().keyboard.breakEnabled);
}

TEST(EditField, PutsTheBreakHandlingBackWhenLeftAnyWay) {
  Session s;
  ScreenContext ctx = FieldContext(10, 0);
  s.type("A");  // then the script runs dry while the field waits
  EXPECT_FALSE(Edit(s, ctx, "").returned);
  EXPECT_TRUE(s.pc().keyboard.breakEnabled);
  s.pc().keyboard.breakEnabled = false;
  s.key(key::Enter);
  ctx.Option4 = 0;
  EXPECT_TRUE(Edit(s, ctx, "").returned);
  EXPECT_FALSE(s.pc().keyboard.breakEnabled) << "an earlier setting is kept";
}

TEST(EditField, ReadsStuffedAndTypedAheadKeysFirst) {
  Session s;
  ScreenContext ctx = FieldContext(10, 1);
  s.pc().keyboard.type(platform::Key{0, 'q', 0});
  ASSERT_EQ(StuffKeys(std::string("xy\0\x48", 4)), 0);
  s.type("never read");
  const Result r = Edit(s, ctx, "");
  EXPECT_EQ(r.text, "xy");
  EXPECT_EQ(r.scan, 0x48);
  EXPECT_EQ(r.ch, 0);
}

TEST(EditField, ALongCountIsCutTo1022WithError) {
  struct Case {
    int16_t count;
    int16_t error;
  } cases[] = {{1022, 0}, {1023, -1}, {-1, -1}};
  for (const Case& c : cases) {
    Session s;
    ScreenContext ctx = FieldContext(c.count, 0);
    ctx.TopRow = 1, ctx.LeftCol = 1;
    SetLastError(5);
    s.key(key::End).key(key::Enter);
    const Result r = Edit(s, ctx, std::string(1100, 'x'));
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.text.size(), 1022u);
    EXPECT_EQ(r.option4, 1023);
    EXPECT_EQ(LastError(), c.error);
  }
}

TEST(EditField, ACountOf0EditsNothing) {
  Session s;
  ScreenContext ctx = FieldContext(0, 0);
  s.type("abc").key(key::Del).key(key::Tab).key(key::CtrlRight).key(key::Enter);
  const Result r = Edit(s, ctx, "xyz");
  ASSERT_TRUE(r.returned);
  EXPECT_EQ(r.text, "");
  EXPECT_EQ(r.option4, 1);
}

TEST(EditField, ATabWidthOf0MovesOnePosition) {
  Session s;
  ScreenContext ctx = FieldContext(10, 1);
  ctx.TabWidth = 0;
  s.key(key::Tab).key(key::Enter);
  EXPECT_EQ(Edit(s, ctx, "ABCDEF").option4, 2);
}

TEST(StuffKeys, ReplacesTheBufferWithUpTo15Keys) {
  using platform::Key;
  auto chars = [](std::string_view text) {
    std::vector<Key> keys;
    for (char ch : text) keys.push_back(Key{0, static_cast<uint8_t>(ch), 0});
    return keys;
  };
  std::string sixPgDn;
  for (int i = 0; i < 6; ++i) sixPgDn += std::string("\0\x51", 2);
  std::string fifteenF1;
  for (int i = 0; i < 15; ++i) fifteenF1 += std::string("\0\x3B", 2);
  struct Case {
    const char* name;
    std::string text;
    int result;
    std::vector<Key> keys;  // the buffer afterwards
  } cases[] = {
      {"six PgDn", sixPgDn, 0, std::vector<Key>(6, Key{0x51, 0, 0})},
      {"characters have scan code 0", "ab", 0, chars("ab")},
      {"mixed", std::string("x\0;y", 4), 0, {Key{0, 'x', 0}, Key{59, 0, 0}, Key{0, 'y', 0}}},
      {"0, 0 is the key word 0", std::string("\0\0", 2), 0, {Key{0, 0, 0}}},
      {"fifteen characters", "123456789012345", 0, chars("123456789012345")},
      {"fifteen extended keys", fifteenF1, 0, std::vector<Key>(15, Key{59, 0, 0})},
      {"sixteen characters", "1234567890123456", -1, {}},
      {"sixteen extended keys", fifteenF1 + std::string("\0\x3B", 2), -1, {}},
      {"a lone 0 at the end", std::string("ab\0", 3), -1, {}},
      {"only a 0", std::string("\0", 1), -1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session s;
    s.pc().keyboard.type(Key{30, 'a', 0});
    const uint8_t toggles = s.pc().keyboard.toggles();
    EXPECT_EQ(StuffKeys(c.text), c.result);
    std::vector<Key> got;
    while (!s.pc().keyboard.empty()) got.push_back(s.pc().keyboard.take());
    EXPECT_EQ(got, c.keys);
    EXPECT_EQ(s.pc().keyboard.toggles(), toggles);
  }
}

TEST(StuffKeys, AnEmptyTextLeavesTheBufferAlone) {
  Session s;
  s.pc().keyboard.type(platform::Key{30, 'a', 0});
  EXPECT_EQ(StuffKeys(""), -1);
  EXPECT_EQ(s.pc().keyboard.size(), 1u);
}
