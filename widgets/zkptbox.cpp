/*
 * Reports CharOrRow 27 at once; Choice and the tags stay unchanged.
 */
#include "widgets/zkptbox.h"

void ListBox(ScreenContext& ctx, Array<std::string>&, Array<int16_t>&, Array<std::string>&, Array<int16_t>&) {
  ctx.CharOrRow = 27;
}
