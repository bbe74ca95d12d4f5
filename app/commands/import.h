#pragma once
// Import of recipients from CSV and vCard files: the text converted to code
// page 437 and fitted to the fields, every change reported per record,
// duplicates skipped, and every new record appended to recip.dat and
// recip.idx, or none.
#include <iosfwd>
#include <string>
#include <vector>

#include "app/interchange/import_csv.h"
#include "app/interchange/import_records.h"
#include "app/stores/app_state.h"
#include "app/stores/file_outcome.h"

struct ImportOptions {
  std::vector<std::string> files;
  std::vector<ColumnMapping> mappings;  // CSV columns only
  bool allowDuplicates = false;
  bool dryRun = false;
  bool strict = false;   // a damaged card or row refuses the whole file
  std::string encoding;  // the files' character set when they are not UTF-8 (an iconv name)
};

struct ConvertedPerson {
  PersonRecord record{};
  std::vector<std::string> changes;  // "name cut to 30 characters: \"...\""
};
// Converts the UTF-8 fields to code page 437 (line breaks joined with ", ",
// characters CP437 lacks transliterated) and fits each to its width.
ConvertedPerson ConvertPerson(const ImportedPerson& person);
ConvertedPerson ConvertPerson(const ImportedPerson& person, class TextConverter& text);

// Reads a file's bytes as vCard (by its first line) or CSV.
ImportReading ReadImportFile(std::string_view bytes, const std::vector<ColumnMapping>& mappings);
std::string ReadImportFile(std::string_view bytes, const ReadOptions& options, ImportSink& sink);

// A file's bytes as UTF-8: UTF-16 by its byte order mark, `encoding` when
// given, otherwise UTF-8 checked (a vCard's lines with a CHARSET of their
// own excepted). Returns an error text naming the first line that is not
// UTF-8 (and the character set it reads as, when one fits), empty on success.
// The bytes are replaced by their UTF-8 text; `decoded` tells whether they
// were turned from another character set.
std::string DecodeImportBytes(std::string& bytes, const std::string& encoding, bool& decoded);

// Two records are duplicates when their names and streets are equal, trimmed
// and without regard to case.
std::string DuplicateKey(const PersonRecord& record);
// The same appended to `key`.
void AppendDuplicateKey(std::string& key, const PersonRecord& record);

// Appends the records after the first `count` of recip.dat and recip.idx.
// When any write fails both files are put back as they were and the failure
// is returned.
FileOutcome AppendRecipients(int count, const std::vector<PersonRecord>& records);
// The same with `index` as the room to make recip.idx's records in (what it
// held is replaced).
FileOutcome AppendRecipients(int count, const std::vector<PersonRecord>& records, std::string& index);

// The import subcommand, with the current directory as the data directory:
// reports go to `err`, the dry run's list to `out`. Returns the exit status.
int ImportCommand(const ImportOptions& options, std::ostream& out, std::ostream& err);
