#include "app/merge_print.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <utility>

#include "app/deletion.h"
#include "app/file_errors.h"
#include "app/letters.h"
#include "app/pick_list.h"
#include "app/preview.h"
#include "app/recipients.h"
#include "app/record_files.h"
#include "app/whole_screen.h"
#include "platform/keycodes.h"
#include "platform/pc.h"
#include "platform/printer_port.h"
#include "platform/safe_file.h"
#include "services/line_files.h"
#include "services/printer_status.h"
#include "services/strings.h"

namespace {

constexpr int kReadyStatus = 16;
constexpr int kNotReadyWaitMs = 5000;
constexpr char kPrinterName[] = "lpt1:";
constexpr char kPrinting[] = "   PRINTING LETTER(S) ...";
constexpr char kNotReady[] = "   PRINTER NOT READY ...";

constexpr std::string_view kDatePlaceholder = "<DATE>";

// A record field as it is stored, without a copy.
template <std::size_t N>
std::string_view FieldView(const std::array<char, N>& field) {
  return {field.data(), N};
}

struct PlaceholderValue {
  std::string_view text;
  std::string_view value;
  bool valueHasBracket = false;  // a '<' in the value
};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\0'; }

// A field without its leading and trailing blanks, tabs and NUL bytes, in place.
std::string_view Trimmed(std::string_view text) {
  std::size_t first = 0, last = text.size();
  // Fields are padded with blanks: eight at a time first.
  constexpr uint64_t kEightBlanks = 0x2020202020202020ull;
  for (uint64_t word = 0; last >= 8; last -= 8) {
    std::memcpy(&word, text.data() + last - 8, 8);
    if (word != kEightBlanks) break;
  }
  while (last > first && IsBlank(text[last - 1])) --last;
  while (first < last && IsBlank(text[first])) ++first;
  return text.substr(first, last - first);
}

constexpr std::size_t kDateIndex = 10;  // "<DATE>" among the values

// What the substitution keeps from one letter to the next: the values, in
// the order of replacement (a later placeholder is searched for in the line
// as the earlier values left it), each worked out when a line first needs it.
struct MergeScratch {
  static constexpr std::size_t kCount = 13;
  std::array<PlaceholderValue, kCount> values{{{"<NAME>", {}},
                                               {"<FIRSTNAME>", {}},
                                               {"<LASTNAME>", {}},
                                               {"<STREET>", {}},
                                               {"<CITY>", {}},
                                               {"<STATE>", {}},
                                               {"<ZIP>", {}},
                                               {"<PHONE>", {}},
                                               {"<NOTE1>", {}},
                                               {"<NOTE2>", {}},
                                               {kDatePlaceholder, {}},
                                               {"<MYNOTE1>", {}},
                                               {"<MYNOTE2>", {}}}};
  uint32_t ready = 0;  // bit k: values[k].value is this letter's
  const PersonRecord* recipient = nullptr;
  const PersonRecord* sender = nullptr;
  std::string_view date;
  std::string first, last;
};

void SetPlaceholderValues(MergeScratch& m, const PersonRecord& r, const PersonRecord& sender, std::string_view date) {
  m.recipient = &r;
  m.sender = &sender;
  m.date = date;
  m.ready = 0;
}

std::string_view ValueOf(MergeScratch& m, std::size_t k) {
  const PersonRecord& r = *m.recipient;
  switch (k) {
    case 0: return Trimmed(FieldView(r.name));
    case 1:
    case 2: {
      const std::string_view name = Trimmed(FieldView(r.name));
      const std::size_t blank = name.find(' ');
      std::string& part = k == 1 ? m.first : m.last;
      part.clear();
      if (blank != std::string_view::npos) part.append(k == 1 ? name.substr(blank + 1) : name.substr(0, blank)).push_back(' ');
      return part;
    }
    case 3: return Trimmed(FieldView(r.street));
    case 4: return Trimmed(FieldView(r.city));
    case 5: return FieldView(r.state);
    case 6: return FieldView(r.zip);
    case 7: return Trimmed(FieldView(r.phone));
    case 8: return Trimmed(FieldView(r.note1));
    case 9: return Trimmed(FieldView(r.note2));
    case kDateIndex: return m.date;
    case 11: return Trimmed(FieldView(m.sender->note1));
    default: return Trimmed(FieldView(m.sender->note2));
  }
}

// Empty once trimmed: nothing but blanks, tabs and NUL bytes.
bool OnlyBlanks(std::string_view text) { return std::all_of(text.begin(), text.end(), IsBlank); }

// The placeholders a line holds, in the order of replacement.
struct FoundPlaceholders {
  std::array<const PlaceholderValue*, MergeScratch::kCount> at;  // the first `count` are set
  std::size_t count = 0;
  bool otherThanDate = false;
  // Where the line's '<' are, when there are no more than this holds.
  std::array<std::size_t, 32> brackets;
  std::size_t bracketCount = 0;
  bool allBrackets = true;
  const PlaceholderValue* const* begin() const { return at.data(); }
  const PlaceholderValue* const* end() const { return at.data() + count; }
};

// The placeholders whose second character (after '<') is the index, as bits
// in the order of replacement.
std::array<uint32_t, 256> BySecondCharacter() {
  const MergeScratch m;
  std::array<uint32_t, 256> table{};
  for (std::size_t k = 0; k < m.values.size(); ++k) table[static_cast<unsigned char>(m.values[k].text[1])] |= 1u << k;
  return table;
}

// One pass over the line from its first '<' on: every placeholder begins
// with '<'. Only the exact spelling counts as found. The values of those
// found are made ready.
FoundPlaceholders FindPlaceholders(std::string_view line, std::size_t first, MergeScratch& m) {
  static const std::array<uint32_t, 256> kBySecond = BySecondCharacter();
  FoundPlaceholders found;
  uint32_t seen = 0;
  for (std::size_t at = first; at != std::string_view::npos; at = line.find('<', at + 1)) {
    if (found.bracketCount < found.brackets.size())
      found.brackets[found.bracketCount++] = at;
    else
      found.allBrackets = false;
    const std::string_view here = line.substr(at);
    if (here.size() < 2) break;
    for (uint32_t candidates = kBySecond[static_cast<unsigned char>(here[1])]; candidates != 0;
         candidates &= candidates - 1) {
      const int k = std::countr_zero(candidates);
      if (here.starts_with(m.values[static_cast<std::size_t>(k)].text)) seen |= 1u << k;
    }
  }
  found.otherThanDate = (seen & ~(1u << kDateIndex)) != 0;
  for (std::size_t k = 0; k < m.values.size(); ++k) {
    if ((seen >> k & 1u) == 0) continue;
    if ((m.ready >> k & 1u) == 0) {
      m.values[k].value = ValueOf(m, k);
      m.values[k].valueHasBracket = m.values[k].value.find('<') != std::string_view::npos;
      m.ready |= 1u << k;
    }
    found.at[found.count++] = &m.values[k];
  }
  return found;
}

// Only A-Z and a-z have a case.
char LowerCase(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c; }

bool MatchesCaselessAt(std::string_view line, std::size_t at, std::string_view text) {
  if (line.size() - at < text.size()) return false;
  for (std::size_t k = 1; k < text.size(); ++k)  // text[0] is the '<' already matched
    if (LowerCase(line[at + k]) != LowerCase(text[k])) return false;
  return true;
}

// Every occurrence of the found placeholders (in any case) replaced in one
// pass into `out`. Replacing them one after the other could make a later
// placeholder appear that is not in the line: from a value holding '<', or
// from a '<' of the line that no '>' closes before a replaced placeholder
// (the replacement joins it to what follows). Neither is ever the case in
// an ordinary letter; false then, and the line is left to the step-by-step
// replacement.
bool SubstituteInOnePass(std::string_view line, const FoundPlaceholders& found, std::string& out) {
  for (const PlaceholderValue* p : found)
    if (p->valueHasBracket) return false;
  out.clear();
  std::size_t open = std::string_view::npos;  // the last '<' that starts no replaced placeholder
  std::size_t at = 0;
  std::size_t bracket = 0;  // the next of found.brackets
  while (at < line.size()) {
    std::size_t next;
    if (!found.allBrackets) {
      next = line.find('<', at);
    } else {
      while (bracket < found.bracketCount && found.brackets[bracket] < at) ++bracket;
      next = bracket < found.bracketCount ? found.brackets[bracket++] : std::string_view::npos;
    }
    if (next == std::string_view::npos) {
      out.append(line.substr(at));
      break;
    }
    out.append(line.substr(at, next - at));
    const PlaceholderValue* match = nullptr;
    for (const PlaceholderValue* p : found)
      if (MatchesCaselessAt(line, next, p->text)) {
        match = p;
        break;
      }
    if (match == nullptr) {
      open = next;
      out.push_back('<');
      at = next + 1;
      continue;
    }
    if (open != std::string_view::npos && line.substr(open, next - open).find('>') == std::string_view::npos)
      return false;
    open = std::string_view::npos;  // the placeholder ends with '>'
    out.append(match->value);
    at = next + match->text.size();
  }
  return true;
}

// The line `from` with its placeholders replaced, in `to` (whose storage is
// used again); true when it should be dropped (emptied by a placeholder
// other than the date).
bool SubstituteLine(const std::string& from, std::string& to, MergeScratch& m) {
  const std::size_t first = from.find('<');
  if (first == std::string::npos) {  // most lines hold no placeholder
    to.assign(from);
    return false;
  }
  const FoundPlaceholders found = FindPlaceholders(from, first, m);
  if (found.count == 0) {
    to.assign(from);
    return false;
  }
  const bool emptiesLine = found.otherThanDate;
  if (SubstituteInOnePass(from, found, to)) {
    SetLastError(0);  // as the replacement leaves it
  } else {
    to.assign(from);
    for (const PlaceholderValue* p : found) {
      int16_t count = 0;
      to = ReplaceAllUncut(count, to, p->text, p->value);  // a letter's line is never cut
    }
  }
  return emptiesLine && OnlyBlanks(to);
}

// The letter's lines `from`, substituted, into the first elements of `to`
// (as many as `from` has, their storage used again); the number kept.
std::size_t SubstituteLines(const std::vector<std::string>& from, std::vector<std::string>& to, MergeScratch& m) {
  if (to.size() < from.size()) to.resize(from.size());
  std::size_t kept = 0;
  for (const std::string& line : from)
    if (!SubstituteLine(line, to[kept], m)) ++kept;
  return kept;
}

// Waits until the time is up or a key is pressed (the key is taken).
void WaitForKeyOrTimeout(int ms) {
  platform::Pc& pc = platform::pc();
  const int64_t start = pc.monotonicMs();
  while (pc.monotonicMs() - start < ms) {
    if (!pc.keyboard.empty()) {
      pc.keyboard.take();
      return;
    }
    pc.waitForInput(static_cast<int>(ms - (pc.monotonicMs() - start)));
  }
}

// What a print run keeps from letter to letter. The printer box stays up
// while its message and reason stay the same (nothing shows the screen
// before the run waits for something), and the merge's buffers are reused.
// Invariant: screen is the handle of the screen under the box while one is up.
struct PrintRunState {
  int screen = -1;
  const char* shown = nullptr;
  std::string shownReason;
  std::vector<std::string> lines;
  MergeScratch merge;
  RewrapScratch rewrap;
  std::string pages;
  // Today's date as the merge prints it, made again only when the day changes.
  std::tm day{};
  std::string date;
};

constexpr int kReasonRow = 25;

// A reason too long for the row keeps its end, where the system says what went wrong.
std::string FitReason(const std::string& reason) {
  constexpr std::size_t kWidth = platform::kScreenCols;
  if (reason.size() <= kWidth) return reason;
  return "..." + reason.substr(reason.size() - (kWidth - 3));
}

void TakeDownPrinterBox(ScreenContext& ctx, PrintRunState& run) {
  if (run.screen < 0) return;
  RestoreWholeScreen(ctx, run.screen);
  run.screen = -1;
  run.shown = nullptr;
}

// The box with `message`, and on row 25 the reason the printer is not ready.
void ShowPrinterMessage(ScreenContext& ctx, PrintRunState& run, const char* message, const std::string& reason) {
  if (run.shown == message && run.shownReason == reason) return;
  TakeDownPrinterBox(ctx, run);
  run.screen = SaveWholeScreen(ctx);
  run.shown = message;
  run.shownReason = reason;
  ctx.TopRow = 11, ctx.BottomRow = 13, ctx.LeftCol = 20, ctx.RightCol = 60;
  DrawBox(ctx);
  ctx.TopRow = 12, ctx.LeftCol = 30;
  PrintAt(message, ctx);
  if (!reason.empty()) {
    ctx.TopRow = kReasonRow, ctx.LeftCol = 1;
    PrintAt(FitReason(reason), ctx);
  }
}

// One job with the letter's pages, laid out straight into the target's
// held-back bytes where it keeps them as they are.
void SendToPrinter(ScreenContext& ctx, PrintRunState& run, const std::vector<std::string>& lines) {
  std::string error;
  std::unique_ptr<platform::PrinterJob> job = platform::OpenPrinterJob(error);
  bool sent = job != nullptr;
  if (sent) {
    if (std::string* direct = job->collectedBytes()) {
      AppendPrintedPages(lines, *direct);
    } else {
      run.pages.clear();
      AppendPrintedPages(lines, run.pages);
      sent = job->write(run.pages, error);
    }
    sent = sent && job->finish(error);
  }
  if (!sent) {
    TakeDownPrinterBox(ctx, run);  // the report stands on the screen as it was
    ReportFileError(ctx, kPrinterName, error);
  }
}

void PrintMergedInRun(ScreenContext& ctx, PrintRunState& run, const std::vector<std::string>& lines) {
  if (PrinterStatus(1) == kReadyStatus) {
    ShowPrinterMessage(ctx, run, kPrinting, "");
    SendToPrinter(ctx, run, lines);
  } else {
    ShowPrinterMessage(ctx, run, kNotReady, PrinterNotReadyReason());
    WaitForKeyOrTimeout(kNotReadyWaitMs);
  }
}

// The date of the system clock for the next letter.
const std::string& TodayInRun(PrintRunState& run) {
  const std::tm now = platform::pc().localTime();
  if (run.date.empty() || now.tm_mday != run.day.tm_mday || now.tm_mon != run.day.tm_mon ||
      now.tm_year != run.day.tm_year) {
    run.day = now;
    run.date = DateText(now);
  }
  return run.date;
}

void MergeLetterInRun(AppState& app, ScreenContext& ctx, PrintRunState& run, const std::vector<std::string>& letterLines) {
  // The storage of the last letter's lines is used again, those it had in
  // excess of this letter's too.
  SetPlaceholderValues(run.merge, app.recipient, app.sender, TodayInRun(run));
  const std::size_t kept = SubstituteLines(letterLines, run.lines, run.merge);
  for (std::size_t i = kept; i < run.lines.size(); ++i) run.rewrap.spare.push_back(std::move(run.lines[i]));
  run.lines.resize(kept);
  RewrapLines(run.lines, run.rewrap);
  PrintMergedInRun(ctx, run, run.lines);
}


}  // namespace

