#include "platform/printer_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>

#include "platform/printer_port.h"
#include "platform/printer_write.h"
#include "platform/unique_fd.h"

namespace platform {
namespace {

// A file that takes nothing for this long outside an interactive run gives up.
constexpr int kFileStallLimitMs = 30000;

std::string CannotWrite(const std::string& path, int error) {
  return "cannot write " + path + ": " + std::strerror(error);
}

// Whether the file could be appended to; asking creates nothing.
PrinterReport AskPath(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return {kPrinterMissing, CannotWrite(path, EISDIR)};
    const UniqueFd fd(::open(path.c_str(), O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.valid()) return {kPrinterMissing, CannotWrite(path, errno)};
    return {kPrinterReady, ""};
  }
  if (errno != ENOENT) return {kPrinterMissing, CannotWrite(path, errno)};
  std::filesystem::path dir = std::filesystem::path(path).parent_path();
  if (dir.empty()) dir = ".";
  if (::access(dir.c_str(), W_OK | X_OK) != 0) return {kPrinterMissing, CannotWrite(path, errno)};
  return {kPrinterReady, ""};
}

// Invariant: pending_ holds whole finished letters (pendingLetters_ of them),
// then the bytes of the letter being written, if any.
class FileTarget final : public PrinterSession {
 public:
  FileTarget(std::string path, PrinterCharset charset) : path_(std::move(path)), charset_(charset) {}
  ~FileTarget() override {
    std::string ignored;
    flush(ignored);
  }

  // An open descriptor stays ready: a file cannot go off line, and a failed
  // write is reported by the letter that made it.
  PrinterReport status() override {
    if (fd_) return {kPrinterReady, ""};
    ShowScreenBeforeBlocking();
    return AskPath(path_);
  }

  std::unique_ptr<PrinterJob> openJob(std::string& error) override {
    if (!fd_ && !open(error)) return nullptr;
    return std::make_unique<CollectedJob<FileTarget>>(*this);
  }

  bool finish(std::string& error) override {
    bool ok = flush(error);
    if (fd_) {
      const int e = fd_->close();
      fd_.reset();
      if (e != 0 && ok) {
        error = path_ + ": " + std::strerror(e);
        ok = false;
      }
    }
    return ok;
  }

  std::size_t collected() const { return pending_.size(); }
  void append(std::string_view bytes) { pending_.append(Encoded(bytes, charset_, scratch_)); }
  // The held-back bytes, to be appended to directly while they need no conversion.
  std::string* unconvertedBytes() { return charset_ == PrinterCharset::Cp437 ? &pending_ : nullptr; }
  void withdraw(std::size_t start) { pending_.resize(start); }
  bool letterDone(std::size_t, std::string& error) {
    ++pendingLetters_;
    return flush(error);
  }

 private:
  // Opened without blocking, so a FIFO nobody reads fails at once instead
  // of waiting for a reader; writes stay non-blocking, so a reader that
  // stops reading cannot hold the program.
  bool open(std::string& error) {
    ShowScreenBeforeBlocking();
    const int fd = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0 || ::fcntl(fd, F_SETFL, O_APPEND | O_NONBLOCK) != 0) {
      error = path_ + ": " + std::strerror(errno);
      if (fd >= 0) ::close(fd);
      return false;
    }
    fd_.emplace(fd);
    return true;
  }

  bool flush(std::string& error) {
    std::string_view bytes = pending_;
    const int letters = pendingLetters_;
    if (!bytes.empty()) ShowScreenBeforeBlocking();  // a FIFO or a network file may keep us waiting
    struct stat before {};
    const bool regular = fd_ && ::fstat(fd_->get(), &before) == 0 && S_ISREG(before.st_mode);
    const int failure = fd_ ? WriteToPrinter(fd_->get(), bytes, kFileStallLimitMs) : 0;
    pending_.clear();
    pendingLetters_ = 0;
    if (failure == 0) return true;
    error = path_ + ": " + (failure == ETIMEDOUT ? std::string(kPrinterTakesNoData) : std::strerror(failure));
    // No part of a letter stays in a file: the file ends with the last whole one.
    if (regular && ::ftruncate(fd_->get(), before.st_size) != 0) error += " (part of a letter stays in the file)";
    if (letters > 1) error += " (" + std::to_string(letters) + " letters not printed)";
    return false;
  }

  std::string path_;
  PrinterCharset charset_;
  std::optional<UniqueFd> fd_;  // open from the first letter to the end of the run
  std::string pending_;
  int pendingLetters_ = 0;
  std::string scratch_;
};

}  // namespace

std::unique_ptr<PrinterSession> OpenFileTarget(const std::string& path, PrinterCharset charset) {
  return std::make_unique<FileTarget>(path, charset);
}

std::unique_ptr<PrinterJob> OpenFileJob(const std::string& path, std::string& error, PrinterCharset charset) {
  return OpenSingleJob(OpenFileTarget(path, charset), error);
}

}  // namespace platform
