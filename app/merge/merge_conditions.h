#pragma once
// Conditional text in a letter: <IF NAME>, <IF NAME=text>, <IF NAME!=text>,
// <ELSE> and <ENDIF>, in capitals. They are worked out on the letter's own
// text before any placeholder is replaced, so a value that holds "<IF" is
// text like any other. A letter whose conditions are not well formed keeps
// its text as it stands; its problems are listed with their lines.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The placeholders the merge replaces, in the order the merge knows them.
inline constexpr std::array<std::string_view, 13> kMergePlaceholders = {
    "<NAME>",  "<FIRSTNAME>", "<LASTNAME>", "<STREET>", "<CITY>",    "<STATE>",  "<ZIP>",
    "<PHONE>", "<NOTE1>",     "<NOTE2>",    "<DATE>",   "<MYNOTE1>", "<MYNOTE2>"};

// The values of the placeholders for one letter, in kMergePlaceholders' order.
using PlaceholderValues = std::array<std::string_view, kMergePlaceholders.size()>;

struct ConditionProblem {
  int line = 0;      // in the letter file, from 1
  std::string what;  // "<ELSE> without <IF ...>", in the letter's own bytes
};

class LetterConditions {
 public:
  // Reads the conditions of a letter's lines (as read from its file).
  explicit LetterConditions(const std::vector<std::string>& lines);

  // True when the letter holds conditions and they are all well formed;
  // false leaves every line as it stands.
  bool active() const { return active_; }
  const std::vector<ConditionProblem>& problems() const { return problems_; }
  // Which placeholders the conditions test (bit k for kMergePlaceholders[k]).
  uint32_t tested() const { return tested_; }

  // Decides every condition from the values (only the tested ones are read).
  void decide(const PlaceholderValues& values);
  // Whether line `index` (from 0) depends on the conditions; the others
  // stand as they are.
  bool affects(std::size_t index) const { return active_ && lines_[index].conditional; }
  // Line `index` as the decided conditions leave it, into `out`. Returns
  // true when the conditions took something from it (a condition's own
  // text, or text of a branch not taken), so that a line left blank by them
  // is dropped.
  bool lineText(std::size_t index, const std::string& line, std::string& out) const;

 private:
  struct Condition {
    enum class Test { NotEmpty, Equal, NotEqual } test = Test::NotEmpty;
    std::size_t placeholder = 0;
    std::string text;
  };
  struct Segment {
    std::size_t from = 0, length = 0;  // in the line
    int condition = -1;                // -1: outside every condition
    bool otherwise = false;            // in the <ELSE> branch
  };
  struct Line {
    bool conditional = false;  // holds a condition's text or lies inside one
    std::vector<Segment> segments;
  };

  void read(const std::vector<std::string>& lines);

  bool active_ = false;
  uint32_t tested_ = 0;
  std::vector<ConditionProblem> problems_;
  std::vector<Condition> conditions_;
  std::vector<Line> lines_;
  std::vector<uint8_t> decided_;  // per condition: its test holds
};

// The problems of a letter's conditions, each with its line, in order.
std::vector<ConditionProblem> ConditionProblems(const std::vector<std::string>& lines);
