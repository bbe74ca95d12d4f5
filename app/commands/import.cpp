#include "app/commands/import.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <ostream>
#include <span>

#include "app/commands/data_directory.h"
#include "app/commands/exit_status.h"
#include "app/interchange/import_vcard.h"
#include "app/interchange/outside_text.h"
#include "app/interchange/person_names.h"
#include "app/interchange/text_convert.h"
#include "app/stores/error_texts.h"
#include "app/stores/import_note.h"
#include "app/stores/recipient_store.h"
#include "app/stores/record_files.h"
#include "platform/safe_file.h"
#include "services/strings.h"

namespace {

// ---- Counts and values ------------------------------------------------------

// "1 recipient", "2 recipients".
std::string Recipients(std::size_t count) {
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
    at = end + 1;
  }
  return out;
}

// The start of `text` that is at most `size` bytes, never inside a UTF-8
// sequence.
std::string_view Prefix(std::string_view text, std::size_t size) {
  if (text.size() <= size) return text;
  while (size > 0 && (static_cast<unsigned char>(text[size]) & 0xC0) == 0x80) --size;
  return text.substr(0, size);
}

// ---- What a conversion changed ----------------------------------------------

// Where the lines that tell a conversion's changes go, one at a time.
class Changes {
 public:
  virtual void add(std::string_view line) = 0;

 protected:
  ~Changes() = default;
};

// Changes kept in a list.
class ChangeList final : public Changes {
 public:
  explicit ChangeList(std::vector<std::string>& list) : list_(list) {}
  void add(std::string_view line) override { list_.emplace_back(line); }

 private:
  std::vector<std::string>& list_;
};

// Converts one value to code page 437 for `field` into `out`, untrimmed to
// its width; the changes it needed go to `changes`.
void ConvertValue(PersonField field, const std::string& utf8, TextConverter& text, Changes& changes,
                  std::size_t wholeSize, std::string& out) {
  // Most values of most files: printable ASCII on one line, the same bytes
  // in code page 437 but for the blanks at the end.
  if (PrintableAsciiLength(utf8) == utf8.size()) {
    std::size_t end = utf8.size();
    while (end > 0 && utf8[end - 1] == ' ') --end;
    out.assign(utf8, 0, end);
    return;
  }
  const std::string name(InfoOf(field).name);
  std::string controls;
  bool invalid = false;
  const std::string clean = CleanControls(Prefix(utf8, kLongestKept), controls, invalid);
  if (!controls.empty()) changes.add(name + ": " + controls + ": " + QuotedForReport(utf8, 120, wholeSize));
  bool joined = false;
  const std::string line = OneLine(clean, joined);
  if (joined) changes.add(name + " on several lines joined: " + QuotedForReport(line));
  ConvertedText converted = OutsideToCp437(line, text, field == PersonField::Name);
  if (invalid || converted.invalid) {
    changes.add(name + " is not valid UTF-8, bad bytes became \"?\": " +
                QuotedForReport(StoredToUtf8(converted.text, text)));
  } else if (converted.changed()) {
    const std::string became = QuotedForReport(line) + " became " + QuotedForReport(StoredToUtf8(converted.text, text));
    if (converted.romanized || converted.transliterated)
      changes.add(name + " " +
                  (converted.romanized && converted.transliterated ? "romanized and transliterated"
                   : converted.romanized                          ? "romanized"
                                                                  : "transliterated") +
                  ": " + became);
    if (!converted.leftOut.empty()) {
      const std::string why = RomanizingProblem();
      changes.add(name + ": " + QuotedForReport(converted.leftOut) + " not representable" +
                  (why.empty() ? "" : " (" + why + ")") + ", left out: " + became);
    }
  }
  out = std::move(converted.text);
}

// Cuts a converted value to its field's width and reports the cut.
void FitToWidth(PersonField field, const std::string& utf8, std::string& cp437, TextConverter& text,
                Changes& changes, std::size_t wholeSize) {
  const FieldInfo& info = InfoOf(field);
  const auto width = static_cast<std::size_t>(info.width);
  if (cp437.size() <= width) return;
  cp437.resize(width);
  // A hard blank left at the cut joins nothing: it is padding like the rest.
  for (auto c = cp437.rbegin(); c != cp437.rend() && *c == kHardBlank; ++c) *c = ' ';
  changes.add(std::string(info.name) + " cut to " + std::to_string(width) + " characters: " +
              QuotedForReport(utf8, 120, wholeSize) + " became " + QuotedForReport(StoredToUtf8(cp437, text)));
}

