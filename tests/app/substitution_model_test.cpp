// The merge's text against a model written straight from its rules:
// conditions worked out on the letter's text, then the placeholders found in
// their exact spelling replaced in any case, values put in without stray
// blanks. The random lines and values are built from placeholder and
// condition fragments and stray angle brackets, so that the corner cases
// come up often.
#include <gtest/gtest.h>

#include <time.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "app/merge/merge.h"
#include "app/stores/recipient_store.h"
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
    for (std::string& line : lines) line = RandomText(random, 1 + random() % 120, letter % 2 == 0);
    const Lines expected = ModelSubstitute(lines, to, me, "12-20-2026");
    Lines merged = lines;
    SubstitutePlaceholders(merged, Record(to), Record(me), "12-20-2026");
    ASSERT_EQ(merged, expected) << "letter " << letter;
  }
}

TEST(SubstitutionModel, AgreesWithTheRulesOnLettersWithConditions) {
  testing_support::Session session;
  std::mt19937 random(1227);
  for (int letter = 0; letter < 4000; ++letter) {
    const Fields to = RandomFields(random), me = RandomFields(random);
    const Lines lines = RandomConditionalLetter(random);
    Lines merged = lines;
    SubstitutePlaceholders(merged, Record(to), Record(me), "12-20-2026");
    ASSERT_EQ(merged, ModelSubstitute(lines, to, me, "12-20-2026")) << "letter " << letter;
  }
}

// Values come from address books and notes: whatever they hold is printed
// as it stands, never read as a placeholder or a condition.
TEST(SubstitutionModel, ValuesAreText) {
  testing_support::Session session;
  struct Case {
    const char* what;
    Lines letter;
    Fields to;
    Lines printed;
  };
  const std::vector<Case> cases = {
      {"a value holding a placeholder", {"<NAME> <CITY>"}, {.name = "<CITY>", .city = "Rome"}, {"<CITY> Rome"}},
      {"a note holding the date placeholder", {"<NOTE1> <DATE>"}, {.note1 = "due <DATE>"}, {"due <DATE> 12-20-2026"}},
      {"a note holding a condition", {"<IF NOTE1>P.S. <NOTE1><ENDIF>"}, {.note1 = "<IF NAME>x<ENDIF>"},
       {"P.S. <IF NAME>x<ENDIF>"}},
      {"a note holding a broken condition", {"<NOTE1>", "<IF CITY>in <CITY><ENDIF>"},
       {.city = "Rome", .note1 = "<ELSE>"}, {"<ELSE>", "in Rome"}},
      {"a value joining a stray bracket", {"<FIRST<NAME>"}, {.name = "NAME>"}, {"<FIRSTNAME>"}},
  };
  for (const Case& c : cases) {
    Lines lines = c.letter;
    SubstitutePlaceholders(lines, Record(c.to), Record({}), "12-20-2026");
    EXPECT_EQ(lines, c.printed) << c.what;
    EXPECT_EQ(ModelSubstitute(c.letter, c.to, {}, "12-20-2026"), c.printed) << c.what;
  }
}

// A letter of 2,000 conditions, each with placeholders and '<' in its text,
// merges in time that grows with the letter, not with its square.
// The CPU time of this thread: a busy machine that takes the processor away
// in the middle of a long run does not count against it.
double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

TEST(SubstitutionModel, TwoThousandConditionsMergeInLinearTime) {
  testing_support::Session session;
  const auto letterOf = [](int conditions) {
    Lines lines;
    for (int i = 0; i < conditions; ++i)
      lines.push_back("<IF STATE=IL>In <CITY> < 5 <NOTE1><ELSE>Elsewhere, <NAME>.<ENDIF> <IF NOTE2>" +
                      std::to_string(i) + "<ENDIF>");
    return lines;
  };
  const Fields to{.name = "Smith John", .city = "Springfield", .state = "IL", .note1 = "<IF NAME>"};
  const auto timed = [&](const Lines& letter) {
    Lines merged = letter;
    const double start = ThreadCpuSeconds();
    SubstitutePlaceholders(merged, Record(to), Record({}), "12-20-2026");
    EXPECT_EQ(merged.size(), letter.size());
    EXPECT_EQ(merged.back(), "In Springfield < 5 <IF NAME> ");  // the false condition leaves its blank
    return ThreadCpuSeconds() - start;
  };
  // The quickest of several runs each: a letter 8 times as long takes about
  // 8 times as long, far from 64. (Sizes that both outgrow the caches: a
  // letter of 2,000 conditions fits in them, and its time says little about
  // growth.)
  const Lines issue = letterOf(2000), small = letterOf(4000), large = letterOf(32000);
  double t2000 = 1e9, t1 = 1e9, t8 = 1e9;
  for (int run = 0; run < 5; ++run) {
    t2000 = std::min(t2000, timed(issue));
    t1 = std::min(t1, timed(small));
    t8 = std::min(t8, timed(large));
  }
  EXPECT_LT(t8, 32 * t1) << t1 << " s for 4,000, " << t8 << " s for 32,000";
  EXPECT_LT(t2000, 0.5);
}
