/*
 * Imports recipients from CSV or vCard text and appends them to the record files. ImportCommand
 * reads and decodes the given files first, enters the stored recipients in a map by duplicate key,
 * and then has the reader hand each person to Intake. Intake converts the person to code page 437,
 * reports what changed, and either skips a duplicate or keeps the record in memory. The key map
 * and the list of new records are shared by all the files of one run, so a duplicate is found
 * across files too. AppendRecipients comes last, so an unreadable file or too many recipients ends
 * the command before a record is appended.
 */
#include "app/import.h"

#include <algorithm>
#include <cctype>
#include <ostream>
#include <unordered_map>

#include "app/data_directory.h"
#include "app/exit_status.h"
#include "app/error_texts.h"
#include "app/import_note.h"
#include "app/import_vcard.h"
#include "app/outside_text.h"
#include "app/person_names.h"
#include "app/recipient_store.h"
#include "app/record_files.h"
#include "app/text_convert.h"
#include "platform/safe_file.h"
#include "services/strings.h"

namespace {

// "1 recipient", "2 recipients".
std::string Recipients(std::size_t count) {
  // Zero takes the plural, as in "0 recipients added" when all that was read were duplicates.
  return std::to_string(count) + (count == 1 ? " recipient" : " recipients");
}

// The bytes of a value that are worked on: far more than a field holds in
// any spelling, so that a huge value costs no more than a long one.
constexpr std::size_t kLongestKept = 4096;

// A value on several lines is joined with ", "; each line loses its blanks at
// the end, and those at its start after the first line.
std::string OneLine(const std::string& value, bool& joined) {
  std::string out;
  joined = false;
  std::size_t at = 0;
  while (at <= value.size()) {
    std::size_t end = value.find_first_of("\r\n", at);
    if (end == std::string::npos) end = value.size();
    std::string_view part = std::string_view(value).substr(at, end - at);
    while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
    if (!out.empty())
      while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
    if (!part.empty() && part.find_first_not_of(' ') != std::string_view::npos) {
      if (!out.empty()) {
        joined = true;
        out += ", ";
      }
      out += part;
    }
    // CR LF counts as two breaks with an empty part between them, which is skipped: "12 Main St
    // \r\n  Apt 4" becomes "12 Main St, Apt 4" with one separator.
    at = end + 1;
  }
  return out;
}

// The start of `text` that is at most `size` bytes, never inside a UTF-8
// sequence.
std::string_view Prefix(std::string_view text, std::size_t size) {
  // This return also guarantees that text[size] below is inside the text. Cutting the three bytes
  // of "aé" at 2 finds a continuation byte at index 2, so the size drops to 1 and "a" is left.
  if (text.size() <= size) return text;
  while (size > 0 && (static_cast<unsigned char>(text[size]) & 0xC0) == 0x80) --size;
  return text.substr(0, size);
}

// Converts one value to code page 437 for `field`, untrimmed to its width;
// the changes it needed go to `changes`.
std::string ConvertValue(PersonField field, const std::string& utf8, TextConverter& text,
                         std::vector<std::string>& changes, std::size_t wholeSize = 0) {
  // Most values of most files: printable ASCII on one line, the same bytes
  // in code page 437 but for the blanks at the end.
  bool plain = true;
  // Bytes from 0x80 up fail this test whether char is signed (they are negative, below 0x20) or
  // unsigned (they are not below 0x7F).
  for (char c : utf8) plain = plain && c >= 0x20 && c < 0x7F;
  // An empty value takes this way out too. Dropping the blanks at the end is not reported as a
  // change.
  if (plain) {
    std::size_t end = utf8.size();
    while (end > 0 && utf8[end - 1] == ' ') --end;
    return utf8.substr(0, end);
  }
  const std::string name(InfoOf(field).name);
  std::string controls;
  bool invalid = false;
  // The length is cut before the controls are cleaned, so the steps after this work on at most the
  // kept prefix, while the report of controls still quotes from the full value.
  const std::string clean = CleanControls(Prefix(utf8, kLongestKept), controls, invalid);
  if (!controls.empty()) changes.push_back(name + ": " + controls + ": " + QuotedForReport(utf8, 120, wholeSize));
  bool joined = false;
  const std::string line = OneLine(clean, joined);
  if (joined) changes.push_back(name + " on several lines joined: " + QuotedForReport(line));
  ConvertedText converted = OutsideToCp437(line, text, field == PersonField::Name);
  // Bad bytes can be noticed by the cleaning or by the conversion. Either way the value gets this
  // one report in place of the ones about respelled or left out characters.
  if (invalid || converted.invalid) {
    changes.push_back(name + " is not valid UTF-8, bad bytes became \"?\": " +
                      QuotedForReport(StoredToUtf8(converted.text, text)));
  } else if (converted.changed()) {
    const std::string became = QuotedForReport(line) + " became " + QuotedForReport(StoredToUtf8(converted.text, text));
    // A value can give two reports: this one for characters that were respelled and the next for
    // those that were dropped.
    if (converted.romanized || converted.transliterated)
      changes.push_back(name + " " +
                        (converted.romanized && converted.transliterated ? "romanized and transliterated"
                         : converted.romanized                          ? "romanized"
                                                                        : "transliterated") +
                        ": " + became);
    if (!converted.leftOut.empty()) {
      const std::string why = RomanizingProblem();
      changes.push_back(name + ": " + QuotedForReport(converted.leftOut) + " not representable" +
                        (why.empty() ? "" : " (" + why + ")") + ", left out: " + became);
    }
  }
  return converted.text;
}

// Cuts a converted value to its field's width and reports the cut.
void FitToWidth(PersonField field, const std::string& utf8, std::string& cp437, TextConverter& text,
                std::vector<std::string>& changes, std::size_t wholeSize = 0) {
  const FieldInfo& info = InfoOf(field);
  const auto width = static_cast<std::size_t>(info.width);
  // The width is compared with the converted text, where one byte is one character. A value whose
  // UTF-8 form is longer than the field may therefore still fit, and the cut cannot split a
  // character.
  if (cp437.size() <= width) return;
  cp437.resize(width);
  // A hard blank left at the cut joins nothing: it is padding like the rest.
  for (auto c = cp437.rbegin(); c != cp437.rend() && *c == kHardBlank; ++c) *c = ' ';
  changes.push_back(std::string(info.name) + " cut to " + std::to_string(width) + " characters: " +
                    QuotedForReport(utf8, 120, wholeSize) + " became " + QuotedForReport(StoredToUtf8(cp437, text)));
}

std::string Summary(const PersonRecord& r, TextConverter& text) {
  auto field = [&](const auto& f) { return StoredToUtf8(Trim(FieldText(f)), text); };
  return field(r.name) + " | " + field(r.street) + " | " + field(r.city) + " " + field(r.state) + " " + field(r.zip);
}

std::size_t LineOfOffset(std::string_view bytes, std::size_t offset) {
  std::size_t line = 1;
  for (std::size_t i = 0; i < offset && i < bytes.size(); ++i)
    if (bytes[i] == '\n' || (bytes[i] == '\r' && (i + 1 >= bytes.size() || bytes[i + 1] != '\n'))) ++line;
  return line;
}

// The offset of the first byte that is not UTF-8, or npos. A line whose
// properties name a CHARSET (a vCard 2.1 value) is left to that charset.
std::size_t FirstNonUtf8(std::string_view bytes, bool vcard) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    const auto c = static_cast<unsigned char>(bytes[at]);
    if (c < 0x80) {
      ++at;
      continue;
    }
    // C0 and C1 could only begin overlong forms and F5 upwards would pass U+10FFFF, so they get
    // length 0 and fail, as does a stray continuation byte.
    std::size_t length = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    // A sequence cut off by the end of the input fails here, before its missing bytes would be
    // read.
    bool ok = length > 0 && at + length <= bytes.size();
    for (std::size_t k = 1; ok && k < length; ++k) ok = (static_cast<unsigned char>(bytes[at + k]) & 0xC0) == 0x80;
    if (ok && length == 3) {
      const auto second = static_cast<unsigned char>(bytes[at + 1]);
      // E0 followed by less than A0 is an overlong form, and ED followed by A0 or more is a UTF-16
      // surrogate; neither is valid UTF-8.
      ok = !(c == 0xE0 && second < 0xA0) && !(c == 0xED && second >= 0xA0);
    }
    if (ok && length == 4) {
      const auto second = static_cast<unsigned char>(bytes[at + 1]);
      // F0 followed by less than 90 is overlong, and F4 followed by 90 or more lies above
      // U+10FFFF.
      ok = !(c == 0xF0 && second < 0x90) && !(c == 0xF4 && second >= 0x90);
    }
    if (ok) {
      at += length;
      continue;
    }
    if (!vcard) return at;
    // The line holding the bad byte starts after the last break before it, or at 0 on the first
    // line. The head is what stands between there and the colon.
    const std::size_t start = bytes.find_last_of("\r\n", at) == std::string_view::npos ? 0 : bytes.find_last_of("\r\n", at) + 1;
    const std::size_t colon = bytes.find(':', start);
    std::string head(bytes.substr(start, colon == std::string_view::npos ? 0 : colon - start));
    for (char& h : head) h = static_cast<char>(std::toupper(static_cast<unsigned char>(h)));
    // The colon must come before the bad byte, since the search for it may have run on into a
    // later line. "NOTE;CHARSET=ISO-8859-1:caf\xE9" is passed over, while "NOTE:caf\xE9" gives the
    // offset of E9.
    if (colon == std::string_view::npos || colon > at || head.find("CHARSET=") == std::string::npos) return at;
    const std::size_t next = bytes.find_first_of("\r\n", at);
    // The rest of the line is skipped, not just the byte, because all of the value is in the named
    // charset. Checking goes on at the line break.
    at = next == std::string_view::npos ? bytes.size() : next;
  }
  return std::string_view::npos;
}

}  // namespace

