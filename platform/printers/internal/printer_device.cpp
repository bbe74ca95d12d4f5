/*
 * Prints to a device node through one descriptor that the session opens on first need and shares
 * with its jobs. A job holds only a reference to its session and passes each write on; the session
 * converts the bytes to its character set and writes them under a stall limit. A failed write
 * drops the descriptor, so the next status, job or write opens the device again. Each open also
 * finds the port kind, which decides whether and how the status is read.
 */
#include "platform/printers/internal/printer_device.h"

#include <fcntl.h>
#include <linux/lp.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <thread>

#include "platform/printers/printer_port.h"
#include "platform/printers/printer_write.h"
#include "platform/internal/unique_fd.h"

namespace platform {
namespace {

// Character-device majors of Linux's parallel printer and USB printer drivers.
constexpr unsigned kParallelMajor = 6;
constexpr unsigned kUsbPrinterMajor = 180;

enum class PortKind { Parallel, Usb, Other };

// Non-blocking, so an off-line printer or a FIFO without a reader cannot stall us.
int OpenDevice(const std::string& path) {
  // With no O_CREAT a missing path fails instead of leaving a regular file there; O_NOCTTY keeps a
  // terminal from becoming the program's controlling one.
  return ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

PortKind KindOf(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) return PortKind::Other;
  if (major(st.st_rdev) == kParallelMajor) return PortKind::Parallel;
  if (major(st.st_rdev) == kUsbPrinterMajor) return PortKind::Usb;
  return PortKind::Other;
}

// Only the printer drivers are asked: the same ioctl number may mean
// something else to another driver.
int ReadStatus(int fd, PortKind kind) {
  // A port that cannot be asked counts as ready, as does a driver that refuses the question;
  // trouble there shows up only when a write fails.
  if (kind == PortKind::Other) return kPrinterReady;
  int raw = 0;
  if (::ioctl(fd, LPGETSTATUS, &raw) != 0) return kPrinterReady;
  return kind == PortKind::Parallel ? ParallelStatusByte(raw) : UsbStatusByte(raw);
}

class DeviceTarget;

// Refers to its session without owning it, so the session must outlive the job.
class DeviceJob final : public PrinterJob {
 public:
  explicit DeviceJob(DeviceTarget& target) : target_(target) {}
  bool write(std::string_view bytes, std::string& error) override;
  // Nothing is held back here: write() has already passed the bytes on and returned any failure.
  bool finish(std::string&) override { return true; }

 private:
  DeviceTarget& target_;
};

class DeviceTarget final : public PrinterSession {
 public:
  DeviceTarget(std::string path, PrinterCharset charset, int stallLimitMs)
      : path_(std::move(path)), charset_(charset), stallLimitMs_(stallLimitMs) {}

  PrinterReport status() override {
    ShowScreenBeforeBlocking();
    std::string error;
    if (!fd_ && !open(error)) return {kPrinterMissing, error};
    int status = ReadStatus(fd_->get(), kind_);
    // Just after a letter a port shows busy or acknowledge for a moment.
    for (int i = 0; i < 10 && (status & (kPrinterBusy | kPrinterAck)) != 0; ++i) {
      // Ten waits of 50 ms at most: after half a second the status is reported as it then stands,
      // busy or not.
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      status = ReadStatus(fd_->get(), kind_);
    }
    return {status, PortStatusReason(status)};
  }

  std::unique_ptr<PrinterJob> openJob(std::string& error) override {
    if (!fd_ && !open(error)) return nullptr;
    return std::make_unique<DeviceJob>(*this);
  }

  // The descriptor is given up even when close reports an error, so a second call finds nothing
  // open and returns true.
  bool finish(std::string& error) override {
    if (!fd_) return true;
    const int e = fd_->close();
    fd_.reset();
    if (e == 0) return true;
    error = path_ + ": " + std::strerror(e);
    return false;
  }

  bool write(std::string_view cp437, std::string& error) {
    ShowScreenBeforeBlocking();
    if (!fd_ && !open(error)) return false;
    std::string_view bytes = Encoded(cp437, charset_, scratch_);
    const int e = WriteToPrinter(fd_->get(), bytes, stallLimitMs_);
    if (e == ETIMEDOUT) return fail(path_ + ": the printer accepts no data (off line?)", error);
    if (e != 0) return fail(path_ + ": " + std::strerror(e), error);
    return true;
  }

 private:
  bool open(std::string& error) {
    const int fd = OpenDevice(path_);
    if (fd < 0) {
      error = "cannot open " + path_ + ": " + std::strerror(errno);
      return false;
    }
    fd_.emplace(fd);
    kind_ = KindOf(fd);
    // Printer faults become write errors instead of endless retries in the driver.
    if (kind_ == PortKind::Parallel) ::ioctl(fd, LPABORT, 1);
    return true;
  }

  // Returns false so that write() can return it directly.
  bool fail(std::string reason, std::string& error) {
    error = std::move(reason);
    fd_.reset();
    return false;
  }

  std::string path_;
  PrinterCharset charset_;
  int stallLimitMs_;
  std::optional<UniqueFd> fd_;
  PortKind kind_ = PortKind::Other;
  std::string scratch_;
};

// Stands after DeviceTarget because the call needs the complete class.
bool DeviceJob::write(std::string_view bytes, std::string& error) { return target_.write(bytes, error); }

}  // namespace

std::unique_ptr<PrinterSession> OpenDeviceTarget(const std::string& path, PrinterCharset charset,
                                                 int stallLimitMs) {
  return std::make_unique<DeviceTarget>(path, charset, stallLimitMs);
}

bool DeviceOpens(const std::string& path) { return UniqueFd(OpenDevice(path)).valid(); }

std::unique_ptr<PrinterJob> OpenDeviceJob(const std::string& path, std::string& error, int stallLimitMs) {
  return OpenSingleJob(OpenDeviceTarget(path, PrinterCharset::Cp437, stallLimitMs), error);
}

}  // namespace platform