// ---- Converting a person ----------------------------------------------------

// The person's fields in code page 437, fitted, with every change told.
// One converter serves a whole import: its texts are made again in the same
// strings for every person.
class PersonConverter {
 public:
  explicit PersonConverter(TextConverter& text) : text_(text) {}
  void convert(const ImportedPerson& person, PersonRecord& record, Changes& changes);

 private:
  TextConverter& text_;
  std::array<std::string, kPersonFieldCount> fitted_;
  std::string value_, line_, utf8_;
  std::vector<std::string> extraChanges_;
};

// Field `f` of a record.
std::span<char> FieldOf(PersonRecord& r, int f) {
  switch (static_cast<PersonField>(f)) {
    case PersonField::Name: return r.name;
    case PersonField::Street: return r.street;
    case PersonField::City: return r.city;
    case PersonField::State: return r.state;
    case PersonField::Zip: return r.zip;
    case PersonField::Phone: return r.phone;
    case PersonField::Note1: return r.note1;
    case PersonField::Note2: return r.note2;
  }
  return {};
}

// `text` into a field: cut to its width, blank-padded.
void Put(std::span<char> field, std::string_view text) {
  const std::size_t n = std::min(field.size(), text.size());
  std::memcpy(field.data(), text.data(), n);
  std::memset(field.data() + n, ' ', field.size() - n);
}

void PersonConverter::convert(const ImportedPerson& person, PersonRecord& record, Changes& changes) {
  unsigned withExtras = 0;  // a bit for each field a further value may join
  for (const ExtraValue& extra : person.extras) withExtras |= 1u << static_cast<int>(extra.field);
  unsigned direct = 0;  // a bit for each field that went straight into the record
  for (int f = 0; f < kPersonFieldCount; ++f) {
    const auto field = static_cast<PersonField>(f);
    const std::string& utf8 = person[field];
    // Printable ASCII that fits its field goes in as it is, but for the
    // blanks at its end.
    if ((withExtras >> f & 1u) == 0 && PrintableAsciiLength(utf8) == utf8.size()) {
      std::size_t end = utf8.size();
      while (end > 0 && utf8[end - 1] == ' ') --end;
      if (end <= static_cast<std::size_t>(InfoOf(field).width)) {
        Put(FieldOf(record, f), std::string_view(utf8).substr(0, end));
        direct |= 1u << f;
        continue;
      }
    }
    const std::size_t whole = person.wholeSizes[static_cast<std::size_t>(f)];
    std::string& fitted = fitted_[static_cast<std::size_t>(f)];
    ConvertValue(field, utf8, text_, changes, whole, fitted);
    FitToWidth(field, utf8, fitted, text_, changes, whole);
  }
  // Further values: behind the first where they fit, reported either way.
  for (const ExtraValue& extra : person.extras) {
    extraChanges_.clear();
    ChangeList extraChanges(extraChanges_);
    ConvertValue(extra.field, extra.value, text_, extraChanges, 0, value_);
    std::string& into = fitted_[static_cast<std::size_t>(extra.field)];
    const FieldInfo& info = InfoOf(extra.field);
    line_.assign(info.name);
    if (extra.joinable && !into.empty() && into.size() + 2 + value_.size() <= static_cast<std::size_t>(info.width)) {
      into += ", ";
      into += value_;
      line_ += ": ";
      AppendQuotedForReport(line_, extra.value);
      line_ += " (";
      line_ += extra.source;
      line_ += ") joined to the first value: ";
      utf8_.clear();
      AppendStoredToUtf8(utf8_, into, text_);
      AppendQuotedForReport(line_, utf8_);
      changes.add(line_);
      for (const std::string& change : extraChanges_) changes.add(change);
    } else {
      line_ += ": another value not imported";
      if (extra.joinable) line_ += " (no room)";
      line_ += ": ";
      AppendQuotedForReport(line_, extra.value);
      line_ += " (";
      line_ += extra.source;
      line_ += ')';
      changes.add(line_);
    }
  }
  for (int f = 0; f < kPersonFieldCount; ++f)
    if ((direct >> f & 1u) == 0) Put(FieldOf(record, f), fitted_[static_cast<std::size_t>(f)]);
}

