#pragma once
// The file error path: a failed open, read, write, delete or rename in a flow
// is shown in a box naming the file and the system's reason; the user
// presses a key, the screen is restored and the flow returns to its menu.
#include <string>

#include "services/screen_context.h"

void ReportFileError(ScreenContext& ctx, const std::string& fileName, const std::string& reason);