std::vector<std::string> LetterFileLines(std::string_view bytes) { return SplitLetterLines(bytes); }

std::string DateText(const std::tm& date) {
  auto digits = [](int value, int width) {
    std::string text = std::to_string(value);
    return std::string(text.size() < static_cast<std::size_t>(width) ? width - text.size() : 0, '0') + text;
  };
  return digits(date.tm_mon + 1, 2) + "-" + digits(date.tm_mday, 2) + "-" + digits(date.tm_year + 1900, 4);
}

void SubstitutePlaceholders(std::vector<std::string>& lines, const PersonRecord& recipient,
                            const PersonRecord& sender, const std::string& date) {
  MergeScratch m;
  SetPlaceholderValues(m, recipient, sender, date);
  const std::vector<std::string> letter = std::move(lines);
  lines.clear();
  lines.resize(SubstituteLines(letter, lines, m));
}

namespace {

// Where a line longer than the margin breaks: just after its last blank
// within the margin; npos when it stays as it is.
std::size_t BreakAfter(const std::string& line) {
  if (line.size() <= static_cast<std::size_t>(kPrintWidth)) return std::string::npos;
  const std::size_t blank = line.rfind(' ', kPrintWidth - 1);
  return blank == std::string::npos ? blank : blank + 1;
}

// A new empty line at the end of `out`, with the storage of a spare one
// when there is one.
std::string& AddLine(std::vector<std::string>& out, RewrapScratch& scratch) {
  if (scratch.spare.empty()) return out.emplace_back();
  std::string& line = out.emplace_back(std::move(scratch.spare.back()));
  scratch.spare.pop_back();
  line.clear();
  return line;
}

}  // namespace

