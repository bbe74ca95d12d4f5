/*
 * Turns file failures into a two-line notice, the file's name above the reason.
 */
#include "app/screens/file_errors.h"

#include "app/screens/modal_boxes.h"
#include "app/stores/error_texts.h"

void ReportFileError(ScreenContext& ctx, const std::string& fileName, const std::string& reason) {
  ShowNotice(ctx, {"File error: " + fileName, reason});
}

void ReportIfFailed(ScreenContext& ctx, const FileOutcome& outcome) {
  // A non-empty reason wins; the errno is then not looked at.
  if (!outcome.ok())
    ReportFileError(ctx, outcome.file, outcome.reason.empty() ? ReasonOfErrno(outcome.error) : outcome.reason);
}
