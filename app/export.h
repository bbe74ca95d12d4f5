#pragma once
// Export of the recipients (or the sender) for today's tools, in UTF-8: CSV
// with a header row and RFC 4180 quoting, or vCard 4.0. Imported again, an
// export gives the same records.
#include <iosfwd>
#include <string>
#include <vector>

#include "app/app_state.h"

enum class ExportFormat { Csv, Vcard };

std::string RecipientsAsCsv(const std::vector<PersonRecord>& records);
std::string RecipientsAsVcard(const std::vector<PersonRecord>& records);

// One CSV field, quoted where RFC 4180 needs it (a comma, quote or line
// break inside, or blanks at either end).
std::string CsvField(const std::string& utf8);

struct ExportOptions {
  ExportFormat format = ExportFormat::Csv;
  std::string output;  // empty: standard output
  bool sender = false;
};

// The export subcommand on the current directory. Returns the exit status.
int ExportCommand(const ExportOptions& options, std::ostream& out, std::ostream& err);
