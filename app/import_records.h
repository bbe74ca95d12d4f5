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

struct ImportedPerson {
  int line = 0;  // line of the file where the person starts
  std::array<std::string, kPersonFieldCount> fields;  // UTF-8; the name family name first
  std::vector<std::string> notes;                     // what the reader left out
  std::string& operator[](PersonField f) { return fields[static_cast<std::size_t>(f)]; }
  const std::string& operator[](PersonField f) const { return fields[static_cast<std::size_t>(f)]; }
};

struct ImportReading {
  std::vector<ImportedPerson> people;
  std::vector<std::string> notes;  // about the whole file (columns not imported ...)
  std::string error;               // non-empty: the file is unusable, nothing of it is imported
};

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
