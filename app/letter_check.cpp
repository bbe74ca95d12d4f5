/*
 * Reports what merging a letter for one recipient would leave out or leave unreplaced. CheckLetter
 * runs the merge, then scans the original lines: unknown placeholders are gathered once for the
 * whole letter, known ones per line, and these are kept only where the merge dropped that line.
 * Problems in the conditions are found separately, over all the lines together. FindingsText turns
 * the collected findings into one line of text.
 */
#include "app/letter_check.h"

#include <algorithm>

#include "app/merge_print.h"

namespace {

bool IsCapitalOrDigit(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// "<" a capital letter, capitals or digits, ">" at `at`; its length or 0.
std::size_t PlaceholderLengthAt(const std::string& line, std::size_t at) {
  // Short tails are refused first, so the reads at `at + 1` are in range; "<A>" is the shortest
  // match, with length 3.
  if (at + 2 >= line.size() || line[at] != '<' || line[at + 1] < 'A' || line[at + 1] > 'Z') return 0;
  std::size_t end = at + 2;
  while (end < line.size() && IsCapitalOrDigit(line[end])) ++end;
  // For "<NAME>" at 0, `end` stops at 5 on the ">", giving 6; a blank, small letter or line end
  // before the ">" gives 0.
  return end < line.size() && line[end] == '>' ? end - at + 1 : 0;
}

bool Known(const std::string& text) {
  const std::vector<std::string>& known = KnownPlaceholders();
  return std::find(known.begin(), known.end(), text) != known.end();
}

// The words of the conditions, which look like placeholders but are none.
bool ConditionWord(const std::string& text) { return text == "<ELSE>" || text == "<ENDIF>"; }

void AddOnce(std::vector<std::string>& list, const std::string& text) {
  if (std::find(list.begin(), list.end(), text) == list.end()) list.push_back(text);
}

}  // namespace

const std::vector<std::string>& KnownPlaceholders() {
  static const std::vector<std::string> known = {"<NAME>",  "<FIRSTNAME>", "<LASTNAME>", "<STREET>", "<CITY>",
                                                 "<STATE>", "<ZIP>",       "<PHONE>",    "<NOTE1>",  "<NOTE2>",
                                                 "<DATE>",  "<MYNOTE1>",   "<MYNOTE2>"};
  return known;
}

LetterFindings CheckLetter(const std::vector<std::string>& letterLines, const PersonRecord& recipient,
                           const PersonRecord& sender, const std::string& date) {
  LetterFindings findings;
  // The merge's own rules decide which lines go.
  const std::vector<std::optional<std::string>> merged = MergedLetterLines(letterLines, recipient, sender, date);
  // `merged` is read by the same index as `letterLines`, an empty entry meaning that the merge
  // dropped the line.
  for (std::size_t i = 0; i < letterLines.size(); ++i) {
    const std::string& line = letterLines[i];
    DroppedLine dropped;
    // The search resumes one character after each "<", so in "<<NAME>" the second "<" still finds
    // the placeholder.
    for (std::size_t at = line.find('<'); at != std::string::npos; at = line.find('<', at + 1)) {
      const std::size_t length = PlaceholderLengthAt(line, at);
      if (length == 0) continue;
      const std::string text = line.substr(at, length);
      if (Known(text))
        AddOnce(dropped.placeholders, text);
      else if (!ConditionWord(text))
        AddOnce(findings.unknownPlaceholders, text);
    }
    if (!merged[i]) {
      dropped.line = static_cast<int>(i) + 1;
      findings.dropped.push_back(std::move(dropped));
    }
  }
  findings.conditionProblems = CheckConditions(letterLines);
  return findings;
}

std::vector<ConditionProblem> CheckConditions(const std::vector<std::string>& letterLines) {
  return ConditionProblems(letterLines);
}

std::vector<std::string> ConditionProblemLines(const std::vector<ConditionProblem>& problems) {
  std::vector<std::string> lines;
  for (const ConditionProblem& p : problems) lines.push_back("line " + std::to_string(p.line) + ": " + p.what);
  return lines;
}

std::string FindingsText(const LetterFindings& findings) {
  if (findings.empty()) return "nothing to report";
  std::string text;
  // A broken condition changes the whole letter: it comes first.
  for (const std::string& problem : ConditionProblemLines(findings.conditionProblems))
    text += (text.empty() ? "" : "; ") + problem;
  // Each later part adds its own separator only when text precedes it, so no part starts or ends
  // the result with "; ".
  if (!text.empty() && !findings.unknownPlaceholders.empty()) text += "; ";
  if (!findings.unknownPlaceholders.empty()) {
    text += "not replaced:";
    for (const std::string& p : findings.unknownPlaceholders) text += " " + p;
  }
  if (!findings.dropped.empty()) {
    if (!text.empty()) text += "; ";
    text += findings.dropped.size() == 1 ? "line dropped:" : "lines dropped:";
    for (std::size_t k = 0; k < findings.dropped.size(); ++k) {
      const DroppedLine& d = findings.dropped[k];
      text += (k == 0 ? " " : ", ") + std::to_string(d.line);
      std::string why;
      // "<DATE>" is never given as a reason; a dropped line with no other known placeholder shows
      // only its number, as in "lines dropped: 4 (<PHONE> empty), 7".
      for (const std::string& p : d.placeholders)
        if (p != "<DATE>") why += (why.empty() ? "" : " ") + p;
      if (!why.empty()) text += " (" + why + " empty)";
    }
  }
  return text;
}
