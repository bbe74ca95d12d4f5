#include "platform/printer_device.h"

#include <fcntl.h>
#include <linux/lp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/printer_sigpipe.h"
#include "platform/printer_status_map.h"
#include "platform/unique_fd.h"

namespace platform {
namespace {

// Character-device majors of Linux's parallel printer and USB printer drivers.
constexpr unsigned kParallelMajor = 6;
constexpr unsigned kUsbPrinterMajor = 180;

enum class PortKind { Parallel, Usb, Other };

// Non-blocking, so an off-line printer or a FIFO without a reader cannot stall us.
int OpenDevice(const std::string& path) {
  // Without O_CREAT a missing path fails with ENOENT instead of leaving a regular file there.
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
  if (kind == PortKind::Other) return kPrinterReady;
  int raw = 0;
  // A driver that cannot answer counts as ready, so a real fault then shows up only when a write
  // fails or stalls.
  if (::ioctl(fd, LPGETSTATUS, &raw) != 0) return kPrinterReady;
  return kind == PortKind::Parallel ? ParallelStatusByte(raw) : UsbStatusByte(raw);
}

// The steady clock keeps a change of the system time from faking or hiding a stall.
long long NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

class DeviceJob final : public PrinterJob {
 public:
  DeviceJob(int fd, std::string path, int stallLimitMs)
      : fd_(fd), path_(std::move(path)), stallLimitMs_(stallLimitMs) {}

  bool write(std::string_view bytes, std::string& error) override {
    const SigpipeGuard guard;
    long long lastProgress = NowMs();
    while (!bytes.empty()) {
      const ssize_t n = ::write(fd_.get(), bytes.data(), bytes.size());
      if (n > 0) {
        bytes.remove_prefix(static_cast<std::size_t>(n));
        lastProgress = NowMs();
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
        error = path_ + ": " + std::strerror(errno);
        return false;
      }
      if (NowMs() - lastProgress >= stallLimitMs_) {
        error = path_ + ": the printer accepts no data (off line?)";
        return false;
      }
      WaitWritable();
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
  // The parallel driver has no poll and reports writable at once: pause anyway.
  void WaitWritable() {
    pollfd p{fd_.get(), POLLOUT, 0};
    ::poll(&p, 1, 50);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }

  UniqueFd fd_;
  std::string path_;
  int stallLimitMs_;
};

}  // namespace

int DeviceStatusByte(const std::string& path) {
  UniqueFd fd(OpenDevice(path));
  if (!fd.valid()) return kPrinterMissing;
  const PortKind kind = KindOf(fd.get());
  int status = ReadStatus(fd.get(), kind);
  // Just after a letter a port shows busy or acknowledge for a moment.
  for (int i = 0; i < 10 && (status & (kPrinterBusy | kPrinterAck)) != 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    status = ReadStatus(fd.get(), kind);
  }
  return status;
}

bool DeviceOpens(const std::string& path) {
  return UniqueFd(OpenDevice(path)).valid();
}

std::unique_ptr<PrinterJob> OpenDeviceJob(const std::string& path, std::string& error,
                                          int stallLimitMs) {
  const int fd = OpenDevice(path);
  if (fd < 0) {
    error = path + ": " + std::strerror(errno);
    return nullptr;
  }
  // Printer faults become write errors instead of endless retries in the driver.
  if (KindOf(fd) == PortKind::Parallel) ::ioctl(fd, LPABORT, 1);
  return std::make_unique<DeviceJob>(fd, path, stallLimitMs);
}

}  // namespace platform
