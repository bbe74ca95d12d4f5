#include "platform/safe_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iterator>
#include <random>
#include <string>
#include <utility>

#include "platform/pc.h"
#include "platform/internal/unique_fd.h"

namespace platform {
namespace {

// ---- The fault hook and the injected failures -------------------------------

struct InjectedFailures {
  int remaining = 0;
  int error = 0;
};

PcState<InjectedFailures> injected;

struct FaultHook {
  std::function<int(FileOp, const std::string&)> hook;
};

PcState<FaultHook> faultHook;

// Consumes one injected failure, if any: its errno, else 0.
int TakeInjectedFailure() {
  if (!pcInstalled()) return 0;
  InjectedFailures& f = injected.get();
  if (f.remaining <= 0) return 0;
  --f.remaining;
  return f.error;
}

// Asked before every call that changes or opens a file: 0 lets it run.
int Fault(FileOp op, const std::string& path) {
  if (!pcInstalled()) return 0;
  if (const auto& hook = faultHook.get().hook) {
    // A failure from the hook comes first and does not use up an injected one.
    if (int e = hook(op, path)) return e;
  }
  // Opens, renames, unlinks and truncates never consume the counter. With one failure injected, a
  // write fails but the sync after the cut-back runs normally.
  return op == FileOp::Write || op == FileOp::Sync ? TakeInjectedFailure() : 0;
}

// ---- System calls, each asked of the hook first -----------------------------

int WriteAll(const std::string& path, int fd, std::string_view bytes, int64_t offset, bool positioned) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    if (int e = Fault(FileOp::Write, path)) return e;
    // With 10 bytes for offset 100 and 4 of them written, the next round writes 6 bytes at 104.
    ssize_t n = positioned ? ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + static_cast<int64_t>(done)))
                           : ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // No progress on a non-empty request would loop forever, so it is reported as a full disk.
    if (n == 0) return ENOSPC;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

int Sync(const std::string& path, int fd) {
  if (int e = Fault(FileOp::Sync, path)) return e;
  return ::fsync(fd) == 0 ? 0 : errno;
}

// open(2) past the fault hook: the descriptor, or -1 with errno set.
int Open(const std::string& path, int flags, mode_t mode = 0) {
  if (int e = Fault(FileOp::Open, path)) {
    errno = e;
    return -1;
  }
  return ::open(path.c_str(), flags, mode);
}

