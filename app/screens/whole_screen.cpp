/*
 * Saves and restores the 80 by 25 text screen through ctx's area fields; the handle goes back in
 * SaveBlock, with offset 0 both times.
 */
#include "app/screens/whole_screen.h"

#include "services/screen_areas.h"

int SaveWholeScreen(ScreenContext& ctx) {
  ctx.TopRow = 1, ctx.LeftCol = 1, ctx.BottomRow = 25, ctx.RightCol = 80;
  ctx.SaveBlock = 0, ctx.SaveOffset = 0;
  return SaveArea(ctx);
}

void RestoreWholeScreen(ScreenContext& ctx, int handle) {
  ctx.TopRow = 1, ctx.LeftCol = 1, ctx.BottomRow = 25, ctx.RightCol = 80;
  ctx.SaveBlock = static_cast<int16_t>(handle), ctx.SaveOffset = 0;
  ctx.Option1 = 0, ctx.Option2 = 0;
  RestoreArea(ctx);
}
