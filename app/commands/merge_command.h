#pragma once
// Merge and print from the command line: the letters of a print run written
// to a file or standard output (for a pager or a script), a check of a
// letter's placeholders, and the print run itself without the screen.
#include <iosfwd>
#include <functional>
#include <string>
#include <vector>

#include "app/stores/app_state.h"

struct MergeOptions {
  std::string letter;                   // record number or description prefix
  std::vector<std::string> recipients;  // name prefixes, in the order given
  bool all = false;                     // every recipient, in the pick list's (name) order
  std::string output;                   // empty: standard output
  bool text = false;                    // UTF-8 with LF line ends instead of the printer's bytes
  bool check = false;                   // report placeholders instead of merging
};

// `date` is the text of "<DATE>" (MM-DD-YYYY). Each returns the exit status.
int MergeCommand(const MergeOptions& options, const std::string& date, std::ostream& out, std::ostream& err);
int PrintCommand(const MergeOptions& options, const std::string& date, std::ostream& out, std::ostream& err);

// The recipients that --recipient NAME (repeated) or --all choose, in merge
// order, and the sender (empty when there is no user.dat yet).
struct ChosenRecipients {
  std::vector<int> numbers;  // record numbers
  std::string people;        // recip.dat as read
  PersonRecord sender{};
  PersonRecord record(int n) const;
};
// The exit status; problems are reported on `err`.
int LoadChosenRecipients(const std::vector<std::string>& names, bool all, ChosenRecipients& chosen,
                         std::ostream& err);

// Today's date as "<DATE>" gives it.
std::string TodayDateText();

// The placeholders a letter uses, in the order of the merge.
std::vector<std::string> PlaceholdersUsed(const std::vector<std::string>& letterLines);

// Chooses among texts by a number (1..size) or a unique case-insensitive
// prefix of the trimmed text; an exact match wins over longer ones. Returns
// the 1-based index, or 0 with `error` set. When several match, the error
// names them, each with detail(index) when it is given (#3 "Smith John"
// (1 Main St, Springfield)), so that they can be told apart.
int ChooseByNumberOrPrefix(const std::vector<std::string>& texts, const std::string& wanted, std::string& error,
                           bool allowNumber, const std::function<std::string(int)>& detail = {});
