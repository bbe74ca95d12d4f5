#include "app/new_letter_file.h"

#include <sys/stat.h>

#include <cerrno>

#include "app/letters.h"
#include "app/record_files.h"
#include "platform/safe_file.h"

namespace {

constexpr const char* kNoteFile = kNewLetterNote;
constexpr char kNoteHeader[] = "PENWRIGHT NEW LETTER\n";

// The file name the note holds, or empty when it is not a note of ours.
std::string NotedName(const std::string& note) {
  const std::string header = kNoteHeader;
  if (note.compare(0, header.size(), header) != 0 || note.size() < header.size() + 2 || note.back() != '\n') return {};
  const std::string name = note.substr(header.size(), note.size() - header.size() - 1);
  return UsableLetterFileName(name) ? name : std::string();
}

// 1 when a record of letter.idx names the file, 0 when none does, -1 when
// the index cannot be read (nothing may then be removed on its word).
int NamedInLetterIndex(const std::string& name) {
  std::string index;
  if (int error = platform::ReadWholeFile(kLetterIndexFile, index); error != 0) return error == ENOENT ? 0 : -1;
  const int records = static_cast<int>((index.size() + kLetterIndexRecordSize - 1) / kLetterIndexRecordSize);
  for (int r = 1; r <= records; ++r)
    if (StoredFileName(RecordFromBytes<LetterIndexRecord>(RecordAt(index, r, kLetterIndexRecordSize))) == name)
      return 1;
  return 0;
}

}  // namespace

int NoteNewLetterFile(const std::string& fileName) {
  return platform::ReplaceFileAtomically(kNoteFile, kNoteHeader + fileName + "\n");
}

void ForgetNewLetterFile() {
  struct stat st{};
  if (::lstat(kNoteFile, &st) != 0) return;
  if (platform::RemoveFile(kNoteFile) == 0) platform::SyncDirectory(".");
}

void RecoverInterruptedLetterAdd() {
  std::string note;
  const int error = platform::ReadWholeFile(kNoteFile, note);
  if (error == ENOENT) return;
  if (error != 0) return;  // not a plain file of ours: left alone
  const std::string name = NotedName(note);
  if (name.empty()) return;
  // The letter's record is the commit: without one the file never held a
  // stored letter.
  const int named = NamedInLetterIndex(name);
  if (named < 0 || (named == 0 && platform::RemoveFile(name) != 0)) return;
  ForgetNewLetterFile();
}
