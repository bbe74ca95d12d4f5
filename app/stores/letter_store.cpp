/*
 * Handles the names of letter files and the index records that hold them. A stored name is
 * stripped of its padding before it is compared, so callers should go through StoredFileName
 * rather than the raw field. Reading or writing one record returns an outcome that names the index
 * file on failure, while the search over the whole index answers with a number.
 */
#include "app/stores/letter_store.h"

#include <string_view>

#include "app/stores/record_files.h"
#include "platform/safe_file.h"

std::string LetterFileName(int n) { return std::to_string(n) + ".frm"; }

std::string StoredFileName(const LetterIndexRecord& record) {
  std::string name = FieldText(record.fileName);
  while (!name.empty() && (name.back() == ' ' || name.back() == '\0')) name.pop_back();
  return name;
}

bool UsableLetterFileName(const std::string& name) {
  // The record files and notes are never a letter's text, whatever a
  // letter.idx from elsewhere says.
  return platform::IsPlainFileName(name) && name.find_first_of("?*") == std::string::npos && !IsOwnFileName(name);
}

std::string UnusableLetterFileReason(const std::string& name) {
  return IsOwnFileName(name) ? "one of the program's own data files, not a letter's text"
                             : "not a plain file name in the current directory";
}

// 12.frm gives 12.sav, a bare 12 also gives 12.sav, and 12.sav gives 12.sav.sav, so the result
// never equals the name passed in.
std::string RescueFileName(const std::string& fileName) {
  constexpr std::string_view kRescueExtension = ".sav";
  const std::size_t dot = fileName.rfind('.');
  // A letter file named *.sav (possible in a letter.idx from elsewhere) keeps its name whole.
  if (dot == std::string::npos || fileName.compare(dot, std::string::npos, kRescueExtension) == 0)
    return fileName + std::string(kRescueExtension);
  return fileName.substr(0, dot) + std::string(kRescueExtension);
}

FileOutcome ReadLetterIndex(int n, LetterIndexRecord& record) {
  std::string bytes;
  if (int error = ReadRecord(kLetterIndexFile, kLetterIndexRecordSize, n, bytes)) return {error, kLetterIndexFile};
  record = RecordFromBytes<LetterIndexRecord>(bytes);
  return {};
}

FileOutcome WriteLetterIndex(const LetterIndexRecord& record, int n) {
  if (int error = WriteRecordOrUndo(kLetterIndexFile, kLetterIndexRecordSize, n, RecordBytes(record)))
    return {error, kLetterIndexFile};
  return {};
}

// 1 when a record names the file, 0 when none does or there is no index, -1 when the index cannot
// be checked or read; -1 must not be taken for a no.
int NamedInLetterIndex(const std::string& fileName) {
  if (!platform::NameExists(kLetterIndexFile)) return 0;
  if (platform::CheckDataFile(kLetterIndexFile) != 0) return -1;
  const int records = CountRecords(kLetterIndexFile, kLetterIndexRecordSize);
  std::string index;
  if (records > 0 && ReadRecords(kLetterIndexFile, kLetterIndexRecordSize, records, index) != 0) return -1;
  for (int r = 1; r <= records; ++r)
    if (StoredFileName(RecordFromBytes<LetterIndexRecord>(RecordAt(index, r, kLetterIndexRecordSize))) == fileName)
      return 1;
  return 0;
}
