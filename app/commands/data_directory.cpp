/*
 * Finds the data directory, keeps programs from working in it at cross purposes, and brings its
 * files to a settled state before a subcommand uses them. The inputs are gathered first and the
 * choice made from them alone; then the directory can be made and locked with flock on the
 * directory itself. SettleForReading and PrepareRecipientFiles name the data files without a path,
 * so the process must already be in that directory. Both turn what they find into an exit status
 * and a message on `err`.
 */
#include "app/commands/data_directory.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>

#include "app/commands/exit_status.h"
#include "app/stores/app_state.h"
#include "app/stores/deletion_files.h"
#include "app/stores/deletion_journal.h"
#include "app/stores/error_texts.h"
#include "app/stores/import_note.h"
#include "app/stores/recipient_store.h"
#include "app/stores/record_files.h"
#include "app/stores/recovery.h"
#include "app/stores/sender_store.h"
#include "platform/safe_file.h"

namespace {

// The process holding an flock on the file with this device and inode, from
// /proc/locks; 0 when it cannot be told.
long LockHolder(const struct stat& st) {
  // Each line is split into its first six fields, and one that does not fit is skipped. A waiting
  // process's line has "->" after the number, which shifts a word into the pid's place, so it is
  // not mistaken for the holder.
  std::ifstream locks("/proc/locks");
  std::string line;
  while (std::getline(locks, line)) {
    // "1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF"
    std::istringstream fields(line);
    std::string number, kind, mode, access, where;
    long pid = 0;
    if (!(fields >> number >> kind >> mode >> access >> pid >> where)) continue;
    if (kind != "FLOCK") continue;
    unsigned major = 0, minor = 0;
    unsigned long long inode = 0;
    // The device numbers are hexadecimal and the inode decimal: "08:01:5678" is major 8, minor 1,
    // inode 5678.
    if (std::sscanf(where.c_str(), "%x:%x:%llu", &major, &minor, &inode) != 3) continue;
    if (inode == st.st_ino && major == ::major(st.st_dev) && minor == ::minor(st.st_dev)) return pid;
  }
  return 0;
}

// An unset variable and an empty one come out the same, so the choice below passes over both.
std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

}  // namespace

// ---- Which directory --------------------------------------------------------

DataDirectoryInputs CurrentDataDirectoryInputs(const std::string& option) {
  DataDirectoryInputs in;
  in.option = option;
  in.penwrightDir = Environment("PENWRIGHT_DIR");
  in.xdgDataHome = Environment("XDG_DATA_HOME");
  in.home = Environment("HOME");
  // The password database is asked when HOME is unset or empty.
  if (in.home.empty()) {
    if (const struct passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_dir != nullptr) in.home = pw->pw_dir;
  }
  struct stat st{};
  // The name is relative, so this must run before the process changes directory. Existence is
  // enough; the contents are not looked at.
  in.currentHoldsSender = ::stat(kSenderFile, &st) == 0;
  return in;
}

// The first source that applies wins, without checking that the directory exists; `problem` is set
// only when none does.
std::optional<DataDirectory> ChooseDataDirectory(const DataDirectoryInputs& in, std::string& problem) {
  if (!in.option.empty()) return DataDirectory{in.option, DataDirectorySource::Option};
  if (!in.penwrightDir.empty()) return DataDirectory{in.penwrightDir, DataDirectorySource::Environment};
  if (in.currentHoldsSender) return DataDirectory{".", DataDirectorySource::CurrentDirectory};
  // A relative XDG_DATA_HOME is ignored, as the XDG specification asks: with "data" there and HOME
  // "/home/u", the result is /home/u/.local/share/penwright.
  if (!in.xdgDataHome.empty() && in.xdgDataHome.front() == '/')
    return DataDirectory{in.xdgDataHome + "/penwright", DataDirectorySource::UserData};
  if (!in.home.empty()) return DataDirectory{in.home + "/.local/share/penwright", DataDirectorySource::UserData};
  problem = "no data directory: the current directory holds no user.dat and neither XDG_DATA_HOME nor HOME is set; "
            "name one with -C DIR or PENWRIGHT_DIR";
  return std::nullopt;
}

