/*
 * Turns stored person records into one CSV or vCard text and hands it to WriteCommandOutput.
 * ExportCommand first fills a vector with the recipients or with the sender alone, and a failed
 * read returns before any output is written. The whole text is then built in memory by one of two
 * builders, which take the same records. Each builder keeps one Utf8Fields for its run, so a
 * single converter serves every field and both halves of a split name.
 */
#include "app/commands/export.h"

#include <ostream>

#include "app/commands/command_output.h"
#include "app/commands/data_directory.h"
#include "app/commands/exit_status.h"
#include "app/interchange/import_csv.h"
#include "app/interchange/outside_text.h"
#include "app/interchange/person_names.h"
#include "app/interchange/text_convert.h"
#include "app/stores/error_texts.h"
#include "app/stores/recipient_store.h"
#include "app/stores/record_files.h"
#include "app/stores/sender_store.h"
#include "platform/safe_file.h"
#include "services/strings.h"

namespace {

// A record's fields in UTF-8 without the blanks that pad them (those a value
// starts with are its own).
class Utf8Fields {
 public:
  template <std::size_t N>
  std::string operator()(const std::array<char, N>& field) {
    // A field of nothing but blanks shrinks to an empty view here; RecipientsAsVcard relies on
    // that to leave out properties without a value.
    std::string_view text(field.data(), field.size());
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return StoredToUtf8(text, text_);
  }
  std::string text(const std::string& cp437) { return StoredToUtf8(cp437, text_); }

 private:
  TextConverter text_;
};

// The stored name split at its first blank: family name, given name(s),
// with the family name's hard blanks written as the blanks they stand for.
std::pair<std::string, std::string> SplitName(const PersonRecord& r, Utf8Fields& Utf8Field) {
  // Trimmed before the split, since a blank in front would count as the first one and leave the
  // family name empty.
  const auto [family, given] = SplitStoredName(Trim(FieldText(r.name)));
  return {Utf8Field.text(family), Utf8Field.text(given)};
}

// A vCard text value: backslash, comma, semicolon and line breaks escaped.
std::string VcardText(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\\' || c == ',' || c == ';') out += '\\';
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    out += c;
  }
  return out;
}

// Folds a content line after at most 75 octets, never inside a UTF-8 sequence.
std::string Folded(const std::string& line) {
  constexpr std::size_t kOctets = 75;
  std::string out;
  std::size_t at = 0;
  std::size_t room = kOctets;
  while (line.size() - at > room) {
    // The loop condition keeps line[cut] inside the line. The cut steps back over continuation
    // bytes: a three-byte character at offsets 74 to 76 moves it from 75 to 74. 160 ASCII octets
    // come out as pieces of 75, 74 and 11.
    std::size_t cut = at + room;
    while (cut > at && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
    out += line.substr(at, cut - at) + "\r\n ";
    at = cut;
    room = kOctets - 1;  // the blank that starts a continuation counts
  }
  return out + line.substr(at) + "\r\n";
}

int ReadStoredRecipients(std::vector<PersonRecord>& records, std::ostream& err) {
  if (std::optional<std::string> why = UnusableDataFile(kRecipientFile)) {
    err << "penwright: " << kRecipientFile << ": " << *why << "\n";
    return kExitFileError;
  }
  // Only a warning: the export goes on and can still end with kExitOk.
  if (const std::string over = TooManyRecords(kRecipientFile, kPersonRecordSize); !over.empty())
    err << "penwright: " << over << "; only the first " << kMaxRecordCount << " are exported\n";
  const int count = CountRecords(kRecipientFile, kPersonRecordSize);
  std::string bytes;
  // With no records nothing is read and the result is still kExitOk, so a CSV export is then just
  // its header row.
  if (count > 0) {
    if (int e = ReadRecords(kRecipientFile, kPersonRecordSize, count, bytes)) {
      err << "penwright: " << kRecipientFile << ": " << ReasonOfErrno(e) << "\n";
      return kExitFileError;
    }
  }
  for (int n = 1; n <= count; ++n) records.push_back(PersonFromBytes(RecordAt(bytes, n, kPersonRecordSize)));
  return kExitOk;
}

// Gives a list of one record, so that the sender goes through the same builders as the recipients.
int ReadStoredSender(std::vector<PersonRecord>& records, std::ostream& err) {
  PersonRecord sender;
  if (const FileOutcome read = ReadSender(sender); !read.ok()) {
    err << "penwright: " << read.file << ": " << ReasonOfErrno(read.error) << "\n";
    return kExitFileError;
  }
  records.push_back(sender);
  return kExitOk;
}

}  // namespace

