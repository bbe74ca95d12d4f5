/*
 * Starts the screen, ends the program if that leaves an error, then fills the context with the
 * defaults the widgets read and confines the mouse to the full screen.
 */
#include "widgets/screen_defaults.h"

#include <cstdlib>

#include "platform/keycodes.h"
#include "services/mouse.h"

void InitScreenAndMouse(ScreenContext& ctx) {
  ctx.ListState = 17000;
  ScreenStartup(ctx);
  if (LastError() != 0) std::exit(1);

  ctx.CaseSensitive = 0;
  ctx.WidgetMode = 0;
  ctx.BoxStyle = 1;
  ctx.ShadowPos = 0;
  ctx.ShadowWidth = 2;
  ctx.ShadowHeight = 1;
  ctx.EditWidth = 0;
  ctx.HelpRow = 25;
  ctx.FillChar = 176;
  ctx.ErrorSound = 11;
  ctx.TabWidth = 8;
  // With these two values a right click ends the menu bar with the same result as Esc.
  ctx.RightClickChar = platform::ch::Esc;
  ctx.RightClickScan = platform::scan::Esc;

  // Video mode 2 gets the mono attributes even on a colour display, while the cursor lines below
  // go by DisplayKind alone.
  const bool mono = ctx.DisplayKind == kMonoDisplay || ctx.VideoMode == 2;
  ctx.FrameAttr = mono ? 0x07 : 0x34;
  ctx.ShadowAttr = 0x08;
  ctx.TextAttr = mono ? 0x07 : 0x30;
  ctx.BarAttr = mono ? 0x70 : 0x4F;
  ctx.MarkAttr = mono ? 0x0F : 0x31;
  ctx.EditAttr = mono ? 0x0F : 0x1F;
  ctx.MenuAttr = mono ? 0x07 : 0x30;
  ctx.MenuBarAttr = mono ? 0x70 : 0x4F;
  ctx.HotAttr = mono ? 0x0F : 0x34;
  ctx.HelpAttr = mono ? 0x07 : 0x30;

  if (ctx.DisplayKind == kColourDisplay) {
    ctx.CursorTop = 6, ctx.CursorBottom = 7, ctx.InsCursorTop = 4, ctx.InsCursorBottom = 7;
  } else {
    ctx.CursorTop = 12, ctx.CursorBottom = 13, ctx.InsCursorTop = 5, ctx.InsCursorBottom = 13;
  }

  // With no mouse buttons the four window fields keep their earlier values.
  if (ctx.MouseButtons != 0) {
    ctx.TopRow = 1;
    ctx.BottomRow = ctx.ScreenRows;
    ctx.LeftCol = 1;
    ctx.RightCol = ctx.ScreenCols;
    MouseConfine(ctx);
  }
}
