#pragma once
// The check before a print run: what in a letter will not come out as its
// writer may expect. Used by the print preview and by anything else that
// wants to warn before letters are printed.
#include <string>
#include <vector>

#include "app/merge/merge_conditions.h"
#include "app/stores/app_state.h"

// A letter line that the merge drops for one recipient, because the fields
// its placeholders stand for are empty.
struct DroppedLine {
  int line = 0;                           // in the letter file, from 1
  std::vector<std::string> placeholders;  // the placeholders it held, in order
};

struct LetterFindings {
  // Texts in angle brackets and capitals (such as "<NAM>") that are none of
  // the placeholders the merge replaces: they are printed as they stand.
  // Each once, in order of first appearance.
  std::vector<std::string> unknownPlaceholders;
  std::vector<DroppedLine> dropped;
  // Conditions that are not well formed, with their lines: the letter then
  // prints its text as it stands, conditions included.
  std::vector<ConditionProblem> conditionProblems;
  bool empty() const { return unknownPlaceholders.empty() && dropped.empty() && conditionProblems.empty(); }
};

// The placeholders the merge replaces, in the order it replaces them.
const std::vector<std::string>& KnownPlaceholders();

// Checks the letter's lines (as read from its file) for one recipient; the
// lines dropped are exactly those the merge drops.
LetterFindings CheckLetter(const std::vector<std::string>& letterLines, const PersonRecord& recipient,
                           const PersonRecord& sender, const std::string& date);

// The conditions' part of the check: what is wrong with them, by line.
std::vector<ConditionProblem> CheckConditions(const std::vector<std::string>& letterLines);
// One line for each of them: "line 3: <ELSE> without <IF ...>".
std::vector<std::string> ConditionProblemLines(const std::vector<ConditionProblem>& problems);

// The findings in one line of text ("nothing to report" when empty).
std::string FindingsText(const LetterFindings& findings);

// ---- Values that read wrong -------------------------------------------------

// What reads wrong in a letter as one recipient gets it, though the merge
// handles it as it should: a value holding a "?" that stood in for a
// character, a value that is empty in a line that is printed ("Dear,"), a
// name whose family part was cut at a plain blank. One finding names the
// placeholder and what the letter will say.
struct ValueFinding {
  int line = 0;             // in the letter file, from 1
  std::string placeholder;  // as the letter writes it
  std::string text;         // "<FIRSTNAME> is empty: line 1 is printed as \"Dear,\""
};
std::vector<ValueFinding> CheckValues(const std::vector<std::string>& letterLines, const PersonRecord& recipient,
                                      const PersonRecord& sender, const std::string& date);

// Placeholders written in small or mixed letters only ("<firstname>"): the
// merge prints them as they stand. The same for every recipient.
std::vector<ValueFinding> CheckPlaceholderSpelling(const std::vector<std::string>& letterLines);

// Findings of both kinds, one line each, after FindingsText's; empty when none.
std::string ValueFindingsText(const std::vector<ValueFinding>& findings);
