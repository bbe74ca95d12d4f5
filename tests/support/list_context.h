#pragma once
// The record with which the program runs its list boxes.
#include "services/screen_context.h"
#include "widgets/screen_defaults.h"

namespace testing_support {

// A started record with the list box's window as the program places it:
// rows 2-24, columns 40-77, a single frame, an ordinary run from entry 1.
inline ScreenContext ListContext() {
  ScreenContext ctx;
  InitScreenAndMouse(ctx);
  ctx.TopRow = 2, ctx.BottomRow = 24, ctx.LeftCol = 40, ctx.RightCol = 77;
  ctx.BoxStyle = 1;
  ctx.WidgetMode = 0;
  ctx.Choice = 1;
  return ctx;
}

}  // namespace testing_support
