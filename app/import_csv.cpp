/*
 * Turns the bytes of a CSV file into people, notes and an error text. ReadCsv drives it: it strips
 * a byte order mark, picks the delimiter, and has ParseRows collect the rows through two libcsv
 * callbacks that share one ParseState. The first row with a value in it becomes the header, from
 * which PlanColumns works out which columns feed which target, and PersonOfRow applies that plan
 * to the rows after it. Steps that can fail return an error text, empty on success, and ReadCsv
 * stops at the first one.
 */
#include "app/import_csv.h"

#include <csv.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <memory>

#include "app/person_names.h"

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Header names reduced to lower-case letters and digits, and where they go.
struct Synonym {
  std::string_view key;
  ColumnTarget target;
};
// Keys must be spelled as HeaderKey leaves them, so "Address 1" is listed as "address1". The array
// size must equal the number of entries: a larger one would add entries with an empty key, and a
// blank header would then match as FullName.
constexpr std::array<Synonym, 45> kSynonyms{{
    {"name", ColumnTarget::FullName},          {"fullname", ColumnTarget::FullName},
    {"displayname", ColumnTarget::FullName},   {"contactname", ColumnTarget::FullName},
    {"namelastfirst", ColumnTarget::Name},     {"lastfirst", ColumnTarget::Name},
    {"lastname", ColumnTarget::LastName},      {"familyname", ColumnTarget::LastName},
    {"surname", ColumnTarget::LastName},       {"firstname", ColumnTarget::FirstName},
    {"givenname", ColumnTarget::FirstName},    {"forename", ColumnTarget::FirstName},
    {"street", ColumnTarget::Street},          {"address", ColumnTarget::Street},
    {"streetaddress", ColumnTarget::Street},   {"address1", ColumnTarget::Street},
    {"addressline1", ColumnTarget::Street},    {"homestreet", ColumnTarget::Street},
    {"homeaddress", ColumnTarget::Street},     {"city", ColumnTarget::City},
    {"town", ColumnTarget::City},              {"locality", ColumnTarget::City},
    {"homecity", ColumnTarget::City},          {"state", ColumnTarget::State},
    {"region", ColumnTarget::State},           {"province", ColumnTarget::State},
    {"homestate", ColumnTarget::State},        {"zip", ColumnTarget::Zip},
    {"zipcode", ColumnTarget::Zip},            {"postalcode", ColumnTarget::Zip},
    {"postcode", ColumnTarget::Zip},           {"homepostalcode", ColumnTarget::Zip},
    {"phone", ColumnTarget::Phone},            {"telephone", ColumnTarget::Phone},
    {"mobile", ColumnTarget::Phone},           {"phonenumber", ColumnTarget::Phone},
    {"tel", ColumnTarget::Phone},              {"homephone", ColumnTarget::Phone},
    {"mobilephone", ColumnTarget::Phone},      {"note", ColumnTarget::Note1},
    {"notes", ColumnTarget::Note1},            {"note1", ColumnTarget::Note1},
    {"comment", ColumnTarget::Note1},          {"comments", ColumnTarget::Note1},
    {"note2", ColumnTarget::Note2},
}};

struct FieldName {
  std::string_view name;
  ColumnTarget target;
};
// "name" means something else here than among the header synonyms: a column headed "Name" is read
// as natural order (FullName), while mapping a column to the field name says it is already family
// name first.
constexpr std::array<FieldName, 12> kFieldNames{{
    {"fullname", ColumnTarget::FullName}, {"name", ColumnTarget::Name},     {"lastname", ColumnTarget::LastName},
    {"firstname", ColumnTarget::FirstName}, {"street", ColumnTarget::Street}, {"city", ColumnTarget::City},
    {"state", ColumnTarget::State},       {"zip", ColumnTarget::Zip},       {"phone", ColumnTarget::Phone},
    {"note1", ColumnTarget::Note1},       {"note2", ColumnTarget::Note2},   {"ignore", ColumnTarget::Ignore},
}};