// ---- The dry run's lines, and bytes that are not UTF-8 ----------------------

// A field without the blanks, tabs and NULs around it.
template <std::size_t N>
std::string_view Trimmed(const std::array<char, N>& field) {
  std::string_view text(field.data(), N);
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\0'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// The dry run's line for a record, appended to `out`.
void AppendSummary(std::string& out, const PersonRecord& r, TextConverter& text) {
  AppendStoredToUtf8(out, Trimmed(r.name), text);
  out += " | ";
  AppendStoredToUtf8(out, Trimmed(r.street), text);
  out += " | ";
  AppendStoredToUtf8(out, Trimmed(r.city), text);
  out += ' ';
  AppendStoredToUtf8(out, Trimmed(r.state), text);
  out += ' ';
  AppendStoredToUtf8(out, Trimmed(r.zip), text);
  out += '\n';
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
    // ASCII eight bytes at a time.
    for (uint64_t word = 0; at + 8 <= bytes.size(); at += 8) {
      std::memcpy(&word, bytes.data() + at, 8);
      if ((word & 0x8080808080808080u) != 0) break;
    }
    if (at >= bytes.size()) break;
    const auto c = static_cast<unsigned char>(bytes[at]);
    if (c < 0x80) {
      ++at;
      continue;
    }
    std::size_t length = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    bool ok = length > 0 && at + length <= bytes.size();
    for (std::size_t k = 1; ok && k < length; ++k) ok = (static_cast<unsigned char>(bytes[at + k]) & 0xC0) == 0x80;
    if (ok && length == 3) {
      const auto second = static_cast<unsigned char>(bytes[at + 1]);
      ok = !(c == 0xE0 && second < 0xA0) && !(c == 0xED && second >= 0xA0);
    }
    if (ok && length == 4) {
      const auto second = static_cast<unsigned char>(bytes[at + 1]);
      ok = !(c == 0xF0 && second < 0x90) && !(c == 0xF4 && second >= 0x90);
    }
    if (ok) {
      at += length;
      continue;
    }
    if (!vcard) return at;
    const std::size_t start = bytes.find_last_of("\r\n", at) == std::string_view::npos ? 0 : bytes.find_last_of("\r\n", at) + 1;
    const std::size_t colon = bytes.find(':', start);
    std::string head(bytes.substr(start, colon == std::string_view::npos ? 0 : colon - start));
    for (char& h : head) h = static_cast<char>(std::toupper(static_cast<unsigned char>(h)));
    if (colon == std::string_view::npos || colon > at || head.find("CHARSET=") == std::string::npos) return at;
    const std::size_t next = bytes.find_first_of("\r\n", at);
    at = next == std::string_view::npos ? bytes.size() : next;
  }
  return std::string_view::npos;
}

}  // namespace

// ---- Decoding, reading, converting, appending -------------------------------

std::string DecodeImportBytes(std::string& bytes, const std::string& encoding, bool& decoded) {
  decoded = false;
  std::string from = encoding;
  std::string_view input(bytes);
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
    if (utf8.rfind("\xEF\xBB\xBF", 0) == 0) utf8.erase(0, 3);
    bytes = std::move(utf8);
    decoded = true;
    return {};
  }
  const std::size_t bad = FirstNonUtf8(bytes, LooksLikeVcard(bytes));
  if (bad != std::string_view::npos) {
    std::string error = "line " + std::to_string(LineOfOffset(bytes, bad)) +
                        " is not UTF-8; name the file's character set with --encoding NAME";
    std::string probe;
    if (CharsetToUtf8("WINDOWS-1252", bytes, probe)) error += " (it reads as --encoding windows-1252)";
    return error + "; nothing was imported";
  }
  return {};
}

ImportReading ReadImportFile(std::string_view bytes, const std::vector<ColumnMapping>& mappings) {
  ImportReading reading;
  reading.error = ReadImportFile(bytes, ReadOptions{mappings, false}, reading);
  return reading;
}

std::string ReadImportFile(std::string_view bytes, const ReadOptions& options, ImportSink& sink) {
  if (LooksLikeVcard(bytes)) return ReadVcard(bytes, options, sink);
  return ReadCsv(bytes, options, sink);
}

