/*
 * Draws a boxed title on a cleared screen, waits in ReadKeyMouse until the key text is non-empty,
 * then clears the screen and returns 0.
 */
#include "app/penwright.h"

#include "platform/pc.h"
#include "services/mouse.h"
#include "services/screen_areas.h"
#include "services/screen_context.h"
#include "widgets/zkmuinit.h"
#include "widgets/zkmuinky.h"

int RunPenwright() {
  ScreenContext ctx;
  InitScreenAndMouse(ctx);
  ctx.EditAttr = ctx.FrameAttr;
  ClearScreen(0x13);  // cyan on blue
  HideCursor();
  // The box's bounds go into a copy, so ctx keeps its own for the key loop.
  ScreenContext box = ctx;
  box.TopRow = 10, box.BottomRow = 14, box.LeftCol = 25, box.RightCol = 55;
  DrawBox(box);
  box.TopRow = 12, box.LeftCol = 33;
  PrintAt("PENWRIGHT V1.1", box);
  std::string key;
  do {
    ReadKeyMouse(ctx, key, 0);
  } while (key.empty());
  ClearScreen(0x07);
  return 0;
}