void RewrapLines(std::vector<std::string>& lines) {
  RewrapScratch scratch;
  RewrapLines(lines, scratch);
}

void RewrapLines(std::vector<std::string>& lines, RewrapScratch& scratch) {
  // The lines are moved into `out` in order, the new ones among them; no
  // line is moved twice.
  std::vector<std::string>& out = scratch.out;
  out.clear();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::size_t keep = BreakAfter(lines[i]);
    if (keep == std::string::npos) {
      if (!out.empty()) out.push_back(std::move(lines[i]));
      continue;
    }
    if (out.empty()) {  // the first line that changes: those before it move now
      out.reserve(lines.size() + 8);
      for (std::size_t k = 0; k < i; ++k) out.push_back(std::move(lines[k]));
    }
    // The rest after the break, without its trailing blanks, read in place;
    // the line is cut to its first `keep` characters once the rest is placed.
    std::string& line = lines[i];
    std::size_t end = line.size();
    while (end > keep && line[end - 1] == ' ') --end;
    const std::string_view rest(line.data() + keep, end - keep);
    if (i + 1 < lines.size() && !OnlyBlanks(lines[i + 1])) {
      std::string& next = lines[i + 1];
      scratch.joined.assign(rest).push_back(' ');
      scratch.joined.append(next, std::min(next.find_first_not_of(' '), next.size()));
      next.swap(scratch.joined);
      line.resize(keep);
      out.push_back(std::move(line));
      continue;
    }
    // Each rest becomes a new line of its own ahead of the blank line (with
    // a blank after it), and breaks again while it is too long; each new
    // line is copied once. The new lines are within the margin, or cannot
    // break, and are not looked at again.
    const std::size_t at = out.size();
    out.emplace_back();  // where the line goes
    std::string_view piece = rest;
    for (;;) {
      std::string& added = AddLine(out, scratch);
      if (piece.size() + 1 <= static_cast<std::size_t>(kPrintWidth)) {
        added.assign(piece).push_back(' ');
        break;
      }
      // The added blank lies beyond the margin: only the piece's own blanks break it.
      const std::size_t blank = piece.rfind(' ', kPrintWidth - 1);
      if (blank == std::string_view::npos) {
        added.assign(piece).push_back(' ');
        break;
      }
      added.assign(piece.substr(0, blank + 1));
      std::size_t pieceEnd = piece.size();
      while (pieceEnd > blank + 1 && piece[pieceEnd - 1] == ' ') --pieceEnd;
      piece = piece.substr(blank + 1, pieceEnd - (blank + 1));
    }
    line.resize(keep);
    out[at].swap(line);
  }
  if (out.empty()) return;  // nothing was too long
  lines.swap(out);
  out.clear();
}

