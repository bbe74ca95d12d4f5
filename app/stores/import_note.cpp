/*
 * Records the lengths of the two recipient files before an import and uses them to roll back one
 * that did not finish. NoteImport must come before the first append and ForgetImport after both
 * are synced; while the note exists, RecoverInterruptedImport treats whatever lies past the noted
 * lengths as unfinished. It checks both files before cutting either and drops the note last, so a
 * rollback that is itself interrupted can run again.
 */
#include "app/stores/import_note.h"

#include <charconv>
#include <cerrno>
#include <string>

#include "app/stores/recipient_store.h"
#include "app/stores/record_files.h"
#include "platform/safe_file.h"

namespace {

constexpr char kHeader[] = "PENWRIGHT IMPORT\n";

// Takes the number up to `end` and moves `at` past it; -1 is the lowest value accepted.
bool ParseLength(const std::string& text, std::size_t& at, char end, int64_t& value) {
  const std::size_t stop = text.find(end, at);
  if (stop == std::string::npos || stop == at || stop - at > 19) return false;
  const auto [ptr, ec] = std::from_chars(text.data() + at, text.data() + stop, value);
  if (ec != std::errc() || ptr != text.data() + stop || value < -1) return false;
  at = stop + 1;
  return true;
}

bool DecodeNote(const std::string& text, int64_t& data, int64_t& index) {
  const std::string header = kHeader;
  if (text.compare(0, header.size(), header) != 0) return false;
  std::size_t at = header.size();
  return ParseLength(text, at, ' ', data) && ParseLength(text, at, '\n', index) && at == text.size();
}

// Back to `length` bytes; a file that did not exist is removed.
int CutBack(const char* file, int64_t length) {
  const int64_t now = FileLength(file);
  // A name that exists but yields no length is an error, not a missing file.
  if (now < 0) return platform::NameExists(file) ? EINVAL : 0;
  if (length < 0) return platform::RemoveFile(file);
  if (now == length) return 0;
  return platform::TruncateAndSync(file, length);
}

}  // namespace

int NoteImport(int64_t dataLength, int64_t indexLength) {
  return platform::ReplaceFileAtomically(kImportNoteFile, kHeader + std::to_string(dataLength) + " " +
                                                              std::to_string(indexLength) + "\n");
}

int ForgetImport() {
  if (int e = platform::RemoveFile(kImportNoteFile)) return e;
  // Without this sync the note could return after a power loss and undo a finished import.
  return platform::SyncDirectory(".");
}

bool RecoverInterruptedImport() {
  if (!platform::NameExists(kImportNoteFile)) return true;
  std::string note;
  int64_t data = 0, index = 0;
  if (platform::ReadWholeFile(kImportNoteFile, note) != 0 || !DecodeNote(note, data, index)) return false;
  // An import only ever adds: a file shorter than noted was changed since,
  // and what it holds now is not cut on the note's word.
  for (auto [file, length] : {std::pair{kRecipientFile, data}, {kRecipientIndexFile, index}}) {
    const int64_t now = FileLength(file);
    if (now >= 0 && length >= 0 && now < length) return false;
    if (now < 0 && platform::NameExists(file)) return false;
  }
  if (CutBack(kRecipientFile, data) != 0 || CutBack(kRecipientIndexFile, index) != 0) return false;
  // A removed record file has to be gone for good before the note is.
  platform::SyncDirectory(".");
  return ForgetImport() == 0;
}
