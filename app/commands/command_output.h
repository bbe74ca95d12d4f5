#pragma once
// Where a subcommand's result goes: standard output (no path, or "-"), or
// the file at a path. A regular file (or a new one) is replaced whole, so
// that a reader never finds half of it; a FIFO, a terminal or a device is
// written in place and never replaced by a file; a path that leads to
// standard output itself (/dev/stdout) is standard output; one of the data
// directory's own files is refused.
#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "platform/safe_file.h"

class CommandOutput {
 public:
  CommandOutput(std::ostream& out, std::ostream& err) : out_(out), err_(err) {}
  ~CommandOutput();
  CommandOutput(const CommandOutput&) = delete;
  CommandOutput& operator=(const CommandOutput&) = delete;

  // Nothing is written yet. The exit status; a refusal or failure is
  // reported on `err`.
  int open(const std::string& path);
  // Adds bytes; a failure is kept for finish(). The bytes go out in
  // batches of about kBatchBytes, and the rest at finish().
  void write(std::string_view bytes);
  // The bytes not written yet, to append to in place of write(); added()
  // then sends them once a batch has gathered.
  std::string& pendingBytes() { return pending_; }
  void added() {
    if (pending_.size() >= kBatchBytes) flush();
  }
  // Puts the whole output in place. The exit status; a failure is reported.
  int finish();

 private:
  static constexpr std::size_t kBatchBytes = 256 * 1024;

  int fail(int error);
  void flush();
  void send(std::string_view bytes);

  std::ostream& out_;
  std::ostream& err_;
  std::string path_;
  enum class Kind { Stream, InPlace, Replace } kind_ = Kind::Stream;
  int fd_ = -1;
  int error_ = 0;
  std::optional<platform::AtomicFileWriter> file_;
  std::string pending_;
};

// The whole output at once.
int WriteCommandOutput(const std::string& path, const std::string& bytes, std::ostream& out, std::ostream& err);
