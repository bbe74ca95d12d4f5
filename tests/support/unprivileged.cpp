#include "tests/support/unprivileged.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>

namespace testing_support {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

// The child's report: 'N' and the reason it could not become the user, or
// 'R' and the work's values, each as four bytes of length and its bytes.
constexpr char kNotPossible = 'N', kReturned = 'R';

void Put(std::string& report, std::string_view value) {
  const auto size = static_cast<uint32_t>(value.size());
  report.append(reinterpret_cast<const char*>(&size), sizeof size);
  report.append(value);
}

bool Take(std::string_view& report, std::string& value) {
  uint32_t size = 0;
  if (report.size() < sizeof size) return false;
  std::memcpy(&size, report.data(), sizeof size);
  report.remove_prefix(sizeof size);
  if (report.size() < size) return false;
  value.assign(report.substr(0, size));
  report.remove_prefix(size);
  return true;
}

std::string Failed(const std::string& what) { return what + ": " + std::strerror(errno); }

// Hands the current directory and all in it to the user, then becomes that
// user. Empty when it worked, else what stood in the way.
std::string BecomeUnprivileged() {
  // Only a scratch directory of a test is given away, never a checkout.
  std::error_code ec;
  const fs::path here = fs::current_path(ec), scratch = fs::temp_directory_path(ec);
  const fs::path below = here.lexically_relative(scratch);
  if (ec || below.empty() || below == "." || *below.begin() == "..")
    return "the current directory " + here.string() + " is not below " + scratch.string();
  if (::lchown(".", kNobody, kNogroup) != 0) return Failed("chown .");
  for (fs::recursive_directory_iterator it(".", ec), end; !ec && it != end; it.increment(ec))
    if (::lchown(it->path().c_str(), kNobody, kNogroup) != 0) return Failed("chown " + it->path().string());
  if (ec) return "listing the directory: " + ec.message();
  if (::setgroups(0, nullptr) != 0) return Failed("setgroups");
  if (::setgid(kNogroup) != 0) return Failed("setgid(65534)");
  if (::setuid(kNobody) != 0) return Failed("setuid(65534)");
  return "";
}

void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

std::string ReadAll(int fd) {
  std::string bytes;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return bytes;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
}

[[noreturn]] void RunInChild(int reportFd, const std::function<std::vector<std::string>()>& work) {
  std::string report;
  const std::string why = BecomeUnprivileged();
  if (!why.empty()) {
    report.push_back(kNotPossible);
    Put(report, why);
  } else {
    report.push_back(kReturned);
    for (const std::string& value : work()) Put(report, value);
  }
  WriteAll(reportFd, report);
  ::_exit(0);  // no exit handlers, no test framework tear-down: those are the parent's
}

std::string HowItEnded(int status) {
  if (WIFSIGNALED(status)) return "the child was killed by signal " + std::to_string(WTERMSIG(status));
  if (WIFEXITED(status)) return "the child exited with status " + std::to_string(WEXITSTATUS(status));
  return "the child ended with wait status " + std::to_string(status);
}

}  // namespace

UnprivilegedRun RunAsUnprivilegedUser(const std::function<std::vector<std::string>()>& work) {
  UnprivilegedRun run;
  if (::geteuid() != 0) {
    run.values = work();
    return run;
  }
  int fds[2];
  if (::pipe(fds) != 0) {
    run.failed = Failed("pipe");
    return run;
  }
  std::fflush(nullptr);  // what is buffered now is written once, by the parent
  const pid_t child = ::fork();
  if (child < 0) {
    run.failed = Failed("fork");
    ::close(fds[0]);
    ::close(fds[1]);
    return run;
  }
  if (child == 0) {
    ::close(fds[0]);
    RunInChild(fds[1], work);
  }
  ::close(fds[1]);
  const std::string report = ReadAll(fds[0]);
  ::close(fds[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }

  std::string_view rest = report;
  const char kind = rest.empty() ? '\0' : rest.front();
  if (!rest.empty()) rest.remove_prefix(1);
  std::string value;
  if (kind == kNotPossible) {
    Take(rest, value);
    run.notPossible = "cannot run as the unprivileged user: " + value;
    return run;
  }
  if (kind != kReturned || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    run.failed = HowItEnded(status);
    return run;
  }
  while (!rest.empty()) {
    if (!Take(rest, value)) {
      run.failed = "the child's report was cut short";
      return run;
    }
    run.values.push_back(value);
  }
  return run;
}

}  // namespace testing_support
