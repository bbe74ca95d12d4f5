#include "app/screens/modal_boxes.h"

#include <algorithm>

#include "app/screens/whole_screen.h"
#include "platform/terminal/terminal_signals.h"
#include "services/mouse.h"
#include "services/screen_areas.h"
#include "services/sound.h"
#include "widgets/key_reader.h"

namespace {

// ---- The notice box ---------------------------------------------------------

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

// The notice box with `lines` and `last` until a key or a click; that key.
std::string NoticeUntilKey(ScreenContext& ctx, const std::vector<std::string>& lines, const std::string& last) {
  const ScreenContext kept = ctx;
  const int handle = SaveWholeScreen(ctx);
  HideCursor();
  DrawNoticeBox(kept, lines, last);
  const std::string key = WaitForKeyOrClick(ctx);
  RestoreWholeScreen(ctx, handle);
  ctx = kept;
  return key;
}

// ---- The question in the middle ---------------------------------------------

constexpr int kRefusedSound = 11;

bool IsYes(const std::string& key) { return key == "y" || key == "Y"; }

// Waits for Y or N; other keys sound, clicks are waited out. A held ending
// signal is a no.
bool WaitForYesOrNo(ScreenContext& reader) {
  std::string key;
  MouseShow();
  bool yes = false;
  while (platform::terminal_signals::HeldEnding() == 0) {
    ReadKeyMouse(reader, key, 0);
    if (IsYes(key)) {
      yes = true;
      break;
    }
    if (key == "n" || key == "N") break;
    if (!key.empty()) PlaySound(kRefusedSound);
    if (reader.LeftButton != 0 || reader.RightButton != 0) MouseWaitRelease();
  }
  MouseHide();
  return yes;
}

}  // namespace

std::string WaitForKeyOrClick(ScreenContext& ctx) {
  ScreenContext reader = ctx;
  std::string key;
  MouseShow();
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

void ShowNotice(ScreenContext& ctx, const std::vector<std::string>& lines) {
  NoticeUntilKey(ctx, lines, "Press any key to continue");
}

bool AskYesNo(ScreenContext& ctx, const std::string& question) { return IsYes(NoticeUntilKey(ctx, {question}, "")); }

bool AskYes(const ScreenContext& ctx, const std::vector<std::string>& lines, bool yesOrNo) {
  ScreenContext box = ctx;
  MouseWaitRelease();  // the press that asked must not answer
  const int screen = SaveWholeScreen(box);
  HideCursor();
  std::size_t width = 0;
  for (const std::string& line : lines) width = std::max(width, line.size());
  const int left = 40 - static_cast<int>(width + 4) / 2;
  box.TopRow = 11, box.BottomRow = static_cast<int16_t>(12 + lines.size());
  box.LeftCol = static_cast<int16_t>(left), box.RightCol = static_cast<int16_t>(left + width + 3);
  DrawBox(box);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    box.TopRow = static_cast<int16_t>(12 + i), box.LeftCol = static_cast<int16_t>(left + 2);
    PrintAt(lines[i], box);
  }
  const bool yes = yesOrNo ? WaitForYesOrNo(box) : IsYes(WaitForKeyOrClick(box));
  RestoreWholeScreen(box, screen);
  return yes;
}
