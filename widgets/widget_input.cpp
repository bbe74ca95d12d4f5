#include "widgets/widget_input.h"

#include "services/mouse.h"
#include "widgets/zkmuinky.h"

bool PollWidgetInput(ScreenContext& ctx, std::string& key, int16_t itemData) {
  ReadKeyMouse(ctx, key, itemData);
  const bool keyLeftWaiting = ctx.ScanOrCol != 0 && key.empty() && ctx.LeftButton == 0 && ctx.RightButton == 0;
  if (!keyLeftWaiting) return ctx.ScanOrCol != 0;
  // The reader left the key in the buffer because a button is down: follow
  // the button (this also lets new input arrive).
  MouseRead(ctx);
  ctx.ShiftState = 0;
  if (ctx.LeftButton != 0 || ctx.RightButton != 0) return true;
  ctx.ScanOrCol = 0;
  ctx.CharOrRow = 0;
  return false;
}