std::string DescribeDataDirectory(const DataDirectory& directory) {
  std::string path = directory.path;
  // Relative names are made absolute for display: "." in /home/u becomes "/home/u/.", normalises
  // to "/home/u/" and loses its last slash. If that fails, the name is shown as given.
  if (path.empty() || path.front() != '/') {
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    if (!ec) path = absolute.lexically_normal().string();
    if (path.size() > 1 && path.back() == '/') path.pop_back();
  }
  switch (directory.source) {
    case DataDirectorySource::Option:
      return path + " (from -C)";
    case DataDirectorySource::Environment:
      return path + " (from PENWRIGHT_DIR)";
    case DataDirectorySource::CurrentDirectory:
      return path + " (the current directory, which holds user.dat)";
    case DataDirectorySource::UserData:
      break;
  }
  return path + " (the user's data directory: no -C, no PENWRIGHT_DIR, no user.dat in the current directory)";
}

int MakeDataDirectory(const DataDirectory& directory) {
  // A directory the user named, or is standing in, is not created: a mistyped -C should not leave
  // a new directory behind.
  if (directory.source != DataDirectorySource::UserData) return 0;
  // Each missing level is made private: it may be ~/.local or ~/.local/share.
  const std::string& path = directory.path;
  // The search starts at 1 to pass over the root slash. For "/home/u/.local" the levels are
  // "/home", "/home/u" and, when no slash is left, the whole path. A level that exists is no
  // error.
  for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string level = slash == std::string::npos ? path : path.substr(0, slash);
    if (::mkdir(level.c_str(), 0700) != 0 && errno != EEXIST) return errno;
    if (slash == std::string::npos) break;
  }
  // EEXIST also comes back when the name belongs to something other than a directory, so the last
  // level is checked for what it is.
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0) return errno;
  return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

std::optional<std::string> UnusableDataFile(const char* name) {
  // A missing file is usable: it counts as having no records yet.
  const int error = platform::CheckDataFile(name);
  if (error == 0 || error == ENOENT) return std::nullopt;
  return ReasonOfErrno(error);
}

// ---- One program at a time --------------------------------------------------

bool DirectoryLock::makeExclusive() { return ::flock(fd_, LOCK_EX | LOCK_NB) == 0; }

// flock on the same descriptor converts the lock already held, which lets other readers in again;
// LOCK_NB keeps the call from waiting.
void DirectoryLock::makeShared() { ::flock(fd_, LOCK_SH | LOCK_NB); }

std::optional<DirectoryLock> LockDirectory(const std::string& directory, std::string& message, bool& inUse,
                                           bool shared) {
  inUse = false;
  // The lock sits on the directory itself, so no lock file is needed. O_CLOEXEC keeps a program
  // started from here from inheriting the descriptor, and with it the lock.
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    message = directory + ": " + ReasonOfErrno(errno);
    return std::nullopt;
  }
  DirectoryLock lock(fd);
  if (::flock(fd, (shared ? LOCK_SH : LOCK_EX) | LOCK_NB) == 0) return std::optional<DirectoryLock>(std::move(lock));
  // Saved at once, before later calls can change errno.
  const int error = errno;
  // EWOULDBLOCK means someone else holds a conflicting lock; other errors are reported as
  // failures, with inUse left false.
  if (error != EWOULDBLOCK) {
    message = directory + ": " + ReasonOfErrno(error);
    return std::nullopt;
  }
  inUse = true;
  struct stat st{};
  // The holder is looked up for the message alone; 0 selects the wording without a number.
  const long holder = ::fstat(fd, &st) == 0 ? LockHolder(st) : 0;
  message = holder > 0 ? "directory in use (by process " + std::to_string(holder) + ")"
                       : std::string("directory in use (by another process)");
  return std::nullopt;
}

// ---- Settling the files for a subcommand ------------------------------------

namespace {

// Whether an earlier run left something for the start-up recovery or the
// index check to do.
bool SomethingUnfinished() {
  // (A letter add's note changes nothing that is read: it waits for a start.)
  for (const char* note : {kDeletionJournalFile, kScratchDataFile, kScratchIndexFile, kImportNoteFile, kRewriteNoteFile})
    if (platform::NameExists(note)) return true;
  const int64_t data = FileLength(kRecipientFile);
  if (data < 0) return false;
  // The index must have one entry for each whole data record: 3 records call for exactly 3 times
  // kRecipientIndexRecordSize bytes. A missing index or one of another length counts as
  // unfinished.
  return RecordsInLength(data, kPersonRecordSize) * kRecipientIndexRecordSize != FileLength(kRecipientIndexFile);
}

}  // namespace

