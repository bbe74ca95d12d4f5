#include "platform/safe_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <string>

#include "platform/pc.h"
#include "platform/unique_fd.h"

namespace platform {
namespace {

struct InjectedFailures {
  int remaining = 0;
  int error = 0;
};

PcState<InjectedFailures> injected;

// Consumes one injected failure, if any: its errno, else 0.
int TakeInjectedFailure() {
  if (!pcInstalled()) return 0;
  InjectedFailures& f = injected.get();
  if (f.remaining <= 0) return 0;
  --f.remaining;
  return f.error;
}

int WriteAll(int fd, std::string_view bytes, int64_t offset, bool positioned) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    if (int e = TakeInjectedFailure()) return e;
    ssize_t n = positioned ? ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + static_cast<int64_t>(done)))
                           : ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return ENOSPC;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

int Sync(int fd) {
  if (int e = TakeInjectedFailure()) return e;
  return ::fsync(fd) == 0 ? 0 : errno;
}

std::string DirectoryOf(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Makes a rename or a new directory entry durable. Some file systems cannot
// sync a directory (EINVAL); the entry is then as safe as they make it.
int SyncDirectory(const std::string& dir) {
  UniqueFd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.valid()) return errno;
  int e = Sync(fd.get());
  return e == EINVAL ? 0 : e;
}

// Creates a fresh temporary file beside `path`; its name goes to tmpName.
int CreateTemporaryBeside(const std::string& path, std::string& tmpName, int& fdOut) {
  std::string dir = DirectoryOf(path);
  std::size_t slash = path.find_last_of('/');
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    tmpName = (dir == "/" ? std::string("/") : dir + "/") + "." + base + "." + std::to_string(::getpid()) + "." +
              std::to_string(random()) + ".tmp";
    int fd = ::open(tmpName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      fdOut = fd;
      return 0;
    }
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

// EISDIR, kNotRegularFile or 0 for what stat found.
int KindError(const struct stat& st) {
  if (S_ISDIR(st.st_mode)) return EISDIR;
  return S_ISREG(st.st_mode) ? 0 : kNotRegularFile;
}

}  // namespace

int OpenDataFile(const std::string& path, int flags, int& fd) {
  fd = -1;
  if (path.empty()) return ENOENT;
  struct stat st{};
  if (::stat(path.c_str(), &st) == 0) {
    if (int e = KindError(st)) return e;
  } else {
    const int e = errno;
    if (e != ENOENT || (flags & O_CREAT) == 0) return e;
    // A dangling symbolic link: creating would make a file wherever it points.
    if (::lstat(path.c_str(), &st) == 0) return ENOENT;
  }
  // The file may have been swapped between the stat and the open: O_NONBLOCK
  // keeps a FIFO from waiting for a writer, and fstat says what was opened.
  const int raw = ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (raw < 0) return errno;
  int e = ::fstat(raw, &st) != 0 ? errno : KindError(st);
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
  return ::faccessat(AT_FDCWD, path.c_str(), R_OK, AT_EACCESS) == 0 ? 0 : errno;
}

int ReplaceFileAtomically(const std::string& path, std::string_view bytes) {
  if (path.empty()) return ENOENT;
  struct stat old{};
  bool existed = ::stat(path.c_str(), &old) == 0;
  if (existed) {
    if (int e = KindError(old)) return e;
  } else if (errno == ENOENT && ::lstat(path.c_str(), &old) == 0) {
    return ENOENT;  // a dangling link: the file it names is away, the link stays
  }

  std::string tmpName;
  int rawFd = -1;
  if (int e = CreateTemporaryBeside(path, tmpName, rawFd)) return e;
  UniqueFd fd(rawFd);

  int e = 0;
  if (existed && ::fchmod(fd.get(), old.st_mode & 07777) != 0) e = errno;
  if (e == 0) e = WriteAll(fd.get(), bytes, 0, false);
  if (e == 0) e = Sync(fd.get());
  int closeError = fd.close();
  if (e == 0) e = closeError;
  if (e == 0 && ::rename(tmpName.c_str(), path.c_str()) != 0) e = errno;
  if (e != 0) {
    ::unlink(tmpName.c_str());
    return e;
  }
  return SyncDirectory(DirectoryOf(path));
}

int WriteAtAndSync(const std::string& path, int64_t offset, std::string_view bytes) {
  if (path.empty()) return ENOENT;
  if (offset < 0) return EINVAL;
  bool existed = ::access(path.c_str(), F_OK) == 0;
  int rawFd = -1;
  if (int e = OpenDataFile(path, O_WRONLY | O_CREAT, rawFd)) return e;
  UniqueFd fd(rawFd);
  struct stat before{};
  if (::fstat(fd.get(), &before) != 0) return errno;
  int e = WriteAll(fd.get(), bytes, offset, true);
  if (e == 0) e = Sync(fd.get());
  // A record cut short by a full disk must not stay behind as a partial one.
  if (e != 0 && S_ISREG(before.st_mode) && ::ftruncate(fd.get(), before.st_size) == 0) ::fsync(fd.get());
  int closeError = fd.close();
  if (e == 0) e = closeError;
  if (e != 0 && !existed) ::unlink(path.c_str());
  if (e == 0 && !existed) e = SyncDirectory(DirectoryOf(path));
  return e;
}

int ReadWholeFile(const std::string& path, std::string& out) {
  out.clear();
  if (path.empty()) return ENOENT;
  int rawFd = -1;
  if (int e = OpenDataFile(path, O_RDONLY, rawFd)) return e;
  UniqueFd fd(rawFd);
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      int e = errno;
      out.clear();
      return e;
    }
    if (n == 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
  }
  return 0;
}

void InjectWriteFailures(int count, int error) {
  if (!pcInstalled()) return;
  InjectedFailures& f = injected.get();
  f.remaining = count > 0 ? count : 0;
  f.error = f.remaining > 0 ? error : 0;
}

bool IsPlainFileName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  return name.find_first_of(std::string_view("/\\:\0", 4)) == std::string_view::npos;
}

}  // namespace platform
