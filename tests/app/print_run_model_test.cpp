// A print run's bytes against the merge's rules: each letter of the run is
// the letter substituted for its recipient, re-wrapped and laid out in pages
// by step-by-step models. The run merges in one pass over lines it reads
// once, so the letters mix what that pass could get wrong: lines with and
// without placeholders, lines emptied by their values, values holding '<',
// conditions, paragraphs that break across lines and blank lines of every
// kind.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "app/merge/merge.h"
#include "app/screens/merge_print.h"
#include "app/stores/recipient_store.h"
#include "tests/support/environment.h"
#include "tests/support/merge_model.h"
#include "tests/support/records.h"
#include "tests/support/session.h"
#include "widgets/screen_defaults.h"

namespace {

using namespace testing_support::merge_model;
using testing_support::Padded;
using testing_support::PersonBytes;

std::string Bytes(const Fields& f) { return PersonBytes({f.name, f.street, f.city, f.state, f.zip, f.phone, f.note1, f.note2}); }

// 66-row pages: the lines with CR LF, the 66th row of each page empty, and
// empty rows to the end of the last line's page (a whole page after a full one).
std::string ModelPages(const Lines& lines) {
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    out += lines[i] + "\r\n";
    if ((i + 1) % 65 == 0) out += "\r\n";
  }
  for (std::size_t row = lines.size() % 65; row < 66; ++row) out += "\r\n";
  return out;
}

std::string RandomLine(std::mt19937& random) {
  switch (random() % 8) {
    case 0: return "";
    case 1: return std::string(1 + random() % 3, ' ');
    case 2: return std::string(76 + random() % 10, ' ');  // blank, yet too long
    case 3: return RandomLetter(random).front();           // often a paragraph on one line
    case 4: return RandomLetter(random).front() + " " + RandomText(random, 40);
    default: return RandomText(random, 1 + random() % 120);
  }
}

// Words of 1-9 letters with 1-3 blanks between them, `most` characters at most.
std::string RandomWords(std::mt19937& random, std::size_t most) {
  std::string text;
  while (text.size() < most) {
    text += std::string(1 + random() % 9, static_cast<char>('a' + random() % 26));
    text += std::string(1 + random() % 3 * (random() % 5 == 0), ' ');
  }
  text.resize(most);
  return text;
}

// Lines of the kinds a print run lays out ahead or merges with each letter:
// paragraphs without placeholders (the same in every letter), paragraphs
// whose placeholders come only after the margin or far beyond it, with or
// without a blank before them, short lines of placeholders, and blank lines
// (some of blanks and tabs beyond the margin).
std::string RandomRunLine(std::mt19937& random) {
  static const std::vector<std::string> kJoins = {" ", "", "  ", ",", " \t"};
  switch (random() % 10) {
    case 0: return "";
    case 1: return std::string(1 + random() % 3, ' ');
    case 2: return RandomWords(random, 60 + random() % 500);
    case 3:
    case 4:
      return RandomWords(random, 60 + random() % 400) + kJoins[random() % kJoins.size()] +
             kPlaceholders[random() % kPlaceholders.size()] + RandomText(random, random() % 60);
    case 5: return RandomWords(random, 70 + random() % 30) + std::string(random() % 4, ' ');
    case 6: return std::string(1 + random() % 90, static_cast<char>('a' + random() % 26));  // one word
    case 7: {  // blanks and tabs beyond the margin, then a value that may be empty
      std::string blanks;
      for (std::size_t n = 80 + random() % 40; n > 0; --n) blanks.push_back(" \t"[random() % 2]);
      return blanks + kPlaceholders[random() % kPlaceholders.size()];
    }
    default: return RandomText(random, 1 + random() % 40);
  }
}

}  // namespace

TEST(PrintRunModel, EachLetterIsTheModelsMergeForItsRecipient) {
  testing_support::Session s;
  testing_support::PrinterTarget target("file:" + (s.dir() / "printed").string());
  std::mt19937 random(3117);
  for (int run = 0; run < 60; ++run) {
    Lines letter(1 + random() % 30);
    for (std::string& line : letter) line = RandomLine(random);
    if (run % 3 == 0) {  // conditions, over lines of every kind
      const Lines conditional = RandomConditionalLetter(random);
      letter.insert(letter.begin() + static_cast<long>(random() % letter.size()), conditional.begin(), conditional.end());
    }
    std::string file;
    for (const std::string& line : letter) file += line + "\r\n";
    s.writeFile("1.frm", file + "\x1A");
    s.writeFile("letter.idx", Padded("Model", 50) + Padded("1.frm", 12));
    const int count = 1 + static_cast<int>(random() % 20);
    std::vector<Fields> people;
    std::string records;
    for (int i = 0; i < count; ++i) {
      people.push_back(RandomFields(random));
      records += Bytes(people.back());
    }
    s.writeFile("recip.dat", records);
    std::filesystem::remove(s.dir() / "printed");
    const Fields me = RandomFields(random);

    AppState app;
    app.recipientCount = static_cast<int16_t>(count);
    app.letterCount = 1;
    app.sender = PersonFromBytes(Bytes(me));
    // Some of them, in an order of their own.
    Array<int16_t> tagged(count);
    int k = 0;
    for (int i = 1; i <= count; ++i)
      if (random() % 4 != 0) tagged[++k] = static_cast<int16_t>(1 + random() % count);
    ScreenContext ctx;
    ASSERT_TRUE(s.run([&] {
      InitScreenAndMouse(ctx);
      PrintTagged(app, ctx, tagged, 1);
    }));

    const std::string date = DateText(s.pc().localTime());
    std::string expected;
    for (int i = 1; i <= k; ++i)
      expected += ModelPages(ModelRewrap(ModelSubstitute(letter, people[static_cast<std::size_t>(tagged[i] - 1)], me, date)));
    ASSERT_EQ(s.readFile("printed"), expected) << "run " << run;
  }
}

