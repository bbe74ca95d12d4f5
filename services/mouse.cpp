#include "services/mouse.h"

#include <algorithm>

#include "platform/keycodes.h"
#include "platform/pc.h"

namespace {

struct MouseFlags {
  bool present = false;
  bool shown = false;
  int buttons = 0;
  // Invariant: set only while some button is down. The press under way was
  // made on a screen that has gone; it is reported to no one until every
  // button is up again.
  bool spent = false;
};

platform::PcState<MouseFlags> g_mouse;

// The buttons down as the readers see them: none while a spent press lasts.
int LiveButtons() {
  MouseFlags& f = g_mouse.get();
  if (!f.present) return 0;
  const int bits = platform::pc().mouse.buttons & 7;
  if (bits == 0) f.spent = false;
  return f.spent ? 0 : bits;
}

// Reads the driver's state into ctx without waiting for new input.
int ReadState(ScreenContext& ctx) {
  const platform::Mouse& m = platform::pc().mouse;
  int bits = 0, row = 1, col = 1;
  if (g_mouse.get().present) {
    bits = LiveButtons();
    row = m.row;
    col = m.col;
  }
  ctx.MouseState = static_cast<int16_t>(bits);
  ctx.LeftButton = (bits & 1) ? 1 : 0;
  ctx.RightButton = (bits & 2) ? 2 : 0;
  ctx.ScanOrCol = static_cast<int16_t>(col);
  ctx.CharOrRow = static_cast<int16_t>(row);
  return bits;
}

}  // namespace

int MouseReset() {
  MouseFlags& f = g_mouse.get();
  if (f.present) return f.buttons;
  f.shown = false;
  const platform::Mouse& m = platform::pc().mouse;
  if (!m.present) return 0;
  f.present = true;
  f.buttons = (m.buttonCount == 2 || m.buttonCount == 3) ? m.buttonCount : 1;
  platform::pc().mouse.pointerVisible = false;
  return f.buttons;
}

void MouseShow() {
  MouseFlags& f = g_mouse.get();
  if (!f.present || f.shown) return;
  f.shown = true;
  platform::pc().mouse.pointerVisible = true;
}

void MouseHide() {
  MouseFlags& f = g_mouse.get();
  if (!f.present || !f.shown) return;
  f.shown = false;
  platform::pc().mouse.pointerVisible = false;
}

int MouseShown() { return g_mouse.get().shown ? -1 : 0; }

void MouseWaitRelease() {
  if (!g_mouse.get().present) return;
  platform::Pc& pc = platform::pc();
  while ((pc.mouse.buttons & 7) != 0) pc.refreshInput();
  g_mouse.get().spent = false;
}

void MouseSpendPress() {
  MouseFlags& f = g_mouse.get();
  if (f.present && (platform::pc().mouse.buttons & 7) != 0) f.spent = true;
}

void MouseConfine(const ScreenContext& ctx) {
  if (!g_mouse.get().present) return;
  platform::Mouse& m = platform::pc().mouse;
  m.confine = platform::Rect{ctx.TopRow, ctx.LeftCol, ctx.BottomRow, ctx.RightCol};
  m.moveTo(m.row, m.col);
}

int MouseRead(ScreenContext& ctx) {
  if (g_mouse.get().present) platform::pc().refreshInput();
  return ReadState(ctx);
}

int PollInput(ScreenContext& ctx) {
  platform::Pc& pc = platform::pc();
  ctx.ShiftState = 0;
  // Let input arrive. While a button is held the mouse is followed even with
  // a key waiting (the key stays until the release, which must be seen);
  // with nothing waiting, the wait is what keeps pollers from burning CPU.
  if (g_mouse.get().present && (pc.mouse.buttons & 7) != 0)
    pc.refreshInput();
  else if (pc.keyboard.empty())
    pc.waitForInput();
  platform::Key key;
  if (pc.keyboard.peek(key)) {
    uint8_t scan = key.scan, ch = key.ch;
    if (scan == 0 && ch == 0) scan = platform::scan::CtrlBreak;
    if (platform::IsGreyKeyMarker(key.scan, key.ch)) ch = 0;
    ctx.ScanOrCol = scan;
    ctx.CharOrRow = ch;
    ctx.ShiftState = pc.keyboard.shiftByte();
    ctx.LeftButton = 0;
    ctx.RightButton = 0;
    ctx.MouseState = 0;
    return 2;
  }
  ctx.ScanOrCol = 0;
  ctx.CharOrRow = 0;
  ctx.LeftButton = 0;
  ctx.RightButton = 0;
  if (g_mouse.get().present) {
    ReadState(ctx);
    if (ctx.LeftButton != 0 || ctx.RightButton != 0) return 1;
    ctx.ScanOrCol = 0;
    ctx.CharOrRow = 0;
  }
  return 0;
}

int MouseHit(const Array<HitRect>& rects, const ScreenContext& ctx) {
  if (!g_mouse.get().present) return -1;
  int first = std::max<int>(ctx.Option1, 1);
  int last = std::min<int>(ctx.LastIndex, rects.ubound());
  if (last < first) return 0;
  for (int i = first; i <= last; ++i) {
    const HitRect& r = rects[i];
    if (r.TopRow == 0) return 0;
    if (r.TopRow <= ctx.CharOrRow && ctx.CharOrRow <= r.BottomRow && r.LeftCol <= ctx.ScanOrCol &&
        ctx.ScanOrCol <= r.RightCol)
      return i;
  }
  return 0;
}

int MouseButtonsDown() { return LiveButtons(); }

void MouseEndOfProgram() { g_mouse.get() = MouseFlags{}; }
