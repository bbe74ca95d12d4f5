// The text handed back is what a plain string would hold after the same
// keys: typing at the end of a wrapped line, the keys that delete at a
// line's end or empty a line, Tab, and a letter opened and ended at once.
// Every case also runs under the paragraph model, pass by pass.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/edit_session.h"
#include "editor/text_edit.h"
#include "tests/editor/editor_harness.h"
#include "tests/support/editor_oracle.h"

namespace {

using editor_testing::EditRun;
using editor_testing::Outcome;
using editor_testing::RunEditor;
using testing_support::Session;

std::vector<std::string> Elements(const Outcome& out) {
  std::vector<std::string> v;
  for (int i = 1; i <= out.ctx.LastIndex; ++i) v.push_back(out.handedBack[i]);
  return v;
}

struct Row {
  const char* name;
  std::vector<std::string> before;
  int margin;
  bool insert;
  std::string keys;
  std::vector<std::string> after;  // elements 1..LastIndex handed back
  int capacity = 0;
  int refusals = 0;
};

Outcome RunChecked(const Row& r) {
  SCOPED_TRACE(std::string(r.name) + ", margin " + std::to_string(r.margin) + (r.insert ? ", insert" : ", overtype"));
  editor_oracle::ModelChecker model(r.before);
  EditRun run{r.before, r.capacity, r.margin, r.insert};
  run.watch = [&model](const editor::EditState& st) { model(st); };
  Session s;
  Outcome out = RunEditor(s, run, r.keys + "{F1}");
  EXPECT_TRUE(out.returned);
  EXPECT_EQ(model.failure(), "");
  EXPECT_EQ(Elements(out), r.after);
  EXPECT_EQ(out.refusals, r.refusals);
  return out;
}

// The cursor at or past the end of a wrapped line, however it got there:
// the typed word stands at that line's end as a word of its own, the next
// line's first word kept apart from it.
TEST(PlainText, TypingAtTheEndOfAWrappedLineKeepsTheWordWhole) {
  std::string w;
  for (int i = 0; i < 14; ++i) w += "w0" + std::string(i < 10 ? "0" : "") + std::to_string(i) + " ";
  const std::string d(70, 'd');
  for (bool insert : {true, false}) {
    const Row rows[] = {
        {"a click just past the line's last blank", {"aaaa cccccc"}, 10, insert, "{click:2,7}xy", {"aaaa xy cccccc"}},
        {"Up from a longer line", {"aaaa cccccc"}, 10, insert, "{Down}{End}{Up}xy", {"aaaa  xy cccccc"}},
        {"Down from a longer line", {"zzzzzzz", "aaaa cccccc"}, 10, insert, "{End}{Down}xy",
         {"zzzzzzz", "aaaa   xy cccccc"}},
        {"PgUp from a longer line", {"aaaa cccccc"}, 10, insert, "{Down}{End}{PgUp}xy", {"aaaa  xy cccccc"}},
        {"a hyphen typed there", {"aaaa cccccc"}, 10, insert, "{click:2,7}-", {"aaaa - cccccc"}},
        {"a word typed there that does not fit", {"aaaa cccccc"}, 10, insert, "{click:2,7}xyzuvw",
         {"aaaa xyzuvw cccccc"}},
        {"the letter margin, End and Up", {w + d}, 75, insert, "{Down}{End}{Up}xy", {w + "xy " + d}},
        {"the letter margin, a click", {w + d}, 75, insert, "{click:2,72}xy", {w + "xy " + d}},
    };
    for (const Row& r : rows) RunChecked(r);
  }
  // Overtyping a word at a line end: the word grows there, the blank before
  // the next line's word stays.
  RunChecked({"overtype across the line end", {w + d}, 75, false, "{click:2,67}ABCDEFG",
              {w.substr(0, 65) + "ABCDEFG " + d}});
  // A blank typed over that line end goes on past it: overtype "w013 x"
  // over "w013 " and the first d.
  RunChecked({"overtype of a word and its blank", {w + d}, 75, false, "{click:2,67}w013 x",
              {w + "x" + d.substr(1)}});
}

// Deleting at a line's end or emptying a line keeps the paragraphs, and no
// blank between two words is lost or doubled because a word stands at a
// line end.
TEST(PlainText, DeletingKeepsParagraphsAndBlanks) {
  const Row rows[] = {
      {"Del on a paragraph's last character", {"aaaa bbbb z", "next"}, 10, true, "{Down}{Del}", {"aaaa bbbb ", "next"}},
      {"Del on a paragraph's last character, one line", {"aaaa bbbb z", "next"}, 75, true, "{End}{Left}{Del}",
       {"aaaa bbbb ", "next"}},
      {"Ctrl+Y on a paragraph's last line", {"aaaa bbbb zzz", "next"}, 10, true, "{Down}{^Y}", {"aaaa bbbb ", "next"}},
      {"Ctrl+Y on a continued line", {"aaaa bbbb zzz", "next"}, 10, true, "{^Y}", {"zzz", "next"}},
      {"Ctrl+T emptying a continued line", {"aaaa bbbb cccccccc dd"}, 10, true, "{Down}{^T}", {"aaaa bbbb dd"}},
      {"typing and deleting on an empty line", {"abc", "", "def"}, 75, true, "{Down}q{BS}", {"abc", "", "def"}},
      {"Del emptying the last line in use", {"abc", "q"}, 75, true, "{Down}{Del}", {"abc", ""}},
      {"Del on an empty last line joins the next paragraph", {"aaaa bbbb z", "n"}, 10, true, "{Down}{Del}{Del}",
       {"aaaa bbbb n"}},
      {"overtyping a cut word's last letter with a blank", {"abcdefghijkl"}, 10, false, "{End} ", {"abcdefghi kl"}},
      {"Ctrl+T on a line's last blank, then typing", {"aaaa bbbb cccccccc"}, 10, true, "{End}{^T}xy",
       {"aaaa bbbbxycccccccc"}},
      {"Del just past a line's end takes the next line's first letter", {"aaaa bbb cccc"}, 10, true,
       "{click:2,11}{Del}", {"aaaa bbb ccc"}},
      {"Backspace past a line's end only moves", {"aaaa bbb cccc"}, 10, true, "{click:2,13}{BS}{BS}{BS}",
       {"aaaa bbbcccc"}},
      {"Tab just past the end of a continued line", {"aaaa bbb cccc"}, 10, true, "{click:2,11}{Tab}",
       {"aaaa bbb        cccc"}},
  };
  for (const Row& r : rows) RunChecked(r);
}

// A Tab puts its blanks in whole or not at all, the cursor right after them,
// and never adds a paragraph.
TEST(PlainText, TabPutsItsBlanksInWholeOrNotAtAll) {
  const Row rows[] = {
      {"a Tab on a full line N is refused", {"x", "abcdefgh"}, 10, true, "{Down}{Tab}", {"x", "abcdefgh"}, 2, 1},
      {"two Tabs at the end of the last line", {"abc"}, 10, true, "{End}{Tab}{Tab}", {"abc" + std::string(13, ' ')}},
      {"two Tabs in overtype add no paragraph", {"abc"}, 10, false, "{End}{Tab}{Tab}", {"abc"}},
      {"the cursor lands after the blanks the reflow pushed down", {"ab cdef"}, 10, true, "{Right}{Right}{Right}{Tab}x",
       {"ab      xcdef"}},
      {"the blanks reach into the next paragraph's line", {"aaaa bb", "cc"}, 10, true, "{End}{Tab}x",
       {"aaaa bb" + std::string(1, ' ') + "x", "cc"}},
  };
  for (const Row& r : rows) RunChecked(r);
}

// Opened and ended at once, after moves that change nothing visible (End
// on an empty line, Ctrl+Right past the last line), or after typing taken
// out again, the text comes back as it went in and the editor reports no
// change.
TEST(PlainText, OpenedAndEndedAtOnceNothingChanges) {
  const std::string url = "https://example.org/" + std::string(70, 'p');
  const std::vector<std::vector<std::string>> texts = {
      {url},
      {std::string(80, '_')},
      {"Dear " + std::string(90, 'x') + " and friends", "", "yours"},
      {"one two-three " + std::string(100, '-') + " four"},
      {"abc", "", ""},
      {"", "x"},
  };
  for (const auto& text : texts) {
    for (const char* keys : {"", "{Down}{End}{Up}{End}{CtrlHome}{PgDn}{PgDn}", "{CtrlEnd}{CtrlRight}{CtrlRight}",
                             "zz{BS}{BS}"}) {
      SCOPED_TRACE(text[0] + " keys " + keys);
      Session s;  // the endings belong to the PC the session installs
      bool changed = true;
      editor::EditEndings endings;
      endings.mayEnd = [&changed](const Array<std::string>&, int, bool c) {
        changed = c;
        return true;
      };
      const editor::ScopedEditEndings scope(std::move(endings));
      Outcome out = RunEditor(s, EditRun{text, 1300, 75}, std::string(keys) + "{F1}");
      ASSERT_TRUE(out.returned);
      EXPECT_FALSE(changed);
      for (std::size_t i = 0; i < text.size(); ++i) EXPECT_EQ(out.handedBack[static_cast<int>(i) + 1], text[i]);
    }
  }
}

}  // namespace