// Drops blanks and punctuation, so "Name (Last, First)" becomes "namelastfirst". The loop variable
// is unsigned because isalnum and tolower are undefined for negative values, which bytes of UTF-8
// text can be in a plain char.
std::string HeaderKey(std::string_view header) {
  std::string key;
  for (unsigned char c : header)
    if (std::isalnum(c)) key += static_cast<char>(std::tolower(c));
  return key;
}

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The rows of the file with the line each starts on, as libcsv reports them.
struct CsvRow {
  int line = 0;
  std::vector<std::string> values;
};

// Lives through all csv_parse calls of one file, since a row may be spread over several of them.
// inRow is true from the first finished field of a row until its end.
struct ParseState {
  std::vector<CsvRow> rows;
  CsvRow current;
  bool inRow = false;
  int rowStartLine = 1;  // the line at whose start the parser last stood between rows
};

void OnField(void* data, std::size_t size, void* state) {
  auto& s = *static_cast<ParseState*>(state);
  if (!s.inRow) {
    // The line is fixed at the first field; later fields of the row may end on later lines.
    s.current.line = s.rowStartLine;
    s.inRow = true;
  }
  // The bytes are copied because libcsv reuses its buffer for the next field.
  s.current.values.emplace_back(data == nullptr ? "" : std::string(static_cast<const char*>(data), size));
}

void OnRowEnd(int, void* state) {
  auto& s = *static_cast<ParseState*>(state);
  if (!s.inRow) s.current.line = s.rowStartLine;
  s.rows.push_back(std::move(s.current));
  // A moved-from row has no guaranteed content, so the next row starts from a fresh one.
  s.current = CsvRow{};
  s.inRow = false;
}

// libcsv by default also counts the tab as space to trim around fields. Here a tab may be the
// delimiter, so just the blank is named; tabs at the ends of values go later, in TrimBlanks.
int OnlyBlankIsSpace(unsigned char c) { return c == ' ' ? 1 : 0; }

// csv_free releases the buffer inside the parser but not the struct itself, hence both steps, in
// this order.
struct ParserDeleter {
  void operator()(csv_parser* p) const {
    csv_free(p);
    delete p;
  }
};

// Feeds the file line by line so that every row knows the line it starts on.
// Returns an error text, empty on success.
std::string ParseRows(std::string_view bytes, char delimiter, std::vector<CsvRow>& rows) {
  std::unique_ptr<csv_parser, ParserDeleter> parser(new csv_parser);
  // Has to come before the setters below, because csv_init puts delimiter and space function back
  // to their defaults.
  if (csv_init(parser.get(), CSV_APPEND_NULL) != 0) return "out of memory";
  csv_set_delim(parser.get(), static_cast<unsigned char>(delimiter));
  csv_set_space_func(parser.get(), OnlyBlankIsSpace);
  ParseState state;
  int line = 1;
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::size_t end = bytes.find('\n', at);
    end = end == std::string_view::npos ? bytes.size() : end + 1;
    if (parser->pstate == 0) state.rowStartLine = line;  // between rows
    const std::string_view chunk = bytes.substr(at, end - at);
    // csv_parse returns the number of bytes it took; fewer than given means it stopped on an
    // error.
    if (csv_parse(parser.get(), chunk.data(), chunk.size(), OnField, OnRowEnd, &state) != chunk.size())
      return "line " + std::to_string(line) + ": " + csv_strerror(csv_error(parser.get()));
    at = end;
    ++line;
  }
  if (parser->pstate == 0) state.rowStartLine = line;
  // libcsv's parser states: 2 is inside a field; quoted there means the
  // closing quote never came.
  constexpr int kInsideField = 2;
  // Must be tested before csv_fini, which without the strict options would accept the unfinished
  // text as a normal value. A file ending right after a closing quote is in another state and
  // passes.
  if (parser->pstate == kInsideField && parser->quoted)
    return "line " + std::to_string(state.inRow ? state.current.line : state.rowStartLine) +
           ": a quoted value is never closed";
  // Delivers the last field and row when the file does not end in a line break.
  if (csv_fini(parser.get(), OnField, OnRowEnd, &state) != 0) return csv_strerror(csv_error(parser.get()));
  rows = std::move(state.rows);
  return {};
}