// Returns an error text, empty on success. On success `bytes` holds UTF-8, and `decoded` is true
// only if a conversion was made, which the caller passes on to the reader.
std::string DecodeImportBytes(std::string& bytes, const std::string& encoding, bool& decoded) {
  decoded = false;
  std::string from = encoding;
  std::string_view input(bytes);
  // The byte order mark is consulted only when no encoding was named; a named one wins.
  if (from.empty() && input.size() >= 2) {
    if (input.substr(0, 2) == "\xFF\xFE") from = "UTF-16LE", input.remove_prefix(2);
    else if (input.substr(0, 2) == "\xFE\xFF") from = "UTF-16BE", input.remove_prefix(2);
  }
  if (!from.empty()) {
    std::string utf8;
    if (!CharsetToUtf8(from, input, utf8)) {
      std::string probe;
      if (!CharsetToUtf8(from, "a", probe))
        return "--encoding " + from + ": not a character set this system knows (iconv -l lists them)";
      return "not valid " + from + "; nothing was imported";
    }
    // If the encoding was named, a byte order mark was not removed beforehand and comes out of the
    // conversion as EF BB BF. Left there, it would become part of the first line.
    if (utf8.rfind("\xEF\xBB\xBF", 0) == 0) utf8.erase(0, 3);
    // `input` is a view of `bytes`, so the result is built in a string of its own and moved over
    // once the view is no longer needed.
    bytes = std::move(utf8);
    decoded = true;
    return {};
  }
  // Without an encoding the bytes are only checked, never changed. A UTF-8 byte order mark passes
  // as a valid sequence and stays in front for the reader.
  const std::size_t bad = FirstNonUtf8(bytes, LooksLikeVcard(bytes));
  if (bad != std::string_view::npos) {
    std::string error = "line " + std::to_string(LineOfOffset(bytes, bad)) +
                        " is not UTF-8; name the file's character set with --encoding NAME";
    std::string probe;
    // The trial conversion only adds a hint to the message. The import still fails, and the user
    // has to name the encoding.
    if (CharsetToUtf8("WINDOWS-1252", bytes, probe)) error += " (it reads as --encoding windows-1252)";
    return error + "; nothing was imported";
  }
  return {};
}

