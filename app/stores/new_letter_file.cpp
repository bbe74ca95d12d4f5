#include "app/stores/new_letter_file.h"

#include <sys/stat.h>

#include <cerrno>

#include "app/stores/letter_store.h"
#include "app/stores/record_files.h"
#include "platform/safe_file.h"

namespace {

constexpr const char* kNoteFile = kNewLetterNote;
constexpr char kNoteHeader[] = "PENWRIGHT NEW LETTER\n";

// The file name the note holds, or empty when it is not a note of ours.
std::string NotedName(const std::string& note) {
  const std::string header = kNoteHeader;
  if (note.compare(0, header.size(), header) != 0 || note.size() < header.size() + 2 || note.back() != '\n') return {};
  return note.substr(header.size(), note.size() - header.size() - 1);
}

// The one file an add that was cut off can have made: the next number's.
bool AddWouldMake(const std::string& name) {
  return name == LetterFileName(CountRecords(kLetterIndexFile, kLetterIndexRecordSize) + 1);
}

}  // namespace

FileOutcome NoteNewLetterFile(const std::string& fileName) {
  if (int error = platform::ReplaceFileAtomically(kNoteFile, kNoteHeader + fileName + "\n")) return {error, kNoteFile};
  return {};
}

void ForgetNewLetterFile() {
  struct stat st{};
  if (::lstat(kNoteFile, &st) != 0) return;
  if (platform::RemoveFile(kNoteFile) == 0) platform::SyncDirectory(".");
}

std::string UnsettledLetterAddNote() {
  std::string note;
  if (!platform::NameExists(kNoteFile)) return {};
  if (platform::ReadWholeFile(kNoteFile, note) != 0) return std::string(kNoteFile) + ": not a note this program can read; it is left alone";
  const std::string name = NotedName(note);
  if (UsableLetterFileName(name) && (AddWouldMake(name) || NamedInLetterIndex(name) == 1))
    return std::string(kNoteFile) + ": the add of letter file " + name + " was cut off";
  return std::string(kNoteFile) + ": names a file no letter add makes; nothing is removed on its word";
}

void RecoverInterruptedLetterAdd() {
  std::string note;
  const int error = platform::ReadWholeFile(kNoteFile, note);
  if (error == ENOENT) return;
  if (error != 0) return;  // not a plain file of ours: left alone
  const std::string name = NotedName(note);
  if (!UsableLetterFileName(name)) return;  // not a note of ours: check reports it
  // The letter's record is the commit: with one the letter is stored and
  // only the note goes; without one the file never held a stored letter.
  const int named = NamedInLetterIndex(name);
  if (named < 0) return;
  // Anything but the file the add would have made is left alone (check
  // reports the note): a note from elsewhere never removes a file.
  if (named == 0 && (!AddWouldMake(name) || platform::RemoveFile(name) != 0)) return;
  ForgetNewLetterFile();
}
