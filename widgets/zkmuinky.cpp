/*
 * Polls input once into freshly cleared context fields, and takes a key from the buffer only while
 * no button is down.
 */
#include "widgets/zkmuinky.h"

#include "platform/keycodes.h"
#include "platform/pc.h"
#include "services/mouse.h"

std::string KeyString(int scan, int ch) {
  if (ch != 0) return std::string(1, static_cast<char>(ch));
  // A zero character gives two bytes, so scan 59 yields 0, 59.
  return std::string{'\0', static_cast<char>(scan)};
}

void ReadKeyMouse(ScreenContext& ctx, std::string& key, int16_t) {
  ctx.LeftButton = 0;
  ctx.RightButton = 0;
  ctx.ShiftState = 0;
  ctx.ScanOrCol = 0;
  ctx.CharOrRow = 0;
  key.clear();
  PollInput(ctx);
  platform::Pc& pc = platform::pc();
  if (ctx.LeftButton == 0 && ctx.RightButton == 0 && (ctx.ScanOrCol > 0 || ctx.CharOrRow > 0) &&
      !pc.keyboard.empty()) {
    pc.keyboard.take();
    key = KeyString(ctx.ScanOrCol, ctx.CharOrRow);
  }
  ctx.ShiftState = static_cast<int16_t>(ctx.ShiftState & 0x0F);
  if (ctx.ScanOrCol == platform::scan::KeypadEnter && ctx.CharOrRow == 13) ctx.ScanOrCol = platform::scan::Enter;
  // Shifts character-less scans 120 to 129 down by 118, so 120 becomes 2, and rebuilds key to
  // match.
  if (ctx.CharOrRow == 0 && ctx.ScanOrCol >= 120 && ctx.ScanOrCol <= 129) {
    ctx.ScanOrCol = static_cast<int16_t>(ctx.ScanOrCol - 118);
    key = KeyString(ctx.ScanOrCol, 0);
  }
}
