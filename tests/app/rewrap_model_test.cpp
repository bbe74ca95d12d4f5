// The re-wrap against a model written straight from its rules, one step at a
// time (the merge reuses storage and breaks a paragraph in one pass, which a
// model that inserts line by line does not share).
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "app/merge_print.h"

namespace {

bool BlankOnly(const std::string& text) { return text.find_first_not_of(std::string(" \t\0", 3)) == std::string::npos; }

// i = 0; repeat: i += 1; a line longer than 75 breaks after its last blank
// within 75; the rest (trailing blanks removed) goes in front of the next
// line, or into a new line inserted before a next line that is empty; until
// the step in which i reached n.
std::vector<std::string> ModelRewrap(std::vector<std::string> lines) {
  std::size_t n = lines.size();
  for (std::size_t i = 1; i <= n; ++i) {
    std::string& line = lines[i - 1];
    if (line.size() <= 75) continue;
    std::size_t r = 0;
    for (std::size_t pos = 75; pos >= 1; --pos)
      if (line[pos - 1] == ' ') {
        r = pos;
        break;
      }
    if (r == 0) continue;
    std::string rest = line.substr(r);
    while (!rest.empty() && rest.back() == ' ') rest.pop_back();
    line = line.substr(0, r);
    if (i + 1 > n || BlankOnly(lines[i])) {
      lines.insert(lines.begin() + static_cast<long>(i), "");
      ++n;
    }
    std::string next = lines[i];
    while (!next.empty() && next.front() == ' ') next.erase(0, 1);
    lines[i] = rest + " " + next;
  }
  return lines;
}

std::vector<std::string> RandomLetter(std::mt19937& random) {
  std::vector<std::string> lines(1 + random() % 12);
  for (std::string& line : lines) {
    switch (random() % 5) {
      case 0: break;  // a paragraph break
      case 1: line = std::string(1 + random() % 3, " \t"[random() % 2]); break;
      default:
        for (int words = static_cast<int>(random() % 90); words > 0; --words) {
          line += std::string(1 + random() % (random() % 8 == 0 ? 90 : 9), static_cast<char>('a' + random() % 26));
          line += std::string(1 + random() % 3 * (random() % 6 == 0), ' ');
        }
    }
  }
  return lines;
}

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