// Collects a whole file in memory: the ImportReading is itself the sink that the reader fills, and
// the error is stored beside what was read.
ImportReading ReadImportFile(std::string_view bytes, const std::vector<ColumnMapping>& mappings) {
  ImportReading reading;
  reading.error = ReadImportFile(bytes, ReadOptions{mappings, false}, reading);
  return reading;
}

// The format is chosen by content, not by file name; what does not look like a vCard is read as
// CSV. The result is an error text, empty on success.
std::string ReadImportFile(std::string_view bytes, const ReadOptions& options, ImportSink& sink) {
  if (LooksLikeVcard(bytes)) return ReadVcard(bytes, options, sink);
  return ReadCsv(bytes, options, sink);
}

// For a single person. A run over many passes its own converter to the other form, so that one
// serves them all.
ConvertedPerson ConvertPerson(const ImportedPerson& person) {
  TextConverter text;
  return ConvertPerson(person, text);
}

ConvertedPerson ConvertPerson(const ImportedPerson& person, TextConverter& text) {
  ConvertedPerson out;
  std::array<std::string, kPersonFieldCount> fitted;
  for (int f = 0; f < kPersonFieldCount; ++f) {
    const auto field = static_cast<PersonField>(f);
    const std::size_t whole = person.wholeSizes[static_cast<std::size_t>(f)];
    fitted[static_cast<std::size_t>(f)] = ConvertValue(field, person[field], text, out.changes, whole);
    // Main values are fitted before the further values are looked at, so the room left in a field
    // is known when those are joined.
    FitToWidth(field, person[field], fitted[static_cast<std::size_t>(f)], text, out.changes, whole);
  }
  // Further values: behind the first where they fit, reported either way.
  for (const ExtraValue& extra : person.extras) {
    // Conversion reports are held apart here and passed on only if the value is joined; for a
    // value that is not imported they would describe text that is in no record.
    std::vector<std::string> changes;
    std::string value = ConvertValue(extra.field, extra.value, text, changes);
    std::string& into = fitted[static_cast<std::size_t>(extra.field)];
    const FieldInfo& info = InfoOf(extra.field);
    const std::string name(info.name);
    // The 2 is for the ", " between the values: 10 bytes in the field and 8 more need a width of
    // 20. A further value is joined whole or not at all, never cut.
    if (extra.joinable && !into.empty() && into.size() + 2 + value.size() <= static_cast<std::size_t>(info.width)) {
      into += ", " + value;
      out.changes.push_back(name + ": " + QuotedForReport(extra.value) + " (" + extra.source +
                            ") joined to the first value: " + QuotedForReport(StoredToUtf8(into, text)));
      out.changes.insert(out.changes.end(), changes.begin(), changes.end());
    } else {
      out.changes.push_back(name + ": another value not imported" + (extra.joinable ? " (no room)" : "") + ": " +
                            QuotedForReport(extra.value) + " (" + extra.source + ")");
    }
  }
  PersonRecord& r = out.record;
  // The indexes are the numeric PersonField values used in the loop above, so a change in that
  // enum's order must be made here too.
  SetField(r.name, fitted[0]);
  SetField(r.street, fitted[1]);
  SetField(r.city, fitted[2]);
  SetField(r.state, fitted[3]);
  SetField(r.zip, fitted[4]);
  SetField(r.phone, fitted[5]);
  SetField(r.note1, fitted[6]);
  SetField(r.note2, fitted[7]);
  return out;
}

