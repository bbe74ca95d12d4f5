#include "app/import.h"

#include <cctype>
#include <map>
#include <ostream>

#include "app/data_directory.h"
#include "app/exit_status.h"
#include "app/file_errors.h"
#include "app/import_vcard.h"
#include "app/recipient_store.h"
#include "app/record_files.h"
#include "app/text_convert.h"
#include "platform/safe_file.h"
#include "services/strings.h"

namespace {

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// Line breaks and tabs become blanks; a value on several lines is joined
// with ", ". Zero bytes go.
std::string OneLine(const std::string& value, bool& joined) {
  std::string out;
  joined = false;
  std::size_t at = 0;
  while (at <= value.size()) {
    std::size_t end = value.find_first_of("\r\n", at);
    if (end == std::string::npos) end = value.size();
    const std::string part = TrimBlanks(std::string_view(value).substr(at, end - at));
    if (!part.empty()) {
      if (!out.empty()) joined = true;
      out += (out.empty() ? "" : ", ") + part;
    }
    at = end + 1;
  }
  std::string clean;
  for (char c : out) {
    if (c == '\0') continue;
    clean += c == '\t' ? ' ' : c;
  }
  return clean;
}

// Fits one field; the changes it needed go to `changes`.
std::string FitField(PersonField field, const std::string& utf8, TextConverter& text,
                     std::vector<std::string>& changes) {
  const FieldInfo& info = InfoOf(field);
  const std::string name(info.name);
  bool joined = false;
  const std::string line = OneLine(utf8, joined);
  if (joined) changes.push_back(name + " on several lines joined: " + Quoted(line));
  ConvertedText converted = field == PersonField::Name ? text.toCp437Name(line) : text.toCp437(line);
  const std::string became = Quoted(line) + " became " + Quoted(text.toUtf8(converted.text));
  if (converted.invalid) {
    changes.push_back(name + " is not valid UTF-8, bad bytes became \"?\": " + Quoted(text.toUtf8(converted.text)));
  } else {
    if (converted.romanized || converted.transliterated)
      changes.push_back(name + " " +
                        (converted.romanized && converted.transliterated ? "romanized and transliterated"
                         : converted.romanized                          ? "romanized"
                                                                        : "transliterated") +
                        ": " + became);
    if (!converted.leftOut.empty())
      changes.push_back(name + ": " + Quoted(converted.leftOut) + " not representable, left out: " + became);
  }
  if (converted.text.size() > static_cast<std::size_t>(info.width)) {
    changes.push_back(name + " cut to " + std::to_string(info.width) + " characters: " + Quoted(line) + " became " +
                      Quoted(text.toUtf8(converted.text.substr(0, static_cast<std::size_t>(info.width)))));
    converted.text.resize(static_cast<std::size_t>(info.width));
  }
  return converted.text;
}

// A hard blank (255, inside a family name) counts as the blank it shows as.
std::string LowerTrimmed(const std::string& text) {
  std::string out = Trim(text);
  for (char& c : out) c = c == '\xFF' ? ' ' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

struct Candidate {
  std::string file;
  int line;
  ConvertedPerson person;
};

// Reads and converts every file; reports what was changed. Returns an exit
// status other than 0 when a file cannot be read or is not usable.
int ReadAll(const ImportOptions& options, std::vector<Candidate>& candidates, std::ostream& err) {
  TextConverter text;
  for (const std::string& file : options.files) {
    std::string bytes;
    if (int error = platform::ReadWholeFile(file, bytes); error != 0) {
      err << "penwright: " << file << ": " << ReasonOfErrno(error) << "\n";
      return kExitFileError;
    }
    ImportReading reading = ReadImportFile(bytes, options.mappings);
    if (!reading.error.empty()) {
      err << "penwright: " << file << ": " << reading.error << "\n";
      return kExitBadInput;
    }
    for (const std::string& note : reading.notes) err << file << ": " << note << "\n";
    for (const ImportedPerson& person : reading.people) {
      Candidate c{file, person.line, ConvertPerson(person, text)};
      for (const std::string& note : person.notes) c.person.changes.push_back(note);
      for (const std::string& change : c.person.changes)
        err << file << ": line " << person.line << ": " << change << "\n";
      candidates.push_back(std::move(c));
    }
  }
  return kExitOk;
}

std::string Summary(const PersonRecord& r) {
  auto field = [](const auto& f) { return Cp437ToUtf8(Trim(FieldText(f))); };
  return field(r.name) + " | " + field(r.street) + " | " + field(r.city) + " " + field(r.state) + " " + field(r.zip);
}

}  // namespace

ImportReading ReadImportFile(std::string_view bytes, const std::vector<ColumnMapping>& mappings) {
  if (LooksLikeVcard(bytes)) return ReadVcard(bytes);
  return ReadCsv(bytes, mappings);
}

ConvertedPerson ConvertPerson(const ImportedPerson& person) {
  TextConverter text;
  return ConvertPerson(person, text);
}

ConvertedPerson ConvertPerson(const ImportedPerson& person, TextConverter& text) {
  ConvertedPerson out;
  PersonRecord& r = out.record;
  auto fit = [&](PersonField f) { return FitField(f, person[f], text, out.changes); };
  SetField(r.name, fit(PersonField::Name));
  SetField(r.street, fit(PersonField::Street));
  SetField(r.city, fit(PersonField::City));
  SetField(r.state, fit(PersonField::State));
  SetField(r.zip, fit(PersonField::Zip));
  SetField(r.phone, fit(PersonField::Phone));
  SetField(r.note1, fit(PersonField::Note1));
  SetField(r.note2, fit(PersonField::Note2));
  return out;
}

std::string DuplicateKey(const PersonRecord& record) {
  return LowerTrimmed(FieldText(record.name)) + '\n' + LowerTrimmed(FieldText(record.street));
}

FileOutcome AppendRecipients(int count, const std::vector<PersonRecord>& records) {
  if (records.empty()) return {};
  std::string data;
  std::string index;
  data.reserve(records.size() * kPersonRecordSize);
  index.reserve(records.size() * kRecipientIndexRecordSize);
  for (const PersonRecord& r : records) {
    data += PersonBytes(r);
    index += FieldText(r.name);
  }
  const RecordSnapshot oldData = TakeSnapshot(kRecipientFile, kPersonRecordSize, count + 1);
  const RecordSnapshot oldIndex = TakeSnapshot(kRecipientIndexFile, kRecipientIndexRecordSize, count + 1);
  if (int e = WriteRecord(kRecipientFile, kPersonRecordSize, count + 1, data)) {
    RestoreSnapshot(oldData);
    return {e, kRecipientFile};
  }
  if (int e = WriteRecord(kRecipientIndexFile, kRecipientIndexRecordSize, count + 1, index)) {
    RestoreSnapshot(oldIndex);
    RestoreSnapshot(oldData);
    return {e, kRecipientIndexFile};
  }
  return {};
}

int ImportCommand(const ImportOptions& options, std::ostream& out, std::ostream& err) {
  std::vector<Candidate> candidates;
  if (int status = ReadAll(options, candidates, err); status != kExitOk) return status;

  int count = 0;
  if (int status = PrepareRecipientFiles(options.dryRun, count, err); status != kExitOk) return status;
  std::string stored;
  if (count > 0) {
    if (int e = ReadRecords(kRecipientFile, kPersonRecordSize, count, stored)) {
      err << "penwright: " << kRecipientFile << ": " << ReasonOfErrno(e) << "\n";
      return kExitFileError;
    }
  }
  std::map<std::string, std::string> known;  // duplicate key -> where it is
  for (int n = 1; n <= count; ++n) {
    const PersonRecord r = PersonFromBytes(RecordAt(stored, n, kPersonRecordSize));
    known.emplace(DuplicateKey(r), "recipient " + std::to_string(n));
  }

  std::vector<PersonRecord> added;
  int duplicates = 0;
  for (const Candidate& c : candidates) {
    const std::string key = DuplicateKey(c.person.record);
    const auto [it, fresh] = known.emplace(key, c.file + " line " + std::to_string(c.line));
    if (!fresh && !options.allowDuplicates) {
      err << c.file << ": line " << c.line << ": duplicate of " << it->second << " (same name and street), skipped: "
          << Quoted(Cp437ToUtf8(Trim(FieldText(c.person.record.name)))) << "\n";
      ++duplicates;
      continue;
    }
    added.push_back(c.person.record);
  }

  if (static_cast<int64_t>(count) + static_cast<int64_t>(added.size()) > kMaxRecordCount) {
    err << "penwright: " << added.size() << " new recipients and the " << count
        << " stored would be more than the " << kMaxRecordCount << " recipients the files can hold; nothing was imported\n";
    return kExitBadInput;
  }
  const std::string skipped = duplicates > 0 ? ", " + std::to_string(duplicates) + " duplicates skipped" : "";
  if (options.dryRun) {
    for (const PersonRecord& r : added) out << Summary(r) << "\n";
    err << added.size() << " recipients would be added" << skipped << " (dry run: nothing written)\n";
    return kExitOk;
  }
  if (FileOutcome outcome = AppendRecipients(count, added); !outcome.ok()) {
    err << "penwright: " << outcome.file << ": " << ReasonOfErrno(outcome.error) << "; nothing was imported\n";
    return kExitFileError;
  }
  err << added.size() << " recipients added" << skipped << "\n";
  return kExitOk;
}
