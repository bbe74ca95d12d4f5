#include "widgets/widget_input.h"

#include "platform/pc.h"
#include "services/mouse.h"
#include "widgets/key_reader.h"

namespace {

// Follows a held button: reading the mouse lets new input arrive. False
// once the button is up, so that the caller sees the release before any key
// typed during the press is taken out of the buffer.
bool FollowButton(ScreenContext& ctx) {
  MouseRead(ctx);
  ctx.ShiftState = 0;
  if (ctx.LeftButton != 0 || ctx.RightButton != 0) return true;
  ctx.ScanOrCol = 0;
  ctx.CharOrRow = 0;
  return false;
}

}  // namespace

bool PollWidgetInput(ScreenContext& ctx, std::string& key, int16_t itemData) {
  key.clear();
  if ((MouseButtonsDown() & 3) != 0) return FollowButton(ctx);
  ReadKeyMouse(ctx, key, itemData);
  // The reader leaves a key in the buffer when a button went down meanwhile.
  const bool keyLeftWaiting = ctx.ScanOrCol != 0 && key.empty() && ctx.LeftButton == 0 && ctx.RightButton == 0;
  if (keyLeftWaiting) return FollowButton(ctx);
  return ctx.ScanOrCol != 0;
}

bool IsExitKey(const Array<std::string>& exitKeys, const std::string& key) {
  if (key.empty()) return false;
  for (int i = 1; i <= exitKeys.ubound(); ++i)
    if (exitKeys[i] == key) return true;
  return false;
}

bool GraphicVideoMode() {
  const int mode = platform::pc().video.mode;
  return mode > platform::kColourTextMode && mode != platform::kMonoTextMode;
}

void CopyWidgetResult(const ScreenContext& working, ScreenContext& caller) {
  caller.Choice = working.Choice;
  caller.CharOrRow = working.CharOrRow;
  caller.ScanOrCol = working.ScanOrCol;
  caller.LeftButton = working.LeftButton;
  caller.RightButton = working.RightButton;
}