std::vector<std::string> MergeLines(std::vector<std::string> lines, const PersonRecord& recipient,
                                    const PersonRecord& sender, const std::string& date) {
  SubstitutePlaceholders(lines, recipient, sender, date);
  RewrapLines(lines);
  return lines;
}

void AppendPrintedPages(const std::vector<std::string>& lines, std::string& out) {
  // Every 65 lines the page's 66th row is empty; after the last line, empty
  // rows to the end of its page (a whole page of them after a full page).
  constexpr std::size_t kRows = kPageLines;
  const std::size_t n = lines.size();
  std::size_t size = 2 * (n + n / (kRows - 1) + kRows - n % (kRows - 1));
  for (const std::string& line : lines) size += line.size();
  const std::size_t start = out.size();
  out.resize(start + size);
  char* at = out.data() + start;
  auto lineEnd = [&at] {
    at[0] = '\r', at[1] = '\n';
    at += 2;
  };
  std::size_t c = 0;
  for (const std::string& line : lines) {
    std::memcpy(at, line.data(), line.size());
    at += line.size();
    lineEnd();
    if (++c == kRows - 1) {
      lineEnd();
      c = 0;
    }
  }
  for (; c < kRows; ++c) lineEnd();
}

std::string PrintedPages(const std::vector<std::string>& lines) {
  std::string out;
  AppendPrintedPages(lines, out);
  return out;
}

