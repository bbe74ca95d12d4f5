/*
 * Plays scripted keys into `EditField` and `StuffKeys` and checks what they leave behind: text,
 * ending key, cursor, screen, break setting and keyboard buffer. Keys are queued in a `Session`
 * first, then `Edit` runs the field, which takes them one by one and reports back through the
 * `ScreenContext`. Checks queued with `then` look at the screen or keyboard while the field is
 * still running. `Option4` is both the starting position and the final one, so a context used
 * twice must have it set again.
 */
#include "services/field_editor.h"

#include <gtest/gtest.h>

#include <vector>

#include "services/screen_areas.h"
#include "tests/support/session.h"

using testing_support::NamedKey;
using testing_support::Session;
namespace key = testing_support;

namespace {

// 176 is 0xB0, the byte that appears as `\xB0` in the expected texts below when a fill character
// is kept inside the text.
constexpr uint8_t kFill = 176;
constexpr uint8_t kFieldAttr = 0x1F;
constexpr int kRow = 5, kCol = 10;

// One step of a script: typed text or one named key.
struct Step {
  // Both constructors are left implicit so that a key list can mix strings and named keys, as in
  // `{key::End, "X", key::Enter}`.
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

// `ScreenStartup` has to come first, since the assignments after it replace what it sets. With
// `option4` 0 the field picks its own starting position; any other value is a position counted
// from 1.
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

// The toggles are set as a whole, so Num Lock is named in both cases and only the Insert state
// differs.
void SetInsert(Session& s, bool on) {
  s.pc().keyboard.setToggles(static_cast<uint8_t>(platform::kNumLock | (on ? platform::kInsertOn : 0)));
}

// `returned` is false when the script ran out of keys before the field ended; `text` is then still
// empty, because the assignment in `Edit` was never completed.
struct Result {
  bool returned = false;
  std::string text;
  int16_t scan = 0, ch = 0, option4 = 0;
};

// The context is copied out even if the field did not return, so check `returned` before relying
// on the other members.
Result Edit(Session& s, ScreenContext& ctx, std::string_view text) {
  Result r;
  r.returned = s.run([&] { r.text = EditField(text, ctx); });
  r.scan = ctx.ScanOrCol, r.ch = ctx.CharOrRow, r.option4 = ctx.Option4;
  return r;
}

// `resize` also cuts, so the result has exactly `count` characters: "AC" with 10 gives the two
// letters and eight fill characters.
std::string Filled(std::string text, int count) {
  text.resize(static_cast<std::size_t>(count), static_cast<char>(kFill));
  return text;
}

const NamedKey kCtrlC = key::Ctrl('c');
const NamedKey kCtrlB = key::Ctrl('b');
// Scan code and character are both 0 here, so the Ctrl state is all that marks this key.
const NamedKey kCtrlBreak{0, 0, platform::kCtrl};
const NamedKey kGreyCtrlHome{platform::scan::CtrlHome, platform::kGreyKey, platform::kCtrl};
const NamedKey kGreyCtrlEnd{platform::scan::CtrlEnd, platform::kGreyKey, platform::kCtrl};
// The character 0xE0 with this scan code is a letter to be typed, whereas the grey keys above are
// commands; the cases below hold the two apart.
const NamedKey kForeignAlpha{platform::scan::Foreign, 0xE0, 0};
const NamedKey kKeypad7{0x47, '7'};
const NamedKey kKeypadDot{0x53, '.'};
const NamedKey kKeypadEnter{platform::scan::KeypadEnter, 13};
const NamedKey kAltX{45, 0, platform::kAlt};

}  // namespace

// Positions count from 1 and may reach N + 1, just past a field of N characters, where typing and
// Del are refused. Tab shows how the modes differ with a tab width of 8: from position 1 overwrite
// mode moves to 9, while insert mode puts in seven spaces and stops at 8. In a field of 10, those
// seven spaces leave room for only "ABC" of "ABCDEFGH".
TEST(EditField, HandlesEachKeyAsItsTablesSay) {
  struct Case {
    const char* name;
    std::string text;
    int count = 10;          // the field's length
    int start;               // the cursor's starting position (Option4); 0: the first written character
    bool insert = false;     // the keyboard's Insert state
    std::vector<Step> keys;  // the last one ends the editing
    // The text as returned, without trailing blanks, fill characters or zero bytes. Fill
    // characters between letters stay unless the cursor's movement turned them into spaces: with
    // "AB" and the cursor on 5, Ctrl+Left makes position 4 a space and X lands on 5, giving "AB",
    // a fill character, a space and X.
    std::string result;
    // One more than the last position typed on: X after End in "AB" goes to position 3 and leaves
    // the cursor on 4.
    int16_t cursor;          // the cursor's position at the end
  } cases[] = {
      {.name = "Del at the start", .text = "ABC", .start = 0, .keys = {key::Del, key::Enter},
       .result = "BC", .cursor = 1},
      {.name = "leading blanks start the cursor after them and are kept",
       .text = "   ABC", .start = 0, .keys = {key::Enter}, .result = "   ABC", .cursor = 4},
      {.name = "no text starts at 1", .text = "  ", .start = 0, .keys = {key::Enter}, .result = "", .cursor = 1},
      {.name = "the text is cut to the field", .text = "HELLO WORLD", .start = 0, .keys = {key::Enter},
       .result = "HELLO WORL", .cursor = 1},
      {.name = "Ctrl+Right to the next word", .text = "HELLO WORLD", .start = 1, .keys = {key::CtrlRight, key::Enter},
       .result = "HELLO WORL", .cursor = 7},
      {.name = "Ctrl+Left to the last letter of the previous word",
       .text = "HELLO WORLD", .start = 9, .keys = {key::CtrlLeft, key::Enter}, .result = "HELLO WORL", .cursor = 5},
      {.name = "Ctrl+Left from the first word", .text = "HELLO WORLD", .start = 5, .keys = {key::CtrlLeft, key::Enter},
       .result = "HELLO WORL", .cursor = 1},
      {.name = "Ctrl+Left at 1 does nothing", .text = "HELLO", .start = 1, .keys = {key::CtrlLeft, key::Enter},
       .result = "HELLO", .cursor = 1},
      {.name = "Ctrl+Right stops at N", .text = "ABCDEFGHIJ", .start = 1, .keys = {key::CtrlRight, key::Enter},
       .result = "ABCDEFGHIJ", .cursor = 10},
      {.name = "Ctrl+Right onto the fill after the text",
       .text = "AB", .start = 1, .keys = {key::CtrlRight, key::Enter}, .result = "AB", .cursor = 3},
      {.name = "Ctrl+Right on a fill character does nothing",
       .text = "AB", .start = 4, .keys = {key::CtrlRight, key::Enter}, .result = "AB", .cursor = 4},
      {.name = "Ctrl+Left through two fill characters makes a space",
       .text = "AB", .start = 5, .keys = {key::CtrlLeft, "X", key::Enter}, .result = "AB\xB0 X", .cursor = 6},
      {.name = "Ctrl+Left onto the first fill character", .text = "AB", .start = 4, .keys = {key::CtrlLeft, key::Enter},
       .result = "AB", .cursor = 3},
      {.name = "End then typing", .text = "AB", .start = 1, .keys = {key::End, "X", key::Enter},
       .result = "ABX", .cursor = 4},
      {.name = "End in an empty field does nothing", .text = "", .start = 1, .keys = {key::End, key::Enter},
       .result = "", .cursor = 1},
      {.name = "End of a full field goes past it and typing is refused",
       .text = "ABC", .count = 3, .start = 1, .keys = {key::End, "X", key::Enter}, .result = "ABC", .cursor = 4},
      {.name = "Del past the field is refused", .text = "ABC", .count = 3, .start = 4, .keys = {key::Del, key::Enter},
       .result = "ABC", .cursor = 4},
      {.name = "Right over fill characters turns them into spaces",
       .text = "AB", .start = 1, .keys = {key::Right, key::Right, key::Right, "X", key::Enter},
       .result = "AB X", .cursor = 5},
      {.name = "Right at N is refused", .text = "AB", .count = 3, .start = 3, .keys = {key::Right, key::Enter},
       .result = "AB", .cursor = 3},
      {.name = "Left stops at 1", .text = "AB", .start = 2, .keys = {key::Left, key::Left, key::Enter},
       .result = "AB", .cursor = 1},
      {.name = "Home", .text = "ABCD", .start = 4, .keys = {key::Home, key::Enter}, .result = "ABCD", .cursor = 1},
      {.name = "overwrite", .text = "ABCD", .start = 2, .keys = {"xy", key::Enter}, .result = "AxyD", .cursor = 4},
      {.name = "insert mode from the keyboard's Insert state",
       .text = "ABCD", .start = 2, .insert = true, .keys = {"xy", key::Enter}, .result = "AxyBCD", .cursor = 4},
      {.name = "Ins switches to insert", .text = "ABCD", .start = 2, .keys = {key::Ins, "x", key::Enter},
       .result = "AxBCD", .cursor = 3},
      {.name = "Ins switches back to overwrite",
       .text = "ABCD", .start = 2, .insert = true, .keys = {key::Ins, "x", key::Enter}, .result = "AxCD", .cursor = 3},
      {.name = "insert into a full field loses the last character",
       .text = "ABCDEFGHIJ", .start = 1, .insert = true, .keys = {"Z", key::Enter},
       .result = "ZABCDEFGHI", .cursor = 2},
      {.name = "typing past N is refused", .text = "ABC", .count = 3, .start = 3, .keys = {"xy", key::Enter},
       .result = "ABx", .cursor = 4},
      {.name = "Backspace", .text = "ABC", .start = 3, .keys = {key::Backspace, key::Enter},
       .result = "AC", .cursor = 2},
      {.name = "Backspace at 1 does nothing", .text = "ABC", .start = 1, .keys = {key::Backspace, key::Enter},
       .result = "ABC", .cursor = 1},
      {.name = "Backspace after End",
       .text = "ABC", .count = 3, .start = 1, .keys = {key::End, key::Backspace, key::Enter},
       .result = "AB", .cursor = 3},
      {.name = "Ctrl+End clears to the end", .text = "ABCDE", .start = 2, .keys = {key::CtrlEnd, key::Enter},
       .result = "A", .cursor = 2},
      {.name = "grey Ctrl+End clears to the end", .text = "ABCDE", .start = 3, .keys = {kGreyCtrlEnd, key::Enter},
       .result = "AB", .cursor = 3},
      {.name = "Tab in overwrite mode",
       .text = "A B C D E F G H I", .count = 30, .start = 1, .keys = {key::Tab, key::Enter},
       .result = "A B C D E F G H I", .cursor = 9},
      {.name = "Tab in insert mode",
       .text = "A B C D E F G H I", .count = 30, .start = 1, .insert = true, .keys = {key::Tab, key::Enter},
       .result = "       A B C D E F G H I", .cursor = 8},
      {.name = "Tab from inside a tab stop",
       .text = "ABCDEFGHIJKL", .count = 30, .start = 3, .keys = {key::Tab, key::Enter},
       .result = "ABCDEFGHIJKL", .cursor = 9},
      {.name = "Tab in insert mode pushes text past N",
       .text = "ABCDEFGH", .start = 1, .insert = true, .keys = {key::Tab, key::Enter},
       .result = "       ABC", .cursor = 8},
      {.name = "Tab past the text acts as End",
       .text = "AB", .count = 20, .start = 1, .keys = {key::Tab, "X", key::Enter}, .result = "ABX", .cursor = 4},
      {.name = "Tab after the text does nothing", .text = "AB", .count = 20, .start = 3, .keys = {key::Tab, key::Enter},
       .result = "AB", .cursor = 3},
      {.name = "Tab past the field is refused", .text = "ABC", .count = 3, .start = 4, .keys = {key::Tab, key::Enter},
       .result = "ABC", .cursor = 4},
      {.name = "control characters are ignored", .text = "AB", .start = 3, .keys = {kCtrlB, key::Enter},
       .result = "AB", .cursor = 3},
      {.name = "Ctrl+C is ignored", .text = "AB", .start = 3, .keys = {kCtrlC, key::Enter},
       .result = "AB", .cursor = 3},
      {.name = "Ctrl+Break is ignored", .text = "AB", .start = 3, .keys = {kCtrlBreak, key::Enter},
       .result = "AB", .cursor = 3},
      {.name = "keypad 7 with Num Lock types 7", .text = "AB", .start = 3, .keys = {kKeypad7, kKeypadDot, key::Enter},
       .result = "AB7.", .cursor = 5},
      {.name = "keypad 7 without Num Lock is Home", .text = "AB", .start = 3, .keys = {key::Home, key::Enter},
       .result = "AB", .cursor = 1},
      {.name = "a typed 0xE0 letter is text", .text = "AB", .start = 3, .keys = {kForeignAlpha, key::Enter},
       .result = "AB\xE0", .cursor = 4},
      {.name = "trailing blanks and fill are dropped, inner ones kept",
       .text = std::string("A\xB0 B  "), .start = 1, .keys = {key::Enter}, .result = "A\xB0 B", .cursor = 1},
      {.name = "zero bytes at the end are dropped", .text = std::string("AB\0\0", 4), .start = 1, .keys = {key::Enter},
       .result = "AB", .cursor = 1},
      {.name = "a starting position past the field is kept on it",
       .text = "AB", .count = 5, .start = 40, .keys = {key::Enter}, .result = "AB", .cursor = 6},
  };
  // A new session for each case keeps the Insert state, the screen and unread keys of one case
  // from reaching the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session s;
    SetInsert(s, c.insert);
    ScreenContext ctx = FieldContext(c.count, c.start);
    // The keys must be queued before `Edit`, which does not come back until the field has ended or
    // the script is empty.
    Feed(s, c.keys);
    const Result r = Edit(s, ctx, c.text);
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.text, c.result);
    EXPECT_EQ(r.option4, c.cursor);
    // Every case ends with Enter, so another character here means that an earlier key ended the
    // field too soon.
    EXPECT_EQ(r.ch, 13);
    // An empty buffer shows that the field consumed every key of the case, the ignored and refused
    // ones included.
    EXPECT_TRUE(s.pc().keyboard.empty());
  }
}

