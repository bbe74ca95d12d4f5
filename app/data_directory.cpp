/*
 * Guards the data directory and its record files before a command changes them. LockDirectory
 * takes an exclusive flock without waiting and, when that fails, searches /proc/locks to name the
 * holder. PrepareRecipientFiles goes through the recipient files in a fixed order: finish an
 * interrupted deletion, refuse unusable or overlong files, count the records, then check the
 * index. Its read-only mode leaves out the first and last steps, the ones that may write.
 */
#include "app/data_directory.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <ostream>
#include <sstream>

#include "app/app_state.h"
#include "app/deletion.h"
#include "app/exit_status.h"
#include "app/file_errors.h"
#include "app/recipients.h"
#include "app/record_files.h"

namespace {

// The process holding an flock on the file with this device and inode, from
// /proc/locks; 0 when it cannot be told.
long LockHolder(const struct stat& st) {
  std::ifstream locks("/proc/locks");
  std::string line;
  while (std::getline(locks, line)) {
    // "1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF"
    std::istringstream fields(line);
    std::string number, kind, mode, access, where;
    long pid = 0;
    // A waiting lock has an extra "->" after its number, which shifts the fields so that a word
    // stands where the pid is read; the extraction fails and the line is skipped. Only holders are
    // matched.
    if (!(fields >> number >> kind >> mode >> access >> pid >> where)) continue;
    if (kind != "FLOCK") continue;
    unsigned major = 0, minor = 0;
    unsigned long long inode = 0;
    // Device numbers are hexadecimal and the inode decimal: 08:01:5678 is major 8, minor 1, inode
    // 5678.
    if (std::sscanf(where.c_str(), "%x:%x:%llu", &major, &minor, &inode) != 3) continue;
    if (inode == st.st_ino && major == ::major(st.st_dev) && minor == ::minor(st.st_dev)) return pid;
  }
  return 0;
}

bool Exists(const char* name) {
  struct stat st{};
  return ::lstat(name, &st) == 0;
}

}  // namespace

std::optional<std::string> UnusableDataFile(const char* name) {
  struct stat st{};
  // A missing file is usable, since it can still be created. stat follows symbolic links, so a
  // link to a regular file passes too.
  if (::stat(name, &st) != 0) return errno == ENOENT ? std::nullopt : std::optional<std::string>(ReasonOfErrno(errno));
  if (!S_ISREG(st.st_mode)) return std::string("not a regular file");
  return std::nullopt;
}

std::optional<DirectoryLock> LockDirectory(const std::string& directory, std::string& message, bool& inUse) {
  inUse = false;
  // O_CLOEXEC keeps a program started from here from inheriting the descriptor, which would hold
  // the flock after this process has gone.
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    message = directory + ": " + ReasonOfErrno(errno);
    return std::nullopt;
  }
  DirectoryLock lock(fd);
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return std::optional<DirectoryLock>(std::move(lock));
  // Saved at once, because later calls may overwrite errno.
  const int error = errno;
  if (error != EWOULDBLOCK) {
    message = directory + ": " + ReasonOfErrno(error);
    return std::nullopt;
  }
  inUse = true;
  struct stat st{};
  const long holder = ::fstat(fd, &st) == 0 ? LockHolder(st) : 0;
  message = holder > 0 ? "directory in use (by process " + std::to_string(holder) + ")"
                       : std::string("directory in use (by another process)");
  return std::nullopt;
}

// Rounds to the nearest whole record, with a half going to the even count. For records of 100
// bytes, 250 bytes give 2, 251 give 3 and 350 give 4.
int64_t UncappedRecordCount(int64_t length, int recordSize) {
  if (length <= 0 || recordSize <= 0) return 0;
  int64_t count = length / recordSize;
  const int64_t twiceRest = 2 * (length % recordSize);
  if (twiceRest > recordSize || (twiceRest == recordSize && count % 2 == 1)) ++count;
  return count;
}

std::optional<std::string> OverLimitMessage(const std::string& fileName, int recordSize) {
  const int64_t count = UncappedRecordCount(FileLength(fileName), recordSize);
  if (count <= kMaxRecordCount) return std::nullopt;
  return fileName + " holds " + std::to_string(count) + " records, more than the " + std::to_string(kMaxRecordCount) +
         " the record counts allow";
}

bool IsLeftoverTemporaryName(const std::string& name) {
  // "." base "." digits "." digits ".tmp"
  constexpr std::string_view kEnd = ".tmp";
  // The shortest match is ten characters, as in .a.1.2.tmp. The length test also keeps the
  // subtractions below from wrapping.
  if (name.size() < 1 + 1 + 2 * 2 + kEnd.size() || name[0] != '.') return false;
  if (name.compare(name.size() - kEnd.size(), kEnd.size(), kEnd) != 0) return false;
  std::string rest = name.substr(1, name.size() - 1 - kEnd.size());
  // Strips the two number parts from the right, so the base may contain dots: .recip.dat.123.4.tmp
  // leaves recip.dat.
  for (int part = 0; part < 2; ++part) {
    const std::size_t dot = rest.rfind('.');
    if (dot == std::string::npos || dot + 1 == rest.size()) return false;
    if (rest.find_first_not_of("0123456789", dot + 1) != std::string::npos) return false;
    rest.resize(dot);
  }
  return !rest.empty();
}

int PrepareRecipientFiles(bool readOnly, int& count, std::ostream& err) {
  count = 0;
  if (!readOnly) RecoverInterruptedDeletion();
  // The recovery returns no result, so the journal's presence is the test. It remains if the
  // recovery failed or did not recognise it, and in read-only mode any journal is refused.
  if (Exists(kDeletionJournalFile)) {
    err << "penwright: a deletion is not finished (" << kDeletionJournalFile
        << "): start the program to finish it; nothing was imported\n";
    return kExitBadInput;
  }
  for (const char* file : {kRecipientFile, kRecipientIndexFile}) {
    if (std::optional<std::string> why = UnusableDataFile(file)) {
      err << "penwright: " << file << ": " << *why << "; nothing was imported\n";
      return kExitFileError;
    }
  }
  for (auto [file, size] : {std::pair{kRecipientFile, kPersonRecordSize}, {kRecipientIndexFile, kRecipientIndexRecordSize}}) {
    if (std::optional<std::string> over = OverLimitMessage(file, size)) {
      err << "penwright: " << *over << "; nothing was imported\n";
      return kExitBadInput;
    }
  }
  count = CountRecords(kRecipientFile, kPersonRecordSize);
  // Read-only callers get the count but stop here, because the index check may rebuild recip.idx.
  if (readOnly) return kExitOk;
  bool rebuilt = false;
  if (FileOutcome outcome = CheckRecipientIndex(count, rebuilt); !outcome.ok()) {
    err << "penwright: " << outcome.file << ": " << ReasonOfErrno(outcome.error) << "; nothing was imported\n";
    return kExitFileError;
  }
  if (rebuilt) err << "recip.idx did not match recip.dat and was rebuilt\n";
  return kExitOk;
}
