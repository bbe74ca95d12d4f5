#include "app/interchange/import_csv.h"

#include <csv.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <memory>
#include <span>

#include "app/interchange/outside_text.h"
#include "app/interchange/person_names.h"

namespace {

// ---- The header's names -----------------------------------------------------

// Header names reduced to lower-case letters and digits, and where they go.
struct Synonym {
  std::string_view key;
  ColumnTarget target;
};
constexpr Synonym kSynonyms[] = {
    {"name", ColumnTarget::FullName},        {"fullname", ColumnTarget::FullName},
    {"displayname", ColumnTarget::FullName}, {"contactname", ColumnTarget::FullName},
    {"namelastfirst", ColumnTarget::Name},   {"lastfirst", ColumnTarget::Name},
    {"lastname", ColumnTarget::LastName},    {"familyname", ColumnTarget::LastName},
    {"surname", ColumnTarget::LastName},     {"firstname", ColumnTarget::FirstName},
    {"givenname", ColumnTarget::FirstName},  {"forename", ColumnTarget::FirstName},
    {"middlename", ColumnTarget::MiddleName}, {"additionalname", ColumnTarget::MiddleName},
    {"phone", ColumnTarget::Phone},          {"telephone", ColumnTarget::Phone},
    {"telephonenumber", ColumnTarget::Phone}, {"mobile", ColumnTarget::Phone},
    {"phonenumber", ColumnTarget::Phone},    {"tel", ColumnTarget::Phone},
    {"homephone", ColumnTarget::Phone},      {"homephone2", ColumnTarget::Phone},
    {"mobilephone", ColumnTarget::Phone},    {"mobilenumber", ColumnTarget::Phone},
    {"cell", ColumnTarget::Phone},           {"cellphone", ColumnTarget::Phone},
    {"cellular", ColumnTarget::Phone},       {"businessphone", ColumnTarget::Phone},
    {"businessphone2", ColumnTarget::Phone}, {"primaryphone", ColumnTarget::Phone},
    {"otherphone", ColumnTarget::Phone},     {"carphone", ColumnTarget::Phone},
    {"companymainphone", ColumnTarget::Phone}, {"workphone", ColumnTarget::Phone},
    {"note", ColumnTarget::Note1},           {"notes", ColumnTarget::Note1},
    {"note1", ColumnTarget::Note1},          {"comment", ColumnTarget::Note1},
    {"comments", ColumnTarget::Note1},       {"note2", ColumnTarget::Note2},
};

// The parts of an address, after the group that may start the header
// ("Home", "Business", "Address 1 - ").
constexpr Synonym kAddressWords[] = {
    {"street", ColumnTarget::Street},          {"streetaddress", ColumnTarget::Street},
    {"address", ColumnTarget::Street},         {"address1", ColumnTarget::Street},
    {"addressline1", ColumnTarget::Street},    {"street1", ColumnTarget::Street},
    {"street2", ColumnTarget::Street2},        {"street3", ColumnTarget::Street2},
    {"address2", ColumnTarget::Street2},       {"address3", ColumnTarget::Street2},
    {"addressline2", ColumnTarget::Street2},   {"addressline3", ColumnTarget::Street2},
    {"extendedaddress", ColumnTarget::Street2}, {"city", ColumnTarget::City},
    {"town", ColumnTarget::City},              {"citytown", ColumnTarget::City},
    {"locality", ColumnTarget::City},          {"state", ColumnTarget::State},
    {"region", ColumnTarget::State},           {"province", ColumnTarget::State},
    {"stateprovince", ColumnTarget::State},    {"zip", ColumnTarget::Zip},
    {"zipcode", ColumnTarget::Zip},            {"postalcode", ColumnTarget::Zip},
    {"postcode", ColumnTarget::Zip},           {"zippostalcode", ColumnTarget::Zip},
    {"country", ColumnTarget::Country},        {"countryregion", ColumnTarget::Country},
    {"pobox", ColumnTarget::PoBox},            {"postofficebox", ColumnTarget::PoBox},
};
constexpr std::string_view kAddressGroups[] = {"home", "business", "work", "other", "postal", "mailing"};

struct FieldName {
  std::string_view name;
  ColumnTarget target;
};
constexpr FieldName kFieldNames[] = {
    {"fullname", ColumnTarget::FullName}, {"name", ColumnTarget::Name},     {"lastname", ColumnTarget::LastName},
    {"firstname", ColumnTarget::FirstName}, {"street", ColumnTarget::Street}, {"city", ColumnTarget::City},
    {"state", ColumnTarget::State},       {"zip", ColumnTarget::Zip},       {"phone", ColumnTarget::Phone},
    {"note1", ColumnTarget::Note1},       {"note2", ColumnTarget::Note2},   {"ignore", ColumnTarget::Ignore},
};

std::string HeaderKey(std::string_view header) {
  std::string key;
  for (unsigned char c : header)
    if (std::isalnum(c)) key += static_cast<char>(std::tolower(c));
  return key;
}

std::optional<ColumnTarget> Find(std::span<const Synonym> table, std::string_view key) {
  for (const Synonym& s : table)
    if (s.key == key) return s.target;
  return std::nullopt;
}

bool IsAddressPart(ColumnTarget t) {
  return t == ColumnTarget::Street || t == ColumnTarget::Street2 || t == ColumnTarget::City ||
         t == ColumnTarget::State || t == ColumnTarget::Zip || t == ColumnTarget::Country || t == ColumnTarget::PoBox;
}

bool IsNamePart(ColumnTarget t) {
  return t == ColumnTarget::FullName || t == ColumnTarget::Name || t == ColumnTarget::LastName ||
         t == ColumnTarget::FirstName || t == ColumnTarget::MiddleName;
}

// A header's target and, for a part of an address, the address it belongs
// to ("" for the plain one, "home", "address2" ...).
struct ColumnKind {
  ColumnTarget target;
  std::string group;
};

std::optional<ColumnKind> KindOfHeader(std::string_view header) {
  const std::string key = HeaderKey(header);
  if (std::optional<ColumnTarget> t = Find(kSynonyms, key)) return ColumnKind{*t, ""};
  if (std::optional<ColumnTarget> t = Find(kAddressWords, key)) return ColumnKind{*t, ""};
  for (std::string_view group : kAddressGroups) {
    if (key.rfind(group, 0) != 0) continue;
    if (std::optional<ColumnTarget> t = Find(kAddressWords, std::string_view(key).substr(group.size())))
      return ColumnKind{*t, std::string(group)};
  }
  // "Address 1 - Street", "Address 2 - City": numbered addresses.
  if (key.rfind("address", 0) == 0) {
    std::size_t end = 7;
    while (end < key.size() && std::isdigit(static_cast<unsigned char>(key[end]))) ++end;
    if (end > 7)
      if (std::optional<ColumnTarget> t = Find(kAddressWords, std::string_view(key).substr(end)))
        return ColumnKind{*t, key.substr(0, end)};
  }
  // "Phone 1 - Value", "Phone 2 - Value".
  if (key.rfind("phone", 0) == 0 && key.size() > 10 && key.ends_with("value")) {
    const std::string_view digits = std::string_view(key).substr(5, key.size() - 10);
    if (std::all_of(digits.begin(), digits.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
      return ColumnKind{ColumnTarget::Phone, ""};
  }
  return std::nullopt;
}

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// ---- Reading the rows -------------------------------------------------------

// A row of the file with the line it starts on. Rows are read into the same
// strings again and again: the row's values end to end in the first `used`
// bytes of `text`, value k from values[k - 1].end (0 for the first) up to
// values[k].end; `count` of them are this row's.
struct CsvRow {
  struct Value {
    std::size_t end;
    std::size_t size;  // the length the file gave it (each is kept to kLongestKeptValue bytes)
  };
  int line = 0;
  std::string text;
  std::size_t used = 0;
  std::vector<Value> values;
  std::size_t count = 0;
  std::string_view operator[](std::size_t k) const {
    if (k >= count) return {};
    const std::size_t start = k == 0 ? 0 : values[k - 1].end;
    return std::string_view(text.data() + start, values[k].end - start);
  }
  std::size_t sizeInFile(std::size_t k) const { return k < count ? values[k].size : 0; }
  void clear() {
    count = 0;
    used = 0;
  }
  void add(const char* data, std::size_t size, std::size_t whole) {
    if (count == values.size()) values.emplace_back();
    if (used + size > text.size()) text.resize(std::max(2 * text.size(), used + size + 256));
    if (size > 0) std::memcpy(text.data() + used, data, size);
    used += size;
    values[count++] = Value{used, whole};
  }
};

struct ParseState {
  std::vector<CsvRow> rows;  // rows[0, ready) have ended since the sink last took them
  std::size_t ready = 0;
  bool inRow = false;
  int rowStartLine = 1;  // the line at whose start the parser last stood between rows
  CsvRow& current() {
    if (rows.size() <= ready) rows.resize(ready + 1);
    return rows[ready];
  }
  void clearCurrent() {
    current().clear();
    inRow = false;
  }
};

void OnField(void* data, std::size_t size, void* state) {
  auto& s = *static_cast<ParseState*>(state);
  CsvRow& row = s.current();
  if (!s.inRow) {
    row.line = s.rowStartLine;
    row.clear();
    s.inRow = true;
  }
  if (data == nullptr) size = 0;
  const std::size_t whole = size;
  if (size > kLongestKeptValue) {  // never inside a UTF-8 sequence
    std::size_t keep = kLongestKeptValue;
    while (keep > 0 && (static_cast<const unsigned char*>(data)[keep] & 0xC0) == 0x80) --keep;
    size = keep;
  }
  row.add(static_cast<const char*>(data), size, whole);
}

void OnRowEnd(int, void* state) {
  auto& s = *static_cast<ParseState*>(state);
  CsvRow& row = s.current();
  if (!s.inRow) row.line = s.rowStartLine, row.clear();
  ++s.ready;
  s.inRow = false;
}

int OnlyBlankIsSpace(unsigned char c) { return c == ' ' ? 1 : 0; }

// A libcsv parser, strict (a quote after a closing quote is an error, which
// the reader turns into a report) or lenient (a quote inside an unquoted
// value is an ordinary character).
constexpr std::size_t kFieldGrowth = 1 << 20;

class Parser {
 public:
  // `tabs`: the text holds a TAB, which must not be taken for a blank.
  Parser(char delimiter, bool strict, bool tabs) : delimiter_(delimiter), strict_(strict), tabs_(tabs) { reset(); }
  ~Parser() { csv_free(&p_); }
  Parser(const Parser&) = delete;
  Parser& operator=(const Parser&) = delete;
  void reset() {
    if (ready_) csv_free(&p_);
    ready_ = csv_init(&p_, static_cast<unsigned char>(CSV_APPEND_NULL | (strict_ ? CSV_STRICT : 0))) == 0;
    if (!ready_) return;
    csv_set_delim(&p_, static_cast<unsigned char>(delimiter_));
    // libcsv's own test takes TAB for a blank as well; with no TAB in the
    // text it is the same test, made without a call for every byte.
    if (tabs_) csv_set_space_func(&p_, OnlyBlankIsSpace);
    // The parser grows a field's buffer by this much at a time, each growth a
    // realloc: its 128 bytes make a value of megabytes cost a copy per 128.
    csv_set_blk_size(&p_, kFieldGrowth);
  }
  bool ready() const { return ready_; }
  std::size_t parse(std::string_view chunk, ParseState& state) {
    return csv_parse(&p_, chunk.data(), chunk.size(), OnField, OnRowEnd, &state);
  }
  void finish(ParseState& state) { csv_fini(&p_, OnField, OnRowEnd, &state); }
  bool betweenRows() const { return p_.pstate == 0; }
  // libcsv's parser states: 2 is inside a field, 3 just after a quote in a
  // quoted one; quoted there means the closing quote has not come.
  bool insideQuotes() const { return p_.quoted != 0 && (p_.pstate == 2 || p_.pstate == 3); }
  bool afterClosingQuote() const { return p_.quoted != 0 && p_.pstate == 3; }
  int error() const { return csv_error(const_cast<csv_parser*>(&p_)); }

 private:
  csv_parser p_{};
  char delimiter_;
  bool strict_;
  bool tabs_;
  bool ready_ = false;
};

// The end of the line at `at`: after its LF, CR or CR LF.
std::size_t LineEnd(std::string_view bytes, std::size_t at) {
  const char* start = bytes.data() + at;
  const std::size_t left = bytes.size() - at;
  const auto* lf = static_cast<const char*>(std::memchr(start, '\n', left));
  const std::size_t span = lf == nullptr ? left : static_cast<std::size_t>(lf - start);
  if (const auto* cr = static_cast<const char*>(std::memchr(start, '\r', span)); cr != nullptr) {
    const std::size_t end = static_cast<std::size_t>(cr - bytes.data()) + 1;
    return end < bytes.size() && bytes[end] == '\n' ? end + 1 : end;
  }
  return lf == nullptr ? bytes.size() : at + span + 1;
}

// Where the rows go as they are read; false stops the reading.
class RowSink {
 public:
  virtual ~RowSink() = default;
  virtual bool row(const CsvRow& row) = 0;
};

std::string LineText(std::string_view bytes, std::size_t at) {
  std::size_t end = bytes.find_first_of("\r\n", at);
  if (end == std::string_view::npos) end = bytes.size();
  return std::string(bytes.substr(at, end - at));
}

// Feeds the file line by line (LF, CR LF or CR alone ends a line) so that
// every row knows the line it starts on. Returns an error text, empty on
// success.
std::string ParseRows(std::string_view bytes, char delimiter, bool strict, RowSink& sink, ImportSink& notes) {
  const bool tabs = bytes.find('\t') != std::string_view::npos;
  Parser careful(delimiter, true, tabs);
  Parser lenient(delimiter, false, tabs);
  if (!careful.ready() || !lenient.ready()) return "out of memory";
  Parser* parser = &careful;
  ParseState state;
  int line = 1;
  std::size_t at = 0;
  std::size_t rowStart = 0;  // offset of the line the row being read starts on
  while (at < bytes.size()) {
    const std::size_t end = LineEnd(bytes, at);
    if (parser->betweenRows()) state.rowStartLine = line, rowStart = at;
    const std::string_view chunk = bytes.substr(at, end - at);
    if (parser->parse(chunk, state) != chunk.size()) {
      if (parser->error() != CSV_EPARSE) return csv_strerror(parser->error());
      const int rowLine = state.rowStartLine;
      state.clearCurrent();
      if (parser->afterClosingQuote()) {
        const std::string text = "line " + std::to_string(rowLine) + ": text after the closing quote of a value";
        if (strict) return text;
        notes.note(text + ", row skipped: " + QuotedForReport(LineText(bytes, at)));
        careful.reset();
        at = end;
        ++line;
        continue;
      }
      // A quote inside a value that did not start with one: the row is read
      // again from its start taking it as an ordinary character.
      careful.reset();
      parser = &lenient;
      lenient.reset();
      at = rowStart;
      line = rowLine;
      continue;
    }
    at = end;
    ++line;
    if (state.ready == 0) continue;
    for (std::size_t k = 0; k < state.ready; ++k)
      if (!sink.row(state.rows[k])) return {};
    if (parser == &lenient) {
      parser = &careful;
      careful.reset();
    }
    state.ready = 0;
  }
  if (parser->betweenRows()) state.rowStartLine = line;
  if (parser->insideQuotes() && !parser->afterClosingQuote()) {
    const int after = line - 1 - state.rowStartLine;
    return "line " + std::to_string(state.rowStartLine) + ": a quoted value is never closed" +
           (after > 0 ? "; it takes in the " + std::to_string(after) + (after == 1 ? " line" : " lines") +
                            " after it, which may be rows of their own"
                      : "");
  }
  parser->finish(state);
  for (std::size_t k = 0; k < state.ready; ++k)
    if (!sink.row(state.rows[k])) return {};
  return {};
}

// ---- Planning the columns ---------------------------------------------------

bool Blank(std::string_view v) {
  for (char c : v)
    if (c != ' ' && c != '\t') return false;
  return true;
}

bool AllEmpty(const CsvRow& row) {
  for (std::size_t k = 0; k < row.count; ++k)
    if (!Blank(row[k])) return false;
  return true;
}

// Which columns feed each target, in column order.
struct PlannedColumn {
  std::size_t column;
  ColumnTarget target;
  std::string group;  // for a part of an address
};

struct ColumnPlan {
  std::vector<std::string> header;
  std::vector<std::string> sources;  // by column: "column \"Mobile Phone\"", for the report
  std::vector<PlannedColumn> columns;
  std::vector<std::string> groups;  // address groups, in the order their first column comes
  // The columns of each kind, in column order: those of a name in parts (a
  // stored name, the last, first or middle name), of a full name, of the
  // other fields, and of each address group's parts.
  std::vector<PlannedColumn> nameParts, fullNames, otherFields;
  std::vector<std::vector<PlannedColumn>> groupParts;
  std::optional<ColumnTarget> countryTo, poBoxTo;  // where a --map sends them
};

std::string PlanColumns(const std::vector<std::string>& header, const std::vector<ColumnMapping>& overrides,
                        ColumnPlan& plan, ImportSink& notes) {
  plan.header = header;
  for (const std::string& h : header) plan.sources.push_back("column " + QuotedForReport(h));
  std::vector<std::optional<ColumnKind>> kinds(header.size());
  for (std::size_t c = 0; c < header.size(); ++c) kinds[c] = KindOfHeader(header[c]);
  for (const ColumnMapping& m : overrides) {
    bool found = false;
    for (std::size_t c = 0; c < header.size(); ++c) {
      if (Lower(TrimBlanks(header[c])) != Lower(TrimBlanks(m.column))) continue;
      kinds[c] = ColumnKind{m.target, ""};
      found = true;
    }
    if (found) continue;
    const std::string key = HeaderKey(m.column);
    if (key == "country") plan.countryTo = m.target;
    else if (key == "pobox") plan.poBoxTo = m.target;
    else return "no column \"" + m.column + "\" to map";
  }
  bool anyName = false;
  std::string unknown;
  for (std::size_t c = 0; c < header.size(); ++c) {
    if (!kinds[c]) {
      if (!TrimBlanks(header[c]).empty()) unknown += (unknown.empty() ? "" : ", ") + QuotedForReport(header[c]);
      continue;
    }
    if (kinds[c]->target == ColumnTarget::Ignore) continue;
    anyName = anyName || IsNamePart(kinds[c]->target);
    if (IsAddressPart(kinds[c]->target) &&
        std::find(plan.groups.begin(), plan.groups.end(), kinds[c]->group) == plan.groups.end())
      plan.groups.push_back(kinds[c]->group);
    plan.columns.push_back({c, kinds[c]->target, kinds[c]->group});
  }
  plan.groupParts.resize(plan.groups.size());
  for (const PlannedColumn& c : plan.columns) {
    PersonField field;
    if (c.target == ColumnTarget::FullName) plan.fullNames.push_back(c);
    else if (IsNamePart(c.target)) plan.nameParts.push_back(c);
    else if (!IsAddressPart(c.target) && FieldOfTarget(c.target, field) && field != PersonField::Name)
      plan.otherFields.push_back(c);
    if (IsAddressPart(c.target))
      plan.groupParts[static_cast<std::size_t>(
                          std::find(plan.groups.begin(), plan.groups.end(), c.group) - plan.groups.begin())]
          .push_back(c);
  }
  if (!anyName)
    return "no column gives the recipients' names (such as \"Name\", \"Last name\" or \"First name\"; "
           "--map COLUMN=name names one); nothing was imported";
  if (!unknown.empty()) notes.note("columns not imported: " + unknown);
  return {};
}

// ---- Building the people ----------------------------------------------------

// Same words in any order and case: "John Smith" and "Smith John".
std::string NameWords(std::string_view name) {
  std::vector<std::string> words;
  std::string word;
  auto endWord = [&] {
    if (!word.empty()) words.push_back(Lower(word));
    word.clear();
  };
  for (std::size_t k = 0; k < name.size(); ++k) {
    const char c = name[k];
    if (c == ' ' || c == '\t' || c == ',') {
      endWord();
    } else if (c == '\xC2' && k + 1 < name.size() && name[k + 1] == '\xA0') {  // a hard blank
      endWord();
      ++k;
    } else {
      word += c;
    }
  }
  endWord();
  std::sort(words.begin(), words.end());
  std::string out;
  for (const std::string& w : words) out += w + ' ';
  return out;
}

// Where a further value came from, spelt out only when one is kept.
struct Source {
  const ColumnPlan* plan = nullptr;
  std::size_t column = 0;
  const char* text = nullptr;  // instead of a column
  std::string_view spelt() const { return text != nullptr ? std::string_view(text) : std::string_view(plan->sources[column]); }
};

// The notes and further values of a person made again for every row, in
// the strings of the rows before.
class Recycled {
 public:
  // Empties the person's notes and further values, keeping their room.
  void take(ImportedPerson& p) {
    for (std::string& n : p.notes) notes_.push_back(std::move(n));
    p.notes.clear();
    for (ExtraValue& e : p.extras) extras_.push_back(std::move(e));
    p.extras.clear();
  }
  // A new empty note of the person.
  std::string& note(ImportedPerson& p) {
    p.notes.emplace_back();
    if (!notes_.empty()) {
      p.notes.back().swap(notes_.back());
      notes_.pop_back();
      p.notes.back().clear();
    }
    return p.notes.back();
  }
  void extra(ImportedPerson& p, PersonField field, std::string_view value, std::string_view source, bool joinable) {
    p.extras.emplace_back();
    ExtraValue& e = p.extras.back();
    if (!extras_.empty()) {
      e = std::move(extras_.back());
      extras_.pop_back();
    }
    e.field = field;
    e.value.assign(value);
    e.source.assign(source);
    e.joinable = joinable;
  }

 private:
  std::vector<std::string> notes_;
  std::vector<ExtraValue> extras_;
};

class PersonBuilder : public RowSink {
 public:
  PersonBuilder(const ColumnPlan& plan, ImportSink& sink) : plan_(plan), sink_(sink) {}
  bool row(const CsvRow& row) override;

 private:
  const ColumnPlan& plan_;
  ImportSink& sink_;
  // Made again for every row in the same strings.
  ImportedPerson p_;
  std::string street_, whole_, given_;
  std::vector<std::string_view> values_;  // by column: this row's values, without a text mark
  std::vector<std::pair<std::string, Source>> names_;  // the first `nameCount_` are this row's
  std::vector<std::pair<PersonField, std::size_t>> parts_;
  Recycled recycled_;
  std::size_t nameCount_ = 0;
  // A name of this row from `from`, to be filled.
  std::string& addName(const Source& from) {
    if (nameCount_ == names_.size()) names_.emplace_back();
    names_[nameCount_].first.clear();
    names_[nameCount_].second = from;
    return names_[nameCount_++].first;
  }
};

// The value of a column in a row, without the text mark of an export.
std::string_view ValueAt(const CsvRow& row, std::size_t column) {
  const std::string_view v = row[column];
  if (Blank(v)) return {};
  return WithoutTextMark(v);
}

std::string_view TrimmedView(std::string_view v) {
  while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
  while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.remove_suffix(1);
  return v;
}

// Equal without regard to case and to blanks at either end.
bool SameValue(std::string_view a, std::string_view b) {
  a = TrimmedView(a);
  b = TrimmedView(b);
  if (a.size() != b.size()) return false;
  for (std::size_t k = 0; k < a.size(); ++k)
    if (a[k] != b[k] && std::tolower(static_cast<unsigned char>(a[k])) != std::tolower(static_cast<unsigned char>(b[k])))
      return false;
  return true;
}

// Puts `value` into `field`, or behind what is there as a further value.
// `wholeSize`: the length the file gave it.
void Give(ImportedPerson& p, Recycled& recycled, PersonField field, std::string_view value, const Source& source,
          bool joinable, std::size_t wholeSize = 0) {
  if (value.empty()) return;
  std::string& current = p[field];
  if (current.empty()) {
    current = value;
    p.wholeSizes[static_cast<std::size_t>(field)] = wholeSize > value.size() ? wholeSize : 0;
    return;
  }
  if (SameValue(current, value)) return;
  for (const ExtraValue& e : p.extras)
    if (e.field == field && SameValue(e.value, value)) return;
  recycled.extra(p, field, value, source.spelt(), joinable);
}

bool PersonBuilder::row(const CsvRow& row) {
  if (AllEmpty(row)) {
    // A row of delimiters only (spreadsheets leave them at the end).
    if (row.count > 1) sink_.note("line " + std::to_string(row.line) + ": row without values skipped");
    return true;
  }
  ImportedPerson& p = p_;
  for (std::string& field : p.fields) field.clear();
  p.wholeSizes = {};
  recycled_.take(p);
  p.line = row.line;
  // Each planned column's value, looked at once.
  values_.resize(plan_.header.size());
  for (const PlannedColumn& c : plan_.columns) values_[c.column] = ValueAt(row, c.column);

  // The name: a stored-order column, else last, first and middle names, else
  // a full name turned around. The others are reported when they differ.
  std::string_view last, first, middle;
  nameCount_ = 0;
  for (const PlannedColumn& c : plan_.nameParts) {
    const std::string_view v = TrimmedView(values_[c.column]);
    if (v.empty()) continue;
    switch (c.target) {
      case ColumnTarget::Name: addName(Source{&plan_, c.column}).assign(v); break;
      case ColumnTarget::LastName: if (last.empty()) last = v; break;
      case ColumnTarget::FirstName: if (first.empty()) first = v; break;
      case ColumnTarget::MiddleName: if (middle.empty()) middle = v; break;
      default: break;
    }
  }
  if (!last.empty() || !first.empty() || !middle.empty()) {
    std::string& given = given_;
    given.assign(first);
    if (!middle.empty()) {
      if (!given.empty()) given += ' ';
      given += middle;
    }
    AppendStoredName(addName(Source{nullptr, 0, "name columns"}), last, given);
  }
  std::string_view turned;  // the full name the kept name was turned from
  for (const PlannedColumn& c : plan_.fullNames)
    if (const std::string_view v = TrimmedView(values_[c.column]); !v.empty()) {
      if (nameCount_ == 0) turned = v;
      addName(Source{&plan_, c.column}) = FamilyNameFirst(v);
    }
  const std::span<const std::pair<std::string, Source>> names(names_.data(), nameCount_);
  if (!names.empty()) {
    p[PersonField::Name] = names.front().first;
    const Source& from = names.front().second;
    if (from.plan != nullptr && from.column < row.count && row.sizeInFile(from.column) > row[from.column].size())
      p.wholeSizes[static_cast<std::size_t>(PersonField::Name)] = row.sizeInFile(from.column);
  }
  if (!turned.empty())
    if (std::string note = TurnedNameNote(turned); !note.empty()) recycled_.note(p) = std::move(note);
  if (names.size() > 1) {
    std::vector<std::string> seen{NameWords(names.front().first)};
    for (std::size_t k = 1; k < names.size(); ++k) {
      std::string words = NameWords(names[k].first);
      if (std::find(seen.begin(), seen.end(), words) != seen.end()) continue;
      seen.push_back(std::move(words));
      recycled_.extra(p, PersonField::Name, names[k].first, names[k].second.spelt(), false);
    }
  }

  // Phones and notes: the first value, then the others.
  for (const PlannedColumn& c : plan_.otherFields) {
    PersonField field;
    FieldOfTarget(c.target, field);
    Give(p, recycled_, field, values_[c.column], Source{&plan_, c.column}, true,
         row.sizeInFile(c.column));
  }

  // The address: all of it from the first address of the row that has a
  // part; every other address is reported.
  bool chosen = false;
  for (const std::vector<PlannedColumn>& group : plan_.groupParts) {
    std::string& street = street_;
    std::string& whole = whole_;  // the other addresses' parts, to be told
    street.clear();
    whole.clear();
    std::string_view pobox, country;
    bool any = false;
    std::size_t wholeOfStreet = 0;
    std::vector<std::pair<PersonField, std::size_t>>& parts = parts_;  // field, column
    parts.clear();
    for (const PlannedColumn& c : group) {
      const std::string_view v = values_[c.column];
      if (v.empty()) continue;
      any = true;
      if (chosen) {
        whole += (whole.empty() ? "" : ", ") + std::string(TrimmedView(v));
        continue;
      }
      switch (c.target) {
        case ColumnTarget::Street:
        case ColumnTarget::Street2:
          if (!street.empty()) street += '\n', ++wholeOfStreet;
          street += v;
          wholeOfStreet += row.sizeInFile(c.column);
          break;
        case ColumnTarget::PoBox: if (pobox.empty()) pobox = TrimmedView(v); break;
        case ColumnTarget::Country: if (country.empty()) country = TrimmedView(v); break;
        default: {
          PersonField field;
          FieldOfTarget(c.target, field);
          parts.emplace_back(field, c.column);
        }
      }
    }
    if (!any) continue;
    if (chosen) {
      std::string& note = recycled_.note(p);
      note = "another address not imported: ";
      AppendQuotedForReport(note, whole);
      continue;
    }
    chosen = true;
    if (street.empty()) street = pobox, pobox = {};
    p[PersonField::Street] = street;
    if (wholeOfStreet > street.size()) p.wholeSizes[static_cast<std::size_t>(PersonField::Street)] = wholeOfStreet;
    for (const auto& [field, column] : parts) Give(p, recycled_, field, values_[column], Source{&plan_, column}, true);
    if (plan_.countryTo == ColumnTarget::Ignore) country = {};
    if (plan_.poBoxTo == ColumnTarget::Ignore) pobox = {};
    if (!country.empty()) {
      PersonField to;
      if (plan_.countryTo && FieldOfTarget(*plan_.countryTo, to)) {
        Give(p, recycled_, to, country, Source{nullptr, 0, "the country"}, true);
      } else {
        std::string& note = recycled_.note(p);
        note = "country not imported: ";
        AppendQuotedForReport(note, country);
        note += " (--map country=note2 puts it into a note)";
      }
    }
    if (!pobox.empty()) {
      PersonField to;
      if (plan_.poBoxTo && FieldOfTarget(*plan_.poBoxTo, to)) {
        Give(p, recycled_, to, pobox, Source{nullptr, 0, "the PO box"}, true);
      } else {
        std::string& note = recycled_.note(p);
        note = "PO box not imported: ";
        AppendQuotedForReport(note, pobox);
        note += " (--map pobox=note2 puts it into a note)";
      }
    }
  }

  std::size_t beyond = 0;
  for (std::size_t c = plan_.header.size(); c < row.count; ++c)
    if (!Blank(row[c])) ++beyond;
  if (beyond > 0)
    recycled_.note(p) = (std::to_string(beyond) + (beyond == 1 ? " value" : " values") +
                      " beyond the last column not imported");
  if (std::all_of(p.fields.begin(), p.fields.end(), [](const std::string& f) { return Blank(f); })) {
    sink_.note("line " + std::to_string(row.line) + ": nothing in this row for a recipient field, skipped");
    return true;
  }
  return sink_.person(std::move(p));
}

// Reads the header row, then hands the rows to the person builder.
class HeaderThenPeople : public RowSink {
 public:
  HeaderThenPeople(const std::vector<ColumnMapping>& overrides, ImportSink& sink) : overrides_(overrides), sink_(sink) {}
  bool row(const CsvRow& row) override {
    if (builder_) return builder_->row(row);
    if (AllEmpty(row)) return true;
    haveHeader_ = true;
    std::vector<std::string> header;
    for (std::size_t k = 0; k < row.count; ++k) header.emplace_back(row[k]);
    error_ = PlanColumns(header, overrides_, plan_, sink_);
    if (!error_.empty()) return false;
    builder_.emplace(plan_, sink_);
    return true;
  }
  const std::string& error() const { return error_; }
  bool haveHeader() const { return haveHeader_; }

 private:
  const std::vector<ColumnMapping>& overrides_;
  ImportSink& sink_;
  ColumnPlan plan_;
  std::optional<PersonBuilder> builder_;
  std::string error_;
  bool haveHeader_ = false;
};

}  // namespace

// ---- The reader -------------------------------------------------------------

bool NeedsTextMark(std::string_view value) {
  const std::size_t first = value.find_first_not_of('\'');
  return first != std::string_view::npos && std::string_view("=+-@\t\r").find(value[first]) != std::string_view::npos;
}

std::string_view WithoutTextMark(std::string_view value) {
  if (!value.empty() && value.front() == '\'' && NeedsTextMark(value)) value.remove_prefix(1);
  return value;
}

std::optional<ColumnTarget> TargetOfHeader(std::string_view header) {
  if (std::optional<ColumnKind> kind = KindOfHeader(header)) return kind->target;
  return std::nullopt;
}

std::optional<ColumnTarget> TargetOfFieldName(std::string_view field) {
  const std::string key = HeaderKey(field);
  for (const FieldName& f : kFieldNames)
    if (f.name == key) return f.target;
  return std::nullopt;
}

char SniffDelimiter(std::string_view bytes) {
  std::array<std::pair<char, int>, 3> counts{{{',', 0}, {';', 0}, {'\t', 0}}};
  bool quoted = false;
  for (char c : bytes) {
    if (c == '"') quoted = !quoted;
    if (!quoted && (c == '\n' || c == '\r')) break;
    if (quoted) continue;
    for (auto& [d, n] : counts)
      if (c == d) ++n;
  }
  const auto best = std::max_element(counts.begin(), counts.end(),
                                     [](const auto& a, const auto& b) { return a.second < b.second; });
  return best->second == 0 ? ',' : best->first;
}

std::string ReadCsv(std::string_view bytes, const ReadOptions& options, ImportSink& sink) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (bytes.substr(0, kByteOrderMark.size()) == kByteOrderMark) bytes.remove_prefix(kByteOrderMark.size());
  HeaderThenPeople reader(options.mappings, sink);
  if (std::string error = ParseRows(bytes, SniffDelimiter(bytes), options.strict, reader, sink); !error.empty())
    return error;
  if (!reader.error().empty()) return reader.error();
  if (!reader.haveHeader()) return "no header row";
  return {};
}

ImportReading ReadCsv(std::string_view bytes, const ReadOptions& options) {
  ImportReading reading;
  reading.error = ReadCsv(bytes, options, reading);
  return reading;
}

ImportReading ReadCsv(std::string_view bytes, const std::vector<ColumnMapping>& overrides) {
  return ReadCsv(bytes, ReadOptions{overrides, false});
}