std::string CsvField(const std::string& utf8) {
  // Semicolons and tabs are quoted too, so that a reader splitting on either still gets the value
  // whole.
  const bool quote = utf8.find_first_of(",;\t\"\r\n") != std::string::npos ||
                     (!utf8.empty() && (utf8.front() == ' ' || utf8.back() == ' '));
  if (!quote) return utf8;
  std::string out = "\"";
  for (char c : utf8) {
    // A quote inside is doubled: 5" pipe becomes "5"" pipe".
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

std::string RecipientsAsCsv(const std::vector<PersonRecord>& records, bool raw) {
  Utf8Fields Utf8Field;
  std::string out = "Last name,First name,Street,City,State,ZIP,Phone,Note 1,Note 2\r\n";
  for (const PersonRecord& r : records) {
    const auto [family, given] = SplitName(r, Utf8Field);
    // The order must match the header row above.
    const std::string fields[] = {family,           given,           Utf8Field(r.street), Utf8Field(r.city),
                                  Utf8Field(r.state), Utf8Field(r.zip), Utf8Field(r.phone),  Utf8Field(r.note1),
                                  Utf8Field(r.note2)};
    bool first = true;
    for (const std::string& f : fields) {
      if (!first) out += ',';
      // The mark is added before quoting so that it lands inside the quotes: a marked =1,2 goes
      // out as "'=1,2".
      out += CsvField(!raw && NeedsTextMark(f) ? "'" + f : f);
      first = false;
    }
    out += "\r\n";
  }
  return out;
}

std::string RecipientsAsVcard(const std::vector<PersonRecord>& records) {
  Utf8Fields Utf8Field;
  std::string out;
  for (const PersonRecord& r : records) {
    const auto [family, given] = SplitName(r, Utf8Field);
    out += "BEGIN:VCARD\r\nVERSION:4.0\r\n";
    // N has five parts, the last three empty here. The values are escaped one by one, so the
    // semicolons between parts stay separators.
    out += Folded("N:" + VcardText(family) + ";" + VcardText(given) + ";;;");
    // Without a given name the family name stands alone, with no blank in front.
    out += Folded("FN:" + VcardText(given.empty() ? family : given + " " + family));
    const std::string street = Utf8Field(r.street), city = Utf8Field(r.city), state = Utf8Field(r.state),
                      zip = Utf8Field(r.zip);
    // ADR has seven parts: the first two and the last, the country, stay empty.
    if (!(street + city + state + zip).empty())
      out += Folded("ADR:;;" + VcardText(street) + ";" + VcardText(city) + ";" + VcardText(state) + ";" +
                    VcardText(zip) + ";");
    if (const std::string phone = Utf8Field(r.phone); !phone.empty()) out += Folded("TEL:" + VcardText(phone));
    const std::string note1 = Utf8Field(r.note1), note2 = Utf8Field(r.note2);
    // The second note is the second NOTE: the first is written, empty or not, when a second follows.
    if (!note1.empty() || !note2.empty()) out += Folded("NOTE:" + VcardText(note1));
    if (!note2.empty()) out += Folded("NOTE:" + VcardText(note2));
    out += "END:VCARD\r\n";
  }
  return out;
}

int ExportCommand(const ExportOptions& options, std::ostream& out, std::ostream& err) {
  std::vector<PersonRecord> records;
  const int status = options.sender ? ReadStoredSender(records, err) : ReadStoredRecipients(records, err);
  if (status != kExitOk) return status;
  // The byte order mark comes before either format, not only CSV.
  const std::string text = std::string(options.bom ? "\xEF\xBB\xBF" : "") +
                           (options.format == ExportFormat::Csv ? RecipientsAsCsv(records, options.raw)
                                                                : RecipientsAsVcard(records));
  return WriteCommandOutput(options.output, text, out, err);
}
