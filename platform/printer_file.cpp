#include "platform/printer_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/printer_sigpipe.h"
#include "platform/printer_status_map.h"
#include "platform/unique_fd.h"

namespace platform {
namespace {

class FileJob final : public PrinterJob {
 public:
  FileJob(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}

  bool write(std::string_view bytes, std::string& error) override {
    const SigpipeGuard guard;
    while (!bytes.empty()) {
      const ssize_t n = ::write(fd_.get(), bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        error = path_ + ": " + std::strerror(n < 0 ? errno : ENOSPC);
        return false;
      }
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }

  bool finish(std::string& error) override {
    if (const int e = fd_.close()) {
      error = path_ + ": " + std::strerror(e);
      return false;
    }
    return true;
  }

 private:
  UniqueFd fd_;
  std::string path_;
};

}  // namespace

// Ready when the file could be appended to; asking creates nothing.
int FileStatusByte(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return kPrinterMissing;
    const UniqueFd fd(::open(path.c_str(), O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    return fd.valid() ? kPrinterReady : kPrinterMissing;
  }
  if (errno != ENOENT) return kPrinterMissing;
  std::filesystem::path dir = std::filesystem::path(path).parent_path();
  if (dir.empty()) dir = ".";
  return ::access(dir.c_str(), W_OK | X_OK) == 0 ? kPrinterReady : kPrinterMissing;
}

std::unique_ptr<PrinterJob> OpenFileJob(const std::string& path, std::string& error) {
  // Opened without blocking, so a FIFO nobody reads fails at once instead of
  // waiting for a reader; writes then block as usual.
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0 || ::fcntl(fd, F_SETFL, O_APPEND) != 0) {
    error = path + ": " + std::strerror(errno);
    if (fd >= 0) ::close(fd);
    return nullptr;
  }
  return std::make_unique<FileJob>(fd, path);
}

}  // namespace platform
