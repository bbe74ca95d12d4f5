/*
 * Verifies the data files of the current directory and, on request, repairs them first.
 * CheckDataDirectory gathers one line per problem in a shared list: the record files, then the
 * letters, the sender, and what interrupted work left behind. A record file is tested for being
 * readable before its contents are compared, and the letter names collected from letter.idx later
 * decide which letter files nobody names. CheckCommand runs the repair before the verification, so
 * its report and status describe what remains. File names are relative, so the caller must already
 * be in the data directory, and should hold its lock when repairing.
 */
#include "app/commands/check.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <ostream>
#include <set>

#include "app/commands/data_directory.h"
#include "app/commands/exit_status.h"
#include "app/interchange/text_convert.h"
#include "app/stores/app_state.h"
#include "app/stores/data_files.h"
#include "app/stores/deletion_journal.h"
#include "app/stores/error_texts.h"
#include "app/stores/import_note.h"
#include "app/stores/letter_store.h"
#include "app/stores/new_letter_file.h"
#include "app/stores/recipient_store.h"
#include "app/stores/record_files.h"
#include "app/stores/recovery.h"
#include "app/stores/sender_store.h"
#include "platform/safe_file.h"

namespace {

constexpr const char* kScratchFiles[] = {kScratchDataFile, kScratchIndexFile};
// Records named in a report before "and N more".
constexpr int kMismatchesShown = 5;

// nullopt: missing; otherwise whether it is a regular file.
std::optional<bool> RegularFile(const std::string& name) {
  // lstat looks at the name itself, so a link whose target is gone still counts as present but not
  // regular. For a link that resolves, stat overwrites `st`, and the target's type decides.
  struct stat st{};
  if (::lstat(name.c_str(), &st) != 0) return std::nullopt;
  if (S_ISLNK(st.st_mode) && ::stat(name.c_str(), &st) != 0) return false;
  return S_ISREG(st.st_mode);
}

// Checks one record file; true when it can be read as records.
bool CheckRecordFile(const std::string& name, int recordSize, std::vector<std::string>& problems) {
  const std::optional<bool> regular = RegularFile(name);
  // A missing file is no problem by itself, as in a new directory; the callers judge whether it
  // should be there.
  if (!regular) return false;
  if (!*regular) {
    problems.push_back(name + ": not a regular file");
    return false;
  }
  const int64_t length = FileLength(name);
  // An odd length is reported but does not make the file unreadable. With 196-byte records, 392
  // bytes are two records, while 400 leave 8 over and give a line here. The result is still true,
  // so the contents are compared too.
  if (length % recordSize != 0)
    problems.push_back(name + ": " + std::to_string(length) + " bytes is not a whole number of " +
                       std::to_string(recordSize) + "-byte records");
  if (const std::string over = TooManyRecords(name, recordSize); !over.empty()) problems.push_back(over);
  return true;
}

void CheckRecipientIndexFile(bool dataReadable, std::vector<std::string>& problems) {
  const bool indexPresent = RegularFile(kRecipientIndexFile).has_value();
  const bool dataPresent = RegularFile(kRecipientFile).has_value();
  // Two cases arrive here. A recip.dat that is present but not a regular file has already been
  // reported, so only an index without any recip.dat adds a line.
  if (!dataReadable) {
    if (indexPresent && !dataPresent) problems.push_back("recip.idx: there is no recip.dat");
    return;
  }
  if (!indexPresent) {
    problems.push_back("recip.idx: missing beside recip.dat");
    return;
  }
  // Only the records the counts reach are compared (more are reported
  // apart): a file of any length is read no further.
  const int64_t dataCount = RecordsInLength(FileLength(kRecipientFile), kPersonRecordSize);
  const int64_t indexCount = RecordsInLength(FileLength(kRecipientIndexFile), kRecipientIndexRecordSize);
  std::string data, index;
  // A read error ends the comparison with one line, since records that were not read would all
  // seem to differ.
  if (int e = ReadRecords(kRecipientFile, kPersonRecordSize, CountRecords(kRecipientFile, kPersonRecordSize), data))
    return problems.push_back("recip.dat: " + ReasonOfErrno(e));
  if (int e = ReadRecords(kRecipientIndexFile, kRecipientIndexRecordSize,
                          CountRecords(kRecipientIndexFile, kRecipientIndexRecordSize), index))
    return problems.push_back("recip.idx: " + ReasonOfErrno(e));
  if (dataCount != indexCount)
    problems.push_back("recip.idx: " + std::to_string(indexCount) + " records, recip.dat " + std::to_string(dataCount));
  std::vector<int64_t> differing;
  // Record numbers start at 1. The loop stops at the smallest of both counts and the record limit,
  // so neither string is asked for a record beyond its end: with 12 and 10 records, 10 are
  // compared, and the difference in count has its own line above.
  for (int64_t n = 1; n <= std::min<int64_t>({dataCount, indexCount, kMaxRecordCount}); ++n) {
    // An index record must equal the first bytes of the person record with the same number,
    // compared byte for byte, padding included.
    const std::string name = RecordAt(data, static_cast<int>(n), kPersonRecordSize).substr(0, kRecipientIndexRecordSize);
    if (name != RecordAt(index, static_cast<int>(n), kRecipientIndexRecordSize)) differing.push_back(n);
  }
  if (differing.empty()) return;
  std::string text = "recip.idx: the name of record";
  text += differing.size() == 1 ? " " : "s ";
  // With records 1 to 7 differing, the text reads "records 1, 2, 3, 4, 5 and 2 more".
  for (std::size_t k = 0; k < differing.size() && k < kMismatchesShown; ++k)
    text += (k ? ", " : "") + std::to_string(differing[k]);
  if (differing.size() > kMismatchesShown) text += " and " + std::to_string(differing.size() - kMismatchesShown) + " more";
  problems.push_back(text + " differs from recip.dat");
}

// The letter files named by letter.idx are checked; the names go to `named`.
void CheckLetters(bool indexReadable, std::set<std::string>& named, std::vector<std::string>& problems) {
  if (!indexReadable) return;
  std::string index;
  const int count = CountRecords(kLetterIndexFile, kLetterIndexRecordSize);
  if (int e = ReadRecords(kLetterIndexFile, kLetterIndexRecordSize, count, index))
    return problems.push_back(std::string(kLetterIndexFile) + ": " + ReasonOfErrno(e));
  for (int n = 1; n <= count; ++n) {
    const LetterIndexRecord letter = RecordFromBytes<LetterIndexRecord>(RecordAt(index, n, kLetterIndexRecordSize));
    const std::string name = StoredFileName(letter);
    const std::string where = "letter.idx record " + std::to_string(n) + ": ";
    // An unusable name is neither looked up on disk nor added to `named`, so a record cannot lead
    // the check to a file outside this directory or to a data file. The stored bytes are CP437 and
    // are converted for the report.
    if (!UsableLetterFileName(name)) {
      problems.push_back(where + "\"" + Cp437ToUtf8(name) + "\" is " +
                         (IsOwnFileName(name) ? "one of the program's own data files, not a letter's text"
                                              : "not a plain file name in this directory"));
      continue;
    }
    // Two records may name the same file; the set holds it once, and that is not reported.
    named.insert(name);
    const std::optional<bool> regular = RegularFile(name);
    if (!regular) problems.push_back(where + name + " is missing");
    else if (!*regular) problems.push_back(where + name + " is not a regular file");
  }
}

bool IsLetterFileName(const std::string& name) {
  constexpr std::string_view kEnd = ".frm";
  // The strict comparison leaves out a file called just ".frm". Case counts, so "A.FRM" does not
  // match.
  return name.size() > kEnd.size() && name.compare(name.size() - kEnd.size(), kEnd.size(), kEnd) == 0;
}

std::vector<std::string> LeftoverTemporaries() {
  std::vector<std::string> found;
  std::error_code error;
  // With the error_code form, a directory that cannot be opened gives no entries here instead of
  // an exception.
  for (const auto& entry : std::filesystem::directory_iterator(".", error)) {
    const std::string name = entry.path().filename().string();
    if (platform::IsTemporaryFileName(name) && RegularFile(name).value_or(false)) found.push_back(name);
  }
  // Directory order is unspecified; sorting makes the report repeatable.
  std::sort(found.begin(), found.end());
  return found;
}

}  // namespace