// "name" gives ".", "/a" gives "/", and "/a/b" gives "/a".
std::string DirectoryOf(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// ---- Temporary files beside the file they replace ---------------------------

// The name a temporary file beside `path` starts with: ".BASE." with BASE
// cut so that the whole name, PID and number included, stays within the
// file system's 255 bytes.
std::string TemporaryPrefix(const std::string& path) {
  constexpr std::size_t kNameMax = 255;
  constexpr std::size_t kNumbers = 1 + 1 + 10 + 1 + 10 + 4;  // the dots, PID, number and ".tmp"
  std::size_t slash = path.find_last_of('/');
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  if (base.size() > kNameMax - kNumbers) base.resize(kNameMax - kNumbers);
  return "." + base + ".";
}

// Creates a fresh temporary file beside `path`; its name goes to tmpName.
int CreateTemporaryBeside(const std::string& path, std::string& tmpName, int& fdOut) {
  std::string dir = DirectoryOf(path);
  const std::string prefix = TemporaryPrefix(path);
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    tmpName = (dir == "/" ? std::string("/") : dir + "/") + prefix + std::to_string(::getpid()) + "." +
              std::to_string(random()) + ".tmp";
    int fd = Open(tmpName, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      fdOut = fd;
      return 0;
    }
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

// The temporary files being written now, for the handler of an ending
// signal to remove: a handler can reach nothing but fixed storage, and the
// path is complete before its slot is marked used.
struct TemporarySlot {
  volatile sig_atomic_t used = 0;
  char path[4096] = {};
};
TemporarySlot g_temporaries[8];
constexpr int kCleanedSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

void RemoveTemporariesAndEnd(int sig) {
  for (TemporarySlot& slot : g_temporaries)
    if (slot.used) ::unlink(slot.path);
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

// Only where a signal would end the program at once: a program with
// handlers of its own (the screen's) winds down by itself.
void InstallCleanupHandlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  for (int sig : kCleanedSignals) {
    struct sigaction old {};
    if (::sigaction(sig, nullptr, &old) != 0 || (old.sa_flags & SA_SIGINFO) != 0 || old.sa_handler != SIG_DFL) continue;
    struct sigaction action {};
    action.sa_handler = RemoveTemporariesAndEnd;
    sigemptyset(&action.sa_mask);
    ::sigaction(sig, &action, nullptr);
  }
}

int RegisterTemporary(const std::string& path) {
  if (path.size() >= sizeof g_temporaries[0].path) return -1;
  InstallCleanupHandlers();
  for (int k = 0; k < static_cast<int>(std::size(g_temporaries)); ++k) {
    TemporarySlot& slot = g_temporaries[k];
    if (slot.used) continue;
    std::memcpy(slot.path, path.c_str(), path.size() + 1);
    slot.used = 1;
    return k;
  }
  return -1;
}

void UnregisterTemporary(int slot) {
  if (slot >= 0) g_temporaries[slot].used = 0;
}

// EISDIR, kNotRegularFile or 0 for what stat found.
int KindError(const struct stat& st) {
  if (S_ISDIR(st.st_mode)) return EISDIR;
  return S_ISREG(st.st_mode) ? 0 : kNotRegularFile;
}

}  // namespace

// ---- Data files: open, check, replace, write in place, read -----------------

int OpenDataFile(const std::string& path, int flags, int& fd) {
  fd = -1;
  if (path.empty()) return ENOENT;
  struct stat st{};
  if (::stat(path.c_str(), &st) == 0) {
    if (int e = KindError(st)) return e;
  } else {
    const int e = errno;
    // A missing file is acceptable only when the caller asked for creation.
    if (e != ENOENT || (flags & O_CREAT) == 0) return e;
    // A dangling symbolic link: creating would make a file wherever it points.
    if (::lstat(path.c_str(), &st) == 0) return ENOENT;
  }
  // The file may have been swapped between the stat and the open: O_NONBLOCK
  // keeps a FIFO from waiting for a writer, and fstat says what was opened.
  const int raw = Open(path, flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (raw < 0) return errno;
  int e = ::fstat(raw, &st) != 0 ? errno : KindError(st);
  // O_NONBLOCK was wanted for the open alone; it is cleared so later reads and writes behave as
  // usual.
  if (e == 0) {
    const int status = ::fcntl(raw, F_GETFL);
    if (status < 0 || ::fcntl(raw, F_SETFL, status & ~O_NONBLOCK) != 0) e = errno;
  }
  if (e != 0) {
    ::close(raw);
    return e;
  }
  fd = raw;
  return 0;
}

int CheckDataFile(const std::string& path) {
  if (path.empty()) return ENOENT;
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0) return errno;
  if (int e = KindError(st)) return e;
  // AT_EACCESS tests the effective user, as open(2) does. The answer holds only for this moment.
  return ::faccessat(AT_FDCWD, path.c_str(), R_OK, AT_EACCESS) == 0 ? 0 : errno;
}

int ReplaceFileAtomically(const std::string& path, std::string_view bytes) {
  AtomicFileWriter file;
  if (int e = file.open(path)) return e;
  if (int e = file.write(bytes)) return e;
  return file.commit();
}

std::vector<std::string> RemoveLeftoversOf(const std::string& path) {
  const std::string dir = DirectoryOf(path);
  const std::string prefix = TemporaryPrefix(path);
  std::vector<std::string> removed;
  for (const std::string& name : RemoveLeftoverTemporaries(dir, false, prefix)) removed.push_back(name);
  return removed;
}

int WriteAtAndSync(const std::string& path, int64_t offset, std::string_view bytes) {
  if (path.empty()) return ENOENT;
  if (offset < 0) return EINVAL;
  // Asked before the open, since O_CREAT hides whether the file was there.
  bool existed = ::access(path.c_str(), F_OK) == 0;
  int rawFd = -1;
  if (int e = OpenDataFile(path, O_WRONLY | O_CREAT, rawFd)) return e;
  UniqueFd fd(rawFd);
  // The old length is what a failure cuts back to: if 40 of 100 bytes reached the end of a
  // 300-byte file, it goes from 340 back to 300. Bytes overwritten inside the old length are not
  // restored.
  struct stat before{};
  if (::fstat(fd.get(), &before) != 0) return errno;
  int e = WriteAll(path, fd.get(), bytes, offset, true);
  if (e == 0) e = Sync(path, fd.get());
  // A record cut short by a full disk must not stay behind as a partial one.
  if (e != 0 && S_ISREG(before.st_mode) && Fault(FileOp::Truncate, path) == 0 &&
      ::ftruncate(fd.get(), before.st_size) == 0)
    Sync(path, fd.get());
  int closeError = fd.close();
  if (e == 0) e = closeError;
  // A file that this call created is removed again on failure.
  if (e != 0 && !existed) RemoveFile(path);
  // A new name is durable only once its directory is synced; an existing name needs no such step.
  if (e == 0 && !existed) e = SyncDirectory(DirectoryOf(path));
  return e;
}

int ReadWholeFile(const std::string& path, std::string& out, int64_t limit) {
  out.clear();
  if (path.empty()) return ENOENT;
  int rawFd = -1;
  if (int e = OpenDataFile(path, O_RDONLY, rawFd)) return e;
  UniqueFd fd(rawFd);
  // Read straight into `out`, sized for the whole file when its size is
  // known (one byte more, so the read that sees the end needs no growth).
  constexpr std::size_t kChunk = 65536;
  struct stat st {};
  std::size_t room = kChunk;
  if (::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > limit) return EFBIG;
  if (S_ISREG(st.st_mode) && st.st_size > 0) room = static_cast<std::size_t>(st.st_size) + 1;
  out.resize(room);
  std::size_t size = 0;
  for (;;) {
    if (size == out.size()) out.resize(out.size() + std::max(kChunk, out.size() / 2));
    ssize_t n = ::read(fd.get(), out.data() + size, out.size() - size);
    if (n < 0) {
      if (errno == EINTR) continue;
      int e = errno;
      out.clear();
      return e;
    }
    if (n == 0) break;
    size += static_cast<std::size_t>(n);
    if (static_cast<int64_t>(size) > limit) {
      out.clear();
      return EFBIG;
    }
  }
  out.resize(size);
  return 0;
}

// ---- Faults for tests -------------------------------------------------------

void InjectWriteFailures(int count, int error) {
  if (!pcInstalled()) return;
  InjectedFailures& f = injected.get();
  // A count of zero or less cancels failures still waiting.
  f.remaining = count > 0 ? count : 0;
  f.error = f.remaining > 0 ? error : 0;
}

const char* FileOpName(FileOp op) {
  switch (op) {
    case FileOp::Open: return "open";
    case FileOp::Write: return "write";
    case FileOp::Sync: return "fsync";
    case FileOp::Rename: return "rename";
    case FileOp::Unlink: return "unlink";
    case FileOp::Truncate: return "truncate";
  }
  return "?";
}

void SetFileFaultHook(std::function<int(FileOp op, const std::string& path)> hook) {
  if (!pcInstalled()) return;
  // An empty function removes the hook, as Fault tests it before calling.
  faultHook.get().hook = std::move(hook);
}

// ---- Names: remove, rename, sync, truncate ----------------------------------

int RemoveFile(const std::string& path) {
  if (int e = Fault(FileOp::Unlink, path)) return e;
  // A file already gone counts as removed, so clean-up can be repeated.
  return ::unlink(path.c_str()) == 0 || errno == ENOENT ? 0 : errno;
}

int RenameFile(const std::string& from, const std::string& to) {
  // The hook is given the new name, not the old one.
  if (int e = Fault(FileOp::Rename, to)) return e;
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int RenameFileNoReplace(const std::string& from, const std::string& to) {
  if (int e = Fault(FileOp::Rename, to)) return e;
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  // These two mean that the kernel or file system lacks the flag; any other error, such as EEXIST
  // for a taken name, is final.
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // Without the flag: a hard link fails when the name is taken.
  if (::link(from.c_str(), to.c_str()) != 0) return errno;
  // Both names exist until this succeeds; if it fails, its error is returned and both remain.
  return RemoveFile(from);
}

int SyncDirectory(const std::string& dir) {
  UniqueFd fd(Open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.valid()) return errno;
  int e = Sync(dir, fd.get());
  // EINVAL from fsync means the directory cannot be synced at all, which is not treated as a
  // failure.
  return e == EINVAL ? 0 : e;
}

// Never creates the file. A length beyond the present end extends it with zero bytes.
int TruncateAndSync(const std::string& path, int64_t length) {
  if (length < 0) return EINVAL;
  UniqueFd fd(Open(path, O_WRONLY | O_NONBLOCK | O_CLOEXEC));
  if (!fd.valid()) return errno;
  struct stat st{};
  if (::fstat(fd.get(), &st) != 0) return errno;
  if (!S_ISREG(st.st_mode)) return EINVAL;
  if (int e = Fault(FileOp::Truncate, path)) return e;
  if (::ftruncate(fd.get(), static_cast<off_t>(length)) != 0) return errno;
  if (int e = Sync(path, fd.get())) return e;
  return fd.close();
}

// ---- Leftover temporaries and name checks ---------------------------------

bool IsTemporaryFileName(std::string_view name) {
  // "." NAME "." digits "." digits ".tmp", NAME not empty.
  constexpr std::string_view kEnd = ".tmp";
  // The shortest match is ".a.1.2.tmp", 10 characters.
  if (name.size() < 1 + 1 + 1 + 1 + 1 + 1 + kEnd.size() || name[0] != '.') return false;
  if (name.substr(name.size() - kEnd.size()) != kEnd) return false;
  std::string_view rest = name.substr(1, name.size() - 1 - kEnd.size());
  // Fields are taken from the right, so NAME may contain dots: "x.dat.12.34" loses "34", then
  // "12", and leaves "x.dat".
  for (int field = 0; field < 2; ++field) {
    const std::size_t dot = rest.find_last_of('.');
    if (dot == std::string_view::npos || dot + 1 == rest.size()) return false;
    if (rest.find_first_not_of("0123456789", dot + 1) != std::string_view::npos) return false;
    rest = rest.substr(0, dot);
  }
  return !rest.empty();
}

std::vector<std::string> RemoveLeftoverTemporaries(const std::string& dir, bool noOtherWriter,
                                                   const std::string& prefix) {
  std::vector<std::string> removed;
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return removed;
  std::vector<std::string> candidates;
  while (const dirent* entry = ::readdir(d))
    if (IsTemporaryFileName(entry->d_name) && std::string_view(entry->d_name).starts_with(prefix))
      candidates.emplace_back(entry->d_name);
  ::closedir(d);
  for (const std::string& name : candidates) {
    const std::string path = dir == "." ? name : dir + "/" + name;
    struct stat st{};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    // The writer's PID is the next-to-last number; more digits than any PID
    // has cannot name a running process.
    const std::size_t last = name.size() - 4;
    const std::size_t end = name.find_last_of('.', last - 1);
    const std::size_t begin = name.find_last_of('.', end - 1) + 1;
    const std::string digits = name.substr(begin, end - begin);
    // Of the prefix's file exactly: a longer name with the same start is
    // another file's temporary.
    if (!prefix.empty() && begin != prefix.size()) continue;
    bool running = false;
    if (!noOtherWriter && digits.size() <= 9) {
      const long pid = std::stol(digits);
      running = pid != ::getpid() && pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
    }
    if (!running && RemoveFile(path) == 0) removed.push_back(name);
  }
  if (!removed.empty()) SyncDirectory(dir);
  return removed;
}

// Does not follow links, so a dangling link counts as existing.
bool NameExists(const std::string& path) {
  struct stat st{};
  return ::lstat(path.c_str(), &st) == 0;
}

// Compares the entries themselves: two hard links to one file match, a symbolic link and its
// target do not, and a missing name gives false.
bool SameFile(const std::string& a, const std::string& b) {
  struct stat x{}, y{};
  return ::lstat(a.c_str(), &x) == 0 && ::lstat(b.c_str(), &y) == 0 && x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

// ---- The writer of a new content in pieces ----------------------------------

AtomicFileWriter::~AtomicFileWriter() {
  // Stopped by a test's kill (an exception from the fault hook): nothing
  // more runs, as after a real kill.
  if (std::uncaught_exceptions() > 0 && fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  abandon();
  UnregisterTemporary(slot_);
}

void AtomicFileWriter::abandon() {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
  RemoveFile(tmpName_);
  UnregisterTemporary(slot_);
  slot_ = -1;
}

int AtomicFileWriter::open(const std::string& path) {
  abandon();
  if (path.empty()) return ENOENT;
  struct stat old{};
  const bool existed = ::stat(path.c_str(), &old) == 0;
  if (existed) {
    if (int e = KindError(old)) return e;
  } else if (errno == ENOENT && ::lstat(path.c_str(), &old) == 0) {
    return ENOENT;  // a dangling link, as ReplaceFileAtomically
  }
  int fd = -1;
  if (int e = CreateTemporaryBeside(path, tmpName_, fd)) return e;
  fd_ = fd;
  path_ = path;
  slot_ = RegisterTemporary(tmpName_);
  if (existed && ::fchmod(fd_, old.st_mode & 07777) != 0) {
    const int e = errno;
    abandon();
    return e;
  }
  return 0;
}

int AtomicFileWriter::write(std::string_view bytes) {
  if (fd_ < 0) return EBADF;
  return WriteAll(tmpName_, fd_, bytes, 0, false);
}

int AtomicFileWriter::commit() {
  if (fd_ < 0) return EBADF;
  int e = Sync(tmpName_, fd_);
  const int closeError = ::close(fd_) == 0 ? 0 : errno;
  fd_ = -1;
  if (e == 0) e = closeError;
  if (e == 0) e = RenameFile(tmpName_, path_);
  if (e != 0) RemoveFile(tmpName_);
  UnregisterTemporary(slot_);
  slot_ = -1;
  if (e != 0) return e;
  return SyncDirectory(DirectoryOf(path_));
}

bool IsPlainFileName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  // The explicit length 4 keeps the NUL in the set; without it the view would end before that
  // character.
  return name.find_first_of(std::string_view("/\\:\0", 4)) == std::string_view::npos;
}

}  // namespace platform
