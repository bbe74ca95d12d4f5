#include "app/stores/own_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <initializer_list>

#include "app/stores/data_files.h"
#include "app/stores/letter_store.h"
#include "app/stores/record_files.h"
#include "platform/printers/printer_port.h"
#include "platform/safe_file.h"

namespace {

bool Same(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

bool IsNamed(const std::string& name, const struct stat& target) {
  struct stat st{};
  return ::stat(name.c_str(), &st) == 0 && Same(st, target);
}

// The letter file names of letter.idx, read no further than its records
// can reach (a sparse file of any length is cheap to ask).
bool LetterFileBehind(const struct stat& target, std::string& found) {
  std::string index;
  const int records = CountRecords(kLetterIndexFile, kLetterIndexRecordSize);
  if (records <= 0 || ReadRecords(kLetterIndexFile, kLetterIndexRecordSize, records, index) != 0) return false;
  for (int r = 1; r <= records; ++r) {
    const std::string name = StoredFileName(RecordFromBytes<LetterIndexRecord>(RecordAt(index, r, kLetterIndexRecordSize)));
    if (!platform::IsPlainFileName(name)) continue;
    for (const std::string& candidate : {name, RescueFileName(name)}) {
      if (IsNamed(candidate, target)) {
        found = candidate;
        return true;
      }
    }
  }
  return false;
}

// A printer target never writes into one of the data files; a PDF, made
// whole and renamed into place, never replaces a FIFO or a device.
std::string RefusedPrinterPath(platform::TargetKindOfPath kind, const std::string& path) {
  std::string refusal = OwnFileRefusal(path);
  struct stat st{};
  if (refusal.empty() && kind == platform::TargetKindOfPath::Pdf && ::stat(path.c_str(), &st) == 0 &&
      !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
    refusal = path + " is not a regular file; a PDF is only written to a regular file";
  return refusal;
}

[[maybe_unused]] const bool kGuardSet = (platform::SetTargetPathGuard(&RefusedPrinterPath), true);

// Where a write to `path` would create a file: the path itself, or what the
// symbolic links it is would name (a dangling link creates its target).
std::string CreatedPath(std::string path) {
  for (int depth = 0; depth < 16; ++depth) {
    struct stat st{};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::string link(4096, '\0');
    const ssize_t n = ::readlink(path.c_str(), link.data(), link.size() - 1);
    if (n <= 0) return path;
    link.resize(static_cast<std::size_t>(n));
    const std::size_t slash = path.find_last_of('/');
    path = link.front() == '/' || slash == std::string::npos ? link : path.substr(0, slash + 1) + link;
  }
  return path;
}

// A path to no file yet, that a write would create as one of the own files
// in the data directory (recip.dat of a directory without recipients).
std::string MissingOwnFile(const std::string& path) {
  const std::string created = CreatedPath(path);
  const std::size_t slash = created.find_last_of('/');
  const std::string name = slash == std::string::npos ? created : created.substr(slash + 1);
  const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : created.substr(0, slash);
  struct stat where{}, data{};
  if (!IsOwnFileName(name) || ::stat(dir.c_str(), &where) != 0 || ::stat(".", &data) != 0 || !Same(where, data))
    return {};
  return name;
}

}  // namespace

std::string OwnFileBehind(const std::string& path) {
  struct stat target{};
  if (path.empty()) return {};
  if (::stat(path.c_str(), &target) != 0) return MissingOwnFile(path);
  if (!S_ISREG(target.st_mode)) return {};
  for (const char* own : kOwnFileNames)
    if (IsNamed(own, target)) return own;
  std::string found;
  if (LetterFileBehind(target, found)) return found;
  return {};
}

std::string OwnFileRefusal(const std::string& path) {
  const std::string own = OwnFileBehind(path);
  if (own.empty()) return {};
  return path + " is the data file " + own + " of the data directory; it is not written";
}
