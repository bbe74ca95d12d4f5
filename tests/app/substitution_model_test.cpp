// The placeholder substitution against a model written straight from its
// rules: find the placeholders in their exact spelling, then replace each in
// turn, without regard to case, in the line as the earlier ones left it. The
// merge replaces them all in one pass where that cannot differ; the random
// lines and values are built from placeholder fragments and stray angle
// brackets so that the cases where it would differ come up often.
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

#include "app/merge_print.h"
#include "app/recipients.h"
#include "tests/support/records.h"
#include "tests/support/session.h"

namespace {

using Lines = std::vector<std::string>;

const std::array<std::string, 13> kPlaceholders = {
    "<NAME>", "<FIRSTNAME>", "<LASTNAME>", "<STREET>", "<CITY>",    "<STATE>",  "<ZIP>",
    "<PHONE>", "<NOTE1>",    "<NOTE2>",    "<DATE>",   "<MYNOTE1>", "<MYNOTE2>"};

std::string TrimModel(std::string text) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\0'; };
  while (!text.empty() && blank(text.back())) text.pop_back();
  while (!text.empty() && blank(text.front())) text.erase(0, 1);
  return text;
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

// Left to right, without overlap, not looking into what it inserted.
std::string ReplaceModel(const std::string& line, const std::string& search, const std::string& value) {
  std::string out;
  for (std::size_t i = 0; i < line.size();) {
    if (SameIgnoringCase(line.substr(i, search.size()), search)) {
      out += value;
      i += search.size();
    } else {
      out += line[i++];
    }
  }
  return out;
}

struct Fields {
  std::string name{}, street{}, city{}, state{}, zip{}, phone{}, note1{}, note2{};
};

PersonRecord Record(const Fields& f) {
  return PersonFromBytes(
      testing_support::PersonBytes({f.name, f.street, f.city, f.state, f.zip, f.phone, f.note1, f.note2}));
}

Lines ModelSubstitute(const Lines& letter, const Fields& to, const Fields& me, const std::string& date) {
  const std::string name = TrimModel(to.name);
  const std::size_t blank = name.find(' ');
  const std::string first = blank == std::string::npos ? "" : name.substr(blank + 1) + " ";
  const std::string last = blank == std::string::npos ? "" : name.substr(0, blank) + " ";
  // State and ZIP code keep their blanks: they fill their fields.
  const std::array<std::string, 13> values = {
      name,
      first,
      last,
      TrimModel(to.street),
      TrimModel(to.city),
      (to.state + "  ").substr(0, 2),
      (to.zip + std::string(10, ' ')).substr(0, 10),
      TrimModel(to.phone),
      TrimModel(to.note1),
      TrimModel(to.note2),
      date,
      TrimModel(me.note1),
      TrimModel(me.note2)};
  Lines printed;
  for (std::string line : letter) {
    std::vector<std::size_t> found;
    for (std::size_t k = 0; k < kPlaceholders.size(); ++k)
      if (line.find(kPlaceholders[k]) != std::string::npos) found.push_back(k);
    bool emptying = false;
    for (std::size_t k : found) {
      line = ReplaceModel(line, kPlaceholders[k], values[k]);
      if (kPlaceholders[k] != "<DATE>") emptying = true;
    }
    if (!(emptying && TrimModel(line).empty())) printed.push_back(line);
  }
  return printed;
}

// Pieces of placeholders, whole ones in any case, stray brackets and text.
std::string RandomText(std::mt19937& random, std::size_t most) {
  static const std::vector<std::string> kPieces = {
      "<", ">", "<<", "x", "Ab", " ", "  ", "\t", "<FIRST", "NAME>", "<LAST", "<NOTE", "1>", "2>", "<MY", "<ST",
      "ATE>", "REET>", "<name>", "<City>", "<zip>", "<Note1>", "<date>"};
  std::string text;
  while (text.size() < most && random() % 6 != 0) {
    const std::string piece = random() % 3 == 0 ? kPlaceholders[random() % kPlaceholders.size()]
                                                : kPieces[random() % kPieces.size()];
    if (text.size() + piece.size() > most) break;
    text += piece;
  }
  return text;
}

// Mostly plain values, now and then one made of placeholder pieces.
std::string RandomValue(std::mt19937& random, std::size_t width, const std::string& plain) {
  switch (random() % 4) {
    case 0: return RandomText(random, width);
    case 1: return "";
    default: return plain.substr(0, width);
  }
}

Fields RandomFields(std::mt19937& random) {
  std::string name = RandomValue(random, 30, "Smith John");
  return {name,
          RandomValue(random, 30, "12 Oak Street"),
          RandomValue(random, 20, "Springfield"),
          RandomValue(random, 2, "IL"),
          RandomValue(random, 10, "62701"),
          RandomValue(random, 18, "555-0100"),
          RandomValue(random, 43, "a customer since 2019"),
          RandomValue(random, 43, "  ")};
}

}  // namespace

TEST(SubstitutionModel, AgreesWithTheRulesOnRandomLines) {
  testing_support::Session session;  // the string services keep their error code on the PC
  std::mt19937 random(2412);
  for (int letter = 0; letter < 4000; ++letter) {
    const Fields to = RandomFields(random), me = RandomFields(random);
    Lines lines(1 + random() % 6);
    for (std::string& line : lines) line = RandomText(random, 1 + random() % 120);
    const Lines expected = ModelSubstitute(lines, to, me, "12-20-2026");
    Lines merged = lines;
    SubstitutePlaceholders(merged, Record(to), Record(me), "12-20-2026");
    ASSERT_EQ(merged, expected) << "letter " << letter;
  }
}

// The orders of replacement that a single pass over the line would get wrong.
TEST(SubstitutionModel, LaterPlaceholdersMadeByEarlierReplacements) {
  testing_support::Session session;
  struct Case {
    const char* what;
    std::string line;
    Fields to;
    std::string printed;
  };
  const std::vector<Case> cases = {
      {"a value holding a later placeholder gets it replaced", "<NAME> <CITY>", {.name = "<CITY>", .city = "Rome"},
       "Rome Rome"},
      {"a value holding an earlier placeholder keeps it", "<CITY> <NOTE1>", {.city = "Rome", .note1 = "<CITY>"},
       "Rome <CITY>"},
      {"a value joins a stray bracket before it to a later placeholder", "<FIRSTNAME>|<FIRST<NAME>",
       {.name = "NAME>"}, "|"},
      {"an emptied placeholder joins the text around it", "<NOTE2>|<NOTE<NAME>2>", {.note2 = "n2"}, "n2|n2"},
      {"a stray bracket closed before the placeholder joins nothing", "<x> <NAME> <CITY>",
       {.name = "Ann", .city = "Rome"}, "<x> Ann Rome"},
      {"a joined placeholder that was not found stays", "<FIRST<NAME>", {.name = "NAME>"}, "<FIRSTNAME>"},
  };
  for (const Case& c : cases) {
    Lines lines = {c.line};
    SubstitutePlaceholders(lines, Record(c.to), Record({}), "12-20-2026");
    EXPECT_EQ(lines, Lines{c.printed}) << c.what;
    EXPECT_EQ(lines, ModelSubstitute({c.line}, c.to, {}, "12-20-2026")) << c.what;
  }
}
