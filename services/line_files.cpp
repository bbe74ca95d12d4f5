#include "services/line_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "platform/safe_file.h"
#include "services/screen_context.h"

namespace {

constexpr char kCr = 0x0D;
constexpr char kLf = 0x0A;
constexpr char kEndMark = 0x1A;
constexpr std::size_t kLongestLine = 1023;
constexpr std::size_t kPieceBytes = 1024;  // the reader's buffer
constexpr int16_t kDiskFull = 11;

int16_t SystemError(int error) { return static_cast<int16_t>(256 + error); }

// ---- Reading a file piece by piece ------------------------------------------

class ReadFd {
 public:
  // A FIFO or device under the name is refused, never waited on.
  explicit ReadFd(const std::string& path) { error_ = platform::OpenDataFile(path, O_RDONLY, fd_); }
  ~ReadFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  ReadFd(const ReadFd&) = delete;
  ReadFd& operator=(const ReadFd&) = delete;
  int get() const { return fd_; }
  int error() const { return error_; }

 private:
  int fd_ = -1;
  int error_ = 0;
};

// Splits the bytes into lines as they arrive, piece by piece; the outcome
// never depends on where the pieces end.
class LineSplitter {
 public:
  explicit LineSplitter(Array<std::string>& lines) : lines_(lines) {}

  // False once the reading stops (end mark reached or an error code set).
  bool feed(std::string_view piece) {
    for (char b : piece) {
      if (b == kEndMark) {
        finish();
        return false;
      }
      if (skipNext_) {
        skipNext_ = false;  // the byte after CR, normally LF
        continue;
      }
      if (b == kCr) {
        if (!store()) return false;
        skipNext_ = true;
        continue;
      }
      if (current_.size() == kLongestLine) return fail(-1);
      current_.push_back(b);
      pending_ = true;
    }
    return true;
  }

  // End of data: the bytes after the last line ending form one more line;
  // empty data is one empty line.
  void finish() {
    if (pending_ || !sawLineEnd_) store();
  }

  int32_t stored() const { return stored_; }

 private:
  bool store() {
    sawLineEnd_ = true;
    if (stored_ + 1 > lines_.ubound()) return fail(-4);
    ++stored_;
    lines_[stored_].swap(current_);
    current_.clear();
    pending_ = false;
    return true;
  }

  bool fail(int16_t code) {
    SetLastError(code);
    return false;
  }

  Array<std::string>& lines_;
  std::string current_;
  int32_t stored_ = 0;
  bool pending_ = false;     // bytes of an unfinished line
  bool skipNext_ = false;
  bool sawLineEnd_ = false;  // a line has been ended (or stored) before
};

bool IsDiskFull(int error) { return error == ENOSPC || error == EDQUOT || error == EFBIG; }

// ---- Names with wildcards ---------------------------------------------------

// True when the pattern, with the wildcards ? (one byte) and * (any run),
// matches all of text.
bool WildcardMatch(std::string_view pattern, std::string_view text) {
  std::size_t p = 0, t = 0;
  std::size_t starP = std::string_view::npos, starT = 0;
  while (t < text.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
      ++p;
      ++t;
    } else if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starT = t;
    } else if (starP != std::string_view::npos) {
      p = starP + 1;
      t = ++starT;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool IsFileAt(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// Searches dir for a non-directory entry matching pattern; sets the error code.
int SearchDirectory(const std::string& dir, std::string_view pattern) {
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) {
    SetLastError(SystemError(errno));
    return 0;
  }
  int found = 0;
  errno = 0;
  while (dirent* e = ::readdir(d)) {
    std::string_view name = e->d_name;
    if (name == "." || name == ".." || !WildcardMatch(pattern, name)) continue;
    if (IsFileAt(dir + "/" + std::string(name))) {
      found = -1;
      break;
    }
    errno = 0;
  }
  if (found == 0 && errno != 0) SetLastError(SystemError(errno));
  ::closedir(d);
  return found;
}

// ---- Loading and saving lines -----------------------------------------------

// Calls `line` for each line of a letter file's bytes, in order, until it
// returns false; false when it was stopped.
template <class LineFn>
bool ForEachLetterLine(std::string_view bytes, LineFn line) {
  if (const std::size_t end = bytes.find(kEndMark); end != std::string_view::npos) bytes = bytes.substr(0, end);
  std::size_t start = 0;
  for (std::size_t cr = bytes.find(kCr); cr != std::string_view::npos; cr = bytes.find(kCr, cr + 1)) {
    if (cr + 1 >= bytes.size() || bytes[cr + 1] != kLf) continue;  // a CR alone is text
    if (!line(bytes.substr(start, cr - start))) return false;
    start = cr + 2;
  }
  return start >= bytes.size() || line(bytes.substr(start));
}

}  // namespace

int LoadLines(int32_t& count, Array<std::string>& lines, const std::string& fileName) {
  SetLastError(0);
  count = 0;
  if (fileName.empty()) {
    SetLastError(-2);
    return -1;
  }
  ReadFd fd(fileName);
  if (fd.get() < 0) {
    SetLastError(SystemError(fd.error()));
    return -1;
  }
  LineSplitter splitter(lines);
  char piece[kPieceBytes];
  for (;;) {
    ssize_t n = ::read(fd.get(), piece, sizeof piece);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      SetLastError(SystemError(errno));
      break;
    }
    if (n == 0) {
      splitter.finish();
      break;
    }
    if (!splitter.feed(std::string_view(piece, static_cast<std::size_t>(n)))) break;
  }
  count = splitter.stored();
  return LastError() != 0 ? -1 : 0;
}