// Expects the caller to hold a shared lock. With nothing unfinished the files are left alone;
// otherwise the repairs write to them, so the lock is made exclusive for that time. `refusal` is
// the caller's wording of what was not done.
int SettleForReading(DirectoryLock& lock, const std::string& refusal, std::ostream& err) {
  if (!SomethingUnfinished()) return kExitOk;
  if (!lock.makeExclusive()) {
    err << "penwright: an earlier run left work unfinished here, and another program is reading the directory; "
        << refusal << "\n";
    return kExitBadInput;
  }
  // Recovery runs first; the tests after it look at what it could not clear away.
  RecoverAtStartUp();
  int status = kExitOk;
  std::string reason;
  if (!FinishPendingDeletion(reason)) {
    err << "penwright: " << kDeletionJournalFile << ": a deletion is not finished"
        << (reason.empty() ? "" : ": " + reason) << "; " << refusal << "\n";
    status = kExitBadInput;
  } else if (platform::NameExists(kImportNoteFile)) {
    err << "penwright: " << kImportNoteFile << ": an import was not finished and cannot be taken back; " << refusal
        << "\n";
    status = kExitBadInput;
  } else if (TooManyRecords(kRecipientFile, kPersonRecordSize).empty() &&
             TooManyRecords(kRecipientIndexFile, kRecipientIndexRecordSize).empty()) {
    // Reached when both files are within the record limit. With too many records the index is not
    // checked here and the status stays kExitOk.
    bool rebuilt = false;
    if (FileOutcome outcome = CheckRecipientIndex(CountRecords(kRecipientFile, kPersonRecordSize), rebuilt);
        !outcome.ok()) {
      err << "penwright: " << outcome.file << ": " << ReasonOfErrno(outcome.error) << "; " << refusal << "\n";
      status = kExitFileError;
    } else if (rebuilt) {
      err << "recip.idx did not match recip.dat and was rebuilt\n";
    }
  }
  // Reached after success and failure alike, so readers are not shut out longer than the repairs
  // take.
  lock.makeShared();
  return status;
}

// Makes the recipient files ready for an import, or for a dry run when readOnly is set. A dry run
// changes nothing: it neither recovers nor rebuilds, and refuses where a real run would first try
// to repair. The exit status is kExitOk when the import may go on.
int PrepareRecipientFiles(bool readOnly, int& count, std::ostream& err) {
  count = 0;
  if (!readOnly) RecoverAtStartUp();
  std::string reason;
  // For a dry run the journal's presence is enough to stop. A real run tries to finish the
  // deletion and stops if that fails; `reason` stays empty in the dry run.
  if (readOnly ? platform::NameExists(kDeletionJournalFile) : !FinishPendingDeletion(reason)) {
    err << "penwright: " << kDeletionJournalFile << ": a deletion is not finished"
        << (reason.empty() ? "" : ": " + reason) << "; nothing was imported\n";
    return kExitBadInput;
  }
  // The records of an import cut off are taken back at the next start; a dry
  // run would count them.
  if (platform::NameExists(kImportNoteFile)) {
    err << "penwright: " << kImportNoteFile << ": an import was not finished"
        << (readOnly ? " (the next import or check --repair takes it back)" : " and cannot be taken back")
        << "; nothing was imported\n";
    return kExitBadInput;
  }
  // Both files are checked before either is counted, and the real run's index check comes after
  // that, so an unusable file is reported before a rebuild could touch the index.
  for (const char* file : {kRecipientFile, kRecipientIndexFile}) {
    if (std::optional<std::string> why = UnusableDataFile(file)) {
      err << "penwright: " << file << ": " << *why << "; nothing was imported\n";
      return kExitFileError;
    }
  }
  for (auto [file, size] : {std::pair{kRecipientFile, kPersonRecordSize}, {kRecipientIndexFile, kRecipientIndexRecordSize}}) {
    if (const std::string over = TooManyRecords(file, size); !over.empty()) {
      err << "penwright: " << over << "; nothing was imported\n";
      return kExitBadInput;
    }
  }
  // Taken after recovery and a finished deletion, both of which may change the number of records.
  count = CountRecords(kRecipientFile, kPersonRecordSize);
  if (readOnly) return kExitOk;
  bool rebuilt = false;
  if (FileOutcome outcome = CheckRecipientIndex(count, rebuilt); !outcome.ok()) {
    err << "penwright: " << outcome.file << ": " << ReasonOfErrno(outcome.error) << "; nothing was imported\n";
    return kExitFileError;
  }
  // A rebuild is told to the user but is no failure: the status stays kExitOk.
  if (rebuilt) err << "recip.idx did not match recip.dat and was rebuilt\n";
  return kExitOk;
}
