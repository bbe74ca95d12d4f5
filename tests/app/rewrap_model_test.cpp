// The re-wrap against a model written straight from its rules, one step at a
// time (the merge reuses storage and breaks a paragraph in one pass, which a
// model that inserts line by line does not share).
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "app/merge/merge.h"
#include "tests/support/merge_model.h"

namespace {

using testing_support::merge_model::ModelRewrap;
using testing_support::merge_model::RandomLetter;

TEST(RewrapModel, AgreesWithTheRulesOnRandomLetters) {
  std::mt19937 random(1437);
  RewrapScratch kept;  // carried from letter to letter, as a print run does
  for (int letter = 0; letter < 3000; ++letter) {
    const std::vector<std::string> lines = RandomLetter(random);
    std::vector<std::string> fresh = lines, reused = lines;
    RewrapLines(fresh);
    RewrapLines(reused, kept);
    const std::vector<std::string> expected = ModelRewrap(lines);
    ASSERT_EQ(fresh, expected) << "letter " << letter;
    ASSERT_EQ(reused, expected) << "letter " << letter;
    for (std::string& line : reused) kept.spare.push_back(std::move(line));  // storage to be taken over
  }
}

}  // namespace
