/*
 * Loads a letter, the chosen recipients and the sender from the data directory, then checks the
 * letter, writes the merged text out or prints a letter for each recipient. Load fills one
 * MergeData, whose `chosen` holds record numbers counted from 1 into the raw bytes of `people`.
 * MergeCommand and PrintCommand both take their pages from LetterMerge, while LoadChosenRecipients
 * makes the same choice of recipients for envelopes and labels, without a letter. A loading step
 * that fails writes its own message and returns the exit status, which its caller passes on
 * unchanged.
 */
#include "app/commands/merge_command.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <iostream>
#include <ostream>

#include "app/commands/command_output.h"
#include "app/commands/data_directory.h"
#include "app/commands/exit_status.h"
#include "app/interchange/outside_text.h"
#include "app/merge/letter_check.h"
#include "app/merge/merge.h"
#include "app/stores/data_files.h"
#include "app/stores/error_texts.h"
#include "app/stores/letter_store.h"
#include "services/line_files.h"
#include "app/interchange/text_convert.h"
#include "app/stores/list_order.h"
#include "app/stores/recipient_store.h"
#include "app/stores/record_files.h"
#include "app/stores/sender_store.h"
#include "platform/printers/printer_charset.h"
#include "platform/printers/printer_port.h"
#include "platform/safe_file.h"
#include "services/strings.h"

