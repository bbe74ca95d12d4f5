#pragma once
// The CSV import reader: RFC 4180 (quoted fields with commas, quotes and line
// breaks inside), the delimiter (comma, semicolon or TAB) sniffed from the
// header row, UTF-8 text. Columns are matched by their header names: the
// usual synonyms and the layouts that address books and mail programs write
// (home, business, work and numbered addresses, their phones), case and
// punctuation ignored.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/interchange/import_records.h"

// The target a header names (synonyms included), or nullopt.
std::optional<ColumnTarget> TargetOfHeader(std::string_view header);
// The target a --map FIELD names: name, fullname, lastname, firstname,
// street, city, state, zip, phone, note1, note2, ignore.
std::optional<ColumnTarget> TargetOfFieldName(std::string_view field);

// ',' ';' or '\t': the one of them most frequent outside quotes in the first
// row; ',' when none occurs.
char SniffDelimiter(std::string_view bytes);

// Reads a CSV file, handing each person to `sink` as soon as its row is
// read. The first row is the header. Overrides replace the header matching
// for the columns they name. Returns an error text, empty when the file was
// usable; a damaged row is skipped with a note (refused when strict).
std::string ReadCsv(std::string_view bytes, const ReadOptions& options, ImportSink& sink);
// The same, everything kept.
ImportReading ReadCsv(std::string_view bytes, const std::vector<ColumnMapping>& overrides = {});
ImportReading ReadCsv(std::string_view bytes, const ReadOptions& options);

// The mark that keeps a spreadsheet from taking a value for a formula: a
// leading "'" before "=", "+", "-", "@", TAB or CR (and before such marks
// themselves, so that every value comes back as it was).
bool NeedsTextMark(std::string_view value);
// Removes one such mark.
std::string_view WithoutTextMark(std::string_view value);
