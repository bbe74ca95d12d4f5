#pragma once
// The merge: a letter's text made into the pages one recipient gets, with
// its placeholders put in, its conditions worked out, its lines re-wrapped
// at the margin and laid out as 66-line pages. Pure text in, bytes out: the
// print run, the preview, the letter check and the merge and print
// subcommands all stand on it, and it shows nothing on the screen.
#include <cstddef>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/stores/app_state.h"

// Margin of the printed lines and the page length of the printer.
inline constexpr int kPrintWidth = 75;
inline constexpr int kPageLines = 66;

// The pure steps, in the order the merge runs them. Lines are held in order
// (the first printed line is element 0); nothing limits their number, so a
// long letter is never cut short.

// The lines of a letter file: CR LF ends a line (a CR or LF alone is part of
// it), Ctrl-Z or the end of the file ends the reading.
std::vector<std::string> LetterFileLines(std::string_view bytes);
// "<DATE>": MM-DD-YYYY, or the date in the strftime format of
// PENWRIGHT_DATE (month and day names in the language of LC_TIME).
std::string DateText(const std::tm& date);
// What is wrong with PENWRIGHT_DATE, for a start-up error (empty, no
// conversion, dates longer than kMostDateCharacters); empty when unset or
// usable.
std::string DateFormatProblem();
inline constexpr std::size_t kMostDateCharacters = 40;
// Each line of a letter as the merge leaves it for one recipient, before
// the re-wrap: its conditions worked out, then its placeholders replaced;
// nothing for a line that goes (emptied by its placeholders, or left blank
// by its conditions).
std::vector<std::optional<std::string>> MergedLetterLines(const std::vector<std::string>& lines,
                                                          const PersonRecord& recipient, const PersonRecord& sender,
                                                          std::string_view date);
// One line of text with the placeholders of `person` (as recipient) and
// `sender` put in as a person writes them: without stray blanks, so
// "<CITY>, <STATE> <ZIP>" reads "Springfield, IL 62701" and an empty value
// leaves no run of blanks. No conditions; a line emptied is returned blank.
std::string MergedLine(std::string_view line, const PersonRecord& person, const PersonRecord& sender,
                       std::string_view date);
// The kept lines of MergedLetterLines, in place.
void SubstitutePlaceholders(std::vector<std::string>& lines, const PersonRecord& recipient,
                            const PersonRecord& sender, const std::string& date);
// Breaks lines longer than kPrintWidth after their last blank in reach,
// carrying the rest into the next line (or a new line before an empty one).
void RewrapLines(std::vector<std::string>& lines);
// The same, with storage kept from one letter to the next: `spare` holds
// strings whose buffers new lines may take over.
struct RewrapScratch {
  std::string joined;  // a line with the rest of the one before it in front
  std::string carry;   // that rest, until the line comes
  std::vector<std::string> out;  // the lines as they come out, while they are made
  std::vector<std::string> spare;
};
void RewrapLines(std::vector<std::string>& lines, RewrapScratch& scratch);
// Both steps over a letter's lines.
std::vector<std::string> MergeLines(std::vector<std::string> lines, const PersonRecord& recipient,
                                    const PersonRecord& sender, const std::string& date);
// One letter merged for one recipient after another, as a print run does:
// the placeholders of its lines are found once, and each copy is
// substituted, re-wrapped and laid out in pages in one pass, with storage
// kept from copy to copy.
class LetterMerge {
 public:
  // The lines are read where they are while the merge lives.
  explicit LetterMerge(const std::vector<std::string>& letterLines);
  ~LetterMerge();
  LetterMerge(const LetterMerge&) = delete;
  LetterMerge& operator=(const LetterMerge&) = delete;
  // Appends the copy for `recipient` to `out`: the bytes of
  // PrintedPages(MergeLines(letterLines, recipient, sender, date)).
  void appendPages(const PersonRecord& recipient, const PersonRecord& sender, std::string_view date, std::string& out);

 private:
  struct State;
  std::unique_ptr<State> s_;
};

// The names of a run's jobs in the print system: the letter's description
// and the recipient's name ("Spring news - Smith John"), code page 437. The
// description's part is made once, and each recipient's title in the storage
// of the last.
class JobTitles {
 public:
  explicit JobTitles(std::string_view description);
  const std::string& of(const PersonRecord& recipient);

 private:
  std::string title_;
  std::size_t prefix_;  // "Spring news - "
};

// The bytes sent to the printer: CR LF lines, 66-line pages, no form feed.
std::string PrintedPages(const std::vector<std::string>& lines);
// The same bytes appended to `out`.
void AppendPrintedPages(const std::vector<std::string>& lines, std::string& out);