namespace {

// With any other status from QueryPrinter, PrintCommand skips the recipient and goes on to the
// next.
constexpr int kReadyStatus = 16;

// The cast to unsigned char is needed because tolower is undefined for negative values, which
// bytes above 0x7F are where char is signed.
std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Digits alone, with no sign or blank. The limit of five keeps std::stoi in ChooseByNumberOrPrefix
// from overflowing: the largest text let through is 99999.
bool IsNumber(const std::string& text) {
  return !text.empty() && text.size() <= 5 && text.find_first_not_of("0123456789") == std::string::npos;
}

// ---- Reading the data files -------------------------------------------------

// Everything the merge needs from the data directory.
struct MergeData {
  std::vector<std::string> letterLines;
  std::string letterDescription;
  std::string people;  // recip.dat
  PersonRecord sender{};
  // A recipient named twice on the command line stands here twice and gets two letters.
  std::vector<int> chosen;  // record numbers, in merge order
};

// `error` is an errno value. The exit status is returned so that a caller can report and leave in
// one statement.
int Fail(std::ostream& err, const std::string& file, int error) {
  err << "penwright: " << file << ": " << ReasonOfErrno(error) << "\n";
  return kExitFileError;
}

// Picks the letter by number or by the start of its description, then reads the text file its
// index record names. `data` gets the description and the lines.
int LoadLetter(const std::string& wanted, MergeData& data, std::ostream& err) {
  std::string index;
  const int count = CountRecords(kLetterIndexFile, kLetterIndexRecordSize);
  // A missing index is let through: when there are no descriptions to choose from, the choice
  // below fails and its message names the letter asked for.
  if (int e = ReadRecords(kLetterIndexFile, kLetterIndexRecordSize, count, index); e != 0 && e != ENOENT)
    return Fail(err, kLetterIndexFile, e);
  std::vector<std::string> descriptions;
  // Record n goes to position n - 1, so the number chosen from this list is also the record number
  // in the index.
  for (int n = 1; n <= count; ++n)
    descriptions.push_back(RecordAt(index, n, kLetterIndexRecordSize).substr(0, 50));
  std::string error;
  const int n = ChooseByNumberOrPrefix(descriptions, wanted, error, true);
  if (n == 0) {
    err << "penwright: letter " << wanted << ": " << error << "\n";
    return kExitBadInput;
  }
  const LetterIndexRecord letter = RecordFromBytes<LetterIndexRecord>(RecordAt(index, n, kLetterIndexRecordSize));
  data.letterDescription = Trim(FieldText(letter.description));
  const std::string fileName = StoredFileName(letter);
  // The file name comes out of the index record, so it is checked before anything is opened under
  // it.
  if (!UsableLetterFileName(fileName)) {
    err << "penwright: letter " << n << ": \"" << EscapedForTerminal(Cp437ToUtf8(fileName)) << "\" is "
        << (IsOwnFileName(fileName) ? "one of the program's own data files, not a letter's text"
                                    : "not a plain file name in the data directory")
        << "\n";
    return kExitFileError;
  }
  std::string bytes;
  if (int e = platform::ReadWholeFile(fileName, bytes, kLetterFileLimit)) return Fail(err, fileName, e);
  data.letterLines = LetterFileLines(bytes);
  return kExitOk;
}

// Fills `people` and `chosen`. The count of recip.dat is used for the index too, so both are read
// to the same record number. With --all the order is that of the list; otherwise it is the order
// in which the names were given, and the first name that fits no single record ends the run.
int LoadRecipients(const MergeOptions& options, MergeData& data, std::ostream& err) {
  if (const std::string over = TooManyRecords(kRecipientFile, kPersonRecordSize); !over.empty())
    err << "penwright: " << over << "; only the first " << kMaxRecordCount << " are used\n";
  const int count = CountRecords(kRecipientFile, kPersonRecordSize);
  if (count > 0) {
    if (int e = ReadRecords(kRecipientFile, kPersonRecordSize, count, data.people)) return Fail(err, kRecipientFile, e);
  }
  std::string index;
  if (count > 0) {
    if (int e = ReadRecords(kRecipientIndexFile, kRecipientIndexRecordSize, count, index))
      return Fail(err, kRecipientIndexFile, e);
  }
  if (options.all) {
    data.chosen = RecordsInListOrder(PickKind::Recipients, index, count);
    return kExitOk;
  }
  std::vector<std::string> names;
  for (int n = 1; n <= count; ++n) names.push_back(RecordAt(index, n, kRecipientIndexRecordSize));
  // Recipients of one name are told apart by their addresses, and picked by
  // record number: #12.
  const auto address = [&data](int n) {
    const PersonRecord r = PersonFromBytes(RecordAt(data.people, n, kPersonRecordSize));
    return Trim(FieldText(r.street)) + ", " + Trim(FieldText(r.city));
  };
  for (const std::string& wanted : options.recipients) {
    std::string error;
    int n = 0;
    // With 40 records, "#12" picks record 12, "#41" fails with "no record 41 (there are 40)" and
    // "#1x" is not a number. A lone "#" is searched as a name.
    if (wanted.size() > 1 && wanted[0] == '#') {
      if (IsNumber(wanted.substr(1)))
        n = ChooseByNumberOrPrefix(names, wanted.substr(1), error, true);
      else
        error = "not a record number (#12 is record 12)";
    } else {
      // Numbers are not allowed here, so bare digits are matched against the names.
      n = ChooseByNumberOrPrefix(names, wanted, error, false, address);
      // The hint hangs on the first word of the message made in ChooseByNumberOrPrefix; a change
      // of wording there must be made here too.
      if (n == 0 && error.rfind("matches", 0) == 0) error += "; pick one by its number, as --recipient '#N'";
    }
    if (n == 0) {
      err << "penwright: recipient " << EscapedForTerminal(wanted) << ": " << error << "\n";
      return kExitBadInput;
    }
    data.chosen.push_back(n);
  }
  return kExitOk;
}

int LoadSenderRecord(MergeData& data, std::ostream& err) {
  const FileOutcome read = ReadSender(data.sender);
  if (read.error == ENOENT) return kExitOk;  // no sender yet: its notes are empty
  if (!read.ok()) return Fail(err, read.file, read.error);
  return kExitOk;
}

// All four data files are checked before any is read, and the options before the letter is looked
// up. The `if (int s = ...)` steps count on kExitOk being 0.
int Load(const MergeOptions& options, MergeData& data, std::ostream& err) {
  for (const char* file : {kLetterIndexFile, kRecipientFile, kRecipientIndexFile, kSenderFile}) {
    if (std::optional<std::string> why = UnusableDataFile(file)) {
      err << "penwright: " << file << ": " << *why << "\n";
      return kExitFileError;
    }
  }
  // A check may go without recipients; it then looks only at what does not depend on one.
  if (!options.check && !options.all && options.recipients.empty()) {
    err << "penwright: name the recipients with --recipient NAME or take every one with --all\n";
    return kExitBadInput;
  }
  if (int s = LoadLetter(options.letter, data, err)) return s;
  if (int s = LoadRecipients(options, data, err)) return s;
  return LoadSenderRecord(data, err);
}

// ---- The merged text, checked or written out --------------------------------

PersonRecord RecipientOf(const MergeData& data, int n) {
  return PersonFromBytes(RecordBytesAt(data.people, n, kPersonRecordSize));
}

// A stored name as the terminal may see it: controls an old import let in are escaped.
std::string NameOf(const PersonRecord& r) { return EscapedForTerminal(Cp437ToUtf8(Trim(FieldText(r.name)))); }
// The same with a converter kept for a run's many names.
std::string NameOf(const PersonRecord& r, TextConverter& converter) {
  return EscapedForTerminal(converter.toUtf8(Trim(FieldText(r.name))));
}
// The same for a name field, appended to `out`; a name of printable ASCII,
// as most are, goes over as it is.
void AppendNameOf(std::string_view field, TextConverter& converter, std::string& out) {
  std::string_view name = field;
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\0'; };
  while (!name.empty() && blank(name.back())) name.remove_suffix(1);
  while (!name.empty() && blank(name.front())) name.remove_prefix(1);
  // Bytes from 0x80 up fail this test whether char is signed or not, so code page 437 letters and
  // control characters take the converting path. An empty name passes and appends nothing.
  if (std::all_of(name.begin(), name.end(), [](char c) { return c >= 0x20 && c < 0x7F; }))
    out.append(name);
  else
    out.append(EscapedForTerminal(converter.toUtf8(Trim(field))));
}

// Reports on the letter first, then on each chosen recipient. Unknown placeholders, condition
// problems, spelling findings and value findings make the exit status kExitBadInput; dropped lines
// are listed but do not change it.
int CheckLetterCommand(const MergeData& data, const std::string& date, std::ostream& out) {
  out << "letter \"" << EscapedForTerminal(Cp437ToUtf8(data.letterDescription)) << "\"\n";
  out << "  placeholders:";
  const std::vector<std::string> used = PlaceholdersUsed(data.letterLines);
  for (const std::string& p : used) out << " " << p;
  out << (used.empty() ? " none\n" : "\n");
  // The unknown ones do not depend on the recipient.
  const LetterFindings general = CheckLetter(data.letterLines, PersonRecord{}, data.sender, date);
  for (const std::string& u : general.unknownPlaceholders) out << "  unknown placeholder: " << EscapedForTerminal(Cp437ToUtf8(u)) << "\n";
  for (const std::string& problem : ConditionProblemLines(general.conditionProblems))
    out << "  " << EscapedForTerminal(Cp437ToUtf8(problem)) << " (the letter prints as it stands)\n";
  const std::vector<ValueFinding> spelling = CheckPlaceholderSpelling(data.letterLines);
  for (const ValueFinding& f : spelling) out << "  " << EscapedForTerminal(Cp437ToUtf8(f.text)) << "\n";
  bool readsWrong = false;
  for (int n : data.chosen) {
    const PersonRecord r = RecipientOf(data, n);
    for (const DroppedLine& d : CheckLetter(data.letterLines, r, data.sender, date).dropped)
      out << "  " << NameOf(r) << ": line " << d.line << " dropped (empty): "
          << EscapedForTerminal(Cp437ToUtf8(data.letterLines[static_cast<std::size_t>(d.line - 1)])) << "\n";
    for (const ValueFinding& f : CheckValues(data.letterLines, r, data.sender, date)) {
      out << "  " << NameOf(r) << ": " << EscapedForTerminal(Cp437ToUtf8(f.text)) << "\n";
      readsWrong = true;
    }
  }
  return general.unknownPlaceholders.empty() && general.conditionProblems.empty() && spelling.empty() && !readsWrong
             ? kExitOk
             : kExitBadInput;
}

// The printed bytes as UTF-8 text with LF line ends, a piece at a time: a CR
// that ends one piece waits for the next.
class TextLines {
 public:
  // Turns CR LF into LF, also across pieces: "a\r" followed by "\nb" gives "a" and then "\nb". A
  // CR with no LF after it is kept.
  std::string operator()(const std::string& printed) {
    std::string text = Cp437ToUtf8(printed);
    std::string out;
    out.reserve(text.size() + 1);
    // The held CR is dropped if this piece starts with the LF that belongs to it, and otherwise
    // put out ahead of the piece.
    if (heldCr_) {
      heldCr_ = false;
      if (text.empty() || text[0] != '\n') out += '\r';
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\r' && i + 1 == text.size()) {
        heldCr_ = true;
        continue;
      }
      if (text[i] == '\r' && text[i + 1] == '\n') continue;
      out += text[i];
    }
    return out;
  }
  // To be called after the last piece; without it a CR at the very end of the text would be lost.
  std::string rest() {
    const bool cr = heldCr_;
    heldCr_ = false;
    return cr ? "\r" : "";
  }