void PrintMerged(ScreenContext& ctx, const std::vector<std::string>& lines) {
  PrintRunState run;
  PrintMergedInRun(ctx, run, lines);
  TakeDownPrinterBox(ctx, run);
}

void MergeLetter(AppState& app, ScreenContext& ctx, const std::vector<std::string>& letterLines) {
  PrintRunState run;
  MergeLetterInRun(app, ctx, run, letterLines);
  TakeDownPrinterBox(ctx, run);
}

void PrintTagged(AppState& app, ScreenContext& ctx, const Array<int16_t>& tagged, int letterNumber) {
  if (app.letterCount == 0) return;
  int error = 0;
  std::optional<LetterIndexRecord> letter = ReadLetterIndex(letterNumber, error);
  if (!letter) return ReportFileError(ctx, kLetterIndexFile, ReasonOfErrno(error));
  app.letter = *letter;
  std::vector<std::string> letterLines;
  if (!ReadLetterLines(app.letter, ctx, letterLines)) return;
  std::string recipients;
  if (app.recipientCount > 0) {
    if (int readError = platform::ReadWholeFile(kRecipientFile, recipients); readError != 0)
      return ReportFileError(ctx, kRecipientFile, ReasonOfErrno(readError));
  }
  // One target for the whole run, opened at its first letter.
  platform::PrinterRun printer;
  PrintRunState run;
  for (int i = 1; i <= app.recipientCount && i <= tagged.ubound(); ++i) {
    if (tagged[i] == 0) continue;
    app.recipient = PersonFromBytes(RecordAt(recipients, tagged[i], kPersonRecordSize));
    MergeLetterInRun(app, ctx, run, letterLines);
  }
  std::string printerError;
  const bool complete = printer.finish(printerError);
  TakeDownPrinterBox(ctx, run);
  if (!complete) ReportFileError(ctx, kPrinterName, printerError);
}