// Two records are duplicates when trimmed name and street agree without regard to ASCII case: "Ann
// Lee" and "ANN LEE  " match. Other letters are compared as stored, so "É" and "é" differ, and
// several blanks inside a field are not merged.
std::string DuplicateKey(const PersonRecord& record) {
  std::string key;
  key.reserve(record.name.size() + record.street.size() + 1);
  auto add = [&](std::string_view field) {
    constexpr std::string_view kBlanks(" \t\0", 3);  // as Trim has them
    const std::size_t first = field.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return;
    field = field.substr(first, field.find_last_not_of(kBlanks) - first + 1);
    // A hard blank inside a family name counts as the blank it shows as.
    for (char c : field) key += c == kHardBlank ? ' ' : c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  };
  add(std::string_view(record.name.data(), record.name.size()));
  // The separator keeps the fields apart; without it name "ab" with street "c" would give the same
  // key as name "a" with street "bc".
  key += '\n';
  add(std::string_view(record.street.data(), record.street.size()));
  return key;
}

FileOutcome AppendRecipients(int count, const std::vector<PersonRecord>& records) {
  // With nothing to add, no note is made and no file is touched, and the outcome is a success.
  if (records.empty()) return {};
  std::string data;
  std::string index;
  data.reserve(records.size() * kPersonRecordSize);
  index.reserve(records.size() * kRecipientIndexRecordSize);
  for (const PersonRecord& r : records) {
    data += PersonBytes(r);
    // The index entry is the name field, added in the same order as the person's bytes, so both
    // files keep the same record numbers.
    index += FieldText(r.name);
  }
  // From the note on, a kill leaves the old files at the next start; while
  // it stays, the next start takes the records back out.
  if (int e = NoteImport(FileLength(kRecipientFile), FileLength(kRecipientIndexFile))) return {e, kImportNoteFile};
  // The first new record gets the number after the last stored one. The callback removes the note
  // and gives a failure to do so as an outcome naming the note file.
  const FileOutcome outcome = WriteRecipientRecords(count + 1, data, index, [] {
    const int e = ForgetImport();
    return e == 0 ? FileOutcome{} : FileOutcome{e, kImportNoteFile};
  });
  if (!outcome.ok()) RecoverInterruptedImport();  // the note goes only once both files are back
  return outcome;
}

