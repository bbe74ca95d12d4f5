#pragma once
// For tests with FIFOs under data file names: every two seconds while it
// lives, opens each FIFO in the directory for writing and closes it again.
// That open succeeds only while someone has the FIFO open for reading, and
// it lets go of a reader blocked on it (the reader sees the end of the file),
// so a regression fails its test instead of hanging it.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

namespace testing_support {

class FifoGuard {
 public:
  explicit FifoGuard(std::filesystem::path dir) : dir_(std::move(dir)), thread_([this] { watch(); }) {}
  ~FifoGuard() {
    {
      std::lock_guard<std::mutex> lock(m_);
      done_ = true;
    }
    cv_.notify_all();
    thread_.join();
  }
  FifoGuard(const FifoGuard&) = delete;
  FifoGuard& operator=(const FifoGuard&) = delete;

  // True once a FIFO was found open for reading.
  bool blocked() const {
    std::lock_guard<std::mutex> lock(m_);
    return blocked_;
  }

 private:
  void watch() {
    std::unique_lock<std::mutex> lock(m_);
    while (!cv_.wait_for(lock, std::chrono::seconds(2), [this] { return done_; })) {
      std::error_code ec;
      for (const auto& e : std::filesystem::directory_iterator(dir_, ec)) {
        if (std::filesystem::symlink_status(e.path()).type() != std::filesystem::file_type::fifo) continue;
        const int fd = ::open(e.path().c_str(), O_WRONLY | O_NONBLOCK);  // ENXIO: no reader
        if (fd < 0) continue;
        blocked_ = true;
        ::close(fd);
      }
    }
  }

  std::filesystem::path dir_;
  mutable std::mutex m_;
  std::condition_variable cv_;
  bool done_ = false;
  bool blocked_ = false;
  std::thread thread_;
};

}  // namespace testing_support
