#include "app/file_errors.h"

#include <cstring>

#include "app/whole_screen.h"
#include "platform/safe_file.h"
#include "platform/terminal/terminal_signals.h"
#include "services/mouse.h"
#include "services/screen_areas.h"
#include "widgets/key_reader.h"

namespace {

// The box lies in the middle of the screen, as wide as the data-entry form,
// with its text in the form's label column.
constexpr int kTop = 10;
constexpr int kLeft = 13;
constexpr int kRight = 67;
constexpr int kTextCol = 15;
constexpr std::size_t kTextWidth = kRight - kTextCol;  // one blank before the frame
constexpr std::size_t kMostLines = 6;

// The lines broken at blanks so that each fits the box; a word longer than
// the box is cut. At most kMostLines.
std::vector<std::string> Fitted(const std::vector<std::string>& lines) {
  std::vector<std::string> fitted;
  for (std::string line : lines) {
    while (line.size() > kTextWidth) {
      std::size_t cut = line.rfind(' ', kTextWidth);
      if (cut == std::string::npos || cut == 0) cut = kTextWidth;
      fitted.push_back(line.substr(0, cut));
      const std::size_t next = line.find_first_not_of(' ', cut);
      line = next == std::string::npos ? std::string() : line.substr(next);
    }
    fitted.push_back(line);
  }
  if (fitted.size() > kMostLines) fitted.resize(kMostLines);
  return fitted;
}


// The lines in the notice box, with `last` on the box's last text row.
void DrawNoticeBox(const ScreenContext& kept, const std::vector<std::string>& lines, const std::string& last) {
  const std::vector<std::string> fitted = Fitted(lines);
  const int shown = static_cast<int>(fitted.size());
  ScreenContext box = kept;
  box.TopRow = kTop;
  box.BottomRow = static_cast<int16_t>(kTop + shown + (last.empty() ? 1 : 3));
  box.LeftCol = kLeft;
  box.RightCol = kRight;
  DrawBox(box);
  box.LeftCol = kTextCol;
  for (int i = 0; i < shown; ++i) {
    box.TopRow = static_cast<int16_t>(kTop + 1 + i);
    PrintAt(fitted[static_cast<std::size_t>(i)], box);
  }
  if (last.empty()) return;
  box.TopRow = static_cast<int16_t>(kTop + shown + 2);
  PrintAt(last, box);
}

}  // namespace

std::string WaitForKeyOrClick(ScreenContext& ctx) {
  ScreenContext reader = ctx;
  std::string key;
  MouseShow();
  // A held ending signal closes the box too, so that the editor underneath
  // can put its text in safety.
  while (platform::terminal_signals::HeldEnding() == 0) {
    ReadKeyMouse(reader, key, 0);
    if (!key.empty()) break;
    if (reader.LeftButton != 0 || reader.RightButton != 0) {
      MouseWaitRelease();  // the click must not reach the menu underneath
      break;
    }
  }
  MouseHide();
  return key;
}

std::string ReasonOfErrno(int error) {
  if (error == platform::kNotRegularFile) return "not a regular file";
  const char* text = std::strerror(error);
  return text != nullptr ? std::string(text) : "Error " + std::to_string(error);
}

std::string ReasonOfErrorWord(int16_t code) {
  if (code >= 256) return ReasonOfErrno(code - 256);
  return "Error " + std::to_string(code);
}

void ShowNotice(ScreenContext& ctx, const std::vector<std::string>& lines) {
  const ScreenContext kept = ctx;
  const int handle = SaveWholeScreen(ctx);
  HideCursor();
  DrawNoticeBox(kept, lines, "Press any key to continue");
  WaitForKeyOrClick(ctx);
  RestoreWholeScreen(ctx, handle);
  ctx = kept;
}

bool AskYesNo(ScreenContext& ctx, const std::string& question) {
  const ScreenContext kept = ctx;
  const int handle = SaveWholeScreen(ctx);
  HideCursor();
  DrawNoticeBox(kept, {question}, "");
  const std::string key = WaitForKeyOrClick(ctx);
  RestoreWholeScreen(ctx, handle);
  ctx = kept;
  return key == "y" || key == "Y";
}

void ReportFileError(ScreenContext& ctx, const std::string& fileName, const std::string& reason) {
  ShowNotice(ctx, {"File error: " + fileName, reason});
}

void ReportIfFailed(ScreenContext& ctx, const FileOutcome& outcome) {
  if (!outcome.ok())
    ReportFileError(ctx, outcome.file, outcome.reason.empty() ? ReasonOfErrno(outcome.error) : outcome.reason);
}