namespace {

// The report lines, written in large pieces.
class Report {
 public:
  explicit Report(std::ostream& err) : err_(err) {}
  // Lines still in the buffer are written here, so the early returns of ImportCommand do not lose
  // the message they have just added.
  ~Report() { flush(); }
  Report(const Report&) = delete;
  Report& operator=(const Report&) = delete;
  // Whoever wrote the line, no control from a file reaches the terminal.
  void line(const std::string& text) {
    // Escaping covers the whole line, including file names and quoted values, so callers pass
    // their text as it is.
    AppendEscapedForTerminal(buffer_, text);
    buffer_ += '\n';
    // Past 65536 bytes the buffer is written out, which bounds the memory a long report takes.
    if (buffer_.size() > (1u << 16)) flush();
  }
  void flush() {
    err_.write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
    err_.flush();
    buffer_.clear();
  }

 private:
  std::ostream& err_;
  std::string buffer_;
};

// Where a recipient came from: "recipient 5" or "people.csv line 7".
struct Origin {
  int file = -1;  // an index into the files; -1: a stored recipient
  int line = 0;   // or the record number
};

// Takes each person of one file as it is read: converted, reported, checked
// against the recipients known so far, kept while there is room.
class Intake : public ImportSink {
 public:
  // The report, key map, record list, options and converter are held by reference and must outlive
  // this object; `added` receives the result.
  Intake(const ImportOptions& options, int room, Report& report, std::unordered_map<std::string, Origin>& known,
         std::vector<PersonRecord>& added, TextConverter& text)
      : options_(options), room_(room), report_(report), known_(known), added_(added), text_(text) {}
  // Must be called before a file is read, since report lines and the origins of new keys take the
  // file from here.
  void startFile(int file) { file_ = file; }
  // Returns true to go on, also after a skipped duplicate, and false when there is no room; the
  // command then finds the place in overLimitAt.
  bool person(ImportedPerson&& person) override {
    ConvertedPerson c = ConvertPerson(person, text_);
    std::string prefix;  // "people.csv: line 7: ", made for the first report line
    auto where = [&]() -> const std::string& {
      if (prefix.empty()) prefix = options_.files[static_cast<std::size_t>(file_)] + ": line " + std::to_string(person.line) + ": ";
      return prefix;
    };
    // Changes are reported before the duplicate check, so a person who is then skipped has them
    // listed as well.
    for (const std::string& change : c.changes) report_.line(where() + change);
    for (const std::string& note : person.notes) report_.line(where() + note);
    // try_emplace leaves an existing entry alone, so a later duplicate is reported against the
    // first holder of the key, such as "recipient 5". When duplicates are allowed the record is
    // kept, and the entry still names the first.
    const auto [it, fresh] = known_.try_emplace(DuplicateKey(c.record), Origin{file_, person.line});
    if (!fresh && !options_.allowDuplicates) {
      const Origin& o = it->second;
      const std::string other = o.file < 0 ? "recipient " + std::to_string(o.line)
                                           : options_.files[static_cast<std::size_t>(o.file)] + " line " + std::to_string(o.line);
      report_.line(where() + "duplicate of " + other + " (same name and street), skipped: " +
                   QuotedForReport(StoredToUtf8(Trim(FieldText(c.record.name)), text_)));
      ++duplicates;
      return true;
    }
    // Room is checked after duplicates, so a full list does not stop a file whose people are all
    // stored already. With room for 2, the third new person ends the import.
    if (static_cast<int>(added_.size()) >= room_) {
      overLimitAt = where();
      return false;
    }
    added_.push_back(c.record);
    return true;
  }
  // For remarks about the file as a whole, which carry no line number.
  void note(std::string text) override { report_.line(options_.files[static_cast<std::size_t>(file_)] + ": " + text); }

  int duplicates = 0;
  std::string overLimitAt;  // where the first recipient with no room was read

 private:
  const ImportOptions& options_;
  int room_;
  Report& report_;
  std::unordered_map<std::string, Origin>& known_;
  std::vector<PersonRecord>& added_;
  TextConverter& text_;
  int file_ = 0;
};

}  // namespace

