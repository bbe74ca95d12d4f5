#pragma once
// Export of the recipients (or the sender) for today's tools, in UTF-8: CSV
// with a header row and RFC 4180 quoting, or vCard 4.0. Imported again, an
// export gives the same records. Codes 1-31 and 127 go out as the PC's
// symbols the screen shows, never as control characters.
#include <iosfwd>
#include <string>
#include <vector>

#include "app/stores/app_state.h"

enum class ExportFormat { Csv, Vcard };

// Values that a spreadsheet would take for a formula get the text mark
// (NeedsTextMark) unless `raw`.
std::string RecipientsAsCsv(const std::vector<PersonRecord>& records, bool raw = false);
std::string RecipientsAsVcard(const std::vector<PersonRecord>& records);

// One CSV field, quoted where RFC 4180 needs it (a comma, quote or line
// break inside, or blanks at either end).
std::string CsvField(const std::string& utf8);

struct ExportOptions {
  ExportFormat format = ExportFormat::Csv;
  std::string output;  // empty: standard output
  bool sender = false;
  bool raw = false;  // CSV values as they are, without the mark that keeps formulas from running
  bool bom = false;  // a UTF-8 byte order mark first, for spreadsheets that need one
};

// The export subcommand on the current directory. Returns the exit status.
int ExportCommand(const ExportOptions& options, std::ostream& out, std::ostream& err);
