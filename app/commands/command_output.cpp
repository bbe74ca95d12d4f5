/*
 * Decides from a path how a command's result leaves the process, then carries the bytes there in
 * batches. open() picks one of three routes: the caller's stream, a descriptor written in place,
 * or a replacement file committed at the end. write() and added() gather bytes in pending_, and
 * send() passes them on by the chosen route. On the two file routes the first failure stays in
 * error_, turns later sends into no-ops and is reported by finish(), which must be called for the
 * last batch and the commit to happen.
 */
#include "app/commands/command_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "app/commands/exit_status.h"
#include "app/stores/error_texts.h"
#include "app/stores/own_files.h"

namespace {

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Where a replacement goes: through symbolic links to the file they name,
// so that the link stays a link.
std::string ResolvedPath(const std::string& path) {
  struct stat st{};
  // lstat looks at the link itself, not its target. A new name or a plain file is returned as
  // given, and so is a link whose target realpath cannot resolve.
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  char* real = ::realpath(path.c_str(), nullptr);
  if (real == nullptr) return path;
  std::string resolved = real;
  std::free(real);
  return resolved;
}

}  // namespace

CommandOutput::~CommandOutput() {
  if (fd_ >= 0) ::close(fd_);
}

int CommandOutput::fail(int error) {
  err_ << "penwright: " << path_ << ": " << ReasonOfErrno(error) << "\n";
  return kExitFileError;
}

int CommandOutput::open(const std::string& path) {
  path_ = path;
  kind_ = Kind::Stream;
  if (path.empty() || path == "-") return kExitOk;
  if (const std::string refusal = OwnFileRefusal(path); !refusal.empty()) {
    err_ << "penwright: " << refusal << "\n";
    return kExitBadInput;
  }
  struct stat st{}, stdoutStat{};
  if (::stat(path.c_str(), &st) == 0) {
    // /dev/stdout, /proc/self/fd/1 or the file standard output goes to.
    if (::fstat(STDOUT_FILENO, &stdoutStat) == 0 && SameFile(st, stdoutStat)) return kExitOk;
    if (S_ISDIR(st.st_mode)) return fail(EISDIR);
    if (!S_ISREG(st.st_mode)) {
      // Neither O_CREAT nor O_TRUNC, since the node exists already; O_NOCTTY keeps a terminal from
      // becoming the controlling one.
      fd_ = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
      if (fd_ < 0) return fail(errno);
      kind_ = Kind::InPlace;
      return kExitOk;
    }
  }
  const std::string target = ResolvedPath(path);
  platform::RemoveLeftoversOf(target);
  file_.emplace();
  if (int e = file_->open(target)) {
    file_.reset();
    return fail(e);
  }
  kind_ = Kind::Replace;
  return kExitOk;
}

void CommandOutput::write(std::string_view bytes) {
  // The shortcut needs an empty pending_: sending past gathered bytes would put them out of order.
  if (pending_.empty() && bytes.size() >= kBatchBytes) return send(bytes);  // a batch already
  pending_.append(bytes);
  added();
}

void CommandOutput::flush() {
  send(pending_);
  pending_.clear();
}

void CommandOutput::send(std::string_view bytes) {
  switch (kind_) {
    case Kind::Stream:
      out_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      return;
    case Kind::InPlace:
      while (error_ == 0 && !bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        // A return of 0 counts as EIO, or the loop would spin without progress; a short write just
        // shortens `bytes` and goes round again.
        if (n <= 0) error_ = n < 0 ? errno : EIO;
        else bytes.remove_prefix(static_cast<std::size_t>(n));
      }
      return;
    case Kind::Replace:
      if (error_ == 0) error_ = file_->write(bytes);
      return;
  }
}

int CommandOutput::finish() {
  flush();
  switch (kind_) {
    case Kind::Stream:
      out_.flush();
      if (!out_) {
        err_ << "penwright: standard output: write failed\n";
        return kExitFileError;
      }
      return kExitOk;
    case Kind::InPlace: {
      const int fd = fd_;
      // Cleared before the close so that the destructor does not close the same number again.
      fd_ = -1;
      if (::close(fd) != 0 && error_ == 0) error_ = errno;
      return error_ == 0 ? kExitOk : fail(error_);
    }
    case Kind::Replace:
      // After a failed write the commit is skipped and the writer is dropped.
      if (error_ == 0) error_ = file_->commit();
      file_.reset();
      return error_ == 0 ? kExitOk : fail(error_);
  }
  return kExitFileError;
}

int WriteCommandOutput(const std::string& path, const std::string& bytes, std::ostream& out, std::ostream& err) {
  CommandOutput output(out, err);
  if (int status = output.open(path)) return status;
  output.write(bytes);
  return output.finish();
}
