// Fuzzes the import readers (CSV and vCard) with any file. Whatever they
// accept converts to records whose fields hold no zero byte, no code 1-31 or
// 127 but the PC symbol the file gave for it (a control from the file never
// gets in), and byte 255 only as the name's hard blank; those records
// exported as CSV and read again give the same records (blanks, hard ones
// too, compared as single blanks, as the name's split at its first blank
// does not keep runs of them; a record with every field blank is a row
// without values, which the reader skips).
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/commands/export.h"
#include "app/commands/import.h"
#include "app/interchange/import_csv.h"
#include "app/interchange/import_vcard.h"
#include "app/interchange/outside_text.h"
#include "app/stores/recipient_store.h"
#include "platform/cp437.h"
#include "platform/pc.h"
#include "platform/terminal/scripted_backend.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

std::string Normal(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\xFF') c = ' ';  // the name's hard blank is a blank
    if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
    out += c;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::vector<std::string> NormalFields(const std::vector<PersonRecord>& records) {
  std::vector<std::string> out;
  for (const PersonRecord& r : records)
    for (const std::string& f : {FieldText(r.name), FieldText(r.street), FieldText(r.city), FieldText(r.state),
                                 FieldText(r.zip), FieldText(r.phone), FieldText(r.note1), FieldText(r.note2)})
      out.push_back(Normal(f));
  return out;
}

std::vector<PersonRecord> Converted(const ImportReading& reading) {
  std::vector<PersonRecord> records;
  for (const ImportedPerson& p : reading.people) {
    const PersonRecord r = ConvertPerson(p).record;
    if (PersonBytes(r).find_first_not_of(' ') != std::string::npos) records.push_back(r);
  }
  return records;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static platform::PcInstallation installation(std::make_unique<platform::ScriptedBackend>());
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (const ImportReading& reading : {ReadCsv(bytes), ReadVcard(bytes)}) {
    if (!reading.error.empty()) continue;
    const std::vector<PersonRecord> records = Converted(reading);
    for (const PersonRecord& r : records) {
      const std::string record = PersonBytes(r);
      for (std::size_t k = 0; k < record.size(); ++k) {
        const auto c = static_cast<unsigned char>(record[k]);
        Check(c != 0);
        Check(c != 0xFF || k < r.name.size());
        if (c >= 0x20 && c != 0x7F) continue;
        std::string symbol;
        platform::AppendUtf8(symbol, platform::Cp437ToUnicode(c));
        Check(bytes.find(symbol) != std::string_view::npos);
      }
    }
    const ImportReading again = ReadCsv(RecipientsAsCsv(records));
    Check(again.error.empty() || records.empty());
    if (!again.error.empty()) continue;
    Check(NormalFields(Converted(again)) == NormalFields(records));
  }
  return 0;
}
