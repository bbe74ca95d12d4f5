#include "widgets/key_reader.h"

#include "platform/keycodes.h"
#include "platform/pc.h"
#include "services/mouse.h"

std::string KeyString(int scan, int ch) {
  if (ch != 0) return std::string(1, static_cast<char>(ch));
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
  platform::Keyboard& keyboard = platform::pc().keyboard;
  // A key reported while a button is held stays in the buffer, so the caller
  // that acts on the button does not lose it.
  const bool buttonDown = ctx.LeftButton != 0 || ctx.RightButton != 0 || (MouseButtonsDown() & 3) != 0;
  if (!buttonDown && (ctx.ScanOrCol > 0 || ctx.CharOrRow > 0) && !keyboard.empty()) {
    const platform::Key taken = keyboard.take();
    // The string is the key as the buffer held it (Ctrl+Break is 0, 0).
    key = KeyString(taken.scan, platform::IsGreyKeyMarker(taken.scan, taken.ch) ? 0 : taken.ch);
  }
  ctx.ShiftState = static_cast<int16_t>(ctx.ShiftState & 0x0F);
  if (ctx.ScanOrCol == platform::scan::KeypadEnter && ctx.CharOrRow == platform::ch::Enter) ctx.ScanOrCol = platform::scan::Enter;
  if (ctx.CharOrRow == 0 && ctx.ScanOrCol >= platform::scan::AltDigit1 && ctx.ScanOrCol <= platform::scan::AltDigit1 + 9) {
    ctx.ScanOrCol = static_cast<int16_t>(ctx.ScanOrCol - 118);
    if (!key.empty()) key = KeyString(ctx.ScanOrCol, 0);
  }
}
