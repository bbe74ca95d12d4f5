// The editing keys, as before -> keys -> after tables. The window is the
// letter screen's (text from row 2, column 2); texts show the mark as '$'.
#include <gtest/gtest.h>


#include "tests/editor/editor_harness.h"

namespace {

using editor_testing::check;
using editor_testing::Case;
using editor_testing::EditRun;
using editor_testing::Outcome;
using editor_testing::RunEditor;

// Shared by all the tables below: each row becomes a test of its own, and check() gives it a fresh
// session.
class KeyTable : public testing::TestWithParam<Case> {};
TEST_P(KeyTable, Acts) { check(GetParam()); }

const Case kTyping[] = {
    {"insert in the middle", {"abc"}, "{Right}x", {"axbc$"}, 1, 3},
    {"overtype", {"abc"}, "x", {"xbc$"}, 1, 2, 75, false},
    {"insert on the mark appends before it", {"ab"}, "{End}x", {"abx$"}, 1, 4},
    {"overtype on the mark appends before it", {"ab"}, "{End}x", {"abx$"}, 1, 4, 75, false},
    {"beyond the end pads up to the cursor", {"ab"}, "{click:2,6}x", {"ab  x$"}, 1, 6},
    {"beyond the lines in use does nothing", {"ab"}, "{click:5,2}x", {"ab$"}, 4, 1},
};
INSTANTIATE_TEST_SUITE_P(Typing, KeyTable, testing::ValuesIn(kTyping));

// A trailing 2 is the capacity, which leaves no free line: Enter in insert mode is then refused
// with text and cursor untouched. In the row with margin 10, "aa bbbb " moves down as a line of 8
// characters, and "cccc" stays below because 8 + 4 exceeds 10.
const Case kEnter[] = {
    {"in the middle of a line", {"abcd"}, "{Right}{Right}{Enter}", {"ab$", "cd$"}, 2, 1},
    {"on the mark opens an empty line", {"ab", "cd"}, "{End}{Enter}", {"ab$", "$", "cd$"}, 2, 1},
    {"beyond the end opens an empty line", {"ab"}, "{click:2,10}{Enter}", {"ab$", "$"}, 2, 1},
    {"in a continued line feeds the next line", {"aaaa bbbb cccc"}, "{Right}{Right}{Enter}",
     {"aa$", "aa bbbb ", "cccc$"}, 2, 1, 10},
    {"overtype moves down only", {"ab", "cd"}, "{Enter}", {"ab$", "cd$"}, 2, 1, 75, false},
    {"refused with every line in use", {"ab", "cd"}, "{Right}{Enter}", {"ab$", "cd$"}, 1, 2, 75, true, 2},
    {"overtype on line N refused", {"ab", "cd"}, "{Down}{Enter}", {"ab$", "cd$"}, 2, 1, 75, false, 2},
};
INSTANTIATE_TEST_SUITE_P(Enter, KeyTable, testing::ValuesIn(kEnter));

const Case kBackspaceAndDel[] = {
    {"Backspace inside a line", {"abc"}, "{Right}{BS}", {"bc$"}, 1, 1},
    {"Backspace after an empty line removes it", {"ab", "", "cd"}, "{Down}{Down}{BS}", {"ab$", "cd$"}, 2, 1},
    {"Backspace after an empty line above others", {"ab", "", "cd", "ef"}, "{Down}{Down}{BS}",
     {"ab$", "cd$", "ef$"}, 2, 1},
    {"Backspace after a paragraph joins and drops the mark", {"ab", "cd"}, "{Down}{BS}", {"abcd$"}, 1, 3},
    {"Backspace after a continued line drops its blank", {"aaaa bbbb cccc"}, "{Down}{BS}",
     {"aaaa ", "bbbbcccc$"}, 2, 5, 10},
    {"Backspace beyond the end pads and joins", {"ab", "cd"}, "{click:2,7}{BS}", {"ab  cd$"}, 1, 5},
    {"Backspace at line 1 column 1 refused", {"ab"}, "{BS}", {"ab$"}, 1, 1},
    {"Backspace emptying line 1 leaves an empty paragraph", {"a", "bbbb cccc dddd"}, "{End}{BS}",
     {"$", "bbbb cccc ", "dddd$"}, 1, 1, 10},
    {"Del at the end of the last line refused", {"ab"}, "{End}{Del}", {"ab$"}, 1, 3},
    {"Del at the end joins the next line", {"ab", "cd"}, "{End}{Del}", {"abcd$"}, 1, 3},
    {"Del of the last character leaves an empty line", {"ab", "c"}, "{Down}{Del}", {"ab$", "$"}, 2, 1},
    {"Del on an empty paragraph removes it", {"ab", "", "cd"}, "{Down}{Del}", {"ab$", "cd$"}, 2, 1},
    {"Del on an empty last line refused", {"ab", ""}, "{CtrlRight}{Del}", {"ab$", "$"}, 2, 1},
};
INSTANTIATE_TEST_SUITE_P(Deleting, KeyTable, testing::ValuesIn(kBackspaceAndDel));

// Ctrl+T takes the whole word even from its middle: four steps right put the cursor on the d of
// "cd", and "cd " goes, leaving it in column 4. With margin 10, Ctrl+N cuts a wrapped paragraph in
// two, so "aaaa bbbb " gains a mark as its eleventh character, past the margin.
const Case kWordsAndLines[] = {
    {"Ctrl+T on a blank removes it", {"ab cd"}, "{Right}{Right}{^T}", {"abcd$"}, 1, 3},
    {"Ctrl+T in the middle takes the blank after", {"ab cd ef"}, "{Right}{Right}{Right}{Right}{^T}", {"ab ef$"}, 1, 4},
    {"Ctrl+T on the last word keeps the mark", {"ab cd"}, "{Right}{Right}{Right}{^T}", {"ab $"}, 1, 4},
    {"Ctrl+T in column 2 on a delimiter", {"a,bc"}, "{Right}{^T}", {"bc$"}, 1, 1},
    {"Ctrl+T on the only word", {"abc"}, "{^T}", {"$"}, 1, 1},
    {"Ctrl+Y below the last line", {"ab", "cd", "ef"}, "{Down}{^Y}", {"ab$", "ef$"}, 2, 1},
    {"Ctrl+Y on the last line", {"ab", "cd"}, "{Down}{^Y}", {"ab$"}, 1, 3},
    {"Ctrl+Y beyond the lines in use refused", {"ab"}, "{click:4,2}{^Y}", {"ab$"}, 3, 1},
    {"Ctrl+N opens an empty line", {"ab", "cd"}, "{Down}{^N}", {"ab$", "$", "cd$"}, 2, 1},
    {"Ctrl+N ends the paragraph above", {"aaaa bbbb cccc"}, "{Down}{^N}", {"aaaa bbbb $", "$", "cccc$"}, 2, 1, 10},
    {"Ctrl+N refused with every line in use", {"ab", "cd"}, "{^N}", {"ab$", "cd$"}, 1, 1, 75, true, 2},
};
INSTANTIATE_TEST_SUITE_P(WordsAndLines, KeyTable, testing::ValuesIn(kWordsAndLines));

const Case kMoves[] = {
    {"Tab from column 1", {"abc"}, "{Tab}", {"abc$"}, 1, 9, 75, false},
    {"Tab from column 8", {"abc"}, "{click:2,9}{Tab}", {"abc$"}, 1, 9, 75, false},
    {"Tab from column 9", {"abc"}, "{Tab}{Tab}", {"abc$"}, 1, 17, 75, false},
    {"Tab inserts blanks", {"abc"}, "{Tab}", {"        abc$"}, 1, 9},
    {"Tab beyond the end keeps the mark last", {"abc"}, "{click:2,6}{Tab}", {"abc     $"}, 1, 9},
    {"Tab reaching the margin goes down", {"abc", "d"}, "{Tab}{Tab}", {"abc$", "d$"}, 2, 1, 12, false},
    {"Ctrl+Right to the next word", {"ab  cd"}, "{CtrlRight}", {"ab  cd$"}, 1, 5},
    {"Ctrl+Right to the mark", {"ab  "}, "{CtrlRight}", {"ab  $"}, 1, 5},
    {"Ctrl+Right extends the lines in use", {"ab"}, "{CtrlRight}", {"ab$", "$"}, 2, 1},
    {"Ctrl+Left to the word before", {"ab cd"}, "{End}{CtrlLeft}", {"ab cd$"}, 1, 4},
    {"Ctrl+Left from column 1 to the line above", {"ab cd", "ef"}, "{Down}{CtrlLeft}", {"ab cd$", "ef$"}, 1, 4},
    {"Ctrl+Left at line 1 column 1 refused", {"ab"}, "{CtrlLeft}", {"ab$"}, 1, 1},
    {"Right continues on the next line", {"ab", "cd"}, "{Right}{Right}{Right}", {"ab$", "cd$"}, 2, 1},
    {"Right at the end of the last line refused", {"ab"}, "{Right}{Right}{Right}", {"ab$"}, 1, 3},
    {"Left at column 1 goes to the end above", {"ab", "cd"}, "{Down}{Left}", {"ab$", "cd$"}, 1, 3},
    {"End on an empty paragraph leaves it empty", {""}, "{End}", {"$"}, 1, 1},
    {"Down on the last line refused", {"ab"}, "{Down}", {"ab$"}, 1, 1},
    {"Up keeps the column", {"abcd", "e"}, "{Down}{End}{Up}", {"abcd$", "e$"}, 1, 2},
    {"Ctrl+End goes to the last line", {"a", "b", "c"}, "{Right}{CtrlEnd}", {"a$", "b$", "c$"}, 3, 1},
    {"Ctrl+Home goes to line 1 column 1", {"a", "b", "c"}, "{CtrlEnd}{Right}{CtrlHome}", {"a$", "b$", "c$"}, 1, 1},
    {"Ctrl+Home in place changes nothing", {"abc"}, "{Right}{CtrlHome}", {"abc$"}, 1, 2},
    {"Home goes to column 1", {"abc"}, "{End}{Home}", {"abc$"}, 1, 1},
};
INSTANTIATE_TEST_SUITE_P(Moves, KeyTable, testing::ValuesIn(kMoves));

// Text rows are 2..24: 23 rows.
std::vector<std::string> Numbered(int count) {
  std::vector<std::string> text;
  for (int i = 1; i <= count; ++i) text.push_back("line " + std::to_string(i));
  return text;
}

// `row` is a screen row; as text starts on row 2, line = firstShown + row - 2 holds in each case
// below.
struct PageCase {
  const char* keys;
  int line, row, firstShown;
};

TEST(EditorPaging, PagesByRowsAndStopsAtTheLastLine) {
  const PageCase cases[] = {
      {"{PgDn}", 23, 24, 1},
      {"{PgDn}{PgDn}", 46, 24, 24},
      {"{PgDn}{PgDn}{PgDn}{PgDn}", 60, 24, 38},
      {"{PgDn}{PgUp}", 1, 2, 1},
      {"{PgDn}{PgDn}{PgUp}", 24, 2, 24},
      {"{PgDn}{PgDn}{PgUp}{PgUp}", 2, 2, 2},
      {"{CtrlEnd}{Up}{PgDn}", 60, 3, 59},
  };
  for (const PageCase& c : cases) {
    SCOPED_TRACE(c.keys);
    testing_support::Session s;
    Outcome out = RunEditor(s, EditRun{Numbered(60)}, c.keys);
    ASSERT_TRUE(out.returned);
    EXPECT_EQ(out.line, c.line);
    EXPECT_EQ(out.row, c.row);
    EXPECT_EQ(out.firstShown, c.firstShown);
  }
}

}  // namespace
