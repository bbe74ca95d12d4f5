#pragma once
// What the import readers (CSV and vCard) hand over: people as UTF-8 text per
// recipient field, with the line each starts on and what the reader had to
// leave out, before any conversion to code page 437.
#include <array>
#include <string>
#include <string_view>
#include <vector>

// The eight fields of a person record, in record order.
enum class PersonField { Name, Street, City, State, Zip, Phone, Note1, Note2 };
inline constexpr int kPersonFieldCount = 8;

struct FieldInfo {
  std::string_view name;  // as reports and --map spell it
  int width;              // characters in the record
};
// Name and width of each field, in record order.
const FieldInfo& InfoOf(PersonField field);

// A further value the file gives for a field that already has one (a
// second phone column, a third NOTE): joined after the first where the
// field has room and `joinable`, reported otherwise.
struct ExtraValue {
  PersonField field;
  std::string value;   // UTF-8
  std::string source;  // where it came from: "column \"Mobile Phone\"", "TEL"
  bool joinable = true;
};

// The bytes of a value a reader keeps: far more than a field holds in any
// spelling, so that a huge value costs no more memory than a long one.
inline constexpr std::size_t kLongestKeptValue = 64 * 1024;

struct ImportedPerson {
  int line = 0;  // line of the file where the person starts
  std::array<std::string, kPersonFieldCount> fields;  // UTF-8; the name family name first
  // The length the file gave a field's value when the reader kept only its
  // start (0: kept whole), for the report.
  std::array<std::size_t, kPersonFieldCount> wholeSizes{};
  std::vector<ExtraValue> extras;
  std::vector<std::string> notes;                     // what the reader left out
  std::string& operator[](PersonField f) { return fields[static_cast<std::size_t>(f)]; }
  const std::string& operator[](PersonField f) const { return fields[static_cast<std::size_t>(f)]; }
};

// Where a column or a part of a vCard address goes. FullName is a name in
// natural order ("John Smith"), Name one stored family name first ("Smith
// John"). Street2 is a further line of the street; Country and PoBox have no
// field and go where a --map sends them, or are reported.
enum class ColumnTarget {
  FullName, Name, LastName, FirstName, MiddleName, Street, Street2, City, State, Zip, Country, PoBox,
  Phone, Note1, Note2, Ignore
};

// A --map COLUMN=FIELD override. For a vCard, and for a CSV file without
// such a column, "country" and "pobox" name those parts of an address.
struct ColumnMapping {
  std::string column;  // header text, matched case-insensitively
  ColumnTarget target;
};

struct ReadOptions {
  std::vector<ColumnMapping> mappings;
  bool strict = false;  // damage refuses the whole file instead of skipping its card or row
  // The file's bytes were turned into UTF-8 from the character set --encoding
  // or a byte order mark named: a vCard value's CHARSET then speaks only for
  // the bytes of its quoted-printable escapes.
  bool decoded = false;
};

// What a reader finds, handed over in file order as it reads.
class ImportSink {
 public:
  virtual ~ImportSink() = default;
  // False: stop reading.
  virtual bool person(ImportedPerson&& person) = 0;
  // About the whole file, or a card or row that was skipped.
  virtual void note(std::string text) = 0;
};

// A sink that keeps everything.
struct ImportReading : ImportSink {
  bool person(ImportedPerson&& p) override {
    people.push_back(std::move(p));
    return true;
  }
  void note(std::string text) override { notes.push_back(std::move(text)); }

  std::vector<ImportedPerson> people;
  std::vector<std::string> notes;  // about the whole file (columns not imported ...)
  std::string error;               // non-empty: the file is unusable, nothing of it is imported
};

// The field a target fills, when it fills one directly.
bool FieldOfTarget(ColumnTarget target, PersonField& field);

// "John Paul Smith" -> "Smith John Paul"; "Smith, John" -> "Smith John"; a
// single word stays; "Mary van der Berg" -> "van der Berg Mary" with the
// family name's blanks hard (TurnFullName). Names in natural order (a
// spreadsheet's full name, a vCard's FN) are turned this way to be stored
// family name first.
std::string FamilyNameFirst(std::string_view naturalName);
// The report line that says how a natural name was turned around; empty
// when there was nothing to turn.
std::string TurnedNameNote(std::string_view naturalName);

// Leading and trailing blanks and tabs removed.
std::string TrimBlanks(std::string_view text);
