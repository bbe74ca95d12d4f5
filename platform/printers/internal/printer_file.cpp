#include "platform/printers/internal/printer_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <vector>

#include "platform/printers/printer_port.h"
#include "platform/printers/printer_write.h"
#include "platform/internal/unique_fd.h"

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

// Letters are held back and written in batches of about this size, as a
// copy would: one write per letter costs several times the disk's time.
constexpr std::size_t kBatchBytes = 256 * 1024;

// Invariant: pending_ holds whole finished letters (their ends in
// letterEnds_), then the bytes of the letter being written, if any.
// A letter counts as printed only once its batch is in the file.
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

  int lettersHeld() const override { return static_cast<int>(letterEnds_.size()); }
  int lettersLost() const override { return lost_; }

  std::size_t collected() const { return pending_.size(); }
  void append(std::string_view bytes) { pending_.append(Encoded(bytes, charset_, scratch_)); }
  // The held-back bytes, to be appended to directly while they need no conversion.
  std::string* unconvertedBytes() { return charset_ == PrinterCharset::Cp437 ? &pending_ : nullptr; }
  void withdraw(std::size_t start) { pending_.resize(start); }
  // The letter that ends the held bytes is finished; a full batch is
  // written. False when the letter did not reach the file (the letters
  // before it that did not either are counted in lettersLost()).
  bool letterDone(std::size_t, std::string& error) {
    letterEnds_.push_back(pending_.size());
    if (pending_.size() < kBatchBytes) return true;
    if (flush(error)) return true;
    --lost_;  // this letter, the last of the batch, is told by its own result
    return false;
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

  // Writes the held letters. When the write fails, the letters that got
  // into the file whole stay; the rest are counted lost and, in a regular
  // file, cut off again: no part of a letter stays in a file.
  bool flush(std::string& error) {
    if (letterEnds_.empty()) return true;
    const std::size_t total = letterEnds_.back();
    std::string_view bytes(pending_.data(), total);
    ShowScreenBeforeBlocking();  // a FIFO or a network file may keep us waiting
    struct stat before {};
    const bool regular = fd_ && ::fstat(fd_->get(), &before) == 0 && S_ISREG(before.st_mode);
    const int failure = fd_ ? WriteToPrinter(fd_->get(), bytes, kFileStallLimitMs) : EBADF;
    const std::size_t written = total - bytes.size();
    std::size_t whole = 0;  // letters written whole
    while (whole < letterEnds_.size() && letterEnds_[whole] <= written) ++whole;
    const int lost = failure == 0 ? 0 : static_cast<int>(letterEnds_.size() - whole);
    const std::size_t kept = whole == 0 ? 0 : letterEnds_[whole - 1];
    pending_.erase(0, total);
    letterEnds_.clear();
    if (failure == 0) return true;
    lost_ += lost;
    error = path_ + ": " + (failure == ETIMEDOUT ? std::string(kPrinterTakesNoData) : std::strerror(failure));
    if (regular && written > kept && ::ftruncate(fd_->get(), before.st_size + static_cast<off_t>(kept)) != 0)
      error += " (part of a letter stays in the file)";
    if (lost > 1) error += " (" + std::to_string(lost) + " letters not printed)";
    return false;
  }

  std::string path_;
  PrinterCharset charset_;
  std::optional<UniqueFd> fd_;  // open from the first letter to the end of the run
  std::string pending_;
  std::vector<std::size_t> letterEnds_;
  int lost_ = 0;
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