// Enter, Esc, the vertical and function keys end the field by default. `Option1` adds keys such as
// Left, Home and Ctrl+End that otherwise move or edit, and `Option2` adds Ctrl+C, Ctrl+Break and
// Ctrl+Right.
TEST(EditField, EndsOnTheKeysThatEndIt) {
  struct Case {
    const char* name;
    int16_t option1 = 0, option2 = 0;
    NamedKey key;
    // Keys without a character report `ch` 0 and are told apart by `scan`. Ctrl+Break reports 0 in
    // both.
    int16_t scan, ch;  // the ending key as the field reports it
  } cases[] = {
      {.name = "Enter", .key = key::Enter, .scan = 28, .ch = 13},
      {.name = "keypad Enter", .key = kKeypadEnter, .scan = 224, .ch = 13},
      {.name = "Esc", .key = key::Esc, .scan = 1, .ch = 27},
      {.name = "Up", .key = key::Up, .scan = 72, .ch = 0},
      {.name = "Down", .key = key::Down, .scan = 80, .ch = 0},
      {.name = "PgUp", .key = key::PgUp, .scan = 73, .ch = 0},
      {.name = "PgDn", .key = key::PgDn, .scan = 81, .ch = 0},
      {.name = "F1", .key = key::F1, .scan = 59, .ch = 0},
      {.name = "F10", .key = key::F10, .scan = 68, .ch = 0},
      {.name = "Alt+X", .key = kAltX, .scan = 45, .ch = 0},
      {.name = "Shift+Tab", .key = key::ShiftTab, .scan = 15, .ch = 0},
      {.name = "grey Ctrl+Home is a key, not the letter 0xE0", .key = kGreyCtrlHome, .scan = 119, .ch = 0},
      {.name = "Left with Option1", .option1 = 1, .key = key::Left, .scan = 75, .ch = 0},
      {.name = "Home with Option1", .option1 = 1, .key = key::Home, .scan = 71, .ch = 0},
      {.name = "Ctrl+End with Option1", .option1 = 1, .key = key::CtrlEnd, .scan = 117, .ch = 0},
      {.name = "Ctrl+C with Option2", .option2 = 1, .key = kCtrlC, .scan = 0x2E, .ch = 3},
      {.name = "Ctrl+Break with Option2", .option2 = 1, .key = kCtrlBreak, .scan = 0, .ch = 0},
      {.name = "Ctrl+Right with Option2", .option2 = 1, .key = key::CtrlRight, .scan = 116, .ch = 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session s;
    // With starting position 0 and the text "AB" the cursor begins on 1, so "xy" overwrites both
    // letters and leaves it on 3 in every case.
    ScreenContext ctx = FieldContext(10, 0);
    ctx.Option1 = c.option1, ctx.Option2 = c.option2;
    // The "z" is queued behind the ending key as a probe: it must still be pending when the field
    // has returned.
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

// Del turns "ABC" into "BC", and Z is then inserted before the B. Had Ins ended the field or been
// ignored, the result would be "BC" or "ZC".
TEST(EditField, InsAndDelStillEditWithOption1) {
  Session s;
  ScreenContext ctx = FieldContext(10, 1);
  ctx.Option1 = 1;
  s.key(key::Del).key(key::Ins).type("Z").key(key::Enter);
  const Result r = Edit(s, ctx, "ABC");
  EXPECT_EQ(r.text, "ZBC");
}

// Ctrl+B is stored as its own code, 2. Ctrl+C is queued after it to show that this option does not
// extend to the break keys.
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
  // Dots in another attribute are put where the field will be, so that any drawing by the field
  // would be visible.
  PrintAtAttr("..........", kRow, kCol, 0x07);
  // Right moves from 1 to 2 without changing the text. The callback runs at that point, before Del
  // removes the B and causes the first drawing.
  s.key(key::Right).then([&] {
    EXPECT_EQ(s.text(kRow, kCol, 10), "..........") << "not drawn on entry, nor by a move";
    EXPECT_EQ(s.attr(kRow, kCol), 0x07);
  });
  s.key(key::Del).key(key::Enter);
  ASSERT_TRUE(Edit(s, ctx, "ABC").returned);
  // A single deletion has to draw all ten positions, the fill after "AC" included, not just the
  // ones that changed.
  EXPECT_EQ(s.text(kRow, kCol, 10), Filled("AC", 10));
  for (int c = kCol; c < kCol + 10; ++c) EXPECT_EQ(s.attr(kRow, c), kFieldAttr);
  EXPECT_EQ(s.ch(kRow, kCol + 10), ' ') << "position N + 1 is never drawn";
}

// Columns 75 to 80 take the first six of the ten positions and the next row takes four. After
// seven letters the cursor is on position 8, which is column 2 of that row.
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
  // The two shapes differ in their top line only, 12 against 5, so the checks can tell which mode
  // the cursor shows.
  ctx.CursorTop = 12, ctx.CursorBottom = 13, ctx.InsCursorTop = 5, ctx.InsCursorBottom = 13;
  // The cursor is hidden beforehand so that the field itself must make it visible.
  HideCursor();
  s.then([&] {
    EXPECT_EQ(s.cursor(), (platform::Cursor{kRow, kCol + 2, true, 12, 13}));
  });
  s.key(key::Ins).then([&] {
    EXPECT_EQ(s.cursor(), (platform::Cursor{kRow, kCol + 2, true, 5, 13}));
  });
  // End goes to position 6, just after "ABCDE", and position 6 is five columns right of the
  // field's first.
  s.key(key::End).then([&] { EXPECT_EQ(s.cursor().col, kCol + 5); });
  s.key(key::Enter);
  ASSERT_TRUE(Edit(s, ctx, "ABCDE").returned);
}

// The setting is checked before, during and after the field. Ctrl+Break must be passed over as an
// ordinary ignored key, so it is Esc, character 27, that ends the editing.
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

// Two ways out are covered: the script running dry inside the field, and a normal return.
TEST(EditField, PutsTheBreakHandlingBackWhenLeftAnyWay) {
  Session s;
  ScreenContext ctx = FieldContext(10, 0);
  s.type("A");  // then the script runs dry while the field waits
  EXPECT_FALSE(Edit(s, ctx, "").returned);
  EXPECT_TRUE(s.pc().keyboard.breakEnabled);
  // Starting from false shows that the field restores the value it found; one that just switched
  // break handling on again would pass the first half and fail here.
  s.pc().keyboard.breakEnabled = false;
  s.key(key::Enter);
  // The field writes its final position to `Option4`, so the context is reset before it is used
  // again.
  ctx.Option4 = 0;
  EXPECT_TRUE(Edit(s, ctx, "").returned);
  EXPECT_FALSE(s.pc().keyboard.breakEnabled) << "an earlier setting is kept";
}

// `StuffKeys` replaces the buffer, so the "q" typed before it is lost. The four bytes give three
// keys, x, y and Up, and Up ends the field before the scripted text is reached.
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

// A count of -1 is treated like one that is too large: both are cut to 1022 and set the error to
// -1.
TEST(EditField, ALongCountIsCutTo1022WithError) {
  struct Case {
    int16_t count;
    int16_t error;
  } cases[] = {{.count = 1022, .error = 0}, {.count = 1023, .error = -1}, {.count = -1, .error = -1}};
  for (const Case& c : cases) {
    Session s;
    ScreenContext ctx = FieldContext(c.count, 0);
    // At 80 columns, 1022 positions fill twelve rows and 62 columns of a thirteenth, so the field
    // starts in the top left corner.
    ctx.TopRow = 1, ctx.LeftCol = 1;
    // An old error is planted so that the case with 1022 shows that a valid count clears it.
    SetLastError(5);
    s.key(key::End).key(key::Enter);
    const Result r = Edit(s, ctx, std::string(1100, 'x'));
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.text.size(), 1022u);
    // End in a full field goes to N + 1, here 1023.
    EXPECT_EQ(r.option4, 1023);
    EXPECT_EQ(LastError(), c.error);
  }
}