 private:
  bool heldCr_ = false;
};

// Standard output, when it is a terminal.
bool IsTerminal(const std::ostream& out) { return &out == &std::cout && ::isatty(STDOUT_FILENO) == 1; }

}  // namespace

// ---- The recipients of envelopes and labels ---------------------------------

PersonRecord ChosenRecipients::record(int n) const {
  return PersonFromBytes(RecordAt(people, n, kPersonRecordSize));
}

// Goes through LoadRecipients with options made up from `names` and `all`, so names and "#12" mean
// the same here as in a merge. `chosen` is filled only once everything has loaded; on failure it
// is left as it was.
int LoadChosenRecipients(const std::vector<std::string>& names, bool all, ChosenRecipients& chosen,
                         std::ostream& err) {
  for (const char* file : {kRecipientFile, kRecipientIndexFile, kSenderFile}) {
    if (std::optional<std::string> why = UnusableDataFile(file)) {
      err << "penwright: " << file << ": " << *why << "\n";
      return kExitFileError;
    }
  }
  if (!all && names.empty()) {
    err << "penwright: name the recipients with --recipient NAME or take every one with --all\n";
    return kExitBadInput;
  }
  MergeOptions options;
  options.recipients = names;
  options.all = all;
  MergeData data;
  if (int s = LoadRecipients(options, data, err)) return s;
  if (int s = LoadSenderRecord(data, err)) return s;
  chosen.numbers = std::move(data.chosen);
  chosen.people = std::move(data.people);
  chosen.sender = data.sender;
  return kExitOk;
}