ConvertedPerson ConvertPerson(const ImportedPerson& person) {
  TextConverter text;
  return ConvertPerson(person, text);
}

ConvertedPerson ConvertPerson(const ImportedPerson& person, TextConverter& text) {
  ConvertedPerson out;
  ChangeList changes(out.changes);
  PersonConverter(text).convert(person, out.record, changes);
  return out;
}

std::string DuplicateKey(const PersonRecord& record) {
  std::string key;
  AppendDuplicateKey(key, record);
  return key;
}

void AppendDuplicateKey(std::string& key, const PersonRecord& record) {
  auto add = [&](const std::array<char, 30>& whole) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\0'; };  // as Trim has them
    std::string_view field(whole.data(), whole.size());
    while (!field.empty() && blank(field.front())) field.remove_prefix(1);
    while (!field.empty() && blank(field.back())) field.remove_suffix(1);
    // Eight bytes at a time: A-Z in lower case, and a hard blank inside a
    // family name as the blank it shows as.
    static_assert(kHardBlank == '\xFF');
    constexpr uint64_t kOnes = 0x0101010101010101u, kHighs = 0x8080808080808080u, kLows = ~kHighs;
    char folded[64] = {};
    std::memcpy(folded, whole.data(), whole.size());
    for (std::size_t at = 0; at < 32; at += 8) {
      uint64_t x = 0;
      std::memcpy(&x, folded + at, 8);
      const uint64_t low = x & kLows;
      const uint64_t upper = (low + kOnes * (0x80 - 'A')) & ~(low + kOnes * (0x80 - 'Z' - 1)) & ~x & kHighs;
      const uint64_t notX = ~x;
      const uint64_t hard = ~(((notX & kLows) + kLows) | notX) & kHighs;  // the bytes that are 0xFF
      x = ((x | upper >> 2) & ~((hard >> 7) * 0xFF)) | (hard >> 7) * ' ';
      std::memcpy(folded + at, &x, 8);
    }
    // Copied in whole words, then cut to the field's length.
    const std::size_t at = key.size();
    key.resize(at + 32);
    std::memcpy(key.data() + at, folded + (field.data() - whole.data()), 32);
    key.resize(at + field.size());
  };
  add(record.name);
  key += '\n';
  add(record.street);
}

FileOutcome AppendRecipients(int count, const std::vector<PersonRecord>& records) {
  std::string index;
  return AppendRecipients(count, records, index);
}

FileOutcome AppendRecipients(int count, const std::vector<PersonRecord>& records, std::string& index) {
  if (records.empty()) return {};
  // The records side by side are the bytes recip.dat holds.
  static_assert(sizeof(PersonRecord) == kPersonRecordSize && alignof(PersonRecord) == 1);
  const std::string_view data(reinterpret_cast<const char*>(records.data()), records.size() * sizeof(PersonRecord));
  index.clear();
  index.reserve(records.size() * kRecipientIndexRecordSize);
  for (const PersonRecord& r : records) index.append(r.name.data(), r.name.size());
  // From the note on, a kill leaves the old files at the next start; while
  // it stays, the next start takes the records back out.
  if (int e = NoteImport(FileLength(kRecipientFile), FileLength(kRecipientIndexFile))) return {e, kImportNoteFile};
  const FileOutcome outcome = WriteRecipientRecords(count + 1, data, index, [] {
    const int e = ForgetImport();
    return e == 0 ? FileOutcome{} : FileOutcome{e, kImportNoteFile};
  });
  if (!outcome.ok()) RecoverInterruptedImport();  // the note goes only once both files are back
  return outcome;
}

