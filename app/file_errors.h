#pragma once
// The file error path: a failed open, read, write, delete or rename in a flow
// is shown in a box naming the file and the system's reason; the user
// presses a key, the screen is restored and the flow returns to its menu.
// Short notices (why nothing was done) use the same box.
#include <string>
#include <vector>

#include "app/file_outcome.h"
#include "services/screen_context.h"

void ReportFileError(ScreenContext& ctx, const std::string& fileName, const std::string& reason);
// The same for a failed outcome, with its reason or else the system's text
// for its errno; nothing for a success.
void ReportIfFailed(ScreenContext& ctx, const FileOutcome& outcome);

// The system's text for an errno value ("No space left on device").
std::string ReasonOfErrno(int error);
// The reason behind a services error word (LastError): 256 + errno gives the
// system's text; anything else a short description of the code.
std::string ReasonOfErrorWord(int16_t code);

// Shows the lines in the notice box (a line too long for it goes on over the
// next, broken at blanks; six lines at most), waits for a key or a click and
// puts the screen back as it was. The context's window fields are left as
// they were.
void ShowNotice(ScreenContext& ctx, const std::vector<std::string>& lines);

// Waits for the key or click that closes a box (a click is waited out, so
// it cannot reach the screen underneath); the key, empty for a click or a
// held ending signal.
std::string WaitForKeyOrClick(ScreenContext& ctx);

// Shows the question in the notice box and waits for a key or a click:
// true for Y (either case) only. The screen is put back as it was.
bool AskYesNo(ScreenContext& ctx, const std::string& question);