// With N = 0 the only position is 1, which is already past the field, so typing, Del, Tab and
// Ctrl+Right all leave text and cursor as they are.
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

// A nonzero byte is a character with scan code 0, and a 0 byte announces that the next byte is a
// scan code. The limit of 15 counts keys, not bytes: fifteen F1 keys take 30 bytes and fit. A text
// that is too long or ends in a lone 0 stuffs nothing, not even its valid beginning.
TEST(StuffKeys, ReplacesTheBufferWithUpTo15Keys) {
  using platform::Key;
  auto chars = [](std::string_view text) {
    std::vector<Key> keys;
    for (char ch : text) keys.push_back(Key{0, static_cast<uint8_t>(ch), 0});
    return keys;
  };
  // The explicit length is needed because a string built from the bare literal would stop at its
  // first 0 byte and be empty.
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
      {.name = "six PgDn", .text = sixPgDn, .result = 0, .keys = std::vector<Key>(6, Key{0x51, 0, 0})},
      {.name = "characters have scan code 0", .text = "ab", .result = 0, .keys = chars("ab")},
      {.name = "mixed", .text = std::string("x\0;y", 4),
       .result = 0, .keys = {Key{0, 'x', 0}, Key{59, 0, 0}, Key{0, 'y', 0}}},
      {.name = "0, 0 is the key word 0", .text = std::string("\0\0", 2), .result = 0, .keys = {Key{0, 0, 0}}},
      {.name = "fifteen characters", .text = "123456789012345", .result = 0, .keys = chars("123456789012345")},
      {.name = "fifteen extended keys", .text = fifteenF1, .result = 0, .keys = std::vector<Key>(15, Key{59, 0, 0})},
      {.name = "sixteen characters", .text = "1234567890123456", .result = -1, .keys = {}},
      {.name = "sixteen extended keys", .text = fifteenF1 + std::string("\0\x3B", 2), .result = -1, .keys = {}},
      {.name = "a lone 0 at the end", .text = std::string("ab\0", 3), .result = -1, .keys = {}},
      {.name = "only a 0", .text = std::string("\0", 1), .result = -1, .keys = {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session s;
    // A key is left in the buffer first. It must be gone afterwards in every case, including those
    // that return -1.
    s.pc().keyboard.type(Key{30, 'a', 0});
    // The toggles are noted after the key is typed and compared at the end, since stuffing keys
    // must not alter Insert or Num Lock.
    const uint8_t toggles = s.pc().keyboard.toggles();
    EXPECT_EQ(StuffKeys(c.text), c.result);
    std::vector<Key> got;
    while (!s.pc().keyboard.empty()) got.push_back(s.pc().keyboard.take());
    EXPECT_EQ(got, c.keys);
    EXPECT_EQ(s.pc().keyboard.toggles(), toggles);
  }
}

// This is the one refusal that keeps the waiting keys; a text with a lone 0 returns -1 too but
// empties the buffer.
TEST(StuffKeys, AnEmptyTextLeavesTheBufferAlone) {
  Session s;
  s.pc().keyboard.type(platform::Key{30, 'a', 0});
  EXPECT_EQ(StuffKeys(""), -1);
  EXPECT_EQ(s.pc().keyboard.size(), 1u);
}
