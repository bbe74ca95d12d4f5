// The placeholder substitution against a model written straight from its
// rules: find the placeholders in their exact spelling, then replace each in
// turn, without regard to case, in the line as the earlier ones left it. The
// merge replaces them all in one pass where that cannot differ; the random
// lines and values are built from placeholder fragments and stray angle
// brackets so that the cases where it would differ come up often.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "app/merge_print.h"
#include "app/recipient_store.h"
#include "tests/support/merge_model.h"
#include "tests/support/records.h"
#include "tests/support/session.h"

namespace {

using namespace testing_support::merge_model;

PersonRecord Record(const Fields& f) {
  return PersonFromBytes(
      testing_support::PersonBytes({f.name, f.street, f.city, f.state, f.zip, f.phone, f.note1, f.note2}));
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