std::vector<std::string> CheckDataDirectory() {
  std::vector<std::string> problems;
  const bool dataReadable = CheckRecordFile(kRecipientFile, kPersonRecordSize, problems);
  CheckRecordFile(kRecipientIndexFile, kRecipientIndexRecordSize, problems);
  CheckRecipientIndexFile(dataReadable, problems);
  const bool lettersReadable = CheckRecordFile(kLetterIndexFile, kLetterIndexRecordSize, problems);
  // Filled by CheckLetters and used by the scan for unnamed letter files below, so that order must
  // stay. Without a readable letter.idx it remains empty, and each .frm file is reported.
  std::set<std::string> named;
  CheckLetters(lettersReadable, named, problems);

  // The sender file may be missing; when present it must be exactly one person record long.
  if (const std::optional<bool> sender = RegularFile(kSenderFile); sender) {
    if (!*sender) problems.push_back(std::string(kSenderFile) + ": not a regular file");
    else if (FileLength(kSenderFile) != kPersonRecordSize)
      problems.push_back(std::string(kSenderFile) + ": " + std::to_string(FileLength(kSenderFile)) +
                         " bytes, not one 196-byte record");
  }

  std::vector<std::string> unnamed;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(".", error)) {
    const std::string name = entry.path().filename().string();
    if (IsLetterFileName(name) && named.count(name) == 0) unnamed.push_back(name);
  }
  std::sort(unnamed.begin(), unnamed.end());
  for (const std::string& name : unnamed) problems.push_back(name + ": no record of letter.idx names it");

  if (const std::string note = UnsettledLetterAddNote(); !note.empty()) problems.push_back(note);
  // These conditions test whether the optional has a value, not the bool inside: a note or journal
  // counts as soon as its name exists, whatever kind of file it is.
  if (RegularFile(kImportNoteFile)) problems.push_back(std::string(kImportNoteFile) + ": an import was not finished");
  if (RegularFile(kRewriteNoteFile)) problems.push_back(std::string(kRewriteNoteFile) + ": a recipient's rewrite was not finished");
  if (RegularFile(kDeletionJournalFile)) problems.push_back(std::string(kDeletionJournalFile) + ": a deletion is not finished");
  for (const char* scratch : kScratchFiles)
    if (RegularFile(scratch)) problems.push_back(std::string(scratch) + ": scratch file of an interrupted deletion");
  for (const std::string& name : LeftoverTemporaries()) problems.push_back(name + ": leftover temporary file");
  return problems;
}