// True for a row with no values at all, too.
bool AllEmpty(const std::vector<std::string>& values) {
  return std::all_of(values.begin(), values.end(), [](const std::string& v) { return TrimBlanks(v).empty(); });
}

// Which columns feed each target, in column order (the first non-empty wins).
struct ColumnPlan {
  // Indexed by the enum value, so Ignore has to remain the last ColumnTarget. Its own slot stays
  // empty.
  std::array<std::vector<std::size_t>, static_cast<std::size_t>(ColumnTarget::Ignore) + 1> columns;
  const std::vector<std::size_t>& of(ColumnTarget t) const { return columns[static_cast<std::size_t>(t)]; }
};

std::string PlanColumns(const std::vector<std::string>& header, const std::vector<ColumnMapping>& overrides,
                        ColumnPlan& plan, std::vector<std::string>& notes) {
  std::vector<std::optional<ColumnTarget>> targets(header.size());
  for (std::size_t c = 0; c < header.size(); ++c) targets[c] = TargetOfHeader(header[c]);
  // Overrides run after the synonyms so that they replace them. One override applies to each
  // column with that header, and of two for the same column the later wins.
  for (const ColumnMapping& m : overrides) {
    bool found = false;
    for (std::size_t c = 0; c < header.size(); ++c) {
      // Stricter than the synonym match: case and outer blanks are ignored, inner ones count, so
      // "last name" finds "Last Name" but "lastname" does not.
      if (Lower(TrimBlanks(header[c])) != Lower(TrimBlanks(m.column))) continue;
      targets[c] = m.target;
      found = true;
    }
    if (!found) return "no column \"" + m.column + "\" to map";
  }
  bool any = false;
  for (std::size_t c = 0; c < header.size(); ++c) {
    if (!targets[c]) {
      // A column mapped to Ignore has a target and therefore gets no such note; neither does one
      // with a blank header.
      if (!TrimBlanks(header[c]).empty()) notes.push_back("column \"" + header[c] + "\" not imported");
      continue;
    }
    if (*targets[c] == ColumnTarget::Ignore) continue;
    plan.columns[static_cast<std::size_t>(*targets[c])].push_back(c);
    any = true;
  }
  if (!any) return "no column of the header row names a recipient field";
  return {};
}

std::string FirstValue(const ColumnPlan& plan, ColumnTarget target, const std::vector<std::string>& values) {
  // Rows may be shorter than the header, hence the bounds test. With "Phone" and "Mobile" both
  // feeding Phone, a blank "Phone" cell lets the "Mobile" value through.
  for (std::size_t c : plan.of(target))
    if (c < values.size() && !TrimBlanks(values[c]).empty()) return TrimBlanks(values[c]);
  return {};
}

ImportedPerson PersonOfRow(const ColumnPlan& plan, const CsvRow& row, std::size_t headerSize) {
  ImportedPerson p;
  p.line = row.line;
  const std::string last = FirstValue(plan, ColumnTarget::LastName, row.values);
  const std::string first = FirstValue(plan, ColumnTarget::FirstName, row.values);
  std::string name = FirstValue(plan, ColumnTarget::Name, row.values);
  // Order of preference for the name: a ready family-first column, then separate family and given
  // names, then the natural full name. The full name is turned around, and a note about it made,
  // just when the others gave nothing.
  if (name.empty() && (!last.empty() || !first.empty())) name = StoredName(last, first);
  if (name.empty()) {
    const std::string full = FirstValue(plan, ColumnTarget::FullName, row.values);
    name = FamilyNameFirst(full);
    if (std::string note = TurnedNameNote(full); !note.empty()) p.notes.push_back(std::move(note));
  }
  p[PersonField::Name] = name;
  p[PersonField::Street] = FirstValue(plan, ColumnTarget::Street, row.values);
  p[PersonField::City] = FirstValue(plan, ColumnTarget::City, row.values);
  p[PersonField::State] = FirstValue(plan, ColumnTarget::State, row.values);
  p[PersonField::Zip] = FirstValue(plan, ColumnTarget::Zip, row.values);
  p[PersonField::Phone] = FirstValue(plan, ColumnTarget::Phone, row.values);
  p[PersonField::Note1] = FirstValue(plan, ColumnTarget::Note1, row.values);
  p[PersonField::Note2] = FirstValue(plan, ColumnTarget::Note2, row.values);
  std::size_t beyond = 0;
  // A header of 3 columns and a row of 5 filled values gives "2 values beyond the last column not
  // imported".
  for (std::size_t c = headerSize; c < row.values.size(); ++c)
    if (!TrimBlanks(row.values[c]).empty()) ++beyond;
  if (beyond > 0)
    p.notes.push_back(std::to_string(beyond) + (beyond == 1 ? " value" : " values") +
                      " beyond the last column not imported");
  return p;
}

}  // namespace

