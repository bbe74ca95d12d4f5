#pragma once
// The CSV import reader: RFC 4180 (quoted fields with commas, quotes and line
// breaks inside), the delimiter (comma, semicolon or TAB) sniffed from the
// header row, UTF-8 with or without a byte order mark. Columns are matched by
// their header names and the usual synonyms, case-insensitively.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/import_records.h"

// Where a column goes. FullName is a name in natural order ("John Smith"),
// Name one stored family name first ("Smith John").
enum class ColumnTarget { FullName, Name, LastName, FirstName, Street, City, State, Zip, Phone, Note1, Note2, Ignore };

// A --map COLUMN=FIELD override.
struct ColumnMapping {
  std::string column;  // header text, matched case-insensitively
  ColumnTarget target;
};

// The target a header names (synonyms included), or nullopt.
std::optional<ColumnTarget> TargetOfHeader(std::string_view header);
// The target a --map FIELD names: name, fullname, lastname, firstname,
// street, city, state, zip, phone, note1, note2, ignore.
std::optional<ColumnTarget> TargetOfFieldName(std::string_view field);

// ',' ';' or '\t': the one of them most frequent outside quotes in the first
// row; ',' when none occurs.
char SniffDelimiter(std::string_view bytes);

// Reads a whole CSV file. The first row is the header. Overrides replace the
// header matching for the columns they name (an override naming no column is
// an error).
ImportReading ReadCsv(std::string_view bytes, const std::vector<ColumnMapping>& overrides = {});