// ---- The date and the placeholders ------------------------------------------

std::string TodayDateText() {
  // The day is that of the local time zone. The commands take the date as a text, so a run that
  // passes midnight keeps one date on all its letters.
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return DateText(local);
}

// The result follows the order of KnownPlaceholders, not that of the letter. The break leaves the
// lines at the first find, so repeated use adds nothing.
std::vector<std::string> PlaceholdersUsed(const std::vector<std::string>& letterLines) {
  std::vector<std::string> used;
  for (const std::string& p : KnownPlaceholders())
    for (const std::string& line : letterLines)
      if (line.find(p) != std::string::npos) {
        used.push_back(p);
        break;
      }
  return used;
}

// Returns a number counted from 1, or 0 with `error` set. A text equal to the whole key wins at
// once, even over earlier texts that merely begin with it: "berg" among "Bergman" and "Berg" gives
// 2. Otherwise exactly one text must begin with the key. `detail`, when given, adds to each listed
// match its number and a text to tell it by.
int ChooseByNumberOrPrefix(const std::vector<std::string>& texts, const std::string& wanted, std::string& error,
                           bool allowNumber, const std::function<std::string(int)>& detail) {
  if (allowNumber && IsNumber(wanted)) {
    const int n = std::stoi(wanted);
    // "0" passes IsNumber but is no record, hence the lower bound.
    if (n >= 1 && static_cast<std::size_t>(n) <= texts.size()) return n;
    error = "no record " + wanted + " (there are " + std::to_string(texts.size()) + ")";
    return 0;
  }
  // A hard blank inside a family name is matched by a blank.
  auto folded = [](std::string text) {
    std::replace(text.begin(), text.end(), '\xFF', ' ');
    return Lower(Trim(text));
  };
  // The stored texts are in code page 437, so the wanted UTF-8 text is converted before the
  // comparison.
  const std::string key = folded(Utf8ToCp437(wanted).text);
  // An empty key would be the beginning of every text.
  if (key.empty()) {
    error = "empty name";
    return 0;
  }
  std::vector<int> matches;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const std::string text = folded(texts[i]);
    if (text == key) return static_cast<int>(i + 1);
    if (text.compare(0, key.size(), key) == 0) matches.push_back(static_cast<int>(i + 1));
  }
  if (matches.size() == 1) return matches[0];
  if (matches.empty()) {
    error = "nothing matches";
    return 0;
  }
  // At most five matches are listed. With `detail` the message reads: matches 2: #3 "Berg" (Mill
  // Lane 1, York), #7 "Bergman" (...). Without it the quoted texts follow one another with no
  // numbers or commas.
  error = "matches " + std::to_string(matches.size()) + ":";
  for (std::size_t k = 0; k < matches.size() && k < 5; ++k) {
    if (k > 0 && detail) error += ",";
    if (detail) error += " #" + std::to_string(matches[k]);
    error += " \"" + EscapedForTerminal(Cp437ToUtf8(Trim(texts[static_cast<std::size_t>(matches[k] - 1)]))) + "\"";
    if (detail) error += " (" + EscapedForTerminal(Cp437ToUtf8(detail(matches[k]))) + ")";
  }
  if (matches.size() > 5) error += " ...";
  return 0;
}

