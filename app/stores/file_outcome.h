#pragma once
// What one file step of an application flow came to, for the flow to report.
// Each layer says a failure its own way: a platform call returns an errno (0
// is success); a services routine sets the error word LastError; an app
// flow's file step returns a FileOutcome, which the flow shows with
// ReportIfFailed (ReportFileError when it words the reason itself).
#include <string>
#include <utility>

// error 0 is success. Otherwise `file` names the file the step failed on and
// `error` holds the errno; `reason`, when not empty, is shown instead of the
// errno's own text, where that would not say what went wrong (a file in the
// way of a rename, a file of more records than the counts allow).
struct FileOutcome {
  FileOutcome() = default;
  FileOutcome(int error, std::string file, std::string reason = {})
      : error(error), file(std::move(file)), reason(std::move(reason)) {}
  bool ok() const { return error == 0; }

  int error = 0;
  std::string file;
  std::string reason;
};
