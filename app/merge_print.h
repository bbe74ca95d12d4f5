#pragma once
// Merge and print: tag recipients, pick a letter, print one merged copy each.
#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_state.h"
#include "platform/array.h"
#include "services/screen_context.h"

// Margin of the printed lines and the page length of the printer.
inline constexpr int kPrintWidth = 75;
inline constexpr int kPageLines = 66;

void PrintLetters(AppState& app, ScreenContext& ctx);

// Fills `tagged` (elements 1..recipientCount) with the tagged record numbers
// in list order, zeros after them. CharOrRow is 27 when the user cancelled.
void TagRecipientsForPrint(AppState& app, ScreenContext& ctx, Array<int16_t>& tagged);
// The chosen letter's record number; 0 when there is none or on cancel
// (CharOrRow 27).
int SelectLetterToPrint(AppState& app, ScreenContext& ctx);
// The same, with F2 showing the highlighted letter merged for the recipients
// of `tagged` (as TagRecipientsForPrint fills it).
int SelectLetterToPrint(AppState& app, ScreenContext& ctx, const Array<int16_t>& tagged);
// What the letter list was left with: the letter, or envelopes or labels
// for the tagged recipients instead (F3, F4).
enum class PrintChoice { Letter, Envelopes, Labels };
int SelectLetterToPrint(AppState& app, ScreenContext& ctx, const Array<int16_t>& tagged, PrintChoice& choice);
// Prints an envelope, or a label, for every nonzero element of `tagged`, in
// order, with the print run's messages. The envelope size is
// PENWRIGHT_ENVELOPE, the label sheet PENWRIGHT_LABEL_SHEET, else the
// paper's own.
void PrintEnvelopesOrLabels(AppState& app, ScreenContext& ctx, const Array<int16_t>& tagged, PrintChoice choice);
// Prints one merged copy of letter `letterNumber` for every nonzero element
// of `tagged`, in order. The letter file is read once for the whole run.
void PrintTagged(AppState& app, ScreenContext& ctx, const Array<int16_t>& tagged, int letterNumber);
// Merges the letter's lines (its file is read once per run) for
// app.recipient and prints them.
void MergeLetter(AppState& app, ScreenContext& ctx, const std::vector<std::string>& letterLines);
// Prints the merged lines as 66-line pages, or shows that the printer is not
// ready (5 seconds or until a key). A failed print is reported like a file error.
void PrintMerged(ScreenContext& ctx, const std::vector<std::string>& lines);

// The pure steps, in the order the merge runs them. Lines are held in order
// (the first printed line is element 0); nothing limits their number, so a
// long letter is never cut short.

// The lines of a letter file: CR LF ends a line (a CR or LF alone is part of
// it), Ctrl-Z or the end of the file ends the reading.
std::vector<std::string> LetterFileLines(std::string_view bytes);
// The lines of the letter file a letter.idx record names; false after an
// error is reported (a name that is not plain, a file that cannot be read).
bool ReadLetterLines(const LetterIndexRecord& letter, ScreenContext& ctx, std::vector<std::string>& lines);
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

// The name of a letter's job in the print system: the letter's description
// and the recipient's name ("Spring news - Smith John"), code page 437.
std::string JobTitle(const std::string& description, const PersonRecord& recipient);

// The bytes sent to the printer: CR LF lines, 66-line pages, no form feed.
std::string PrintedPages(const std::vector<std::string>& lines);
// The same bytes appended to `out`.
void AppendPrintedPages(const std::vector<std::string>& lines, std::string& out);
