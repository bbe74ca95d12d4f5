#include "app/import_csv.h"

#include <csv.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <memory>
#include <span>

#include "app/outside_text.h"

namespace {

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

// A row of the file with the line it starts on.
struct CsvRow {
  int line = 0;
  std::vector<std::string> values;
};

struct ParseState {
  std::vector<CsvRow> rows;  // ended since the sink last took them
  CsvRow current;
  bool inRow = false;
  int rowStartLine = 1;  // the line at whose start the parser last stood between rows
};

void OnField(void* data, std::size_t size, void* state) {
  auto& s = *static_cast<ParseState*>(state);
  if (!s.inRow) {
    s.current.line = s.rowStartLine;
    s.inRow = true;
  }
  s.current.values.emplace_back(data == nullptr ? "" : std::string(static_cast<const char*>(data), size));
}

void OnRowEnd(int, void* state) {
  auto& s = *static_cast<ParseState*>(state);
  if (!s.inRow) s.current.line = s.rowStartLine;
  s.rows.push_back(std::move(s.current));
  s.current = CsvRow{};
  s.inRow = false;
}

int OnlyBlankIsSpace(unsigned char c) { return c == ' ' ? 1 : 0; }

// A libcsv parser, strict (a quote after a closing quote is an error, which
// the reader turns into a report) or lenient (a quote inside an unquoted
// value is an ordinary character).
class Parser {
 public:
  Parser(char delimiter, bool strict) : delimiter_(delimiter), strict_(strict) { reset(); }
  ~Parser() { csv_free(&p_); }
  Parser(const Parser&) = delete;
  Parser& operator=(const Parser&) = delete;
  void reset() {
    if (ready_) csv_free(&p_);
    ready_ = csv_init(&p_, static_cast<unsigned char>(CSV_APPEND_NULL | (strict_ ? CSV_STRICT : 0))) == 0;
    if (!ready_) return;
    csv_set_delim(&p_, static_cast<unsigned char>(delimiter_));
    csv_set_space_func(&p_, OnlyBlankIsSpace);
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
  bool ready_ = false;
};

// The end of the line at `at`: after its LF, CR or CR LF.
std::size_t LineEnd(std::string_view bytes, std::size_t at) {
  const std::size_t end = bytes.find_first_of("\r\n", at);
  if (end == std::string_view::npos) return bytes.size();
  if (bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n') return end + 2;
  return end + 1;
}

// Where the rows go as they are read; false stops the reading.
class RowSink {
 public:
  virtual ~RowSink() = default;
  virtual bool row(CsvRow&& row) = 0;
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
  Parser careful(delimiter, true);
  Parser lenient(delimiter, false);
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
      state.current = CsvRow{};
      state.inRow = false;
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
    for (CsvRow& row : state.rows)
      if (!sink.row(std::move(row))) return {};
    if (!state.rows.empty() && parser == &lenient) {
      parser = &careful;
      careful.reset();
    }
    state.rows.clear();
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
  for (CsvRow& row : state.rows)
    if (!sink.row(std::move(row))) return {};
  return {};
}

bool AllEmpty(const std::vector<std::string>& values) {
  return std::all_of(values.begin(), values.end(), [](const std::string& v) { return TrimBlanks(v).empty(); });
}

// Which columns feed each target, in column order.
struct PlannedColumn {
  std::size_t column;
  ColumnTarget target;
  std::string group;  // for a part of an address
};

struct ColumnPlan {
  std::vector<std::string> header;
  std::vector<PlannedColumn> columns;
  std::vector<std::string> groups;  // address groups, in the order their first column comes
  std::optional<ColumnTarget> countryTo, poBoxTo;  // where a --map sends them
};

std::string PlanColumns(const std::vector<std::string>& header, const std::vector<ColumnMapping>& overrides,
                        ColumnPlan& plan, ImportSink& notes) {
  plan.header = header;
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
  if (!anyName)
    return "no column gives the recipients' names (such as \"Name\", \"Last name\" or \"First name\"; "
           "--map COLUMN=name names one); nothing was imported";
  if (!unknown.empty()) notes.note("columns not imported: " + unknown);
  return {};
}

// Same words in any order and case: "John Smith" and "Smith John".
std::string NameWords(std::string_view name) {
  std::vector<std::string> words;
  std::string word;
  for (char c : name) {
    if (c == ' ' || c == '\t' || c == ',') {
      if (!word.empty()) words.push_back(Lower(word));
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(Lower(word));
  std::sort(words.begin(), words.end());
  std::string out;
  for (const std::string& w : words) out += w + ' ';
  return out;
}

std::string ColumnSource(const ColumnPlan& plan, std::size_t column) {
  return "column " + QuotedForReport(plan.header[column]);
}

class PersonBuilder : public RowSink {
 public:
  PersonBuilder(const ColumnPlan& plan, ImportSink& sink) : plan_(plan), sink_(sink) {}
  bool row(CsvRow&& row) override;

 private:
  const ColumnPlan& plan_;
  ImportSink& sink_;
};

// The value of a column in a row, without the text mark of an export.
std::string ValueAt(const CsvRow& row, std::size_t column) {
  if (column >= row.values.size()) return {};
  const std::string& v = row.values[column];
  if (TrimBlanks(v).empty()) return {};
  return std::string(WithoutTextMark(v));
}

// Puts `value` into `field`, or behind what is there as a further value.
void Give(ImportedPerson& p, PersonField field, const std::string& value, const std::string& source, bool joinable) {
  if (value.empty()) return;
  std::string& current = p[field];
  if (current.empty()) {
    current = value;
    return;
  }
  if (Lower(TrimBlanks(current)) == Lower(TrimBlanks(value))) return;
  for (const ExtraValue& e : p.extras)
    if (e.field == field && Lower(TrimBlanks(e.value)) == Lower(TrimBlanks(value))) return;
  p.extras.push_back({field, value, source, joinable});
}

bool PersonBuilder::row(CsvRow&& row) {
  if (AllEmpty(row.values)) {
    // A row of delimiters only (spreadsheets leave them at the end).
    if (row.values.size() > 1) sink_.note("line " + std::to_string(row.line) + ": row without values skipped");
    return true;
  }
  ImportedPerson p;
  p.line = row.line;

  // The name: a stored-order column, else last, first and middle names, else
  // a full name turned around. The others are reported when they differ.
  std::string last, first, middle;
  std::vector<std::pair<std::string, std::string>> names;  // name, source
  for (const PlannedColumn& c : plan_.columns) {
    const std::string v = TrimBlanks(ValueAt(row, c.column));
    if (v.empty()) continue;
    switch (c.target) {
      case ColumnTarget::Name: names.emplace_back(v, ColumnSource(plan_, c.column)); break;
      case ColumnTarget::LastName: if (last.empty()) last = v; break;
      case ColumnTarget::FirstName: if (first.empty()) first = v; break;
      case ColumnTarget::MiddleName: if (middle.empty()) middle = v; break;
      default: break;
    }
  }
  std::string given = first.empty() ? middle : middle.empty() ? first : first + " " + middle;
  if (!last.empty() || !given.empty())
    names.emplace_back(last.empty() ? given : given.empty() ? last : last + " " + given, "name columns");
  for (const PlannedColumn& c : plan_.columns)
    if (c.target == ColumnTarget::FullName)
      if (const std::string v = TrimBlanks(ValueAt(row, c.column)); !v.empty())
        names.emplace_back(FamilyNameFirst(v), ColumnSource(plan_, c.column));
  std::vector<std::string> seen;
  for (const auto& [name, source] : names) {
    const std::string words = NameWords(name);
    if (std::find(seen.begin(), seen.end(), words) != seen.end()) continue;
    seen.push_back(words);
    if (p[PersonField::Name].empty()) p[PersonField::Name] = name;
    else p.extras.push_back({PersonField::Name, name, source, false});
  }

  // Phones and notes: the first value, then the others.
  for (const PlannedColumn& c : plan_.columns) {
    PersonField field;
    if (IsAddressPart(c.target) || !FieldOfTarget(c.target, field) || field == PersonField::Name) continue;
    if (!c.group.empty()) continue;
    Give(p, field, ValueAt(row, c.column), ColumnSource(plan_, c.column), true);
  }

  // The address: all of it from the first address of the row that has a
  // part; every other address is reported.
  bool chosen = false;
  for (const std::string& group : plan_.groups) {
    std::string street, pobox, country, whole;
    std::vector<std::pair<PersonField, std::pair<std::string, std::size_t>>> parts;
    for (const PlannedColumn& c : plan_.columns) {
      if (c.group != group || !IsAddressPart(c.target)) continue;
      const std::string v = ValueAt(row, c.column);
      if (v.empty()) continue;
      whole += (whole.empty() ? "" : ", ") + TrimBlanks(v);
      switch (c.target) {
        case ColumnTarget::Street:
        case ColumnTarget::Street2: street += (street.empty() ? "" : "\n") + v; break;
        case ColumnTarget::PoBox: if (pobox.empty()) pobox = TrimBlanks(v); break;
        case ColumnTarget::Country: if (country.empty()) country = TrimBlanks(v); break;
        default: {
          PersonField field;
          FieldOfTarget(c.target, field);
          parts.push_back({field, {v, c.column}});
        }
      }
    }
    if (whole.empty()) continue;
    if (chosen) {
      p.notes.push_back("another address not imported: " + QuotedForReport(whole));
      continue;
    }
    chosen = true;
    if (street.empty()) std::swap(street, pobox);
    p[PersonField::Street] = street;
    for (const auto& [field, value] : parts) Give(p, field, value.first, ColumnSource(plan_, value.second), true);
    if (!country.empty()) {
      PersonField to;
      if (plan_.countryTo && FieldOfTarget(*plan_.countryTo, to)) Give(p, to, country, "the country", true);
      else p.notes.push_back("country not imported: " + QuotedForReport(country) + " (--map country=note2 puts it into a note)");
    }
    if (!pobox.empty()) {
      PersonField to;
      if (plan_.poBoxTo && FieldOfTarget(*plan_.poBoxTo, to)) Give(p, to, pobox, "the PO box", true);
      else p.notes.push_back("PO box not imported: " + QuotedForReport(pobox) + " (--map pobox=note2 puts it into a note)");
    }
  }

  std::size_t beyond = 0;
  for (std::size_t c = plan_.header.size(); c < row.values.size(); ++c)
    if (!TrimBlanks(row.values[c]).empty()) ++beyond;
  if (beyond > 0)
    p.notes.push_back(std::to_string(beyond) + (beyond == 1 ? " value" : " values") +
                      " beyond the last column not imported");
  if (std::all_of(p.fields.begin(), p.fields.end(), [](const std::string& f) { return TrimBlanks(f).empty(); })) {
    sink_.note("line " + std::to_string(row.line) + ": nothing in this row for a recipient field, skipped");
    return true;
  }
  return sink_.person(std::move(p));
}

// Reads the header row, then hands the rows to the person builder.
class HeaderThenPeople : public RowSink {
 public:
  HeaderThenPeople(const std::vector<ColumnMapping>& overrides, ImportSink& sink) : overrides_(overrides), sink_(sink) {}
  bool row(CsvRow&& row) override {
    if (builder_) return builder_->row(std::move(row));
    if (AllEmpty(row.values)) return true;
    haveHeader_ = true;
    error_ = PlanColumns(row.values, overrides_, plan_, sink_);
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
