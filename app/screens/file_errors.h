#pragma once
// The file error path: a failed open, read, write, delete or rename in a flow
// is shown in the notice box naming the file and the system's reason; the
// user presses a key, the screen is restored and the flow returns to its
// menu.
#include <string>

#include "app/stores/file_outcome.h"
#include "services/screen_context.h"

void ReportFileError(ScreenContext& ctx, const std::string& fileName, const std::string& reason);
// The same for a failed outcome, with its reason or else the system's text
// for its errno; nothing for a success.
void ReportIfFailed(ScreenContext& ctx, const FileOutcome& outcome);
