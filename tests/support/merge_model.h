#pragma once
// Models of the merge written straight from its rules, one step at a time,
// and random letters and values that bring up its corner cases, for tests
// to hold the merge's faster passes against.
#include <array>
#include <cstddef>
#include <random>
#include <string>
#include <vector>

namespace testing_support::merge_model {

using Lines = std::vector<std::string>;

inline const std::array<std::string, 13> kPlaceholders = {
    "<NAME>", "<FIRSTNAME>", "<LASTNAME>", "<STREET>", "<CITY>",    "<STATE>",  "<ZIP>",
    "<PHONE>", "<NOTE1>",    "<NOTE2>",    "<DATE>",   "<MYNOTE1>", "<MYNOTE2>"};

inline std::string TrimModel(std::string text) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\0'; };
  while (!text.empty() && blank(text.back())) text.pop_back();
  while (!text.empty() && blank(text.front())) text.erase(0, 1);
  return text;
}

inline char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

inline bool SameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

// Left to right, without overlap, not looking into what it inserted.
inline std::string ReplaceModel(const std::string& line, const std::string& search, const std::string& value) {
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

inline Lines ModelSubstitute(const Lines& letter, const Fields& to, const Fields& me, const std::string& date) {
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
inline std::string RandomText(std::mt19937& random, std::size_t most) {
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
inline std::string RandomValue(std::mt19937& random, std::size_t width, const std::string& plain) {
  switch (random() % 4) {
    case 0: return RandomText(random, width);
    case 1: return "";
    default: return plain.substr(0, width);
  }
}

inline Fields RandomFields(std::mt19937& random) {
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

inline bool BlankOnly(const std::string& text) { return text.find_first_not_of(std::string(" \t\0", 3)) == std::string::npos; }

// i = 0; repeat: i += 1; a line longer than 75 breaks after its last blank
// within 75; the rest (trailing blanks removed) goes in front of the next
// line, or into a new line inserted before a next line that is empty; until
// the step in which i reached n.
inline std::vector<std::string> ModelRewrap(std::vector<std::string> lines) {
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

inline std::vector<std::string> RandomLetter(std::mt19937& random) {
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

}  // namespace testing_support::merge_model
