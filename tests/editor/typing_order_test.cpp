// Typing and editing never change the order of the text: the editor's text
// after every key is the paragraph model's for the same key at the same
// place, at every wrap point of a paragraph, at margins 10, 20 and 75, in
// insert and overtype mode; and in insert mode the text handed back is the
// plain string with the typed text put in at that place.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/editor/editor_harness.h"
#include "tests/support/editor_oracle.h"
#include "tests/support/paragraph_model.h"

namespace {

using editor_testing::EditRun;
using editor_testing::Outcome;
using editor_testing::RunEditor;

// The keys that put the cursor on character `offset` (0-based) of the first
// paragraph: Right passes from the end of a wrapped line to the next one.
std::string KeysTo(std::size_t offset) {
  std::string keys = "{CtrlHome}";
  for (std::size_t i = 0; i < offset; ++i) keys += "{Right}";
  return keys;
}

// Where the first paragraph's lines start, as the editor wraps it.
std::vector<std::size_t> LineStarts(const std::string& paragraph, int margin) {
  testing_support::Session s;
  Outcome out = RunEditor(s, EditRun{{paragraph}, 50, margin}, "");
  std::vector<std::size_t> starts;
  std::size_t at = 0;
  for (const std::string& line : out.editing) {
    starts.push_back(at);
    at += line.size();
    if (line.back() == '$') break;
  }
  return starts;
}

// Places after the last word of a line (on its blank), before and inside the
// first word of the next, at every wrap point, and
// the paragraph's two ends.
std::vector<std::size_t> Places(const std::string& paragraph, int margin) {
  std::vector<std::size_t> places{0, paragraph.size()};
  for (std::size_t start : LineStarts(paragraph, margin)) {
    if (start == 0) continue;
    for (std::size_t at : {start - 1, start, start + 1})
      if (at <= paragraph.size()) places.push_back(at);
  }
  return places;
}

struct Typing {
  std::string paragraph;
  int margin;
  bool insert;
  std::size_t at;
  std::string keys;  // after the cursor is placed
};

std::string Describe(const Typing& r) {
  return "margin " + std::to_string(r.margin) + (r.insert ? ", insert" : ", overtype") + ", at " +
         std::to_string(r.at) + ", keys \"" + r.keys + "\" into \"" + r.paragraph + "\"";
}

// Runs the keys with the model checking every pass; returns the outcome.
Outcome RunChecked(const Typing& r, int capacity = 60) {
  SCOPED_TRACE(Describe(r));
  editor_oracle::ModelChecker model({r.paragraph});
  EditRun run{{r.paragraph}, capacity, r.margin, r.insert};
  run.watch = [&model](const editor::EditState& st) { model(st); };
  testing_support::Session s;
  Outcome out = RunEditor(s, run, KeysTo(r.at) + r.keys + "{F1}");
  EXPECT_TRUE(out.returned);
  EXPECT_EQ(model.failure(), "");
  return out;
}

const char* const kParagraphs[] = {
    "letters letters a over lazy lazy jumps brown",
    "the quick brown fox jumps over the lazy dog and the cat sat on a mat while the birds sang songs of the "
    "morning sun over well-kept hedges",
};

TEST(TypingOrder, TheTextHandedBackHoldsWhatWasTypedWhereItWasTyped) {
  const char* const typed[] = {"x", " ", "ab cd", "looking types so while in at the the"};
  for (const char* paragraph : kParagraphs) {
    for (int margin : {10, 20, 75}) {
      for (std::size_t at : Places(paragraph, margin)) {
        for (const char* text : typed) {
          for (bool insert : {true, false}) {
            const Typing r{paragraph, margin, insert, at, text};
            Outcome out = RunChecked(r);
            if (!insert) continue;
            std::string want = paragraph;
            want.insert(at, text);
            // Wrapped at any margin, the text handed back is the plain
            // string with the typed text put in, blank for blank.
            EXPECT_EQ(out.handedBack[1], want) << Describe(r);
          }
        }
      }
    }
  }
}

TEST(TypingOrder, EditingKeysAtWrapPointsFollowTheModel) {
  const char* const keys[] = {"{BS}", "{BS}{BS}", "{Del}", "{Del}{Del}", "{Enter}", "{Tab}", "{^T}", "{^Y}", "{^N}",
                              "x{BS}y", "{Enter}{BS}"};
  for (int margin : {10, 20, 75}) {
    for (std::size_t at : Places(kParagraphs[1], margin)) {
      for (const char* k : keys) RunChecked(Typing{kParagraphs[1], margin, true, at, k});
    }
  }
}

// The case as a user met it: the letter screen's margin, insert switched on
// with Ins, typing at the start of the letter.
TEST(TypingOrder, TypingInFrontOfALetterKeepsItsFirstWord) {
  const std::string letter = "letters letters a over lazy lazy jumps brown";
  const std::string typed = "looking types so while in at the the while without the the that the the and the every whil";
  testing_support::Session s;
  Outcome out = RunEditor(s, EditRun{{letter}, 1300, 75, false}, "{CtrlHome}{Ins}" + typed + "{F1}");
  ASSERT_TRUE(out.returned);
  EXPECT_EQ(out.handedBack[1], typed + letter);
}

// Every line of the array in use: a character that still fits is typed, one
// that would need a new line is refused with the text as it was, and the
// screen shows exactly the lines held.
TEST(TypingOrder, AFullLetterShowsWhatItHolds) {
  std::vector<std::string> text;
  for (int i = 1; i <= 30; ++i) text.push_back("paragraph " + std::to_string(100 + i) + " " + std::string(56, 'w'));
  const std::string third = text[2];  // 70 characters: five more fit at margin 75
  testing_support::Session s;
  std::vector<std::string> held;
  editor_oracle::ModelChecker model(text);
  EditRun run{text, 30, 75, true};
  run.watch = [&](const editor::EditState& st) {
    model(st);
    held.assign(st.lines.raw().begin() + 1, st.lines.raw().end());
  };
  editor_testing::QueueKeys(s, "{Down}{Down}abcdefgh");
  s.then([&] {
    ASSERT_EQ(held.size(), 30u);
    for (int row = 2; row <= 24; ++row) {
      std::string line = held[static_cast<std::size_t>(row - 2)];
      line.resize(78, ' ');
      EXPECT_EQ(s.text(row, 2, 78), line) << "row " << row;
    }
  });
  Outcome out = RunEditor(s, run, "{F1}");
  ASSERT_TRUE(out.returned);
  EXPECT_EQ(model.failure(), "");
  EXPECT_EQ(out.handedBack[3], "abcde" + third);
  EXPECT_EQ(out.handedBack[4], text[3]);
  EXPECT_EQ(out.ctx.LastIndex, 30);
}

}  // namespace