namespace {

// ---- The import subcommand --------------------------------------------------

// The report lines, written in large pieces.
class Report {
 public:
  explicit Report(std::ostream& err) : err_(err) {}
  ~Report() { flush(); }
  Report(const Report&) = delete;
  Report& operator=(const Report&) = delete;
  // Whoever wrote the line, no control from a file reaches the terminal.
  void line(std::string_view text) { line({}, text); }
  // A line of two parts: where, and what.
  void line(std::string_view where, std::string_view text) {
    AppendEscapedForTerminal(buffer_, where);
    lineAfter(text);
  }
  // A line after `where`, escaped already.
  void lineAt(std::string_view escapedWhere, std::string_view text) {
    buffer_ += escapedWhere;
    lineAfter(text);
  }
  void lineAfter(std::string_view text) {
    AppendEscapedForTerminal(buffer_, text);
    buffer_ += '\n';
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

// The duplicate keys met so far and where each was met first: the keys end
// to end, what is known of each in the order met, and a table of slots that
// finds them by hash, so that a key costs no allocation. The table is made
// for all the records there can be, small enough to stay in the cache; its
// pages are zero until a slot on them is taken.
class KnownRecipients {
 public:
  KnownRecipients() : slots_(static_cast<Slot*>(std::calloc(kSlots, sizeof(Slot)))) {
    if (slots_ == nullptr) throw std::bad_alloc();
    entries_.reserve(kMostKeys);
    keys_.reserve(kMostKeys * 24);
  }
  ~KnownRecipients() { std::free(slots_); }
  KnownRecipients(const KnownRecipients&) = delete;
  KnownRecipients& operator=(const KnownRecipients&) = delete;

  static std::size_t Hash(std::string_view key) { return std::hash<std::string_view>{}(key); }
  // Asks for the slot of a key's hash ahead of its search.
  void expect(std::size_t hash) const { __builtin_prefetch(&slots_[hash & (kSlots - 1)]); }
  // Where `key` (of `hash`) was met first, or nullptr when it is new: then
  // it is kept as met at `origin`. At most kMostKeys keys are kept.
  const Origin* find(std::string_view key, std::size_t hash, Origin origin) {
    const auto tag = static_cast<uint16_t>(hash >> 48);
    std::size_t at = hash & (kSlots - 1);
    for (; slots_[at].entry != 0; at = (at + 1) & (kSlots - 1)) {
      if (slots_[at].tag != tag) continue;
      const Entry& e = entries_[slots_[at].entry - 1u];
      if (std::string_view(keys_).substr(e.offset, e.size) == key) return &e.origin;
    }
    if (entries_.size() == kMostKeys) return nullptr;  // never so many: the record limit stops the import first
    entries_.push_back(Entry{static_cast<uint32_t>(keys_.size()), static_cast<uint32_t>(key.size()), origin});
    keys_.append(key);
    slots_[at] = Slot{tag, static_cast<uint16_t>(entries_.size())};
    return nullptr;
  }
  const Origin* find(std::string_view key, Origin origin) { return find(key, Hash(key), origin); }

 private:
  // Four bytes, so that the whole table stays near in the cache.
  struct Slot {
    uint16_t tag;    // the top bits of the key's hash
    uint16_t entry;  // 1 + the index in entries_; 0: a free slot
  };
  struct Entry {
    uint32_t offset;  // of the key in keys_
    uint32_t size;
    Origin origin;
  };
  // Every stored and every new record, and the one found over the limit.
  static constexpr std::size_t kMostKeys = static_cast<std::size_t>(kMaxRecordCount) + 1;
  // Twice the keys there can be, so that a search meets a free slot soon.
  static constexpr std::size_t kSlots = 1u << 16;
  static_assert(kSlots >= 2 * kMostKeys && kMostKeys < 0xFFFF);
  Slot* slots_;
  std::vector<Entry> entries_;
  std::string keys_;
};

// Takes each person of one file as it is read: converted, reported, checked
// against the recipients known so far, kept while there is room.
class Intake final : public ImportSink, private Changes {
 public:
  Intake(const ImportOptions& options, int room, Report& report, KnownRecipients& known,
         std::vector<PersonRecord>& added, TextConverter& text)
      : options_(options), room_(room), report_(report), known_(known), added_(added), text_(text), converter_(text) {}
  void startFile(int file) { file_ = file; }
  bool person(ImportedPerson&& person) override {
    line_ = person.line;
    prefix_.clear();
    converter_.convert(person, record_, *this);
    key_.clear();
    AppendDuplicateKey(key_, record_);
    const std::size_t hash = KnownRecipients::Hash(key_);
    known_.expect(hash);  // while the notes are reported
    for (const std::string& note : person.notes) report_.lineAt(where(), note);
    const Origin* first = known_.find(key_, hash, Origin{file_, person.line});
    if (first != nullptr && !options_.allowDuplicates) {
      const Origin& o = *first;
      const std::string other = o.file < 0 ? "recipient " + std::to_string(o.line)
                                           : options_.files[static_cast<std::size_t>(o.file)] + " line " + std::to_string(o.line);
      report_.lineAt(where(), "duplicate of " + other + " (same name and street), skipped: " +
                                QuotedForReport(StoredToUtf8(Trimmed(record_.name), text_)));
      ++duplicates;
      return true;
    }
    if (static_cast<int>(added_.size()) >= room_) {
      overLimitAt = where();
      return false;
    }
    added_.push_back(record_);
    return true;
  }
  void note(std::string text) override { report_.line(options_.files[static_cast<std::size_t>(file_)] + ": ", text); }

  int duplicates = 0;
  std::string overLimitAt;  // where the first recipient with no room was read

 private:
  // A change of the person being taken, as a line of the report.
  void add(std::string_view change) override { report_.lineAt(where(), change); }
  // "people.csv: line 7: ", made for the person's first report line, escaped.
  const std::string& where() {
    if (prefix_.empty()) {
      AppendEscapedForTerminal(prefix_, options_.files[static_cast<std::size_t>(file_)]);
      prefix_ += ": line ";
      prefix_ += std::to_string(line_);
      prefix_ += ": ";
    }
    return prefix_;
  }

  const ImportOptions& options_;
  int room_;
  Report& report_;
  KnownRecipients& known_;
  std::vector<PersonRecord>& added_;
  TextConverter& text_;
  PersonConverter converter_;
  int file_ = 0;
  int line_ = 0;
  PersonRecord record_{};
  std::string prefix_, key_;
};

}  // namespace

int ImportCommand(const ImportOptions& options, std::ostream& out, std::ostream& err) {
  // Every file is read and decoded before anything else happens.
  std::vector<std::string> texts;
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
  if (int status = PrepareRecipientFiles(options.dryRun, count, err); status != kExitOk) return status;
  std::string stored;
  if (count > 0) {
    if (int e = ReadRecords(kRecipientFile, kPersonRecordSize, count, stored)) {
      err << "penwright: " << kRecipientFile << ": " << ReasonOfErrno(e) << "\n";
      return kExitFileError;
    }
  }
  KnownRecipients known;  // duplicate key -> where it is
  std::string key;
  for (int n = 1; n <= count; ++n) {
    const PersonRecord r = PersonFromBytes(RecordAt(stored, n, kPersonRecordSize));
    key.clear();
    AppendDuplicateKey(key, r);
    known.find(key, Origin{-1, n});
  }
  stored.clear();

  TextConverter text;
  Report report(err);
  std::vector<PersonRecord> added;
  // Room for every record there is room for: pages are only taken as
  // records fill them, and the records never move.
  added.reserve(static_cast<std::size_t>(kMaxRecordCount - count));
  Intake intake(options, kMaxRecordCount - count, report, known, added, text);
  for (std::size_t k = 0; k < texts.size(); ++k) {
    intake.startFile(static_cast<int>(k));
    const std::string error = ReadImportFile(texts[k], ReadOptions{options.mappings, options.strict, decoded[k]}, intake);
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
    // The file's text is done with; the last one's room is taken again for the index.
    if (k + 1 < texts.size()) std::string().swap(texts[k]);
  }

  const int duplicates = intake.duplicates;
  const std::string skipped = duplicates > 0 ? ", " + std::to_string(duplicates) + " duplicates skipped" : "";
  if (options.dryRun) {
    // The list goes out in large pieces.
    std::string list;
    for (const PersonRecord& r : added) {
      AppendSummary(list, r, text);
      if (list.size() > (1u << 16)) {
        out.write(list.data(), static_cast<std::streamsize>(list.size()));
        list.clear();
      }
    }
    out.write(list.data(), static_cast<std::streamsize>(list.size()));
    report.line(Recipients(added.size()) + " would be added" + skipped + " (dry run: nothing written)");
    return kExitOk;
  }
  report.flush();
  std::string none;
  if (FileOutcome outcome = AppendRecipients(count, added, texts.empty() ? none : texts.back()); !outcome.ok()) {
    err << "penwright: " << outcome.file << ": " << ReasonOfErrno(outcome.error) << "; nothing was imported\n";
    return kExitFileError;
  }
  report.line(Recipients(added.size()) + " added" + skipped);
  return kExitOk;
}