// The merge a run keeps for its letter lays out once the rows that are the
// same in every letter; each copy must still be the model's merge, whatever
// the values before and after those rows, on every page of a long letter.
TEST(PrintRunModel, ALetterMergedForOneRecipientAfterAnotherIsTheModelsMergeEachTime) {
  testing_support::Session session;  // the merge leaves the string services' error code on the PC
  std::mt19937 random(2027);
  for (int letterNumber = 0; letterNumber < 250; ++letterNumber) {
    Lines letter(1 + random() % (letterNumber % 10 == 0 ? 150 : 25));
    for (std::string& line : letter) line = RandomRunLine(random);
    if (letterNumber % 7 == 0) {
      const Lines conditional = RandomConditionalLetter(random);
      letter.insert(letter.begin() + static_cast<long>(random() % letter.size()), conditional.begin(), conditional.end());
    }
    const Fields me = RandomFields(random);
    const PersonRecord sender = PersonFromBytes(Bytes(me));
    LetterMerge merge(letter);
    for (int copy = 0; copy < 8; ++copy) {
      const Fields to = RandomFields(random);
      std::string printed = "before";
      merge.appendPages(PersonFromBytes(Bytes(to)), sender, "01-02-2027", printed);
      ASSERT_EQ(printed, "before" + ModelPages(ModelRewrap(ModelSubstitute(letter, to, me, "01-02-2027"))))
          << "letter " << letterNumber << ", copy " << copy;
    }
  }
}

// A letter without conditions, written for values at their field widths,
// for 1,000 recipients: where every field is filled it prints exactly the
// bytes it printed before values lost their stray blanks; where fields are
// empty or hold blanks only blanks differ (and so where the re-wrap breaks
// a line), never a word.
TEST(PrintRunModel, ALetterWithoutConditionsPrintsAsBeforeWhereItLookedRight) {
  testing_support::Session s;
  testing_support::PrinterTarget target("file:" + (s.dir() / "printed").string());
  const Lines letter = {
      "<NAME>", "<STREET>", "<CITY>, <STATE> <ZIP>", "", "<DATE>", "", "Dear <NAME>,", "",
      "We wrote to you at <STREET> in <CITY> about the offer we make to everyone in <STATE>, and we write again "
      "today because <NOTE1> matters to <FIRSTNAME><LASTNAME>and to us.",
      "<NOTE2>", "", "Yours, <MYNOTE1>"};
  std::string file;
  for (const std::string& line : letter) file += line + "\r\n";
  s.writeFile("1.frm", file + "\x1A");
  s.writeFile("letter.idx", Padded("Offer", 50) + Padded("1.frm", 12));
  constexpr int kCount = 1000;
  std::vector<Fields> people;
  std::string records;
  for (int i = 0; i < kCount; ++i) {
    const std::string n = std::to_string(1000 + i);
    Fields f{"Name" + n + " Ann", n + " Main St", "Springfield", "IL", "627" + n.substr(2), "555-" + n,
             "the note of " + n, "second " + n};
    if (i % 4 == 1) f.state = "", f.note2 = "";
    if (i % 4 == 2) f.city = "  ", f.zip = "", f.note1 = "";
    if (i % 4 == 3) f.name = "Cher" + n, f.street = "", f.state = "  ";
    people.push_back(f);
    records += Bytes(f);
  }
  s.writeFile("recip.dat", records);
  const Fields me{.name = "Brown Anne", .note1 = "Anne"};
  AppState app;
  app.recipientCount = kCount;
  app.letterCount = 1;
  app.sender = PersonFromBytes(Bytes(me));
  Array<int16_t> tagged(kCount);
  for (int i = 1; i <= kCount; ++i) tagged[i] = static_cast<int16_t>(i);
  ScreenContext ctx;
  ASSERT_TRUE(s.run([&] {
    InitScreenAndMouse(ctx);
    PrintTagged(app, ctx, tagged, 1);
  }));
  const std::string date = DateText(s.pc().localTime());
  const std::string printed = s.readFile("printed");
  auto words = [](std::string text) {
    std::erase_if(text, [](char c) { return c == ' ' || c == '\r' || c == '\n'; });
    return text;
  };
  std::size_t at = 0;
  for (int i = 0; i < kCount; ++i) {
    const Fields& f = people[static_cast<std::size_t>(i)];
    const std::string now = ModelPages(ModelRewrap(ModelSubstitute(letter, f, me, date)));
    const std::string before = ModelPages(ModelRewrap(FieldWidthSubstitute(letter, f, me, date)));
    ASSERT_EQ(printed.substr(at, now.size()), now) << "recipient " << i;
    at += now.size();
    if (i % 4 == 0)
      ASSERT_EQ(now, before) << "recipient " << i;
    else
      ASSERT_EQ(words(now), words(before)) << "recipient " << i;
  }
  EXPECT_EQ(at, printed.size());
}