// ---- The merge and print subcommands ----------------------------------------

int MergeCommand(const MergeOptions& options, const std::string& date, std::ostream& out, std::ostream& err) {
  // Everything is loaded and chosen before the output is opened, so a mistyped name ends the run
  // without touching the output file.
  MergeData data;
  if (int s = Load(options, data, err)) return s;
  if (options.check) return CheckLetterCommand(data, date, out);
  // Written a recipient at a time, so that no run holds more than one letter.
  CommandOutput output(out, err);
  if (int status = output.open(options.output)) return status;
  LetterMerge merge(data.letterLines);
  // A terminal shows the text in its own character set, as --text gives it;
  // a file or a pipe gets the printer's bytes.
  const bool asText = options.text || ((options.output.empty() || options.output == "-") && IsTerminal(out));
  TextLines text;
  std::string printed;
  for (std::size_t k = 0; k < data.chosen.size(); ++k) {
    const int n = data.chosen[k];
    // Record numbers in merge order can jump about in `people`, so the next record is asked for
    // while this letter is made.
    if (k + 1 < data.chosen.size()) PrefetchRecord(data.people, data.chosen[k + 1], kPersonRecordSize);
    if (asText) {
      // appendPages adds to what is there, so the buffer is emptied for each recipient while its
      // room is kept.
      printed.clear();
      merge.appendPages(RecipientOf(data, n), data.sender, date, printed);
      output.write(text(printed));
    } else {
      // The pages go straight into the output's own buffer, without a copy; added() follows each
      // time to tell the output of them.
      merge.appendPages(RecipientOf(data, n), data.sender, date, output.pendingBytes());
      output.added();
    }
  }
  // Must come before finish(), while the output can still take a last held CR.
  if (asText) output.write(text.rest());
  return output.finish();
}