std::optional<ColumnTarget> TargetOfHeader(std::string_view header) {
  const std::string key = HeaderKey(header);
  for (const Synonym& s : kSynonyms)
    if (s.key == key) return s.target;
  return std::nullopt;
}

std::optional<ColumnTarget> TargetOfFieldName(std::string_view field) {
  // Reduced like a header, so "Note 1" and "NOTE1" both name note1.
  const std::string key = HeaderKey(field);
  for (const FieldName& f : kFieldNames)
    if (f.name == key) return f.target;
  return std::nullopt;
}

char SniffDelimiter(std::string_view bytes) {
  std::array<std::pair<char, int>, 3> counts{{{',', 0}, {';', 0}, {'\t', 0}}};
  bool quoted = false;
  for (char c : bytes) {
    // A doubled quote flips the flag twice and so changes nothing. In a header such as "Last,
    // First";Phone;Zip with the first cell quoted, the comma is skipped and ';' wins with 2.
    if (c == '"') quoted = !quoted;
    if (!quoted && (c == '\n' || c == '\r')) break;
    if (quoted) continue;
    for (auto& [d, n] : counts)
      if (c == d) ++n;
  }
  // max_element returns the first of equal counts, so a tie goes to the comma, then the semicolon.
  const auto best = std::max_element(counts.begin(), counts.end(),
                                     [](const auto& a, const auto& b) { return a.second < b.second; });
  return best->second == 0 ? ',' : best->first;
}

ImportReading ReadCsv(std::string_view bytes, const std::vector<ColumnMapping>& overrides) {
  ImportReading reading;
  // Left in place, the mark would become part of the first header cell: an override could not
  // match it, and a quote after it would not open a quoted value.
  if (bytes.substr(0, kByteOrderMark.size()) == kByteOrderMark) bytes.remove_prefix(kByteOrderMark.size());
  std::vector<CsvRow> rows;
  if (std::string error = ParseRows(bytes, SniffDelimiter(bytes), rows); !error.empty()) {
    reading.error = error;
    return reading;
  }
  auto firstRow = std::find_if(rows.begin(), rows.end(), [](const CsvRow& r) { return !AllEmpty(r.values); });
  if (firstRow == rows.end()) {
    reading.error = "no header row";
    return reading;
  }
  ColumnPlan plan;
  if (std::string error = PlanColumns(firstRow->values, overrides, plan, reading.notes); !error.empty()) {
    reading.error = error;
    return reading;
  }
  for (auto row = firstRow + 1; row != rows.end(); ++row) {
    // Blank rows must not become people without data. A row such as ",,," is noted, one with a
    // single blank value is dropped silently.
    if (AllEmpty(row->values)) {
      // A row of delimiters only (spreadsheets leave them at the end).
      if (row->values.size() > 1) reading.notes.push_back("line " + std::to_string(row->line) + ": row without values skipped");
      continue;
    }
    reading.people.push_back(PersonOfRow(plan, *row, firstRow->values.size()));
  }
  return reading;
}
