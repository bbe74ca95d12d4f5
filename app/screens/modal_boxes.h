#pragma once
// The modal boxes a flow puts over the screen and waits on: the notice box (a file
// error, why nothing was done, a yes/no question) and the letter editor's
// question in the middle of the screen. Each puts the screen back as it was
// and leaves the context's window fields as they were.
#include <string>
#include <vector>

#include "services/screen_context.h"

// Shows the lines in the notice box (a line too long for it goes on over the
// next, broken at blanks; six lines at most), waits for a key or a click and
// puts the screen back as it was.
void ShowNotice(ScreenContext& ctx, const std::vector<std::string>& lines);

// Shows the question in the notice box and waits for a key or a click:
// true for Y (either case) only.
bool AskYesNo(ScreenContext& ctx, const std::string& question);

// Shows the lines in a box in the middle of the screen, as wide as the
// longest, and waits for a key: true for Y. With `yesOrNo` only Y and N
// answer (other keys sound and are refused); otherwise any other key or a
// click is a no. The press that asked cannot answer: it is waited out first.
bool AskYes(const ScreenContext& ctx, const std::vector<std::string>& lines, bool yesOrNo);

// Waits for the key or click that closes a box (a click is waited out, so
// it cannot reach the screen underneath); the key, empty for a click. A held
// ending signal closes the box too (empty), so that the editor underneath
// can put its text in safety.
std::string WaitForKeyOrClick(ScreenContext& ctx);