void TagRecipientsForPrint(AppState& app, ScreenContext& ctx, Array<int16_t>& tagged) {
  if (app.recipientCount == 0) return;
  const int screen = SaveWholeScreen(ctx);
  tagged = Array<int16_t>(app.recipientCount);
  PickResult pick = PickList(app, ctx, PickKind::Recipients, "TAG Recipients To Receive Letter", 4, true);
  if (!pick.cancelled) {
    int k = 0;
    for (int record : pick.tagged)
      if (k < tagged.ubound()) tagged[++k] = static_cast<int16_t>(record);
  }
  RestoreWholeScreen(ctx, screen);
  if (pick.cancelled) ctx.CharOrRow = platform::ch::Esc;
}

int SelectLetterToPrint(AppState& app, ScreenContext& ctx) { return SelectLetterToPrint(app, ctx, Array<int16_t>(1)); }

int SelectLetterToPrint(AppState& app, ScreenContext& ctx, const Array<int16_t>& tagged) {
  if (app.letterCount == 0) return 0;
  const int screen = SaveWholeScreen(ctx);
  PickOptions options;
  options.preview = [&](int letter) { PreviewLetter(app, ctx, tagged, letter); };
  PickResult pick = PickList(app, ctx, PickKind::Letters, "Select Letter To Print", 7, false, options);
  RestoreWholeScreen(ctx, screen);
  if (pick.cancelled) {
    ctx.CharOrRow = platform::ch::Esc;
    return 0;
  }
  return pick.chosen;
}

bool ReadLetterLines(const LetterIndexRecord& letter, ScreenContext& ctx, std::vector<std::string>& lines) {
  const std::string fileName = StoredFileName(letter);
  if (!UsableLetterFileName(fileName)) {
    ReportFileError(ctx, fileName, "not a plain file name in the current directory");
    return false;
  }
  std::string bytes;
  if (int error = platform::ReadWholeFile(fileName, bytes); error != 0) {
    ReportFileError(ctx, fileName, ReasonOfErrno(error));
    return false;
  }
  lines = LetterFileLines(bytes);
  return true;
}

void PrintLetters(AppState& app, ScreenContext& ctx) {
  // Half-applied deletion files could pair a letter with another recipient.
  if (DeletionBlocksWrites(app, ctx)) return;
  Array<int16_t> tagged(1);
  TagRecipientsForPrint(app, ctx, tagged);
  if (ctx.CharOrRow == platform::ch::Esc) return;
  const int letterNumber = SelectLetterToPrint(app, ctx, tagged);
  if (ctx.CharOrRow == platform::ch::Esc) return;
  PrintTagged(app, ctx, tagged, letterNumber);
}