void RepairDataDirectory(std::vector<std::string>& done, std::vector<std::string>& failed) {
  // What exists is recorded before the recovery, because RecoverAtStartUp gives no result that is
  // used here. Something counts as repaired when it was there before and is gone afterwards; what
  // is still there gets no line in `done` and is left for the verification to report.
  const bool journal = RegularFile(kDeletionJournalFile).has_value();
  const bool import = RegularFile(kImportNoteFile).has_value();
  const std::vector<std::string> leftovers = LeftoverTemporaries();
  RecoverAtStartUp();
  if (journal && !RegularFile(kDeletionJournalFile)) done.push_back("the interrupted deletion was finished");
  if (import && !RegularFile(kImportNoteFile)) done.push_back("the records of the interrupted import were taken back");
  for (const std::string& name : leftovers)
    if (!RegularFile(name)) done.push_back(name + ": removed");
  // The index check of the start-up, which leaves files it cannot trust alone.
  bool rebuilt = false;
  // Comes after the recovery, which may change recip.dat, so that the count and the comparison use
  // the settled file. `rebuilt` tells a rebuilt index from one that already matched.
  const FileOutcome outcome = CheckRecipientIndex(CountRecords(kRecipientFile, kPersonRecordSize), rebuilt);
  if (!outcome.ok()) failed.push_back(outcome.file + ": " + ReasonOfErrno(outcome.error));
  else if (rebuilt) done.push_back("recip.idx did not match recip.dat and was rebuilt");
}

int CheckCommand(bool repair, std::ostream& out, std::ostream& err) {
  if (repair) {
    std::vector<std::string> done, failed;
    RepairDataDirectory(done, failed);
    for (const std::string& line : done) out << "repaired: " << line << "\n";
    for (const std::string& line : failed) err << "penwright: " << line << "\n";
    // A failed repair ends the command before the verification, so the remaining problems are not
    // listed in that case.
    if (!failed.empty()) return kExitFileError;
  }
  const std::vector<std::string> problems = CheckDataDirectory();
  for (const std::string& p : problems) out << p << "\n";
  if (problems.empty()) out << "no problems found\n";
  // After a repair, problems that it settled no longer count, so a full repair returns kExitOk.
  return problems.empty() ? kExitOk : kExitBadInput;
}
