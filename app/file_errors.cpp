/*
 * Turns a failed file outcome into a notice box with the file's name and a reason, the outcome's
 * own text coming first.
 */
#include "app/file_errors.h"

#include "app/error_texts.h"
#include "app/modal_boxes.h"

void ReportFileError(ScreenContext& ctx, const std::string& fileName, const std::string& reason) {
  ShowNotice(ctx, {"File error: " + fileName, reason});
}

void ReportIfFailed(ScreenContext& ctx, const FileOutcome& outcome) {
  if (!outcome.ok())
    ReportFileError(ctx, outcome.file, outcome.reason.empty() ? ReasonOfErrno(outcome.error) : outcome.reason);
}