int ImportCommand(const ImportOptions& options, std::ostream& out, std::ostream& err) {
  // Every file is read and decoded before anything else happens.
  std::vector<std::string> texts;
  // Runs parallel to `texts`: entry k tells the reader whether file k was converted from another
  // character set.
  std::vector<bool> decoded;
  for (const std::string& file : options.files) {
    std::string bytes;
    if (int error = platform::ReadWholeFile(file, bytes); error != 0) {
      err << "penwright: " << file << ": " << ReasonOfErrno(error) << "\n";
      return kExitFileError;
    }
    bool wasDecoded = false;
    if (std::string error = DecodeImportBytes(bytes, options.encoding, wasDecoded); !error.empty()) {
      err << "penwright: " << file << ": " << error << "\n";
      return kExitBadInput;
    }
    texts.push_back(std::move(bytes));
    decoded.push_back(wasDecoded);
  }

  int count = 0;
  // The number of stored recipients comes from this call, and the room for new ones is worked out
  // from it.
  if (int status = PrepareRecipientFiles(options.dryRun, count, err); status != kExitOk) return status;
  std::string stored;
  if (count > 0) {
    if (int e = ReadRecords(kRecipientFile, kPersonRecordSize, count, stored)) {
      err << "penwright: " << kRecipientFile << ": " << ReasonOfErrno(e) << "\n";
      return kExitFileError;
    }
  }
  std::unordered_map<std::string, Origin> known;  // duplicate key -> where it is
  // Space for the stored and the new recipients up to the limit, and for one more: the person
  // found to be over the limit enters the map before the room is checked.
  known.reserve(static_cast<std::size_t>(kMaxRecordCount) + 1);
  // Record numbers start at 1. Where stored recipients already share a key, the lowest number
  // stays in the map.
  for (int n = 1; n <= count; ++n) {
    const PersonRecord r = PersonFromBytes(RecordAt(stored, n, kPersonRecordSize));
    known.try_emplace(DuplicateKey(r), Origin{-1, n});
  }
  stored.clear();

  TextConverter text;
  Report report(err);
  std::vector<PersonRecord> added;
  added.reserve(std::min<std::size_t>(static_cast<std::size_t>(kMaxRecordCount - count), 4096));
  Intake intake(options, kMaxRecordCount - count, report, known, added, text);
  for (std::size_t k = 0; k < texts.size(); ++k) {
    intake.startFile(static_cast<int>(k));
    const std::string error = ReadImportFile(texts[k], ReadOptions{options.mappings, options.strict, decoded[k]}, intake);
    // Whatever earlier files gave is only in `added` and is dropped with it, so a bad last file
    // leaves no part of the import behind.
    if (!error.empty()) {
      report.line("penwright: " + options.files[k] + ": " + error);
      return kExitBadInput;
    }
    if (!intake.overLimitAt.empty()) {
      report.line("penwright: " + intake.overLimitAt + "the new recipients and the " + std::to_string(count) +
                  " stored would be more than the " + std::to_string(kMaxRecordCount) +
                  " recipients the files can hold; nothing was imported");
      return kExitBadInput;
    }
    // Swapping with an empty string gives the memory back, which clear() need not do. The text is
    // no longer needed, as origins refer to file names and line numbers.
    std::string().swap(texts[k]);
  }

  const int duplicates = intake.duplicates;
  const std::string skipped = duplicates > 0 ? ", " + std::to_string(duplicates) + " duplicates skipped" : "";
  // The dry run goes through the same conversion and duplicate check and stops short of the
  // append. The list goes to `out` and the report to `err`, so they can be redirected separately.
  if (options.dryRun) {
    std::string list;
    for (const PersonRecord& r : added) list += Summary(r, text) + "\n";
    out << list;
    report.line(Recipients(added.size()) + " would be added" + skipped + " (dry run: nothing written)");
    return kExitOk;
  }
  // The failure message below goes straight to `err`, past the report's buffer; without this flush
  // it would appear ahead of the lines that came before it.
  report.flush();
  if (FileOutcome outcome = AppendRecipients(count, added); !outcome.ok()) {
    err << "penwright: " << outcome.file << ": " << ReasonOfErrno(outcome.error) << "; nothing was imported\n";
    return kExitFileError;
  }
  report.line(Recipients(added.size()) + " added" + skipped);
  return kExitOk;
}