int PrintCommand(const MergeOptions& options, const std::string& date, std::ostream& out, std::ostream& err) {
  MergeData data;
  if (int s = Load(options, data, err)) return s;
  if (const std::string problem = platform::PrinterSettingsProblem(); !problem.empty()) {
    err << "penwright: " << problem << "\n";
    return kExitBadInput;
  }
  // A letter that fails sets this and the run goes on, so one failure among many still shows in
  // the exit status.
  int status = kExitOk;
  platform::PrinterRun run;  // one target for the run: a pdf: target makes one PDF of all letters
  LetterMerge merge(data.letterLines);
  JobTitles titles(data.letterDescription);
  TextConverter names;
  std::string bytes, report;
  // Letters the target took, oldest first, not yet told (their recipients'
  // name fields, one after the other from `firstTaken`): a letter is told
  // printed once the target has it in place (a file target writes letters
  // in batches), and not printed when the target lost it after all.
  constexpr std::size_t kNameField = sizeof(PersonRecord::name);
  std::string taken;
  std::size_t firstTaken = 0;
  // The view points into `taken` and holds only until that is cleared or appended to; tell() uses
  // each one at once.
  const auto nextTaken = [&] {
    const std::string_view field(taken.data() + firstTaken, kNameField);
    firstTaken += kNameField;
    return field;
  };
  int told = 0, toldLost = 0, takenInAll = 0;
  // Reports the letters whose fate has been settled since the last call, taking names from the
  // front of the queue.
  auto tell = [&](const std::string& reason) {
    const platform::PrinterSession& target = run.target();
    report.clear();
    // With five letters taken, two held and none lost, `told` rises to 3. If those two are then
    // lost, 5 - 0 - 2 is still 3, so this loop adds nothing and the next one reports both as not
    // printed.
    for (; told < takenInAll - target.lettersHeld() - target.lettersLost(); ++told) {
      AppendNameOf(nextTaken(), names, report);
      report += ": printed\n";
    }
    for (; toldLost < target.lettersLost(); ++toldLost) {
      AppendNameOf(nextTaken(), names, report);
      report.append(": not printed: ").append(reason) += "\n";
      status = kExitFileError;
    }
    // The queue is emptied only when every name in it has been told; until then `firstTaken` moves
    // on and no bytes are shifted.
    if (firstTaken == taken.size()) taken.clear(), firstTaken = 0;
    if (!report.empty()) out.write(report.data(), static_cast<std::streamsize>(report.size()));
  };
  for (std::size_t k = 0; k < data.chosen.size(); ++k) {
    const int n = data.chosen[k];
    if (k + 1 < data.chosen.size()) PrefetchRecord(data.people, data.chosen[k + 1], kPersonRecordSize);
    const PersonRecord r = RecipientOf(data, n);
    // Asked anew before each letter, so a printer that becomes ready during the run gets the
    // remaining ones.
    if (const platform::PrinterReport report = platform::QueryPrinter(1); report.status != kReadyStatus) {
      err << "penwright: printer not ready: " << report.reason << "\n";
      out << NameOf(r, names) << ": printer not ready, not printed\n";
      status = kExitFileError;
      continue;
    }
    std::string error;
    run.setJobTitle(titles.of(r));
    std::unique_ptr<platform::PrinterJob> job = platform::OpenPrinterJob(error);
    bool sent = job != nullptr;
    if (sent) {
      // A job that collects its bytes in memory gets the pages written straight into its buffer;
      // for any other they are made in `bytes` and passed to write().
      if (std::string* direct = job->collectedBytes()) {
        merge.appendPages(r, data.sender, date, *direct);
      } else {
        bytes.clear();
        merge.appendPages(r, data.sender, date, bytes);
        sent = job->write(bytes, error);
      }
      // finish() is called only when the pages have gone in without an error, so `error` keeps the
      // first failure.
      sent = sent && job->finish(error);
    }
    if (!sent) {
      // Letters already in place are told first, so their lines come before this failure.
      tell(error);
      out << NameOf(r, names) << ": not printed: " << error << "\n";
      status = kExitFileError;
      continue;
    }
    // The whole field is kept at its fixed width, since nextTaken steps by kNameField. Name and
    // count must both be added before tell(), which works out from the count how many names to
    // take.
    taken.append(r.name.data(), kNameField);
    ++takenInAll;
    tell(error);
  }
  std::string error;
  // Finishing settles the letters still held, so the tell() after it can report them as printed or
  // lost.
  const bool finished = run.finish(error);
  tell(error);
  if (!finished) {
    err << "penwright: " << error << "\n";
    status = kExitFileError;
  }
  return status;
}
