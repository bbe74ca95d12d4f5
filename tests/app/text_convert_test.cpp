// The one text conversion, through every door: the import, the command line,
// characters typed and pasted at a UTF-8 terminal into a field, the letter
// description and the editor.
#include "app/interchange/text_convert.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/commands/import.h"
#include "app/screens/letters.h"
#include "app/screens/penwright.h"
#include "app/stores/recipient_store.h"
#include "platform/terminal/typed_text.h"
#include "services/field_editor.h"
#include "services/screen_context.h"
#include "services/strings.h"
#include "tests/app/shell_script.h"
#include "tests/support/session.h"
#include "widgets/screen_defaults.h"

namespace {

using testing_support::Enter;
using testing_support::F1;
using testing_support::RunsToTheEnd;
using testing_support::Session;

constexpr const char* kPasteStart = "\x1b[200~";
constexpr const char* kPasteEnd = "\x1b[201~";

// The expected code page 437 text is written out from the rules: a
// character CP437 has as itself, a look-alike as glibc spells it, another
// script romanized, the rest left out.
struct DoorCase {
  const char* utf8;
  std::string cp437;
  bool leftOut = false;  // something had no form: the bell sounds, the import says so
  bool romanized = false;
  bool oneRead = false;  // its characters only compose when they come together
  // Typed, where it differs: a typed Greek letter is always romanized, for
  // the first letter of a word cannot be taken back once the next one shows
  // that it was Greek.
  const char* typed = nullptr;
};
const DoorCase kDoorCases[] = {
    {.utf8 = "It\u2019s a \u201Cgreat\u201D event \u2013 don\u2019t miss it\u2026 Price: \u20AC20",
     .cp437 = "It's a \"great\" event - don't miss it... Price: EUR20"},
    {.utf8 = "Chairman, \u0141\u00F3d\u017A Friends", .cp437 = "Chairman, L\xA2" "dz Friends"},
    {.utf8 = "Stra\u00DFe M\u00FCller", .cp437 = "Stra\xE1" "e M\x81ller"},
    {.utf8 = "e\u0301t\u00E9", .cp437 = "\x82t\x82", .oneRead = true},  // an accent after its letter
    {.utf8 = "\u2014", .cp437 = "--"},
    {.utf8 = "\u03A0\u03B1\u03C0\u03B1\u03B4\u03BF\u03C0\u03BF\u03CD\u03BB\u03BF\u03C5 "
             "\u0395\u03BB\u03AD\u03BD\u03B7",
     .cp437 = "Papadopo\xA3lou El\x82ni", .romanized = true},
    {.utf8 = "\u041C\u0430\u0440\u0438\u044F \u0418\u0432\u0430\u043D\u043E\u0432\u0430",
     .cp437 = "Mari\x83 Ivanova", .romanized = true},
    {.utf8 = "\u674E \u5C0F\u660E", .cp437 = "li xiao ming", .romanized = true},
    {.utf8 = "\u03A3\u03BF\u03C6\u03AF\u03B1", .cp437 = "Sof\xA1" "a", .romanized = true},  // starts with CP437's Sigma
    {.utf8 = "\u03C3\u03C4\u03B1", .cp437 = "sta", .romanized = true},  // a word of CP437's Greek letters
    // CP437's own Greek letters alone, as symbols:
    {.utf8 = "\u03C0 r\u00B2 \u03A3", .cp437 = "\xE3 r\xFD \xE4", .typed = "p r\xFD S"},
    {.utf8 = "Hi \U0001F600 there", .cp437 = "Hi  there", .leftOut = true},
};

// Splits UTF-8 into its characters.
std::vector<std::string> Characters(const std::string& utf8) {
  std::vector<std::string> out;
  for (unsigned char c : utf8) {
    if ((c & 0xC0) == 0x80 && !out.empty())
      out.back() += static_cast<char>(c);
    else
      out.emplace_back(1, static_cast<char>(c));
  }
  return out;
}

ScreenContext WideField() {
  ScreenContext ctx;
  ScreenStartup(ctx);
  ctx.TopRow = 5, ctx.LeftCol = 2;
  ctx.Count = 70;
  ctx.TextAttr = 0x1F;
  ctx.FillChar = ' ';
  ctx.Option1 = ctx.Option2 = ctx.Option3 = ctx.Option4 = 0;
  return ctx;
}

struct Typed {
  std::string text;
  int bells = 0;
};

// What the field editor holds after `feed` put terminal bytes in and Enter.
template <class Feed>
Typed ThroughTheField(Feed feed) {
  Session s;
  UseTextConversionForTyping();
  feed(s);
  s.key(Enter);
  ScreenContext ctx = WideField();
  std::string text;
  EXPECT_TRUE(RunsToTheEnd(s, [&] { text = EditField("", ctx); }));
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return {text, s.script().bells()};
}

TEST(TextDoors, EveryDoorGivesTheSameCodePage437) {
  for (const DoorCase& c : kDoorCases) {
    const std::string utf8 = c.utf8;
    SCOPED_TRACE(utf8);
    // Imported (and the command line's values, which take the same call).
    TextConverter converter;
    const ConvertedText imported = converter.toCp437(utf8);
    EXPECT_EQ(imported.text, c.cp437);
    EXPECT_EQ(!imported.leftOut.empty(), c.leftOut);
    EXPECT_EQ(imported.romanized, c.romanized);
    EXPECT_FALSE(imported.invalid);
    EXPECT_EQ(Utf8ToCp437(utf8).text, c.cp437);
    // Typed, one character per read as a keyboard sends them.
    if (!c.oneRead) {
      const Typed keyByKey = ThroughTheField([&](Session& s) {
        for (const std::string& ch : Characters(utf8)) s.terminal(ch);
      });
      EXPECT_EQ(keyByKey.text, c.typed ? c.typed : c.cp437) << "typed";
      EXPECT_EQ(keyByKey.bells > 0, c.leftOut) << "typed";
    }
    // Typed in one read (an input method hands over a whole word).
    const Typed word = ThroughTheField([&](Session& s) { s.terminal(utf8); });
    EXPECT_EQ(word.text, c.typed ? c.typed : c.cp437) << "typed at once";
    // Pasted.
    const Typed pasted =
        ThroughTheField([&](Session& s) { s.terminal(std::string(kPasteStart) + utf8 + kPasteEnd); });
    EXPECT_EQ(pasted.text, c.cp437) << "pasted";
    EXPECT_EQ(pasted.bells > 0, c.leftOut) << "pasted";
  }
}

TEST(TextDoors, BrokenUtf8IsRefusedWithTheBellAndNeverTyped) {
  // A Latin-1 "é", a cut-off three-byte character, a lone continuation byte.
  for (const std::string bytes : {"caf\xE9", "caf\xE2\x82", "caf\x80"}) {
    const Typed t = ThroughTheField([&](Session& s) { s.terminal(bytes); });
    EXPECT_EQ(t.text, "caf") << bytes;
    EXPECT_GT(t.bells, 0) << bytes;
  }
  // What follows a broken byte still goes in.
  const Typed after = ThroughTheField([&](Session& s) { s.terminal("a\xFF" "b"); });
  EXPECT_EQ(after.text, "ab");
  // In an import each broken byte is a "?" that the report tells of.
  const ConvertedText imported = Utf8ToCp437("e\u0301\xFF" "caf\xE9");
  EXPECT_EQ(imported.text, "\x82?caf?");
  EXPECT_TRUE(imported.invalid);
}

TEST(TextDoors, ALongWordOfAnotherScriptIsRomanizedWhole) {
  // Its Latin letters are far more than its characters: each Han character
  // is a syllable of its own, without the tone mark.
  std::string han, expected;
  for (int i = 0; i < 60; ++i) {
    han += "\u4E2D";
    expected += i == 0 ? "zhong" : " zhong";
  }
  const ConvertedText t = Utf8ToCp437(han);
  EXPECT_EQ(t.text, expected);
  EXPECT_TRUE(t.romanized);
  EXPECT_TRUE(t.leftOut.empty());
}

TEST(TextDoors, TheImportSaysWhichChangeItMadeToEachField) {
  ImportedPerson p;
  p[PersonField::Name] = "\u041C\u0430\u0440\u0438\u044F";
  p[PersonField::City] = "\u0141\u00F3d\u017A";
  p[PersonField::Note1] = "Thanks \U0001F600!";
  p[PersonField::Note2] = "\u674E \u2013 ok";
  const ConvertedPerson c = ConvertPerson(p);
  const std::vector<std::string> expected = {
      "name romanized: \"\u041C\u0430\u0440\u0438\u044F\" became \"Mari\u00E2\"",
      "city transliterated: \"\u0141\u00F3d\u017A\" became \"L\u00F3dz\"",
      "note1: \"\U0001F600\" not representable, left out: \"Thanks \U0001F600!\" became \"Thanks !\"",
      "note2 romanized and transliterated: \"\u674E \u2013 ok\" became \"li - ok\"",
  };
  EXPECT_EQ(c.changes, expected);
  EXPECT_EQ(Trim(FieldText(c.record.note1)), "Thanks !");
}

TEST(TextDoors, ADescriptionAndAPastedLineReachTheLetterFilesWhole) {
  Session s;
  UseTextConversionForTyping();
  AppState app;
  ScreenContext ctx;
  InitScreenAndMouse(ctx);
  ctx.EditAttr = ctx.FrameAttr;
  SetField(app.sender.name, "Brown Anne");
  s.terminal("Gala \u2013 \u0141\u00F3d\u017A").key(Enter);
  s.key(testing_support::CtrlEnd).key(testing_support::End).key(Enter);
  s.terminal(std::string(kPasteStart) + kDoorCases[0].utf8 + kPasteEnd).key(F1);
  ASSERT_TRUE(RunsToTheEnd(s, [&] { AddLetter(app, ctx); }));
  EXPECT_EQ(s.readFile("letter.idx").substr(0, 14), "Gala - L\xA2" "dz   ");
  const std::string letter = s.readFile("1.frm");
  EXPECT_NE(letter.find("\r\n" + kDoorCases[0].cp437 + "\r\n"), std::string::npos) << letter;
}

TEST(TextDoors, ANoteTypedInTheRecipientFormKeepsEveryCharacter) {
  Session s;
  app_script::StoreSender(s);
  app_script::Choose(s, 'r').key(Enter);  // Recipients -> Add Recipient
  s.terminal("\u041C\u0430\u0440\u0438\u044F Anna").key(Enter).key(Enter).key(Enter).key(Enter).key(Enter).key(Enter);
  s.terminal("Chairman, \u0141\u00F3d\u017A Friends Club").key(F1);
  s.type("m").key(Enter);
  app_script::Quit(s);
  ASSERT_TRUE(RunsToTheEnd(s, [] { RunPenwright(); }));
  EXPECT_EQ(s.readFile("recip.dat"),
            app_script::PersonBytes({"Mari\x83 Anna", "", "", "", "", "", "Chairman, L\xA2" "dz Friends Club", ""}));
}

}  // namespace
