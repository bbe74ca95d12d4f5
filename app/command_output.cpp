/*
 * Delivers a finished result to a stream or a file and returns the exit status.
 */
#include "app/command_output.h"

#include "app/exit_status.h"
#include "app/file_errors.h"
#include "platform/safe_file.h"

int WriteCommandOutput(const std::string& path, const std::string& bytes, std::ostream& out, std::ostream& err) {
  if (path.empty()) {
    out << bytes;
    // Flushed before the test, because a buffered write may fail only when its bytes leave the
    // buffer.
    out.flush();
    if (!out) {
      err << "penwright: standard output: write failed\n";
      return kExitFileError;
    }
    return kExitOk;
  }
  if (int e = platform::ReplaceFileAtomically(path, bytes)) {
    err << "penwright: " << path << ": " << ReasonOfErrno(e) << "\n";
    return kExitFileError;
  }
  return kExitOk;
}
