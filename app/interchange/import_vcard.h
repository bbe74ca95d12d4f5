#pragma once
// The vCard import reader: versions 2.1 (QUOTED-PRINTABLE and CHARSET, as
// phones export it), 3.0 and 4.0; folded lines, the escapes \, \; \n \\ and
// the properties N, FN, ADR, TEL and NOTE. Other properties are reported
// once per file (X- properties per card) and not imported. A damaged card
// is skipped with a note naming its line, and the rest of the file is read.
#include <string>
#include <string_view>
#include <vector>

#include "app/interchange/import_records.h"

// True when the file's first non-blank text is BEGIN:VCARD.
bool LooksLikeVcard(std::string_view bytes);

// Hands each card's person to `sink` as it is read. Returns an error text,
// empty when the file was usable.
std::string ReadVcard(std::string_view bytes, const ReadOptions& options, ImportSink& sink);
ImportReading ReadVcard(std::string_view bytes, const ReadOptions& options = {});

// A TEL value as a number: a tel: URI's number with its extension
// ("+1-418-656-9254 x102"); empty with `why` set for another URI.
std::string PhoneOfTel(std::string_view value, bool isUri, std::string& why);

// One content line, split by the grammar: [group.]NAME *(;PARAM[=VALUE]) : VALUE
struct VcardLine {
  std::string name;                                       // upper case, group removed
  std::vector<std::pair<std::string, std::string>> params;  // names upper case; a 2.1 bare TYPE has name "TYPE"
  std::string value;                                      // raw, still escaped or encoded
};
// False when the line has no ':' outside quotes or an empty name.
bool ParseVcardLine(std::string_view line, VcardLine& out);

// The components of a structured value split at unescaped ';', each with its
// escapes resolved (\n and \N a line break, \, \; \\ the character itself).
std::vector<std::string> VcardComponents(std::string_view value);
// Quoted-printable decoding (=XX; a lone '=' at a line end is a soft break).
std::string DecodeQuotedPrintable(std::string_view value);