std::vector<std::string> SplitLetterLines(std::string_view bytes) {
  std::vector<std::string> lines;
  ForEachLetterLine(bytes, [&](std::string_view line) {
    lines.emplace_back(line);
    return true;
  });
  return lines;
}

int LoadLetterLines(int32_t& count, Array<std::string>& lines, const std::string& fileName) {
  SetLastError(0);
  count = 0;
  std::string bytes;
  if (int error = platform::ReadWholeFile(fileName, bytes, kLetterFileLimit); error != 0) {
    SetLastError(SystemError(error));
    return -1;
  }
  // Counted first, so that a file too long for the array stores nothing.
  int32_t total = 0;
  if (!ForEachLetterLine(bytes, [&](std::string_view) { return ++total <= lines.ubound(); })) {
    SetLastError(-4);
    return -1;
  }
  ForEachLetterLine(bytes, [&](std::string_view line) {
    lines[++count].assign(line);
    return true;
  });
  return 0;
}

int SaveLines(int32_t& count, const Array<std::string>& lines, const std::string& fileName) {
  SetLastError(0);
  const int32_t asked = count;
  count = 0;
  if (fileName.empty()) {
    SetLastError(-2);
    return -1;
  }
  // 0, or more than there are (a negative count taken as unsigned too), means all.
  int32_t n = lines.ubound();
  if (asked > 0 && asked < n) n = asked;

  std::string bytes;
  std::size_t total = 1;
  for (int32_t i = 1; i <= n; ++i) total += lines[i].size() + 2;
  bytes.reserve(total);
  for (int32_t i = 1; i <= n; ++i) bytes.append(lines[i]).append({kCr, kLf});
  bytes.push_back(kEndMark);

  // The old file stays whole until the new content is safely on disk.
  if (int error = platform::ReplaceFileAtomically(fileName, bytes)) {
    SetLastError(IsDiskFull(error) ? kDiskFull : SystemError(error));
    return -1;
  }
  count = n;
  return 0;
}

int FileExists(const std::string& fileName) {
  SetLastError(0);
  if (fileName.empty()) {
    SetLastError(-1);
    return 0;
  }
  std::string name = fileName;
  if (name.back() == '\\') name.pop_back();

  std::size_t slash = name.find_last_of('/');
  std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : name.substr(0, slash));
  std::string base = slash == std::string::npos ? name : name.substr(slash + 1);

  if (base.find_first_of("?*") != std::string::npos) return SearchDirectory(dir, base);

  struct stat st{};
  if (::stat(name.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? 0 : -1;
  int error = errno;
  if (error != ENOENT) {
    SetLastError(SystemError(error));
    return 0;
  }
  // Not found is no error; a directory part that is missing is.
  struct stat dirSt{};
  if (::stat(dir.c_str(), &dirSt) != 0)
    SetLastError(SystemError(errno));
  else if (!S_ISDIR(dirSt.st_mode))
    SetLastError(SystemError(ENOTDIR));
  return 0;
}
